#pragma once

#include "claimout/PrintQueue.h"
#include "claimout/ReportStates.h"
#include "db/DbSession.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tvn::claimout {

// The print run of the hub as far as it builds: the data of the marked rows
// are built per own office while the run holds the claim connection
// exclusively under "LockForPrint", so that a second workstation is refused
// (with the name of who holds the file) instead of overwriting the shared
// queue and work tables. The pages, the preview and the confirmation are the
// screen's.

inline const QString kLockForPrint = QStringLiteral("LockForPrint");
inline const QString kPrintFailed = QStringLiteral("印刷できませんでした");
inline const QString kNoOwnOffice = QStringLiteral("自事業所が存在しません");
inline const QString kNothingToPrint = QStringLiteral("印刷する対象がありませんでした");

// The statement work-table builder (ConvNPB2R_NIB): patient, office, month,
// append and the run's state recorder; answers "" or "!" and the failure.
using NibBuilder
    = std::function<QString(qint32, const QString&, const QDate&, bool, db::ReportStatRecorder*)>;

// A marked row of the list.
struct PrintRunRow {
    int listRow = 0; // the row of the list, from 1
    qint32 patId = 0;
    QDate ym; // first day of the month
};

enum class PrintRunEnd {
    Built, // something was built: the pages are shown and the confirmation asked
    NothingBuilt, // no row built (no row given)
    Refused, // the claim connection could not be held: fault says by whom
    NoOwnOffice, // fault is kNoOwnOffice
    Failed, // a builder failed or the database did: fault begins with kPrintFailed
};

struct PrintRunResult {
    PrintRunEnd end = PrintRunEnd::NothingBuilt;
    db::DbFault fault;
    QList<int> doneRows; // list rows built, in the order built
    // The report states the run wrote into 2 or 4, whatever they stood at
    // before (a row a broken-off run left under way included): the
    // confirmation settles these and no others. Rolled back already when the
    // run did not build.
    QList<ReportStatKey> moved;
    // A failure to roll the moved rows back after a run that did not build.
    db::DbFault rollbackFault;
    // The invoice run (report type 13): the keys of the totals rows written,
    // for the designs, and the offices whose months failed to sum (each
    // such office and month wrote no row and moved no state), to be told.
    // The medical invoices (report type 22): keys holds the f10 keys,
    // keys2 the f09 keys and keys3 the f09kouki keys.
    QStringList keys, keys2, keys3;
    QStringList sumFaults;
    // What a build met that the user is told before the pages (the medical
    // invoices' statements that could not be invoiced).
    QStringList warnings;
    bool printed() const { return end == PrintRunEnd::Built; }
};

// The build of the statements (report type 11): empties the queue, then for
// each row in the given order and each own office calls build (append false
// on the first call of the run, true afterwards). A row whose builds all
// answered "" is done (onRowDone is told at once); an answer beginning with
// "!" ends the run as Failed. A run that ends without building rolls its
// own moved states back.
PrintRunResult BuildStatementWork(
    const QList<PrintRunRow>& rows, const NibBuilder& build, const std::function<void(int)>& onRowDone = {});

// The build of the invoice totals (report type 13): for each own office in
// order and each row in the given order, the row's patient and month are
// summed into the totals of the office and month (InvoiceRun), written
// with the bill date; every row whose sum did not fail is done. The run is
// Built when it wrote a totals row, NothingBuilt otherwise (its moved states
// then rolled back). A failed sum fails only its office's month: the run goes
// on and the failure is in sumFaults.
PrintRunResult BuildInvoiceTotals(
    const QList<PrintRunRow>& rows, const QDate& billDate, const std::function<void(int)>& onRowDone = {});

// The medical statements (report type 21): empties the queue, then for each
// row in the given order and each own office gathers the ids of the
// patient's statements of the office and month into keys, in that order.
// Every row is done: a row without statements has nothing to print, which is
// no failure. Built when a row was given, NothingBuilt otherwise.
PrintRunResult CollectMedStatements(
    const QList<PrintRunRow>& rows, const std::function<void(int)>& onRowDone = {});

// The medical invoices (report type 22): in one transaction, the queue holds
// the given rows; for each own office in order the queue is set to that office
// and, for the first row and every row whose month differs from the row
// before it, the invoices of the office and month are built from the queued
// statements with the bill date. The new keys go to keys, keys2 and keys3; a
// row is done once any key was built. A build that failed or met statements
// that cannot be invoiced is told in sumFaults or warnings and the run goes
// on. Built when a key was built, NothingBuilt otherwise (its moved states
// then rolled back).
PrintRunResult BuildMedInvoices(
    const QList<PrintRunRow>& rows, const QDate& billDate, const std::function<void(int)>& onRowDone = {});

// The message of a refused hold: who holds the database file, when the
// engine can tell, after the fault's own text.
QString RefusedHoldText(const db::DbFault& fault);

// The exclusive print lock ("LockForPrint") every run takes before it writes
// the queue, states or work rows; nullopt (result ended as refused, naming
// who holds the file) when another workstation has it.
std::optional<db::DbSession> OpenPrintLock(PrintRunResult& result);
// True (result ended for want of an own office) when there is none.
bool NoOwnOfficeToPrint(const QList<OwnOffice>& offices, PrintRunResult& result);
// The opening every print run shares: takes the print lock, reads the own
// offices and runs body on the lock's connection with them; the lock is let
// go before the answer. A fault thrown by body (or by the reading) ends the
// run as failed with kPrintFailed and the fault's message. Answers false,
// body not run, when the lock was refused or there is no own office (result
// says which).
bool RunOnPrintLock(
    PrintRunResult& result, const std::function<void(dao::Database&, const QList<OwnOffice>&)>& body);

} // namespace tvn::claimout
