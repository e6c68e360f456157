/*
 * Runs the printing of the weekly sheet in a fixed order: open a session, fill the work tables,
 * run the report on the same session, then preview it; a failed step shows its message and ends
 * the run with false.
 */
#include "schedule/WeeklySheetUi.h"

#include "db/DbSession.h"
#include "platform/report/PreviewUi.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/rptKeikakuHyou.h"

#include <QWidget>

namespace tvn::schedule {

namespace {
void showSheetError()
{
    win::MsgBox(
        QStringLiteral("週間サービス計画表 アクセクエラー。"), win::vbOKOnly, QStringLiteral("メッセージ"));
}
} // namespace

bool PrintWeeklyPlanSheet(QWidget* frmYobi, const WeeklySheetHeader& header, const WeeklyPlan& plan)
{
    // The fill, the sheet and its preview on one session.
    const db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        db::ShowDbFault(session.fault());
        return false;
    }
    try {
        FillWeeklySheetTables(session.db(), header, plan);
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "weekly plan sheet:" << e.what();
        showSheetError();
        return false;
    }
    rptKeikakuHyou report(session.db());
    report.PR02Exec();
    const bool ran = report.run();
    // Faults the report collected are shown whether or not it ran, so a failed run can show them
    // before the general message.
    db::ShowDbFaults(report.faults());
    if (!ran) {
        showSheetError();
        return false;
    }
    report::showPreview(report, frmYobi, true);
    return true;
}

} // namespace tvn::schedule
