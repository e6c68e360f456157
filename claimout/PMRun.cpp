/*
 * Makes sure of the vouchers of the marked rows, builds their sheets with MakePMTable, and returns
 * the result of a print run or passes CSV sets to a writer hook. Both runs call checkVouchers
 * first, and the list numbers it puts into failed are skipped when the sheets are built. The
 * sheets of a run share one outer transaction, while a single sheet that fails comes back as a
 * fault and lets the loop go on. The CSV run also remembers the state row of each sheet it built,
 * because after the files are written those states are either kept for the confirmation or put
 * back.
 */
#include "claimout/PMRun.h"

#include "claimout/CsvPM.h"
#include "claimout/PMTables.h"
#include "claimout/PrintQueue.h"
#include "common/Wareki.h"
#include "db/ReportStat.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "schedule/SvcUse.h"
#include "schedule/SvcUseDialog.h"

#include <QHash>
#include <QSet>

namespace tvn::claimout {

using namespace win;

QString VoucherCheckClosing(int count)
{
    return QStringLiteral("\r\nチェックが終了しました。%1 件の利用票は正しく作成できませんでした。")
        .arg(count);
}

// A result above 0 is a voucher; 0 and the negative codes are problems. count starts again at 0,
// but failed is only appended to, so the caller passes an empty list. Three rows answering 15, -2
// and kSvcUseOtherPlanner leave two rows in failed, a count of 1 and the answer false.
bool CheckSvcUseVouchers(dao::Database& db, const QList<PMRunRow>& rows, const PMRunHooks& hooks,
    QList<int>& failed, int& count, db::DbFaults& faults)
{
    if (hooks.message)
        hooks.message(kVoucherCheckStart + QStringLiteral("\r\n"));
    bool problem = false;
    count = 0;
    for (const PMRunRow& row : rows) {
        // A row without a month is neither a problem nor a success. The build loops repeat this
        // test, since such a row is not in failed.
        if (!row.ym.isValid())
            continue;
        const qint32 r = hooks.voucher
            ? hooks.voucher(row.patId, row.ym, faults)
            : schedule::ExecSvcUseSilent(row.patId, row.ym, QString(), false, faults);
        if (r > 0) {
            if (hooks.voucherFound)
                hooks.voucherFound(row.listRow);
            continue;
        }
        // 0: the vouchers could not be read or written, which is no voucher.
        QString reason = QStringLiteral("(限度額超)");
        // A negative code not named here keeps the text set above.
        if (r == -2)
            reason = QStringLiteral("(サービス予定なし)");
        else if (r == schedule::kSvcUseOtherPlanner)
            reason = QStringLiteral("(他事業所または被保険者自己作成)");
        else if (r == 0)
            reason = QStringLiteral("(利用票の読み書きに失敗しました)");
        if (hooks.message)
            hooks.message(QStringLiteral("■ %1(%2) の").arg(row.patNm, row.patCd)
                + FormatWareki(row.ym, QStringLiteral("gggee年m月"))
                + QStringLiteral("の利用票は自動集計できませんでした") + reason + QStringLiteral("\r\n"));
        // This happens before the runs open the transaction for their sheets, so rolling the
        // sheets back does not bring the state row back. Such a row is left out of count, but it
        // still goes into failed and makes the check answer false.
        if (r == schedule::kSvcUseOtherPlanner)
            db::WriteReportStat(
                db, db::kReportPmResult, row.patId, DateTime::fromDate(row.ym), -1, true, nullptr);
        else
            ++count;
        if (hooks.unmark)
            hooks.unmark(row.listRow);
        failed.push_back(row.listRow);
        problem = true;
    }
    return !problem;
}

namespace {
// The copy keeps the builder's style and title; only the message gets the patient's line in front.
db::DbFault sheetFault(const PMRunRow& row, const db::DbFault& f)
{
    db::DbFault out = f;
    out.message = QStringLiteral("%1(%2) の給付管理票は作成されませんでした。\r\n").arg(row.patNm, row.patCd)
        + f.message;
    return out;
}

// The check with its window and question: false when the person stops.
bool checkVouchers(dao::Database& db, const QList<PMRunRow>& rows, const PMRunHooks& hooks,
    QList<int>& failed, db::DbFaults& faults)
{
    int count = 0;
    const bool ok = CheckSvcUseVouchers(db, rows, hooks, failed, count, faults);
    // The closing line has to be sent before checkEnded, which returns when the window is closed.
    // The question comes last and is asked after a problem only; without a goOn hook the run goes
    // on.
    if (!ok && hooks.message)
        hooks.message(VoucherCheckClosing(count));
    if (hooks.checkEnded)
        hooks.checkEnded(!ok);
    return ok || !hooks.goOn || hooks.goOn();
}

db::DbFault runFault(const QString& text)
{
    return { 0, kPrintFailed + (text.isEmpty() ? QString() : QStringLiteral("\r\n") + text), vbCritical };
}
} // namespace

PMSheetRun BuildPMSheets(const QList<PMRunRow>& rows, const QDate& billDate, const PMRunHooks& hooks)
{
    PMSheetRun out;
    PrintRunResult& result = out.run;
    // The session lives in this local until the function returns, so db stays usable and the lock
    // is held through the done hooks.
    std::optional<db::DbSession> lock = OpenPrintLock(result);
    if (!lock)
        return out;
    dao::Database& db = lock->db();
    try {
        const QList<OwnOffice> offices = LoadOwnOffices(db, true);
        // An empty office list has to end the run here, before the vouchers are touched: the loop
        // below takes offices.first().
        if (NoOwnOfficeToPrint(offices, result))
            return out;
        QList<int> failed;
        if (!checkVouchers(db, rows, hooks, failed, out.faults)) {
            result.end = PrintRunEnd::NothingBuilt;
            out.stopped = true;
            return out;
        }
        // The sheets of the run are written together: a run that fails
        // leaves none of them; a sheet that fails leaves nothing of its own.
        dao::Transaction tx(db, "claimout/BuildPMSheets");
        for (const PMRunRow& row : rows) {
            // failed holds listRow numbers, not positions in rows, so two rows must not share a
            // listRow.
            if (!row.ym.isValid() || failed.contains(row.listRow))
                continue;
            const PMTableResult t = MakePMTable(db, row.patId, offices.first().no, row.ym, billDate);
            if (hooks.afterSheet)
                hooks.afterSheet();
            // MakePMTable answers a failure as a fault instead of throwing, after undoing its own
            // work. The sheets built before it stay in the outer transaction.
            if (t.fault.isFault()) {
                out.faults.push_back(sheetFault(row, t.fault));
                continue;
            }
            // An empty key without a fault means that no sheet was made, for want of a voucher or
            // because of the planner. A patient's month listed twice gives the same voucher id
            // both times, so the second row adds nothing and the sheet is printed once.
            if (t.key.isEmpty() || result.keys.contains(t.key))
                continue;
            // The three lists grow together: entry i of each belongs to the same sheet.
            result.keys.push_back(t.key);
            result.moved.push_back(PMStateKey(row.patId, row.ym));
            result.doneRows.push_back(row.listRow);
        }
        tx.commit();
    } catch (const std::exception& e) {
        result.end = PrintRunEnd::Failed;
        result.fault = runFault(db::DbFaultOf(e).message);
        // The rollback removed the sheets these lists name, so they must not reach the printing.
        // The faults collected so far stay in out.
        result.keys.clear();
        result.moved.clear();
        result.doneRows.clear();
        return out;
    }
    // The rows are reported after the commit, so the list does not show a sheet that a later row's
    // failure would have undone.
    for (const int row : result.doneRows)
        if (hooks.done)
            hooks.done(row);
    result.end = result.keys.isEmpty() ? PrintRunEnd::NothingBuilt : PrintRunEnd::Built;
    return out;
}

CsvRunResult MakePMCSV(
    const QList<PMRunRow>& rows, const QDate& processMonth, const QDate& today, const PMCsvHooks& hooks)
{
    CsvRunResult result;
    // The early returns below rely on this value. They leave before a sheet was built, so they may
    // skip putting states back at the end; after that point control has to run through to it.
    result.end = CsvRunEnd::Stopped;
    const auto tellFaults = [&](const db::DbFaults& faults) {
        for (const db::DbFault& f : faults)
            hooks.tell(f.message, f.style, f.title);
    };
    QList<ReportStatKey> built; // the sheets this run built, to be settled or put back
    // The CSV builder names sheets by number, while the states are settled by key; this leads from
    // one to the other.
    QHash<qint32, ReportStatKey> stateOfSheet;
    QList<ReportStatKey> writtenKeys;
    bool written = false;
    bool stopped = false; // ended by a failure or for want of an office
    {
        // The block around the session releases the exclusive claim connection before
        // FixReportStat is called.
        db::DbSession session = db::DbSession::Claim(kLockForPrint);
        if (!session.ok()) {
            hooks.tell(RefusedHoldText(session.fault()), vbCritical, {});
            return result;
        }
        dao::Database& db = session.db();
        try {
            QList<int> failed;
            db::DbFaults faults;
            const bool goOn = checkVouchers(db, rows, hooks.run, failed, faults);
            tellFaults(faults);
            if (!goOn)
                return result;

            // The sheets of the rows still marked, and the queue of the rows
            // that have one (a row already output keeps its sheet).
            bool any = false;
            // The voucher faults have been told already; without this they would be told again
            // with the sheets' faults.
            faults.clear();
            {
                dao::Transaction tx(db, "claimout/MakePMCSV");
                QString q = WritePrintQueue(db, true, {}, {}, {}, nullptr, {});
                QList<QueueRow> queue;
                for (const PMRunRow& row : rows) {
                    if (!row.ym.isValid() || failed.contains(row.listRow))
                        continue;
                    // A row already output is queued without a new sheet. It stays out of built,
                    // so this run neither puts its state back nor hands it to the confirmation.
                    if (row.stateText == QStringLiteral("給済")) {
                        any = true;
                        queue.push_back({ row.patId, row.ym, row.kubun });
                        continue;
                    }
                    const PMTableResult t = MakePMTable(db, row.patId, QString(), row.ym, processMonth);
                    if (t.fault.isFault()) {
                        faults.push_back(sheetFault(row, t.fault));
                        continue;
                    }
                    if (t.key.isEmpty())
                        continue;
                    any = true;
                    built.push_back(PMStateKey(row.patId, row.ym));
                    // The key is the voucher id in digits, as Create_PMHeader returns it, so toInt
                    // gives the number back.
                    stateOfSheet.insert(t.key.toInt(), built.last());
                    queue.push_back({ row.patId, row.ym, row.kubun });
                }
                if (q.isEmpty() && !queue.isEmpty())
                    q = WritePrintQueue(db, false, queue, {}, {}, nullptr, {});
                // A queue text is a failure. Throwing it before the commit undoes the sheets
                // together with the queue.
                if (!q.isEmpty())
                    throw dao::Error(0, q);
                tx.commit();
            }
            // Told after the commit, so a message waiting for the person does not keep the
            // transaction open.
            tellFaults(faults);
            if (!any) {
                built.clear();
                hooks.tell(kNoBenefitTarget, vbInformation, {});
                return result;
            }
            const QList<OwnOffice> offices = LoadOwnOffices(db, true);
            // The sheets are committed by now, so this does not return: the loop has nothing to do
            // and the states are put back below.
            if (offices.isEmpty()) {
                hooks.tell(kNoCareMgmtOffice, vbCritical, {});
                stopped = true;
            }
            for (const OwnOffice& office : offices) {
                if (!hooks.ask(office))
                    continue;
                BenefitCsvBuild b;
                {
                    dao::Transaction tx(db, "claimout/MakePMCSV-states");
                    // The offices share one queue. Its rows are all set to the current office
                    // before that office's set is built, so the order of these two calls matters.
                    db.Execute(QStringLiteral("UPDATE w_print_queue SET pvd_no=?"), dao::dbFailOnError,
                        { Value(office.no) });
                    b = basFncMakeCSVG1(db, office.no, processMonth, today);
                    tx.commit();
                }
                // A failed build ends the loop, but sets written for earlier offices still count.
                // An office without data just passes on to the next one.
                if (b.build.failed()) {
                    hooks.tell(kCsvTempFailed + QStringLiteral("\r\n") + b.build.fault, vbCritical, {});
                    stopped = true;
                    break;
                }
                if (b.build.noData()) {
                    hooks.tell(QStringLiteral("事業所 %1(%2) の給付管理票データは存在しませんでした")
                                   .arg(office.name, office.no),
                        vbInformation, {});
                    continue;
                }
                const int code = hooks.write(b.build.name);
                // The work files are deleted whatever the writer answered.
                DeleteWorkSet(CsvWorkSetPaths(b.build.name, CsvMode::Benefit));
                if (code == kCsvDone) {
                    written = true;
                    // Sheets this run did not build are passed over, and one found in the sets of
                    // two offices is listed once.
                    for (const qint32 sheet : b.sheets)
                        if (stateOfSheet.contains(sheet) && !writtenKeys.contains(stateOfSheet[sheet]))
                            writtenKeys.push_back(stateOfSheet[sheet]);
                    if (hooks.written)
                        hooks.written();
                } else if (code != kCsvStopped) {
                    hooks.tell(basFncCSVResultMsg(code), vbCritical, {});
                }
            }
        } catch (const std::exception& e) {
            hooks.tell(QStringLiteral("エラーが発生しました\r\n") + db::DbFaultOf(e).message, vbCritical, {});
            stopped = true;
        }
    }
    // What was written is settled by the confirmation; every other sheet
    // built goes back to where it stood.
    QList<ReportStatKey> back;
    // With sheets built for patients 1, 2 and 3, and 1 and 3 written, only the state of 2 goes
    // back.
    for (const ReportStatKey& k : built)
        if (!written || !writtenKeys.contains(k))
            back.push_back(k);
    result.rollbackFault = FixReportStat(false, back);
    // One written set is enough for Written, even if a later office failed; that failure was told
    // through hooks.tell.
    if (written) {
        result.end = CsvRunEnd::Written;
        result.moved = writtenKeys;
    } else {
        result.end = stopped ? CsvRunEnd::Stopped : CsvRunEnd::NothingWritten;
    }
    return result;
}

} // namespace tvn::claimout
