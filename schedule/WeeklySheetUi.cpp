#include "schedule/WeeklySheetUi.h"

#include "db/MainDatabase.h"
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

bool PrintWeeklyPlanSheet(
    QWidget* frmYobi, const WeeklySheetHeader& header, const WeeklyPlan& plan, const QString& strDbName)
{
    try {
        dao::DatabasePtr db = db::OpenMainDataBase(strDbName);
        if (!db)
            return false;
        FillWeeklySheetTables(*db, header, plan);
        db->Close();
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "weekly plan sheet:" << e.what();
        showSheetError();
        return false;
    }
    rptKeikakuHyou report(strDbName);
    report.PR02Exec();
    const bool ran = report.run();
    db::ShowDbFaults(report.faults());
    if (!ran) {
        showSheetError();
        return false;
    }
    report::showPreview(report, frmYobi, true);
    return true;
}

} // namespace tvn::schedule
