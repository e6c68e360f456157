/*
 * Moves the receipt state of the marked patient-months and draws their receipts for the own
 * offices, on the connection RunOnPrintLock hands to the callback and in one transaction. Pages
 * land in the caller's container as they are drawn, outside that transaction, so a failed run has
 * to take them out by count. After the callback the function decides how the run ended and whether
 * the moved states stand.
 */
#include "claimout/MedReceiptPageRun.h"

#include "claimout/PrintQueue.h"
#include "db/ReportStat.h"
#include "medical/MedBillForPatPageRun.h"
#include "medical/rptMedBillForPat.h"

namespace tvn::claimout {

PrintRunResult PrintMedReceipts(
    const QList<PrintRunRow>& rows, bool separate, int dateMode, acrA4_Base& container, const DateTime& now)
{
    PrintRunResult result;
    if (rows.isEmpty())
        return result;
    const QList<int> kinds = separate ? QList<int> { medical::kMedBillBill, medical::kMedBillReceipt }
                                      : QList<int> { medical::kMedBillBoth };
    // The container may hold pages from before; this count marks where the run's own begin.
    const int pagesBefore = container.pages().count();
    db::ReportStatRecorder recorder;
    const bool ran = RunOnPrintLock(result, [&](dao::Database& db, const QList<OwnOffice>& offices) {
        dao::Transaction tx(db, "claimout/PrintMedReceipts");
        for (const PrintRunRow& row : rows) {
            // On the run's connection and inside its transaction: a state
            // that cannot be written fails the run with the rest.
            db::WriteReportStat(
                db, db::kReportMedInsd, row.patId, DateTime::fromDate(row.ym), 2, true, &recorder);
            for (const OwnOffice& office : offices) {
                for (const int kind : kinds) {
                    const medical::MedBillCanvasResult printed = medical::PrintMedBillsToCanvas(
                        db, row.patId, row.ym, office.no, container, kind, dateMode, now);
                    if (printed.failed()) {
                        result.end = PrintRunEnd::Failed;
                        result.fault = { 0, kPrintFailed + QStringLiteral("\r\n") + printed.fault.message,
                            win::vbCritical };
                        break;
                    }
                }
                // A break leaves one loop at a time, so the failed end is tested again at each
                // level; the commit is then skipped too.
                if (result.end == PrintRunEnd::Failed)
                    break;
            }
            if (result.end == PrintRunEnd::Failed)
                break;
            result.doneRows.push_back(row.listRow);
        }
        if (result.end != PrintRunEnd::Failed)
            tx.commit();
    });
    if (!ran)
        return result;
    if (result.end == PrintRunEnd::Failed) {
        // Nothing of the run was kept: its pages go too.
        while (container.pages().count() > pagesBefore)
            container.pages().remove(container.pages().count() - 1);
        result.doneRows.clear();
        return result;
    }
    result.moved = recorder.moved();
    result.end = container.pages().count() > pagesBefore ? PrintRunEnd::Built : PrintRunEnd::NothingBuilt;
    // The states are already committed here, so a run that printed nothing undoes them by a second
    // write. If that fails, moved keeps its keys beside the fault.
    if (!result.printed()) {
        result.rollbackFault = FixReportStat(false, result.moved);
        if (!result.rollbackFault.isFault())
            result.moved.clear();
    }
    return result;
}

} // namespace tvn::claimout
