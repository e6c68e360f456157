#include "claimout/InsdBillRun.h"

#include "db/ReportStat.h"

namespace tvn::claimout {

QString BillOfficeQuestion(const OwnOffice& office)
{
    return office.name + QStringLiteral("(") + office.no
        + QStringLiteral(") の請求書または領収書を出力しますか?");
}

PrintRunResult QueuePatientBills(
    const QList<PrintRunRow>& rows, const std::function<bool(const OwnOffice&)>& askOffice)
{
    PrintRunResult result;
    if (rows.isEmpty())
        return result;
    db::ReportStatRecorder recorder;
    const bool ran = RunOnPrintLock(result, [&](dao::Database& db, const QList<OwnOffice>& offices) {
        // Every office is asked before anything is written; the queue
        // and the states of all chosen offices are then written
        // together, so that a run that fails leaves none of them.
        QList<OwnOffice> chosen;
        for (const OwnOffice& office : offices)
            if (askOffice(office))
                chosen << office;
        QList<QueueRow> queued;
        for (const PrintRunRow& row : rows)
            queued.push_back({ row.patId, row.ym, -1 });
        dao::Transaction tx(db, "claimout/QueuePatientBills");
        QString fault = WritePrintQueue(db, true, {}, {}, {}, nullptr, {});
        for (const OwnOffice& office : chosen) {
            if (!fault.isEmpty())
                break;
            fault = WritePrintQueue(db, false, queued, office.no, db::kReportInsdBill, &recorder, {});
        }
        if (fault.isEmpty())
            tx.commit();
        if (!fault.isEmpty()) {
            result.end = PrintRunEnd::Failed;
            result.fault = { 0, kPrintFailed + QStringLiteral("\r\n") + fault, win::vbCritical };
        } else if (chosen.isEmpty()) {
            result.end = PrintRunEnd::NothingBuilt;
            result.fault = { 0, kNoBillOffice, win::vbInformation };
        } else {
            result.end = PrintRunEnd::Built;
            for (const PrintRunRow& row : rows)
                result.doneRows.push_back(row.listRow);
        }
    });
    if (!ran)
        return result;
    // A failed run wrote nothing: its rows were never moved.
    if (result.end != PrintRunEnd::Failed)
        result.moved = recorder.moved();
    if (!result.printed()) {
        result.rollbackFault = FixReportStat(false, result.moved);
        if (!result.rollbackFault.isFault())
            result.moved.clear();
    }
    return result;
}

} // namespace tvn::claimout
