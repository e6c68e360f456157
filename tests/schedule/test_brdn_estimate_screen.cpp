/*
 * Drives the schedule screen with mouse events on a fixture database and checks the message boxes
 * it puts up for the burden estimate and for the codes of a day item. The fixture saves four
 * visits and opens the month again, so both tests start from stored results. An answer is queued
 * in messages before each click that should open a box, and the prompts are then read back by
 * position.
 */
#include "platform/types/Seams.h"
#include "schedule/MonthSave.h"
#include "schedule/frmSc_Main.h"
#include "tests/schedule/EstimateFixture.h"
#include "tests/schedule/ScheduleScreenFixture.h"
#include "tests/support/NoFaults.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// A patient of care level 1 with four stored visits of May 2015 from the
// station P1, shown in the results mode.
class BrdnEstimateScreen : public EstimateTest {
protected:
    void SetUp() override
    {
        EstimateTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, hidden_pat) "
                            "VALUES ('100', '山田 花子', 'ヤマダ', '1', '1')"));
        addCare(1, "21", "2015-04-01", "2016-03-31");
        // This first opening supplies the calendar in state().days that the visits are added to
        // before saving.
        open(kModeResult);
        ASSERT_EQ(SaveMonthlyPlan({ 1, 2015, 5, kModeResult }, QString(),
                      withWeeklyCareVisits(w->state().days, P1), tvn::test::NoFaults()),
            0);
        open(kModeResult);
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it was opened on.
        delete w;
        EstimateTest::TearDown();
    }
    void open(const QString& mode) { openMay2015Screen(w, mode); }
    // The day list of day d of the month.
    ScheduleListWidget* dayList(int d)
    {
        // Searched by header because the 1st moves with the month: May 2015 begins on a Friday, so
        // day 7 is at index 10. The same index serves days and lvwDay.
        for (int i = 0; i < kDayListCount; ++i)
            if (w->state().days[i].header == QString::number(d))
                return w->lvwDay[i];
        return nullptr;
    }
    static void rightPress(ScheduleListWidget* list, const QPoint& at)
    {
        // Item views take mouse events on their viewport, and visualItemRect gives its
        // coordinates.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    }

    frmSc_Main* w = nullptr;
};

TEST_F(BrdnEstimateScreen, TheButtonShowsTheEstimateOfTheMonth)
{
    ASSERT_TRUE(w->MonthBase->isVisible());
    ASSERT_TRUE(w->BrdnCalc->isEnabled());
    messages.then(win::vbOK);
    QTest::mouseClick(w->BrdnCalc, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    // 4 x 816 = 3264 units at 11.40 yen cost 37209; less the 90 % benefit of 33488, 3721 remains.
    EXPECT_EQ(messages.prompts()[0],
        QStringLiteral("支給限度額:  16692単位\r\n限度内単位数:  3264単位\r\n限度額超単位数: 0単位\r\n"
                       "限度管理対象外単位数:  0単位\r\n総単位数:  3264単位\r\n給付率:  90(%)\r\n"
                       "利用者負担額概算:  3721円"));
    EXPECT_EQ(messages.asked()[0].style, win::vbInformation | win::vbOKOnly);
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("負担額概算"));
    EXPECT_FALSE(w->state().regChanged) << "the estimate changes nothing of the month";

    // Without visits of the long-term-care insurance.
    exec(QStringLiteral("DELETE FROM t_svc_result"));
    // The estimate works on the days the screen holds, so the emptied table counts only after
    // reopening.
    open(kModePlan);
    messages.then(win::vbOK);
    QTest::mouseClick(w->BrdnCalc, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.prompts()[1], QStringLiteral("計算できません"));
    EXPECT_EQ(messages.asked()[1].style, win::vbExclamation);
    EXPECT_TRUE(messages.allAnswered());
}

TEST_F(BrdnEstimateScreen, ARightClickListsTheCodesOfTheDayItem)
{
    ScheduleListWidget* list = dayList(7);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    messages.then(win::vbOK);
    rightPress(list, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.prompts()[0],
        QStringLiteral("事業所番号=1310000001, SvcType=13,要介護度=21\r\n\r\n131211:訪看Ⅰ３ / 816/\r\n"));
    EXPECT_EQ(messages.asked()[0].style, win::vbOKOnly);
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("サービスコード"));

    // A list without a selected item: the right button does nothing.
    ScheduleListWidget* empty = dayList(8);
    ASSERT_TRUE(empty);
    // No answer is queued here; the count staying at 1 shows that no box came up.
    rightPress(empty, empty->viewport()->rect().center());
    EXPECT_EQ(messages.asked().size(), 1);
}

} // namespace
