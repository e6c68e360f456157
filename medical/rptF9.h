#pragma once

#include "common/acrA4_Base.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace tvn::report {
class PageSink;
class TextBox;
}

namespace tvn::medical {

// The two invoices per insurer name: national health insurance (国保, table
// f09) and late-elderly (後期, table f09kouki).
enum class F9Kind { Kokuho, Kouki };

// The first public-expense row is column t03, the last t20.
constexpr int kF9FirstPublicColumn = 3;
constexpr int kF9LastPublicColumn = 20;

// The count cell of the public-expense row in column t<column> (3 to 20);
// days, amount and burden follow it: 国保 4 × column + 17 (n29 for t03, n97
// for t20), 後期 4 × column − 3 (n09 for t03, n77 for t20).
int F9PublicFirstCell(F9Kind kind, int column);

// One public-expense row as a page prints it.
struct F9PublicRow {
    int column = 0; // t03 .. t20; 0: no such row (beyond t20)
    QString label;
    int firstCell = 0; // the count cell; days, amount and burden follow
};

// One page of an invoice: page k (from 0) prints the public-expense rows in
// columns 3 + 3k, 4 + 3k and 5 + 3k; the insurance cells print on page 0
// only.
struct F9Page {
    int page = 0;
    std::array<F9PublicRow, 3> rows;
    bool insuranceCells() const { return page == 0; }
};

// The pages of an invoice whose public-expense labels are labels (the text
// of t03, t04 ... in order; missing entries count as empty): page 0 always,
// and a further page k + 1 while column 6 + 3k lies within t20 and has a
// label. So 3 rows print one page, 4 to 6 rows two, 18 rows six.
QList<F9Page> F9Pages(F9Kind kind, const QStringList& labels);

// The addressee: the insurer name followed by " 殿"; for an empty name
// "（別　       　　　　記） 殿    " (国保) or "各広域保険者 殿" (後期).
QString F9Addressee(F9Kind kind, const QString& insurerName);

// The invoice of one insurer name (訪問看護療養費請求書) on A4 portrait:
// rptF9 the national health insurance (国民健康保険, seven rows of the
// insured), rptF9Kouki the late-elderly (後期高齢者医療, two rows); below,
// three public-expense rows a page, as many pages as F9Pages gives, each
// with the header of the invoice. Every row has a 請求 line with count,
// days, amount and burden and an empty ※決定 line for the insurer.
// Unbound: the rows are read through the connection given, by key_id.
class rptF9 : public tvn::acrA4_Base {
public:
    explicit rptF9(dao::Database& db, F9Kind kind = F9Kind::Kokuho);
    ~rptF9() override;

    // Clears the texts, sets the paper up (A4 portrait) and keeps the
    // key_id values of the rows to print, in the order the database gives
    // them. Always true.
    bool FM09Exec(const QList<qint32>& keys);

    F9Kind kind() const { return kind_; }
    // Pages laid out for invoices.
    int printedCount() const { return printed_; }
    // Why the run failed; "" otherwise.
    const QString& fault() const { return fault_; }

protected:
    void dataInitialize() override;
    void fetchData(bool& eof) override;
    void reportEnd() override;
    void error(int number, const QString& description, bool& cancelDisplay) override;

private:
    struct Printed {
        int row; // index into rows_
        F9Page page;
    };

    void buildDetail();
    void formatDetail();
    void clearTexts();
    void setText(const QString& name, const QString& text);
    QString table() const;
    int insuranceCells() const; // n01 .. of the insured rows
    int cellFields() const; // n01 .. of the design

    dao::Database& db_;
    F9Kind kind_;
    QList<qint32> keys_;
    QList<QHash<QString, tvn::Value>> rows_;
    QList<Printed> pages_;
    int next_ = 0;
    int printed_ = 0;
    QString fault_;
    QHash<QString, tvn::report::TextBox*> fields_;
};

// The late-elderly invoice: rptF9 of the kind Kouki.
class rptF9Kouki : public rptF9 {
public:
    explicit rptF9Kouki(dao::Database& db);
};

// Appends the pages of the f09 rows (kouki: the f09kouki rows) whose key_id
// is among keys (in the order the database returns them) to the sink;
// answers the number of pages appended, or -1 when the rows could not be
// read (fault says why).
int RunF9Reports(
    dao::Database& db, tvn::report::PageSink& sink, const QList<qint32>& keys, bool kouki, QString* fault);
// The same appended to the pages of a container, whose print range then
// covers all its pages.
int RunF9Reports(
    dao::Database& db, tvn::acrA4_Base& container, const QList<qint32>& keys, bool kouki, QString* fault);

} // namespace tvn::medical
