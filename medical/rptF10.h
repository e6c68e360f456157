#pragma once

#include "common/acrA4_Base.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tvn::report {
class PageSink;
class TextBox;
}

namespace tvn::medical {

// The name of the field that prints cell k of the social-insurance invoice:
// "n" and k with three digits (n003, n139).
QString F10CellField(int cell);
// Whether the invoice has a printed field for cell k: cells 0 to 275, less
// the cells of statements with the late-elderly mark (0, 1, 25, 26, 48, 49,
// 71, 72, 131, 132, 135 to 138), which are stored but never printed, and the
// numbers no row uses (2, 73, 133, 134).
bool F10CellPrinted(int cell);
// A cell's printed text on the invoices: "#,##0", empty for null and for a
// value that prints as 0.
QString InvoiceCellText(const tvn::Value& value);

// The blanks of an invoice's title for its month: the era name of the
// month's first day (令和 for 2025-05), the era year and the month with two
// digits each ("07", "05"); all empty for a value that is no date.
struct InvoiceMonthCaption {
    QString era;
    QString year;
    QString month;
};
InvoiceMonthCaption InvoiceMonthCaptionOf(const tvn::Value& month);
// The bill date as the invoices print it: "ggg ee 年 mm 月 dd 日".
QString InvoiceBillDate(const tvn::Value& date);

// The social-insurance invoice (社保の訪問看護療養費請求書), two A4
// portrait pages per f10 row: page 1 the medical-insurance table in five
// blocks (七〇以上一般・低所得, 七〇以上七割, 本人, 家族, 六歳) with the
// ①合計, page 2 the public-expense rows in three groups with the ②合計,
// the 総件数, the 請求金額 and the remarks. The cells come from f10meisai;
// the station code from the office's m_pvd row. Unbound: the rows are read
// through the connection given, by key_id.
class rptF10 : public tvn::acrA4_Base {
public:
    // Layout in twips from the top of the detail section.
    static constexpr double kPage2 = 15800; // the page break: page 2 starts here
    static constexpr double kRow = 250; // a row of the medical-insurance table

    explicit rptF10(dao::Database& db);
    ~rptF10() override;

    // Clears the texts, sets the paper up (A4 portrait) and keeps the
    // key_id values of the f10 rows to print, in the order the database
    // gives them. Always true.
    bool FM10Exec(const QList<qint32>& keys);

    // Invoices laid out (each two pages).
    int printedCount() const { return printed_; }
    // Why the run failed; "" otherwise.
    const QString& fault() const { return fault_; }

protected:
    void dataInitialize() override;
    void fetchData(bool& eof) override;
    void reportEnd() override;
    void error(int number, const QString& description, bool& cancelDisplay) override;

private:
    void buildDetail();
    void formatDetail();
    void clearTexts();
    void setText(const QString& name, const QString& text);

    dao::Database& db_;
    QList<qint32> keys_;
    QList<QHash<QString, tvn::Value>> rows_; // the f10 rows with svc00_station_cd
    QHash<int, tvn::Value> cells_; // the current row's f10meisai values by nid
    int next_ = 0;
    int printed_ = 0;
    QString fault_;
    QHash<QString, tvn::report::TextBox*> fields_;
};

// Appends the pages of the f10 rows whose key_id is among keys (in the
// order the database returns them) to the sink; answers the number of pages
// appended, or -1 when the rows could not be read (fault says why).
int RunF10Reports(dao::Database& db, tvn::report::PageSink& sink, const QList<qint32>& keys, QString* fault);
// The same appended to the pages of a container, whose print range then
// covers all its pages.
int RunF10Reports(dao::Database& db, tvn::acrA4_Base& container, const QList<qint32>& keys, QString* fault);

} // namespace tvn::medical
