/*
 * Carries the marked rows from the print queue to the output medium, month by month and office by
 * office. For each pair the user agrees to, both sets are built in one transaction, merged when
 * both exist and handed to the write hook. A recorder per pair notes which report states were
 * moved, and the outcome of the write sorts them into written and not written. The print hold
 * lasts over all pairs; after its release the states that belong to no written set are put back.
 */
#include "claimout/CsvRun.h"

#include "claimout/PrintRun.h"
#include "common/Wareki.h"
#include "db/ReportStat.h"
#include "platform/win/MsgBox.h"

#include <algorithm>

namespace tvn::claimout {

using namespace win;

QList<QDate> CsvRunMonths(const QList<QDate>& markedRowMonths)
{
    QList<QDate> months;
    for (const QDate& d : markedRowMonths) {
        // Any day of a month stands for the month: 2015-04-10, 2015-04-25 and 2015-03-31 give
        // 2015-03-01 and 2015-04-01. An invalid date is dropped by the test on d.
        const QDate m(d.year(), d.month(), 1);
        if (d.isValid() && !months.contains(m))
            months.push_back(m);
    }
    std::sort(months.begin(), months.end());
    return months;
}

namespace {
// The two sets carry their own faults; the separate one takes whatever was thrown while the
// transaction was open, by the queue update or by a builder.
struct Built {
    CsvBuild claim, care;
    QString fault; // the queue failed
};

// One office's month on the held connection: the queue's rows take the
// office, then both sets are built, all in one transaction so that a failed
// build leaves no state of its own behind.
Built buildSets(dao::Database& db, const QString& pvdNo, const QDate& month, const QDate& processMonth,
    const CsvRunHooks& hooks, db::ReportStatRecorder& recorder)
{
    Built b;
    try {
        dao::Transaction tx(db, "claimout/buildSets");
        // There is no WHERE on purpose of the loop: each office in turn takes over the whole
        // queue, replacing the number of the one before.
        db.Execute(QStringLiteral("UPDATE w_print_queue SET pvd_no=?"), dao::dbFailOnError, { pvdNo });
        b.claim = basFncMakeCSV(db, pvdNo, month, processMonth, hooks.invoice, &recorder);
        if (!b.claim.failed())
            b.care = basFncMakeCSVG2(db, pvdNo, month, processMonth, &recorder);
        // A set without data is no failure, so it commits too. Without the commit the queue's
        // office and the moved states are rolled back together.
        if (!b.claim.failed() && !b.care.failed())
            tx.commit();
    } catch (const std::exception& e) {
        b.fault = db::DbFaultOf(e).message;
    }
    return b;
}

QString csvMonthText(const QDate& m)
{
    return FormatWareki(m, QStringLiteral("ggge年m月"));
}

// Keeps the order and adds each key once, since the same row can be moved in more than one set.
void addKeys(QList<ReportStatKey>& to, const QList<ReportStatKey>& keys)
{
    for (const ReportStatKey& k : keys)
        if (!to.contains(k))
            to.push_back(k);
}

// The queue of the run and the own offices, on the held connection.
QString writeQueue(
    dao::Database& db, const QList<QueueRow>& queue, const QDate& boxMonth, QList<OwnOffice>& offices)
{
    try {
        // Emptied again under the hold: nothing queued by another
        // workstation before the hold was taken joins this run.
        dao::Transaction tx(db, "claimout/writeQueue");
        // Emptying and filling share the transaction: if the second call fails, the return without
        // a commit brings the earlier queue back.
        QString fault = WritePrintQueue(db, true, {}, {}, {}, nullptr, {});
        if (fault.isEmpty())
            fault = WritePrintQueue(db, false, queue, {}, {}, nullptr, boxMonth);
        if (!fault.isEmpty())
            return fault;
        offices = LoadOwnOffices(db, false);
        tx.commit();
    } catch (const std::exception& e) {
        return db::DbFaultOf(e).message;
    }
    return {};
}
} // namespace

CsvRunResult MakeCSV(
    const QList<QueueRow>& queue, const QDate& boxMonth, const QDate& processMonth, const CsvRunHooks& hooks)
{
    CsvRunResult result;
    QList<QDate> rowMonths;
    // A row without a valid month counts for the month of the box. If that is invalid too, the row
    // adds no month to the run.
    for (const QueueRow& row : queue)
        rowMonths << (row.ym.isValid() ? row.ym : boxMonth);
    const QList<QDate> months = CsvRunMonths(rowMonths);
    QList<ReportStatKey> written; // states of the sets on the medium
    QList<ReportStatKey> notWritten; // states of sets built and not written
    bool stopped = false;
    bool wroteAny = false;
    {
        // The session keeps the hold until the end of this block, so it also covers the questions
        // to the user and the writing to the medium. The returns before the loops need no
        // rollback, as no state has been moved yet.
        db::DbSession session = db::DbSession::Claim(kLockForPrint);
        if (!session.ok()) {
            hooks.tell(RefusedHoldText(session.fault()), vbCritical, {});
            result.end = CsvRunEnd::Stopped;
            return result;
        }
        dao::Database& db = session.db();
        QList<OwnOffice> offices;
        if (const QString fault = writeQueue(db, queue, boxMonth, offices); !fault.isEmpty()) {
            hooks.tell(fault, vbCritical, {});
            result.end = CsvRunEnd::Stopped;
            return result;
        }
        if (offices.isEmpty()) {
            hooks.tell(kNoOwnOffice, vbCritical, {});
            result.end = CsvRunEnd::Stopped;
            return result;
        }
        for (const QDate& month : months) {
            for (const OwnOffice& office : offices) {
                // Asked before anything is built, so a refusal leaves no states to put back.
                if (!hooks.ask(office, month))
                    continue;
                db::ReportStatRecorder recorder;
                const Built b = buildSets(db, office.no, month, processMonth, hooks, recorder);
                if (!b.fault.isEmpty() || b.claim.failed() || b.care.failed()) {
                    // The build's transaction took its states back with it.
                    const QString why = !b.fault.isEmpty() ? b.fault
                        : b.claim.failed()                 ? b.claim.fault
                                                           : b.care.fault;
                    hooks.tell(kCsvTempFailed + QStringLiteral("\r\n") + why, vbCritical,
                        b.claim.failed() || !b.fault.isEmpty() ? QString() : QStringLiteral("MakeCSV"));
                    // Ends the whole run, not just this office; sets written before it stay on the
                    // medium.
                    stopped = true;
                    break;
                }
                if (b.claim.noData() && b.care.noData()) {
                    hooks.tell(QStringLiteral("事業所 %1(%2) の \r\n%3分の請求書データは存在しませんでした")
                                   .arg(office.name, office.no, csvMonthText(month)),
                        vbInformation, {});
                    // The build was committed even though it gave no data, so any states it moved
                    // have to be put back like those of an unwritten set.
                    addKeys(notWritten, recorder.moved());
                    continue;
                }
                // Starts as done so that a single set, which needs no merge, goes straight to the
                // write.
                int code = kCsvDone;
                if (b.claim.built() && b.care.built()) {
                    QString fault;
                    // The merged set is written under the claim set's name below, so the care set
                    // is written by itself only when there is no claim set.
                    code = basFncMergeCSVG2(b.claim.name, b.care.name, fault);
                    if (code != kCsvDone && code != kCsvStopped)
                        hooks.tell(basFncCSVResultMsg(code)
                                + (fault.isEmpty() ? QString() : QStringLiteral("\r\n") + fault),
                            vbCritical, {});
                }
                if (code == kCsvDone) {
                    code = b.claim.built() ? hooks.write(b.claim.name, CsvMode::Claim)
                                           : hooks.write(b.care.name, CsvMode::CareMgmt);
                    if (code == kCsvDone) {
                        wroteAny = true;
                        // This hook may be left empty; ask, tell and write are called without a
                        // test and must be set.
                        if (hooks.written)
                            hooks.written();
                    } else if (code != kCsvStopped) {
                        hooks.tell(basFncCSVResultMsg(code), vbCritical, {});
                    }
                }
                // The states of both sets share one fate, whether the merge or the write decided
                // it.
                addKeys(code == kCsvDone ? written : notWritten, recorder.moved());
                // The sets of a month not written are not kept.
                for (const CsvBuild* s : { &b.claim, &b.care })
                    if (s->built())
                        DeleteWorkSet(
                            CsvWorkSetPaths(s->name, s == &b.claim ? CsvMode::Claim : CsvMode::CareMgmt));
            }
            // The break above leaves only the office loop; this one leaves the months.
            if (stopped)
                break;
        }
    }
    // A row written in one set stays with it, even when another set of the
    // run that was not written had it too.
    QList<ReportStatKey> back;
    // Sorted out after the last pair, because a later set may still write a row that an earlier
    // one did not.
    for (const ReportStatKey& k : notWritten)
        if (!written.contains(k))
            back.push_back(k);
    // Runs after a stop as well, so sets that were built but not written do not keep their states.
    result.rollbackFault = FixReportStat(false, back);
    if (stopped) {
        // A stop outranks sets already written: the end is Stopped and moved is not filled, though
        // the states of those sets stay as they are.
        result.end = CsvRunEnd::Stopped;
        return result;
    }
    if (wroteAny) {
        result.end = CsvRunEnd::Written;
        result.moved = written;
    } else {
        result.end = CsvRunEnd::NothingWritten;
    }
    return result;
}

} // namespace tvn::claimout
