/*
 * Prints one patient-month by loading its stored receipts, settling each issue date and handing
 * the receipts that have lines one at a time to the report run, which appends to the shared
 * container. The patient check, the load and the first receipt's amounts come before that loop.
 * Reported faults and exceptions end up in the same result, so the caller has one place to look.
 */
#include "medical/MedBillForPatPageRun.h"

#include "medical/MedBillForPat.h"
#include "medical/rptMedBillForPat.h"

namespace tvn::medical {

MedBillCanvasResult PrintMedBillsToCanvas(dao::Database& db, qint32 patId, const QDate& ym,
    const QString& pvdNo, acrA4_Base& container, int kind, int dateMode, const DateTime& now)
{
    MedBillCanvasResult result;
    try {
        auto patient = db.OpenRecordset(
            QStringLiteral("SELECT pat_id FROM m_insd WHERE pat_id=?"), dao::dbOpenSnapshot, 0, { patId });
        if (patient->Eof()) {
            result.patientMissing = true;
            return result;
        }
        patient.reset();

        clsMedBillForPatHeaderCollection month;
        // The load key is the first of the month, so ym may be any day in it: the 17th is turned
        // into the 1st.
        month.InitClass(patId, DateTime::fromDate(QDate(ym.year(), ym.month(), 1)), pvdNo);
        const MedBillOutcome loaded = month.LoadFromDB(db);
        if (loaded.failed()) {
            result.fault = loaded.fault;
            return result;
        }
        if (!loaded.done)
            return result;
        // The first receipt's insured share follows its lines, as it does
        // when the receipt is shown.
        if (const MedBillHeaderPtr first = month.FirstHeader())
            first->CalcKingaku(kInsuredLines);

        for (const MedBillHeaderPtr& receipt : month.ItemCollection()) {
            // This test comes before the date step, so a receipt without lines is neither redated
            // nor stored.
            if (receipt->DetailCount(kInsuredLines) == 0 && receipt->DetailCount(kHokengaiLines) == 0)
                continue;
            bool changed = false;
            if (dateMode == kMedBillNoDate && !receipt->MBH_IssueDate.isNull()) {
                receipt->MBH_IssueDate = Value();
                changed = true;
            } else if (dateMode != kMedBillNoDate && receipt->MBH_IssueDate.isNull()) {
                receipt->MBH_IssueDate = Value(now);
                changed = true;
            }
            if (changed) {
                // The report run is given only the receipt's id and the connection, so a changed
                // date must be stored before the pages are built.
                const MedBillOutcome saved = receipt->SaveToDB(db);
                if (saved.failed()) {
                    result.fault = saved.fault;
                    return result;
                }
            }
            QString fault;
            const int pages = RunMedBillReports(db, { receipt->MBH_MBID }, kind, dateMode, container, &fault);
            // A negative count means failure, with the reason in fault; zero pages is no failure
            // and leaves printed as it was.
            if (pages < 0) {
                result.fault = { 0, fault };
                return result;
            }
            if (pages > 0)
                result.printed = true;
        }
    } catch (const std::exception& e) {
        result.fault = db::DbFaultOf(e);
    }
    return result;
}

} // namespace tvn::medical
