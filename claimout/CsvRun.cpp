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
        const QDate m(d.year(), d.month(), 1);
        if (d.isValid() && !months.contains(m))
            months.push_back(m);
    }
    std::sort(months.begin(), months.end());
    return months;
}

namespace {
struct Built {
    CsvBuild claim, care;
    QString fault; // the hold or the queue failed
};

// One office's month under the exclusive hold: the queue's rows take the
// office, then both sets are built, all in one transaction so that a
// failed build leaves no state of its own behind.
Built buildSets(const QString& pvdNo, const QDate& month, const QDate& processMonth, const CsvRunHooks& hooks)
{
    Built b;
    db::DbSession session = db::DbSession::Claim(kLockForPrint);
    if (!session.ok()) {
        b.fault = RefusedHoldText(session.fault());
        return b;
    }
    dao::Database& db = session.db();
    try {
        dao::Transaction tx(db);
        db.Execute(QStringLiteral("UPDATE w_print_queue SET pvd_no=?"), dao::dbFailOnError, { pvdNo });
        b.claim = basFncMakeCSV(db, pvdNo, month, processMonth, hooks.invoice);
        if (!b.claim.failed())
            b.care = basFncMakeCSVG2(db, pvdNo, month, processMonth);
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
} // namespace

CsvRunResult MakeCSV(const QList<QDate>& months, const QDate& processMonth, const CsvRunHooks& hooks)
{
    CsvRunResult result;
    db::ReportStatRecorder recorder;
    QList<OwnOffice> offices;
    {
        db::DbSession session = db::DbSession::Main(true);
        try {
            if (!session.ok())
                throw dao::Error(session.fault().number, session.fault().message);
            offices = LoadOwnOffices(session.db(), false);
        } catch (const std::exception& e) {
            hooks.tell(db::DbFaultOf(e).message, vbCritical, {});
            return result;
        }
    }
    if (offices.isEmpty()) {
        hooks.tell(kNoOwnOffice, vbCritical, {});
        return result;
    }
    bool written = false;
    bool stopped = false;
    for (const QDate& month : months) {
        for (const OwnOffice& office : offices) {
            if (!hooks.ask(office, month))
                continue;
            const Built b = buildSets(office.no, month, processMonth, hooks);
            if (!b.fault.isEmpty() || b.claim.failed() || b.care.failed()) {
                const QString why = !b.fault.isEmpty() ? b.fault
                    : b.claim.failed()                 ? b.claim.fault
                                                       : b.care.fault;
                hooks.tell(kCsvTempFailed + QStringLiteral("\r\n") + why, vbCritical,
                    b.claim.failed() || !b.fault.isEmpty() ? QString() : QStringLiteral("MakeCSV"));
                stopped = true;
                break;
            }
            if (b.claim.noData() && b.care.noData()) {
                hooks.tell(QStringLiteral("事業所 %1(%2) の \r\n%3分の請求書データは存在しませんでした")
                               .arg(office.name, office.no, csvMonthText(month)),
                    vbInformation, {});
                continue;
            }
            int code = kCsvDone;
            if (b.claim.built() && b.care.built()) {
                QString fault;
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
                    written = true;
                    if (hooks.written)
                        hooks.written();
                } else if (code != kCsvStopped) {
                    hooks.tell(basFncCSVResultMsg(code), vbCritical, {});
                }
            }
            // The sets of a month not written are not kept.
            for (const CsvBuild* s : { &b.claim, &b.care })
                if (s->built())
                    DeleteWorkSet(
                        CsvWorkSetPaths(s->name, s == &b.claim ? CsvMode::Claim : CsvMode::CareMgmt));
        }
        if (stopped)
            break;
    }
    result.moved = recorder.moved();
    if (written && !stopped) {
        result.end = CsvRunEnd::Written;
        return result;
    }
    result.end = stopped ? CsvRunEnd::Stopped : CsvRunEnd::NothingWritten;
    result.rollbackFault = FixReportStat(false, result.moved);
    if (!result.rollbackFault.isFault())
        result.moved.clear();
    return result;
}

} // namespace tvn::claimout
