/*
 * Turns the ids into numbers, has RunMeisaiReports lay the statements out on the main connection,
 * then records the states of the patient-months it reports as printed. Layout comes first because
 * it fills notes.printed, the list the state writes walk. A second function words the list of
 * statements left out for their month.
 */
#include "claimout/MedStatementPageRun.h"

#include "common/acrA4_Base.h"
#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "medical/rptMeisaiH2804.h"
#include "platform/dao/Dao.h"

namespace tvn::claimout {

MedStatementPrintResult PrintMedStatements(const QStringList& ids, acrA4_Base& container)
{
    MedStatementPrintResult result;
    QList<qint32> statementIds;
    for (const QString& id : ids) {
        bool ok = false;
        const qint32 n = id.trimmed().toInt(&ok);
        // Text that is not a whole number is dropped without a fault; when nothing is left, the
        // answer is 0 pages and no connection is opened.
        if (ok)
            statementIds.push_back(n);
    }
    if (statementIds.isEmpty())
        return result;
    const int pagesBefore = container.pages().count();
    db::ReportStatRecorder recorder;
    db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        result.pages = -1;
        result.fault = session.fault().message;
        return result;
    }
    dao::Database& db = session.db();
    medical::MeisaiPrintNotes notes;
    const int laidOut = medical::RunMeisaiReports(db, container, statementIds, &notes);
    result.tooOld = notes.tooOld;
    if (laidOut < 0) {
        result.pages = -1;
        result.fault = notes.fault;
    } else if (laidOut > 0) {
        try {
            dao::Transaction tx(db, "claimout/PrintMedStatements");
            for (const auto& [patId, ym] : notes.printed)
                db::WriteReportStat(
                    db, db::kReportMedResult, patId, DateTime::fromDate(ym), 2, true, &recorder);
            tx.commit();
            // Taken over after the commit, so a failed write leaves moved empty.
            result.moved = recorder.moved();
            result.pages = container.pages().count() - pagesBefore;
        } catch (const std::exception& e) {
            result.pages = -1;
            result.fault = db::DbFaultOf(e).message;
        }
    }
    // Covers both failures, of the layout and of the state write; pages that were in the container
    // before stay.
    if (result.pages < 0) {
        while (container.pages().count() > pagesBefore)
            container.pages().remove(container.pages().count() - 1);
    }
    return result;
}

QString TooOldStatementsMessage(const QStringList& tooOld)
{
    if (tooOld.isEmpty())
        return {};
    return QStringLiteral("次の明細書は平成28年4月より前の月のため印刷していません。\r\n\r\n")
        + tooOld.join(QStringLiteral("\r\n"));
}

} // namespace tvn::claimout
