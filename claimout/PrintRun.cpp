/*
 * Does the database work of a print run and gathers what the caller needs to print it: keys,
 * finished rows, faults and moved states. Each of the four runs claims the print lock, loads the
 * own offices and then goes through the rows for each office. Three of them move report states,
 * which a recorder notes; a run that ends with nothing to print passes the noted states to
 * FixReportStat after the lock session has ended. PrintRunResult carries the outcome through all
 * steps, and its end must be read before its lists are used.
 */
#include "claimout/PrintRun.h"

#include "claimout/InvoiceTotals.h"
#include "claimout/PrintQueue.h"
#include "claims/NpbForms.h"
#include "common/DbHelpers.h"
#include "db/ReportStat.h"
#include "medical/MkF10.h"
#include "platform/dao/Error.h"

namespace tvn::claimout {

namespace {
// Tells faults of a held or unopenable file or table from all others; only for these does
// RefusedHoldText add the engine's own words.
bool isLockFault(int number)
{
    return number == dao::errDatabaseLocked || number == dao::errTableLocked || number == dao::errFileInUse
        || number == dao::errCannotOpenFile || number == dao::errCannotLockFile;
}

// The number is 0 because the text is already complete: the general print failure, then the detail
// on a line of its own when there is one.
db::DbFault failed(const QString& detail)
{
    QString text = kPrintFailed;
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n") + detail;
    return { 0, text, win::vbCritical };
}

void addKey(QList<ReportStatKey>& keys, const ReportStatKey& key)
{
    // The same state can be reported by the recorder and by the run itself, so moved is kept free
    // of duplicates.
    if (!keys.contains(key))
        keys.push_back(key);
}
}

QString RefusedHoldText(const db::DbFault& fault)
{
    if (!isLockFault(fault.number))
        return fault.message;
    // The session's text may say only that someone holds the file; the
    // engine's own refusal, which the session keeps, names who.
    if (!fault.cause.isEmpty() && !fault.message.contains(fault.cause))
        return fault.message + QStringLiteral("\r\n") + fault.cause;
    return fault.message;
}

// The claim lives in the returned session, so the caller must keep it for as long as the run
// writes. When refused, end and fault are already filled in and the caller only has to return.
std::optional<db::DbSession> OpenPrintLock(PrintRunResult& result)
{
    db::DbSession session = db::DbSession::Claim(kLockForPrint);
    if (session.ok())
        return std::optional<db::DbSession>(std::move(session));
    result.end = PrintRunEnd::Refused;
    result.fault = session.fault();
    result.fault.message = RefusedHoldText(session.fault());
    return std::nullopt;
}

// True means stop: the result then already holds the end and the message.
bool NoOwnOfficeToPrint(const QList<OwnOffice>& offices, PrintRunResult& result)
{
    if (!offices.isEmpty())
        return false;
    result.end = PrintRunEnd::NoOwnOffice;
    result.fault = { 0, kNoOwnOffice, win::vbCritical | win::vbOKCancel };
    return true;
}

// False means that the run was refused or has no own office, with the result complete. True does
// not prove that body ran: an exception, even from loading the offices, also answers true with the
// end set to Failed, so callers must check the end next.
bool RunOnPrintLock(
    PrintRunResult& result, const std::function<void(dao::Database&, const QList<OwnOffice>&)>& body)
{
    // The session is local, so it is gone when this returns; callers settle states only after
    // that.
    std::optional<db::DbSession> lock = OpenPrintLock(result);
    if (!lock)
        return false;
    dao::Database& db = lock->db();
    try {
        const QList<OwnOffice> offices = LoadOwnOffices(db, false);
        if (NoOwnOfficeToPrint(offices, result))
            return false;
        // An exception from body first unwinds a transaction opened in it, so its uncommitted
        // writes are dropped before the fault is recorded below.
        body(db, offices);
    } catch (const std::exception& e) {
        result.end = PrintRunEnd::Failed;
        result.fault = failed(db::DbFaultOf(e).message);
    }
    return true;
}

// Calls build for each row and own office. An empty answer means the office is done, a text
// starting with "!" ends the whole run, and another text only keeps the row from being done while
// the remaining offices go on.
PrintRunResult BuildStatementWork(
    const QList<PrintRunRow>& rows, const NibBuilder& build, const std::function<void(int)>& onRowDone)
{
    PrintRunResult result;
    db::ReportStatRecorder recorder;
    const bool ran = RunOnPrintLock(result, [&](dao::Database& db, const QList<OwnOffice>& offices) {
        // The queue and the work rows of the run are written together:
        // one commit rather than one per statement (each waits for the
        // disk), and a run that fails leaves none of them.
        dao::Transaction tx(db, "claimout/BuildStatementWork");
        const QString cleared = WritePrintQueue(db, true, {}, {}, {}, nullptr, {});
        if (!cleared.isEmpty()) {
            result.end = PrintRunEnd::Failed;
            result.fault = failed(cleared);
        }
        // False for the very first build of the run only: two rows and two offices give one call
        // with false and three with true, so that later builds add to the earlier work.
        bool append = false;
        for (const PrintRunRow& row : rows) {
            if (result.end == PrintRunEnd::Failed)
                break;
            // A builder that writes the state around the recorder still
            // hands its row to the run: the row that was not under way
            // before and is now.
            const int before = HighestReportStat(db, row.patId, row.ym, db::kReportResult);
            bool done = true;
            for (const OwnOffice& office : offices) {
                const QString answer = build(row.patId, office.no, row.ym, append, &recorder);
                append = true;
                // The mark is cut off, so the message shows only the text behind it.
                if (answer.startsWith(u'!')) {
                    result.end = PrintRunEnd::Failed;
                    result.fault = failed(answer.mid(1));
                    break;
                }
                if (!answer.isEmpty())
                    done = false;
            }
            const int after = HighestReportStat(db, row.patId, row.ym, db::kReportResult);
            // A month going from 1 to 2 is added to the moved states; one that was already at 2 or
            // 4 is not taken as this run's doing.
            if (before != 2 && before != 4 && after == 2)
                addKey(result.moved, { db::kReportResult, row.patId, row.ym });
            if (result.end == PrintRunEnd::Failed)
                break;
            if (done) {
                result.doneRows.push_back(row.listRow);
                if (onRowDone)
                    onRowDone(row.listRow);
            }
        }
        // A failed run skips the commit, and the end of the block then drops the queue change and
        // the work rows.
        if (result.end != PrintRunEnd::Failed)
            tx.commit();
    });
    if (!ran)
        return result;
    for (const ReportStatKey& key : recorder.moved())
        addKey(result.moved, key);
    if (result.end != PrintRunEnd::Failed)
        result.end = result.doneRows.isEmpty() ? PrintRunEnd::NothingBuilt : PrintRunEnd::Built;
    // The moved keys are cleared only once FixReportStat has succeeded; after a fault they stay,
    // so the caller still knows which states are open.
    if (!result.printed()) {
        result.rollbackFault = FixReportStat(false, result.moved);
        if (!result.rollbackFault.isFault())
            result.moved.clear();
    }
    return result;
}

// Adds up the invoices per office and patient month. A failed sum does not end the run: its fault
// is collected, and the rows of that month are left out of the finished ones.
PrintRunResult BuildInvoiceTotals(
    const QList<PrintRunRow>& rows, const QDate& billDate, const std::function<void(int)>& onRowDone)
{
    PrintRunResult result;
    db::ReportStatRecorder recorder;
    {
        // This block ends the lock session before FixReportStat is called below.
        std::optional<db::DbSession> lock = OpenPrintLock(result);
        if (!lock)
            return result;
        db::DbSession& session = *lock;
        QList<OwnOffice> offices;
        try {
            offices = LoadOwnOffices(session.db(), false);
        } catch (const std::exception& e) {
            result.end = PrintRunEnd::Failed;
            result.fault = failed(db::DbFaultOf(e).message);
            return result;
        }
        if (NoOwnOfficeToPrint(offices, result))
            return result;
        // The offices' months that failed: their rows are not done.
        QList<QPair<QString, QDate>> failedMonths;
        // Merges one answer into the result. Moved states are taken even when the answer carries a
        // fault, since they may still have to be settled.
        auto take = [&](const BillResult& r) {
            if (!r.key.isEmpty() && !result.keys.contains(r.key))
                result.keys.push_back(r.key);
            for (const BillReportStat& key : r.moved)
                addKey(result.moved, key);
            if (!r.fault.isEmpty()) {
                result.sumFaults.push_back(r.fault);
                for (const auto& [pvdNo, ym] : r.failedMonths)
                    failedMonths.push_back({ pvdNo, ym });
            }
        };
        InvoiceRun run(session.db(), billDate, &recorder);
        for (const OwnOffice& office : offices)
            for (const PrintRunRow& row : rows)
                take(run.SumUp(row.patId, office.no, row.ym));
        // Close gives an answer of its own, with keys, states or faults like SumUp, so it must be
        // taken before the rows are judged.
        take(run.Close());
        // Failure counts per office and month, not per patient: if one of two offices fails for
        // April, every April row stays unfinished, while the May rows are done.
        for (const PrintRunRow& row : rows) {
            bool failedMonth = false;
            for (const OwnOffice& office : offices)
                failedMonth = failedMonth
                    || failedMonths.contains(qMakePair(office.no, claims::FirstOfMonth(row.ym)));
            if (failedMonth)
                continue;
            result.doneRows.push_back(row.listRow);
            if (onRowDone)
                onRowDone(row.listRow);
        }
    }
    for (const ReportStatKey& key : recorder.moved())
        addKey(result.moved, key);
    // The keys decide, not the finished rows: rows without a fault but also without a key still
    // end as NothingBuilt.
    result.end = result.keys.isEmpty() ? PrintRunEnd::NothingBuilt : PrintRunEnd::Built;
    if (!result.printed()) {
        result.rollbackFault = FixReportStat(false, result.moved);
        if (!result.rollbackFault.isFault())
            result.moved.clear();
    }
    return result;
}

// Builds no statements but looks up the ids of those already in print_work01. It moves no report
// state, so it needs neither a recorder nor FixReportStat.
PrintRunResult CollectMedStatements(const QList<PrintRunRow>& rows, const std::function<void(int)>& onRowDone)
{
    PrintRunResult result;
    const bool ran = RunOnPrintLock(result, [&](dao::Database& db, const QList<OwnOffice>& offices) {
        const QString cleared = WritePrintQueue(db, true, {}, {}, {}, nullptr, {});
        if (!cleared.isEmpty()) {
            result.end = PrintRunEnd::Failed;
            result.fault = failed(cleared);
            return;
        }
        for (const PrintRunRow& row : rows) {
            for (const OwnOffice& office : offices) {
                auto rs = db.OpenRecordset(
                    QStringLiteral(
                        "SELECT id FROM print_work01 WHERE pat_id=? AND pvd_no=? AND f02=? ORDER BY id"),
                    dao::dbOpenSnapshot, 0, { Value(row.patId), Value(office.no), MonthToDbValue(row.ym) });
                // Ids are sorted within one patient, office and month only; across these the keys
                // follow the order of rows, then offices.
                for (; !rs->Eof(); rs->MoveNext()) {
                    const QString id = rs->value(0).toString();
                    if (!result.keys.contains(id))
                        result.keys.push_back(id);
                }
            }
            // A row is done once it has been looked up, even if no statement was found, so the run
            // can end as Built with no keys.
            result.doneRows.push_back(row.listRow);
            if (onRowDone)
                onRowDone(row.listRow);
        }
    });
    if (!ran)
        return result;
    // An error midway leaves part of the ids collected; both lists are emptied so that half a run
    // is not printed.
    if (result.end == PrintRunEnd::Failed) {
        result.keys.clear();
        result.doneRows.clear();
        return result;
    }
    result.end = result.doneRows.isEmpty() ? PrintRunEnd::NothingBuilt : PrintRunEnd::Built;
    return result;
}

namespace {
// The keys of a comma-separated run, each once, added to list.
void addListedKeys(QStringList& list, const QString& keys)
{
    // The texts passed in repeat earlier ids: after "12,13" a call with "12,13,14" adds only 14.
    // An empty text adds nothing.
    for (const QString& key : keys.split(u',', Qt::SkipEmptyParts))
        if (!list.contains(key.trimmed()))
            list.push_back(key.trimmed());
}
}

// Queues the rows once, then lets each own office build its invoices from that queue, month by
// month, into three separate key lists.
PrintRunResult BuildMedInvoices(
    const QList<PrintRunRow>& rows, const QDate& billDate, const std::function<void(int)>& onRowDone)
{
    PrintRunResult result;
    db::ReportStatRecorder recorder;
    const bool ran = RunOnPrintLock(result, [&](dao::Database& db, const QList<OwnOffice>& offices) {
        // The queue, the invoices and the states of the run are written
        // together: a run that fails leaves none of them.
        dao::Transaction tx(db, "claimout/BuildMedInvoices");
        QList<QueueRow> queue;
        // The office is left empty in the queue and filled in per office below; the empty kubun is
        // stored as "1".
        for (const PrintRunRow& row : rows)
            queue.push_back({ row.patId, row.ym, -1 });
        QString fault = WritePrintQueue(db, true, {}, {}, {}, nullptr, {});
        // Without rows the second call would answer kNothingMarked, which would be taken for a
        // failure here.
        if (fault.isEmpty() && !queue.isEmpty())
            fault = WritePrintQueue(db, false, queue, {}, {}, nullptr, {});
        if (!fault.isEmpty()) {
            result.end = PrintRunEnd::Failed;
            result.fault = failed(fault);
            return;
        }
        // The id texts grow through the whole run, as the builds append.
        QString shaho, kokuho, kouki;
        QList<int> done;
        for (const OwnOffice& office : offices) {
            // The queue holds only this run's rows, so the whole table can be switched to the next
            // office. This must come before that office's builds.
            db.Execute(QStringLiteral("UPDATE w_print_queue SET pvd_no=?"), dao::dbFailOnError,
                { Value(office.no) });
            QDate previous;
            for (const PrintRunRow& row : rows) {
                const QDate month = claims::FirstOfMonth(row.ym);
                // One build covers all queued patients of a month, so it runs only when the month
                // changes: rows of April, April and May give two builds per office. Rows of one
                // month must stand together, or that month is built again.
                if (!previous.isValid() || month != previous) {
                    const medical::MakeF10Result made = medical::basFncMakeF10_2(
                        db, month, office.no, billDate, shaho, kokuho, kouki, &recorder);
                    // A failed build is noted and the run goes on with the next month.
                    if (!made.ok)
                        result.sumFaults.push_back(made.fault);
                    if (!made.notInvoiceable.isEmpty())
                        result.warnings.push_back(medical::NotInvoiceableWarning(made.notInvoiceable));
                }
                previous = month;
                addListedKeys(result.keys, shaho);
                addListedKeys(result.keys2, kokuho);
                addListedKeys(result.keys3, kouki);
                // Each row is passed once per office, so the check keeps it from being listed
                // twice.
                if ((!shaho.isEmpty() || !kokuho.isEmpty() || !kouki.isEmpty())
                    && !done.contains(row.listRow))
                    done.push_back(row.listRow);
            }
        }
        // Rows are reported as done only after the commit, so a failing commit leaves none marked.
        tx.commit();
        for (const int row : done) {
            result.doneRows.push_back(row);
            if (onRowDone)
                onRowDone(row);
        }
    });
    if (!ran)
        return result;
    // No FixReportStat here: the states were written in the same transaction and went back with
    // it, so the recorder's keys are not taken over either.
    if (result.end == PrintRunEnd::Failed) {
        result.keys.clear();
        result.keys2.clear();
        result.keys3.clear();
        return result;
    }
    for (const ReportStatKey& key : recorder.moved())
        addKey(result.moved, key);
    // One filled list of the three is enough for something to print.
    result.end = result.keys.isEmpty() && result.keys2.isEmpty() && result.keys3.isEmpty()
        ? PrintRunEnd::NothingBuilt
        : PrintRunEnd::Built;
    if (!result.printed()) {
        result.rollbackFault = FixReportStat(false, result.moved);
        if (!result.rollbackFault.isFault())
            result.moved.clear();
    }
    return result;
}

} // namespace tvn::claimout
