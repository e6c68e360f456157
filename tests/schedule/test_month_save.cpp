/*
 * Stores whole months of schedule items in the test database and reads the tables back to check
 * the rows, their marks and the report states. Each test builds a month in memory, saves it with
 * SaveMonthlyPlan, ReplaceMonthlyPlan or an EstimateCopy, and then queries what was stored.
 * Problems come back in a DbFaults list handed in by the caller, not as a message on the screen,
 * so the tests check both channels. An EstimateCopy differs from the other two ways of saving: its
 * rows last only as long as the object.
 */
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/NoFaults.h"

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {
const QString kOldMonthWarning = q(u"本バージョンでは、平成27年3月以前の介護請求作業は行えません。\r\n"
                                   u"(集計処理は可能ですが、返戻になります)y");

// A month whose day 1 stands in list 2, with items of the given short names
// on day 1.
MonthDays monthWith(int year, int month, std::initializer_list<const char16_t*> kinds)
{
    // List number and day differ by one here: list 2 is the 1st, list 3 the 2nd and list 20 the
    // 19th.
    MonthDays days = calendar(year, month, 2);
    int n = 0;
    // The running number keeps two items of the same kind apart.
    for (const char16_t* kind : kinds)
        days[2].items << scheduleItem(q(kind), QString::number(++n));
    return days;
}
}

class MonthSave : public ScheduleTest {
protected:
    ScriptedMessages messages;
};

TEST_F(MonthSave, ReportStatesAfterASave)
{
    // A results save brings MedRSLT and RESULT into line with the kinds in the month. With 看医
    // alone, RESULT=3 goes away and MedRSLT=2 becomes 0; an empty month loses both; SvcUse=1 stays
    // as it was. A plan confirm with 看介 takes SvcUse=2 back to 0, and one with only 看医 and 居宅
    // removes SvcUse.
    const struct {
        const char* name;
        QString mode;
        QString flag;
        // March is used only with 看医. March with a care item brings the warning, which has a test
        // of its own below.
        int month; // of 2015
        std::initializer_list<const char16_t*> kinds;
        // Each entry is written as type=value and split at the equals sign before it is stored.
        QStringList before;
        QStringList after;
        // True for the plan confirms only, even where the confirm leaves no report state behind.
        bool registered;
    } cases[] = {
        { "results with medical visits only", kModeResult, kFlagConfirmed, 3, { u"看医" },
            { q(u"MedRSLT=2"), q(u"RESULT=3") }, { q(u"MedRSLT=0") }, false },
        { "results with care and medical visits", kModeResult, kFlagConfirmed, 4,
            { u"看介", u"看医", u"看医" }, { q(u"RESULT=2"), q(u"SvcUse=1") },
            { q(u"MedRSLT=0"), q(u"RESULT=0"), q(u"SvcUse=1") }, false },
        { "results of an empty month", kModeResult, kFlagConfirmed, 4, {},
            { q(u"MedRSLT=1"), q(u"RESULT=1") }, {}, false },
        { "an item of empty type counts as care", kModeResult, q(u""), 4, { u"訪問看護" }, {},
            { q(u"RESULT=0") }, false },
        { "a results voucher print is a confirm", kModeResult, kFlagResultVoucher, 4, { u"看医" },
            { q(u"RESULT=2") }, { q(u"MedRSLT=0") }, false },
        { "the estimate's copy touches nothing", kModeResult, kFlagEstimateCopy, 4, { u"看介" },
            { q(u"MedRSLT=2") }, { q(u"MedRSLT=2") }, false },
        { "a plan confirm", kModePlan, kFlagConfirmed, 4, { u"看介" },
            { q(u"MedRSLT=0"), q(u"RESULT=3"), q(u"SvcUse=2") },
            { q(u"MedRSLT=0"), q(u"RESULT=0"), q(u"SvcUse=0") }, true },
        { "a plan's print copy touches nothing", kModePlan, kFlagVoucherCopy, 4, { u"通介" },
            { q(u"MedRSLT=4"), q(u"SvcUse=3") }, { q(u"MedRSLT=4"), q(u"SvcUse=3") }, false },
        { "a plan without voucher services", kModePlan, kFlagConfirmed, 4, { u"看医", u"居宅" },
            { q(u"SvcUse=1") }, {}, true },
        { "a plan pattern touches nothing", kModePlan, q(u"B"), 4, { u"看介" }, { q(u"RESULT=3") },
            { q(u"RESULT=3") }, false },
    };
    qint32 patId = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each gets its own patient, from 101 on, and finds no
        // states of the case before.
        ++patId;
        for (const QString& state : c.before) {
            const QStringList f = state.split(u'=');
            addReportState(patId, 2015, c.month, f[0], f[1]);
        }
        // A state of the following month, which the save must leave alone; a delete or update
        // without the month would change this 5.
        addReportState(patId, 2015, c.month + 1, q(u"RESULT"), q(u"5"));
        bool registered = false;
        EXPECT_EQ(SaveMonthlyPlan({ patId, 2015, c.month, c.mode }, c.flag, monthWith(2015, c.month, c.kinds),
                      tvn::test::NoFaults(), &registered),
            0);
        // The whole list is compared, so a state too many fails as surely as a missing one.
        EXPECT_EQ(reportStates(patId, 2015, c.month), c.after);
        EXPECT_EQ(reportStates(patId, 2015, c.month + 1), QStringList({ q(u"RESULT=5") }));
        EXPECT_EQ(registered, c.registered);
    }
    EXPECT_TRUE(messages.asked().isEmpty()); // no care month before April 2015
}

