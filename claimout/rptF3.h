#pragma once

#include "common/acrA4_Base.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class QObject;

namespace tvn::claimout {

// The law number and name of a public-expense row of the invoice.
struct InvoiceRowCaption {
    QString lawNo;
    QString name;
};

// The invoice (介護給付費請求書, 様式第一), A4 portrait, one page per row of
// r_nib_form011: the insurance claim in two rows and their total, the
// public-expense claims in fifteen rows by law number and their total.
// Amounts of 0 print empty. The designs differ in the captions of rows 8 to
// 15 (and rptF3 in its row 15): rptF3 for months before 2015-01, rptF3H2701
// from then on.
class InvoiceDesign : public tvn::acrA4_Base {
public:
    // Layout in twips, from the top of the detail section.
    static constexpr double kWidth = 10695;
    static constexpr double kRow = 496; // a public-expense row
    static constexpr double kPubTop = 5244; // the public-expense frame
    static constexpr double kPubHeight = 8858;
    static constexpr double kPubRowsTop = kPubTop + kPubHeight - 16 * kRow; // row 1
    static constexpr double kTotalsTop = kPubRowsTop + 15 * kRow; // 13606
    static constexpr double kSpecialLeft = 7866; // the struck-through 特定入所者 cells
    static constexpr double kSpecialCostLeft = 8858;

    // Prepares the run: clears the texts, sets the page up and binds the
    // design to strSQL (a record source over r_nib_form011; params are bound
    // to its "?" marks) on the database file strDbName. frmYobi, the
    // calling screen, is not used. Always true.
    bool PRF03Exec(QObject* frmYobi, const QString& strDbName, const QString& strSQL,
        const QList<tvn::Value>& params = {});

    // Why the record source could not be read when PRF03Exec bound it
    // ("" otherwise); the run then prints no page, which is no invoice.
    const QString& bindFault() const { return bindFault_; }

    // The amount cell's total column ("00" .. "05", "12"), "" for a cell
    // that adds into no total.
    QString tagOf(const QString& cell) const { return tags_.value(cell); }

protected:
    InvoiceDesign(const QString& name);
    // The captions of rows 8 to 15 for a row of the month (index 0 is row 8).
    virtual std::array<InvoiceRowCaption, 8> captions(const QDate& month) const = 0;
    // Twips the totals row moves up for a row of the month (rptF3 from
    // 2009-04: row 15 is not shown).
    virtual double shift(const QDate&) const { return 0; }

private:
    void build();
    void formatDetail();
    void placeShift(double shift);

    QHash<QString, QString> tags_;
    QString bindFault_;
    struct Moving {
        tvn::report::Control* control;
        double top; // layout 0
    };
    std::vector<Moving> totalsRow_; // the totals row's controls
    std::vector<tvn::report::Line*> columnLines_; // end at the totals row's bottom
    std::vector<tvn::report::Line*> specialStrikes_; // the 特定入所者 cells' strikes
    std::vector<tvn::report::Line*> totalStrikes_; // the totals row's strikes
    tvn::report::Shape* pubFrame_ = nullptr;
    std::vector<tvn::report::Control*> row15_;
};

// The invoice of months before 2015-01; rows 8 to 15 follow the row's own
// month: before 2009-04 with law 57 in row 8 and law 25 in row 15, from
// 2009-04 one row up with no row 15 and the totals one row higher.
class rptF3 : public InvoiceDesign {
public:
    rptF3();

protected:
    std::array<InvoiceRowCaption, 8> captions(const QDate& month) const override;
    double shift(const QDate& month) const override;
};

// The invoice of months from 2015-01: row 7 law 54 (難病法), row 8 law 51.
class rptF3H2701 : public InvoiceDesign {
public:
    rptF3H2701();

protected:
    std::array<InvoiceRowCaption, 8> captions(const QDate& month) const override;
};

// The postal code as the invoice prints it: trimmed, a code of 5 or 7
// characters gets "-" after the third; other lengths print unchanged.
QString InvoiceZipCode(const QString& zip);

} // namespace tvn::claimout
