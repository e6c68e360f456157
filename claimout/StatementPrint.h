#pragma once

#include <QString>
#include <vector>

namespace tvn {
class acrA4_Base;
}
namespace tvn::report {
class PageSink;
}

namespace tvn::claimout {

// A value of a statement that has more characters than the form has boxes
// for it. The page prints as laid out (a number keeps its last digits, a
// code runs past its boxes); the caller tells the user each of them.
struct StatementOverflow {
    qint32 patId = 0;
    QString patNm;
    QString field; // the form's caption of the field ("サービス単位数")
    QString value; // the whole value
    int boxes = 0;
};

// What a statement run met besides its pages.
struct StatementRunNotes {
    std::vector<StatementOverflow> overflows; // in the order printed, once per patient and field
    QString fault; // why the run failed (result -1); "" otherwise
};

// Append the pages of the benefit statements left in the print work tables
// to the container: 様式第二 (report type "02") and 様式第二の二 ("07"). The
// statements print by month, office, patient kana name, patient and
// statement; the pages of a patient's statements of one month and office are
// numbered 1 to N across them. Reads the committed work rows through a
// read-only connection of its own. Answers 1 when there were statements of
// the type (their pages appended, the container's print range set to all its
// pages), 2 when there were none, -1 when the run failed (notes->fault says
// why; the pages appended until then stay). notes, when given, also receives
// every value that did not fit its boxes; show them with
// StatementOverflowMessage.
int RunForm02Reports(acrA4_Base& container, StatementRunNotes* notes = nullptr);
int RunForm07Reports(acrA4_Base& container, StatementRunNotes* notes = nullptr);

// The same for report type "02" or "07", handing each page to sink as soon as
// it is laid out (a PDF or a printer without a preview): memory stays flat in
// the number of pages.
int RunStatementReports(const QString& rptType, report::PageSink& sink, StatementRunNotes* notes = nullptr);

// The message that names each patient and field whose value did not fit;
// "" when there are none.
QString StatementOverflowMessage(const std::vector<StatementOverflow>& overflows);

// The pages of one statement of `lines` service lines and `types`
// service-type columns: ten lines and four columns a page, as many pages as
// the longer of the two needs (at least one). Every page after the first
// continues the statement (no totals); the benefit rates print while the
// statement's columns are still printing.
struct StatementPagePlan {
    int firstLine = 0; // index of the page's first line
    int lineCount = 0;
    int firstType = 0;
    int typeCount = 0;
    bool showRates = true;
    bool contPage = false;
};
std::vector<StatementPagePlan> PaginateStatement(int lines, int types);

} // namespace tvn::claimout