TEST_F(MonthSave, RowsCarryTheirModesMarkAndOnlyDaysOfTheMonthAreStored)
{
    // Three items go in, but only two can be stored: the one on day 1 with its date and the one in
    // kNoDayList without a date. The item in list 0 belongs to no day of the month and is dropped.
    MonthDays days = monthWith(2015, 4, { u"看介" });
    days[0].items << scheduleItem(q(u"看介"), QStringLiteral("outside")); // header " "
    days[kNoDayList].items << scheduleItem(q(u"用具"), QStringLiteral("nodate"));
    // Four saves of two rows give the eight rows expected below. Two of the flags are stored as
    // null, and both of their saves remain, so SaveMonthlyPlan adds rows and does not clear those
    // already there.
    for (const QString& flag : { kFlagConfirmed, kFlagVoucherCopy, kFlagEstimateCopy, q(u"") })
        ASSERT_EQ(SaveMonthlyPlan({ 3, 2015, 4, kModeResult }, flag, days, tvn::test::NoFaults()), 0);
    // Plan mode writes to t_monthly_svc_plan instead, and there the flag is stored as given.
    ASSERT_EQ(SaveMonthlyPlan({ 3, 2015, 4, kModePlan }, q(u"C"), days, tvn::test::NoFaults()), 0);
    EXPECT_EQ(
        column(QStringLiteral("SELECT Nz(temp_flg, 'null') & '/' & view_index & '/' & IIf(IsNull(plan_date), "
                              "'none', Format(plan_date, 'yyyy-mm-dd')) FROM t_svc_result ORDER BY "
                              "temp_flg, view_index")),
        QStringList(
            { q(u"null/2/2015-04-01"), q(u"null/2/2015-04-01"), q(u"null/38/none"), q(u"null/38/none"),
                q(u"!/2/2015-04-01"), q(u"!/38/none"), q(u"$/2/2015-04-01"), q(u"$/38/none") }));
    EXPECT_EQ(
        column(QStringLiteral("SELECT DISTINCT temp_flg FROM t_monthly_svc_plan")), QStringList({ q(u"C") }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan")), 2);
}

TEST_F(MonthSave, ACareMonthBeforeApril2015IsStoredAndThenWarned)
{
    db::DbFaults faults;
    // The warning does not stop the save: the result is 0 and the report state is written,
    // although the fault list is filled.
    ASSERT_EQ(
        SaveMonthlyPlan({ 4, 2015, 3, kModeResult }, kFlagConfirmed, monthWith(2015, 3, { u"看介" }), faults),
        0);
    EXPECT_TRUE(messages.asked().isEmpty()) << "the warning is the screen's to show";
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].message, kOldMonthWarning);
    EXPECT_EQ(faults[0].style, win::vbCritical | win::vbOKOnly);
    EXPECT_EQ(faults[0].title, q(u"警告"));
    EXPECT_EQ(reportStates(4, 2015, 3), QStringList({ q(u"RESULT=0") }));

    // April 2015 is the first month that saves without the warning.
    ASSERT_EQ(SaveMonthlyPlan({ 4, 2015, 4, kModeResult }, kFlagConfirmed, monthWith(2015, 4, { u"看介" }),
                  tvn::test::NoFaults()),
        0);
}

