#pragma once

#include "documents/DocumentPrint.h"
#include "documents/DocumentRow.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QRectF>

namespace tvn::documents {

// The print of a monthly report (訪問看護報告書): one row of f07 on one A4
// portrait page: the patient, the visit days of the month and of the next
// month as two calendars whose days carry the marks of the row, the
// progress, the care, the home, the hygiene materials, the remarks, the
// authors (long-term care) or the information provision (medical), and the
// station. Two layouts: long-term care (rptF7KaigoH3004, form types "1",
// "3") and medical (rptF7IryouH3004, every other form type).
class rptF7Design : public DocumentDesign {
public:
    enum class Layout { Kaigo, Iryou };

    ~rptF7Design() override;

    // Binds the design to the row of f07 whose key_id is key, read from db
    // now, printed as the form type (a medical one "2", "4", or long-term
    // care). Throws dao::Error when it cannot be read; a key without a row
    // prints an empty form. Always true otherwise.
    bool PRF07Exec(dao::Database& db, qint32 key, const QString& formType);

    // The day label of day n of the left table (1 .. 31) or of the right
    // one (32 .. 62), in the detail's coordinates (twips from the margins):
    // seven days a row in day order.
    static QRectF dayLabel(int n);

protected:
    explicit rptF7Design(Layout layout);

    void reportStart() override;

private:
    void subSetTitles();
    void formatDetail();
    void drawMarks();
    void subDrawDayMark(int n, QChar c, int offset);

    Layout layout_;
    QString formType_;
    QDate today_;
    BirthDateFields birth_;
    CareLevelFields levels_;
    AuthorFields authors_;
};

class rptF7KaigoH3004 : public rptF7Design {
public:
    rptF7KaigoH3004()
        : rptF7Design(Layout::Kaigo)
    {
    }
};

class rptF7IryouH3004 : public rptF7Design {
public:
    rptF7IryouH3004()
        : rptF7Design(Layout::Iryou)
    {
    }
};

} // namespace tvn::documents
