#pragma once

#include "db/ReportStat.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tvn::claimout {

// The invoice totals (介護給付費請求書, 様式第一) of an own office and month,
// summed patient by patient from the fixed claim data and written to one
// row of r_nib_form011 per office and month. A run is an InvoiceRun, SumUp
// for each patient in any order of offices and months (a change of either
// writes the totals so far), then Close; the keys the calls answer together
// name every row the run wrote.
//
// Totals by index (the columns f00 .. f91 of the row):
//   0 .. 5    service claims: statements, units, cost, insurance claim,
//             public-expense claim, user's share
//   12 .. 15  care-management claims (count, units, cost, claim) of patients
//             who are not public-assistance-only; 26 .. 29 of those who are
//   16 .. 19  the block of law 12 (生活保護); 30 .. 85 the other laws'
//             blocks (count, units, cost, claim) at GetBillPubColumn
// The other indexes stay 0.
constexpr int kBillTotals = 92;

// A report state that a write of the totals moved to 4: "RESULT" when the
// patient's service claims were added, "SvcUse" for a care-management claim.
using BillReportStat = db::ReportStatKey;

// What a call of the run answers.
struct BillResult {
    // The key (r_nib_form011.key_id as text) of the totals written by this
    // call; "" when it wrote none.
    QString key;
    // The report states this call's write moved to 4, for the run to confirm
    // or roll back; they move with the row in one transaction.
    std::vector<BillReportStat> moved;
    // Why the totals of an office and month could not be summed or written;
    // "" otherwise. That office and month then writes no row and moves no
    // state: a patient is never missing from totals that were written.
    // Several failures (the totals written on a change and the patient's
    // own) are joined by line breaks.
    QString fault;
    // The offices and months (first days) that failed.
    std::vector<std::pair<QString, QDate>> failedMonths;
};

struct BillColumnCache;

// One invoice run over db, the caller's connection (the claim connection
// of the print run or the CSV): it owns the totals being summed and the
// report states to move with them, from its creation to Close.
class InvoiceRun {
public:
    // The bill date goes into each row's create_date; an invalid date stands
    // for the day the row is written. The states the run moves to 4 go into
    // recorder, the print or output run's (nullptr outside one).
    InvoiceRun(dao::Database& db, const QDate& billDate, db::ReportStatRecorder* recorder);
    InvoiceRun(const InvoiceRun&) = delete;
    InvoiceRun& operator=(const InvoiceRun&) = delete;

    // Adds one patient's month at one office. When the office or the month
    // differs from the totals being summed, those are written first and the
    // answer names their row. A failure (the claim rows, the public-expense
    // kinds or the patient's insured number could not be read) is answered
    // in fault and fails the whole office and month.
    BillResult SumUp(qint32 patId, const QString& pvdNo, const QDate& month);
    // Writes the totals summed since the last write, when there are any,
    // with the report states of their patients: a row of the office and
    // month is overwritten (an office and month own one row for ever), else
    // added.
    BillResult Flush();
    // Ends the run: writes what is pending.
    BillResult Close() { return Flush(); }

    // For the kill tests: called inside the write of the totals after the
    // row and after the report states.
    void setWriteHookForTests(std::function<void()> hook) { writeHook_ = std::move(hook); }

private:
    void clearTotals();
    void addStat(const QString& type, qint32 patId);
    void sumPatient(qint32 patId);
    void addFault(BillResult& result, const QString& message) const;
    QString writeTotals();

    dao::Database& db_;
    QDate billDate_;
    db::ReportStatRecorder* recorder_;
    QString pvdNo_; // the office and month whose totals are being summed
    QDate ym_;
    bool pending_ = false;
    std::array<Currency, kBillTotals> totals_ {};
    std::vector<BillReportStat> stats_; // states to move with the row
    QString fault_; // the office and month failed: nothing more is summed
    std::shared_ptr<BillColumnCache> columns_; // the column maps of the run's queries
    std::function<void()> writeHook_;
};

// The law number of row 1 .. 16 of the invoice's public-expense part in the
// layout of the month's era (before 2009-04, to 2014-12, from 2015-01); 0
// for a row without a law.
int GetBillPubLawNo(long row, const QDate& month);
// The first total index of a law's block in the month's era; 0 for a law
// without a column in the table, -1 for a law whose block the era has not.
// A law whose answer is not above 0 adds nothing to the invoice.
int GetBillPubColumn(int lawNo, const QDate& month);

} // namespace tvn::claimout
