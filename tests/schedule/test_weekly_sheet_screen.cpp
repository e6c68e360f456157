// The weekly view's "印刷" prints the weekly plan sheet of the lists shown.

#include "platform/report/PreviewUi.h"
#include "platform/types/DateTime.h"
#include "schedule/ScheduleTables.h"
#include "schedule/WeeklySheetUi.h"
#include "schedule/frmSc_Main.h"
#include "schedule/rptKeikakuHyou.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/NoFaults.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// Checks printing from the user's side: a click in the main form fills the work tables and opens a
// preview, and a direct call shows what happens when a work table is gone. Both tests queue a
// timer before the print call, because the preview is modal and has to be read and closed from
// inside its own event loop. The clock and the printer list are fixed for each test and released
// before the base fixture is taken down.
class WeeklySheetScreen : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2019, 4, 10), QTime(9, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        ScheduleTest::TearDown();
    }
};

} // namespace

// The plan is saved first and the form then loads it for the same patient and month, so the
// printed rows come from the lists on screen and not from the plan built here.
TEST_F(WeeklySheetScreen, PrintFillsTheSheetFromTheListsAndShowsItsPreview)
{
    const qint32 pat = addPatient(QStringLiteral("100"), q(u"山田 花子"), q(u"ヤマダ ハナコ"));
    const ScheduleMonth month { pat, 2019, 4, kModeResult };
    WeeklyPlan plan;
    ScheduleItem visit = scheduleItem(q(u"看介"), QStringLiteral("v"));
    visit.sub[kSubStartTime] = QStringLiteral("13:00");
    visit.sub[kSubEndTime] = QStringLiteral("14:00");
    // Day 2 counted from Monday as 0 is Wednesday, which appears below as day_of_week 3.
    plan.week[2 * 4 + kBandAfternoon] << visit;
    ASSERT_EQ(SaveWeeklyPlan(month, kFlagConfirmed, plan, tvn::test::NoFaults()), 0);

    frmSc_Main w;
    w.setPatient(pat, QStringLiteral("100"), q(u"山田 花子"), 2019, 4);
    w.SetupScMain(kModeResult);
    w.show();
    ASSERT_TRUE(w.SrvPrint->isEnabled());
    ASSERT_EQ(w.lvwWeek[2 * 4 + kBandAfternoon]->topLevelItemCount(), 1);

    int pages = 0;
    QString title;
    // Must be queued before the click, which does not return while the preview is open. If no
    // preview comes up, pages stays 0 and the check after the click fails.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        if (dlg) {
            // For a look at the screen and the preview: TVN_SHOT_DIR=/some/folder keeps pictures.
            const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
            if (!shots.isEmpty()) {
                dlg->resize(1200, 900);
                // Lets the new size take effect before the pictures are taken.
                QApplication::processEvents();
                w.grab().save(shots + QStringLiteral("/frmSc_Main_weekly.png"));
                dlg->grab().save(shots + QStringLiteral("/preview.png"));
            }
            pages = dlg->pageCount();
            title = dlg->windowTitle();
            // Closing the dialog is what lets the click below return.
            dlg->accept();
        }
    });
    QTest::mouseClick(w.SrvPrint, Qt::LeftButton);
    EXPECT_EQ(pages, 1) << "the preview was shown";
    EXPECT_TRUE(title.contains(q(u"週間サービス計画表"))) << title.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT pat_cd & '|' & pat_nm & '|' & Format(YM, 'yyyy/mm/dd') & '|' & "
                                    "temp_flg FROM r_wsp_header")),
        QStringList { q(u"100|山田 花子|2019/04/01|") })
        << "results mode has no pattern";
    EXPECT_EQ(column(QStringLiteral("SELECT day_of_week & '|' & Format(s_time, 'hh:nn') & '|' & svc_con "
                                    "FROM r_wsp_week")),
        QStringList { q(u"3|13:00|看介") });
    w.close();
}

// The plan holds one service outside the weekdays, so the fill needs the dropped table. It fails
// with a single message, the call returns false, and the header row is not kept.
TEST_F(WeeklySheetScreen, AMissingWorkTableIsToldOnceAndNothingIsShown)
{
    conn().Execute(QStringLiteral("DROP TABLE r_wsp_notweek"));
    WeeklyPlan plan;
    plan.spSrv << scheduleItem(q(u"用具"), QStringLiteral("t"));
    ScriptedMessages messages;
    messages.then(win::vbOK);
    bool previewed = false;
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
            previewed = true;
            dlg->accept();
        }
    });
    QWidget owner;
    EXPECT_FALSE(PrintWeeklyPlanSheet(
        &owner, { QStringLiteral("100"), q(u"山田 花子"), QDate(2019, 4, 1), {} }, plan));
    // Gives the queued timer its turn before previewed is read; it refers to that local variable,
    // so it should not be left pending.
    QApplication::processEvents();
    EXPECT_FALSE(previewed);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].prompt, q(u"週間サービス計画表 アクセクエラー。"));
    EXPECT_EQ(messages.asked()[0].title, q(u"メッセージ"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM r_wsp_header")), 0) << "nothing half written";

    // The report's own failure: the header table gone after the fill.
    conn().Execute(QStringLiteral("DROP TABLE r_wsp_header"));
    // Unlike the loss of r_wsp_week, which still gives a page, a sheet without its header table
    // makes run() return false.
    rptKeikakuHyou r(conn());
    EXPECT_FALSE(r.run());
}