// A month stored by a confirm, then a second confirm that fails at a row of
// the days or of the weekly plan (a provider number longer than its column):
// the failure is shown and the first month stands as it was.
TEST_F(MonthSave, AFailedReplacementLeavesTheStoredMonth)
{
    const ScheduleMonth m { 9, 2016, 6, kModeResult };
    MonthDays first = monthWith(2016, 6, { u"看介", u"看医" });
    WeeklyPlan firstWeek;
    firstWeek.week[5] << scheduleItem(q(u"看介"), QStringLiteral("w"));
    ASSERT_EQ(ReplaceMonthlyPlan(m, first, firstWeek, tvn::test::NoFaults()), 0);
    // Neither MedINSD=1 nor RESULT=2 is what the first confirm wrote, so a failed second confirm
    // that had already reset the states would be noticed.
    addReportState(9, 2016, 6, q(u"MedINSD"), q(u"1"));
    conn().Execute(
        QStringLiteral("UPDATE t_report_printed SET reported_stat='2' WHERE report_type='RESULT'"));
    // Sorted by the value itself, so the comparison does not depend on the order in which rows
    // were stored.
    const QStringList rowsBefore
        = column(QStringLiteral("SELECT svc_type_cd & dtl01 FROM t_svc_result ORDER BY 1"));
    const QStringList statesBefore = reportStates(9, 2016, 6);
    ASSERT_EQ(statesBefore, QStringList({ q(u"MedINSD=1"), q(u"MedRSLT=0"), q(u"RESULT=2") }));

    ScheduleItem tooLong = scheduleItem(q(u"看介"), QStringLiteral("x"));
    tooLong.sub[kSubPvdNo] = QStringLiteral("13100000012");
    MonthDays badDay = monthWith(2016, 6, { u"居宅" });
    // The bad item stands on the 19th, after a good one on the 1st, so there is an earlier item
    // whose row must not remain.
    badDay[20].items << tooLong;
    MonthDays goodDays = monthWith(2016, 6, { u"居宅" });
    const WeeklyPlan noWeek;
    WeeklyPlan badWeek;
    badWeek.spSrv << scheduleItem(q(u"看介"), QStringLiteral("y")) << tooLong;
    const struct {
        const char* name;
        // The cases refer to the months and weeks declared above and do not copy them, so those
        // must outlive the loop.
        const MonthDays& days;
        const WeeklyPlan& week;
    } cases[] = { { "a day item fails", badDay, noWeek }, { "a weekly item fails", goodDays, badWeek } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages failure;
        bool registered = false;
        db::DbFaults faults;
        EXPECT_EQ(ReplaceMonthlyPlan(m, c.days, c.week, faults, &registered), -1);
        EXPECT_TRUE(failure.asked().isEmpty());
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].style, win::vbOKOnly);
        EXPECT_EQ(
            column(QStringLiteral("SELECT svc_type_cd & dtl01 FROM t_svc_result ORDER BY 1")), rowsBefore);
        EXPECT_EQ(reportStates(9, 2016, 6), statesBefore);
        WeeklyPlan week;
        // The weekly rows belong to the same replacement, so they too must still be those of the
        // first confirm.
        EXPECT_EQ(LoadWeeklyPlan(m, kFlagConfirmed, QStringLiteral("T"), week, tvn::test::NoFaults()), 1);
        EXPECT_EQ(week.week[5], firstWeek.week[5]);
    }
}

TEST_F(MonthSave, TheEstimatesCopyIsGoneAfterwardsWhateverHappened)
{
    const ScheduleMonth m { 11, 2018, 10, kModeResult };
    ASSERT_EQ(SaveMonthlyPlan(m, kFlagConfirmed, monthWith(2018, 10, { u"看介" }), tvn::test::NoFaults()), 0);
    db::DbFaults kept;
    {
        // Three items against the one confirmed above, so the counts tell the copy's rows from the
        // confirmed month.
        EstimateCopy copy(m, monthWith(2018, 10, { u"看介", u"看介", u"看医" }), kept);
        EXPECT_TRUE(copy.stored());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE temp_flg='$'")), 3);
        MonthDays loaded = calendar(2018, 10, 2);
        // The confirmed month can still be loaded while the copy stands beside it.
        EXPECT_EQ(LoadMonthlyPlan(m, kFlagConfirmed, kModeResult, loaded, tvn::test::NoFaults()), 1);
        // The estimate's conversion fails here; leaving the scope still removes the copy.
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE temp_flg='$'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 1);
    EXPECT_TRUE(kept.empty());

    // A copy that fails midway leaves nothing behind either.
    MonthDays bad = monthWith(2018, 10, { u"看介" });
    bad[3].items << scheduleItem(q(u"看介"), QStringLiteral("z"));
    // Too long a start time makes the item on the 2nd fail, after the good item on the 1st.
    bad[3].items.last().sub[kSubStartTime] = QStringLiteral("10:00:00:00:00");
    {
        ScriptedMessages failure;
        EstimateCopy copy(m, bad, kept);
        EXPECT_FALSE(copy.stored());
        EXPECT_TRUE(failure.asked().isEmpty()) << "nothing is shown by the copy";
        EXPECT_EQ(kept.size(), 1u);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 1);
    // Still the state of the confirm at the top: the first copy held a 看医, yet no MedRSLT was
    // added.
    EXPECT_EQ(reportStates(11, 2018, 10), QStringList({ q(u"RESULT=0") }));
}
