/*
 * Stores, loads and deletes a patient's month through the schedule's table calls and checks both
 * the lists that come back and the rows left in the database. A month key chooses patient, year,
 * month and mode; day rows go to the results or the plan table, while both modes share one weekly
 * table. The calls hand trouble back in a fault list instead of showing a box, so tests that
 * expect none pass NoFaults() and the others read the list afterwards. Rows are also inserted
 * directly where a test needs data that the save calls would not write.
 */
#include "db/ProgramContext.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NoFaults.h"

#include <QMap>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {
// Both keys name the same patient and month and differ only in mode, so their day rows lie in
// different tables but their weekly rows share the same key.
const ScheduleMonth kApril2015Results { 1001, 2015, 4, kModeResult };
const ScheduleMonth kApril2015Plan { 1001, 2015, 4, kModePlan };

// April 2015 begins on a Wednesday: day 1 in list 3.
MonthDays aprilWithVisits()
{
    // With day 1 in list 3, day d stands in list d + 2.
    MonthDays days = calendar(2015, 4, 3);
    // Two items in one list, so that a round trip also shows whether their order is kept.
    days[3].items << scheduleItem(q(u"看介"), QStringLiteral("a"));
    days[3].items << scheduleItem(q(u"看医"), QStringLiteral("b"));
    // List 20 is 18 April, since 20 - 2 = 18.
    days[20].items << scheduleItem(q(u"居宅"), QStringLiteral("c"));
    // This item belongs to the month but to no day; it is stored with list index 38 and no date.
    days[kNoDayList].items << scheduleItem(q(u"用具"), QStringLiteral("d"));
    return days;
}

WeeklyPlan weeklyPlan()
{
    // The two weekly lists hold short names, which load unchanged. The item in spSrv carries a
    // full name and has no list index in its row.
    WeeklyPlan plan;
    plan.week[6] << scheduleItem(q(u"看介"), QStringLiteral("w"));
    plan.week[29] << scheduleItem(q(u"日常"), QStringLiteral("x"));
    ScheduleItem other = scheduleItem(q(u"短期入所生活介護"), QStringLiteral("y"));
    // A spSrv row needs both the start day code and the number of days to be shown again; with
    // either one missing the load counts it as hidden.
    other.sub[kSubPlanDateCd] = q(u"第１月曜日");
    other.sub[kSubPlanDays] = QStringLiteral("3");
    plan.spSrv << other;
    return plan;
}

// The items as loading gives them back: the kind's short name as text.
WeeklyPlan asLoaded(WeeklyPlan plan)
{
    // The plan was passed by value, so the caller's copy keeps its full names. Only spSrv needs
    // the change, because the weekly lists already use short names.
    for (ScheduleItem& item : plan.spSrv)
        item.text = GetSvcShortName(item.text);
    return plan;
}

void expectSameDays(const MonthDays& got, const MonthDays& want)
{
    // The headers are compared as well, since a load may replace the items but must leave the
    // calendar's dates alone. The list number in the message tells which day differs.
    for (int i = 0; i < kDayListCount; ++i) {
        EXPECT_EQ(got[i].header, want[i].header) << "list " << i;
        EXPECT_EQ(got[i].items, want[i].items) << "list " << i;
    }
}

void expectSameWeek(const WeeklyPlan& got, const WeeklyPlan& want)
{
    // Reports each differing weekly list by its number; the items outside the weekly lists are
    // compared as one list.
    for (int i = 0; i < kWeekListCount; ++i)
        EXPECT_EQ(got.week[i], want.week[i]) << "list " << i;
    EXPECT_EQ(got.spSrv, want.spSrv);
}
}

class ScheduleTables : public ScheduleTest {
protected:
    // A row of a month table written directly, as another program or an
    // older version left it.
    void addRow(
        const QString& table, const ScheduleMonth& m, const Value& flag, const QString& type = q(u"13"))
    {
        // Every row gets list index 5, so a loaded month shows all of them in days[5]. The table
        // name is joined into the text because a parameter can stand only for a value; the mark is
        // a parameter so that it can also be null.
        conn().Execute(QStringLiteral("INSERT INTO ") + table
                + QStringLiteral(
                    " (pat_id, svc_y, svc_m, temp_flg, svc_type_cd, view_index) VALUES (?, ?, ?, ?, ?, 5)"),
            dao::dbFailOnError, { m.patId, m.year, m.month, flag, type });
    }
    QStringList marks(const QString& table)
    {
        // Sorted here because the query sets no order, which lets the tests compare against a
        // fixed list.
        QStringList out = column(QStringLiteral("SELECT temp_flg FROM ") + table);
        out.sort();
        return out;
    }
    // Lets a test check through asked() that the calls under it opened no message box.
    ScriptedMessages messages;
};

TEST_F(ScheduleTables, AResultsMonthRoundTripsThroughTheTables)
{
    // Items under two days and one without a day: four rows in all, which is the count the load
    // must return.
    const MonthDays days = aprilWithVisits();
    // One call stores the day lists and the weekly plan together; 0 means success.
    ASSERT_EQ(ReplaceMonthlyPlan(kApril2015Results, days, weeklyPlan(), tvn::test::NoFaults()), 0);

    MonthDays loaded = calendar(2015, 4, 3);
    loaded[10].items << scheduleItem(q(u"看介"), QStringLiteral("stale")); // emptied by the load
    EXPECT_EQ(
        LoadMonthlyPlan(kApril2015Results, kFlagConfirmed, kModeResult, loaded, tvn::test::NoFaults()), 4);
    // Equality with the saved days also proves that the stale item in list 10 is gone.
    expectSameDays(loaded, days);

    // Three rows: two from the weekly lists and one from spSrv. "T" reads the month of the key
    // itself, unlike "L", which reads the month before.
    WeeklyPlan week;
    EXPECT_EQ(
        LoadWeeklyPlan(kApril2015Results, kFlagConfirmed, QStringLiteral("T"), week, tvn::test::NoFaults()),
        3);
    expectSameWeek(week, asLoaded(weeklyPlan()));
    EXPECT_TRUE(messages.asked().isEmpty());

    // Result rows carry no mark; the day list without a day has no date.
    EXPECT_EQ(
        column(QStringLiteral("SELECT Nz(temp_flg, 'null') & '/' & Nz(plan_date, 'none') & '/' & view_index "
                              "FROM t_svc_result ORDER BY view_index, svc_type_cd")),
        QStringList({ q(u"null/2015-04-01/3"), q(u"null/2015-04-01/3"), q(u"null/2015-04-18/20"),
            q(u"null/none/38") }));
    // Weekly rows keep their list index, 6 under type 2 and 29 under type 8. The spSrv row has
    // type M and no index. Unlike the result rows, all of them carry the mark 0.
    EXPECT_EQ(column(QStringLiteral("SELECT plan_type & '/' & Nz(view_index, '-') & '/' & temp_flg FROM "
                                    "t_weekly_svc_plan ORDER BY plan_type")),
        QStringList({ q(u"2/6/0"), q(u"8/29/0"), q(u"M/-/0") }));
}

TEST_F(ScheduleTables, APlanMonthRoundTripsAndTheDashOnlyCounts)
{
    const MonthDays days = aprilWithVisits();
    // This call stores only the day lists, under the mark it is given.
    ASSERT_EQ(SaveMonthlyPlan(kApril2015Plan, kFlagConfirmed, days, tvn::test::NoFaults()), 0);
    MonthDays loaded = calendar(2015, 4, 3);
    EXPECT_EQ(LoadMonthlyPlan(kApril2015Plan, kFlagConfirmed, kModePlan, loaded, tvn::test::NoFaults()), 4);
    expectSameDays(loaded, days);

    // The results screen's 予定読込 reads the confirmed plan into its own lists.
    MonthDays intoResults = calendar(2015, 4, 3);
    // The key says results but the mode argument says plan, and only plan rows were stored here.
    // Four loaded rows therefore show that the argument, not the key's mode, picks the table.
    EXPECT_EQ(
        LoadMonthlyPlan(kApril2015Results, kFlagConfirmed, kModePlan, intoResults, tvn::test::NoFaults()), 4);
    expectSameDays(intoResults, days);

    // With "-" as the mark the load only reports whether the month has rows. The item put in list
    // 4 would vanish if the lists were emptied as in a normal load.
    MonthDays untouched = calendar(2015, 4, 3);
    untouched[4].items << scheduleItem(q(u"看介"), QStringLiteral("kept"));
    const MonthDays before = untouched;
    EXPECT_GT(
        LoadMonthlyPlan(kApril2015Plan, QStringLiteral("-"), kModePlan, untouched, tvn::test::NoFaults()), 0);
    expectSameDays(untouched, before);
    // May has no rows, so the same question is answered with 0.
    EXPECT_EQ(LoadMonthlyPlan({ 1001, 2015, 5, kModePlan }, QStringLiteral("-"), kModePlan, untouched,
                  tvn::test::NoFaults()),
        0);
    // The dash is a request and not a mark: every stored row still has 0.
    EXPECT_EQ(
        column(QStringLiteral("SELECT DISTINCT temp_flg FROM t_monthly_svc_plan")), QStringList({ q(u"0") }));
}

TEST_F(ScheduleTables, TheWeeklyPlanOfJanuaryBeforeIsDecember)
{
    // December is stored as confirmed, while January exists only as pattern A. A confirmed load
    // that finds rows must therefore have read December.
    ASSERT_EQ(
        SaveWeeklyPlan({ 7, 2014, 12, kModeResult }, kFlagConfirmed, weeklyPlan(), tvn::test::NoFaults()), 0);
    ASSERT_EQ(SaveWeeklyPlan({ 7, 2015, 1, kModeResult }, q(u"A"), weeklyPlan(), tvn::test::NoFaults()), 0);
    WeeklyPlan week;
    // "L" steps back one month from January 2015, which has to change the year as well and arrive
    // at December 2014.
    EXPECT_EQ(LoadWeeklyPlan({ 7, 2015, 1, kModeResult }, kFlagConfirmed, QStringLiteral("L"), week,
                  tvn::test::NoFaults()),
        3);
    expectSameWeek(week, asLoaded(weeklyPlan()));
    // "T" stays in January, where no confirmed row exists. The week still holds December's items
    // from the load above, so the comparison below shows that a load finding nothing empties it.
    EXPECT_EQ(LoadWeeklyPlan({ 7, 2015, 1, kModeResult }, kFlagConfirmed, QStringLiteral("T"), week,
                  tvn::test::NoFaults()),
        0);
    expectSameWeek(week, WeeklyPlan {});
}

TEST_F(ScheduleTables, AnUnreadableWeeklyRowIsReportedAndTheRestStillLoads)
{
    const ScheduleMonth m { 8, 2020, 6, kModeResult };
    // Five rows follow, of which two cannot be shown. The parameters are the type, the list index,
    // the start day code and the number of days.
    const QString insert
        = QStringLiteral("INSERT INTO t_weekly_svc_plan (pat_id, svc_y, svc_m, temp_flg, plan_type, "
                         "view_index, plan_date_cd, plan_days, svc_type_cd) VALUES (8, 2020, 6, '0', "
                         "?, ?, ?, ?, '13')");
    conn().Execute(insert, dao::dbFailOnError, { q(u"1"), 1, Value(), Value() });
    // A start day code without a number of days: hidden.
    conn().Execute(insert, dao::dbFailOnError, { q(u"M"), Value(), q(u"指定なし"), Value() });
    // Index 40 belongs to no weekly list: hidden.
    conn().Execute(insert, dao::dbFailOnError, { q(u"9"), 40, Value(), Value() });
    // The same kind of row as the second, but complete with its number of days, so it loads into
    // spSrv.
    conn().Execute(insert, dao::dbFailOnError, { q(u"M"), Value(), q(u"指定なし"), q(u"2") });
    conn().Execute(insert, dao::dbFailOnError, { q(u"2"), 5, Value(), Value() });

    WeeklyPlan week;
    db::DbFaults faults;
    // The result counts the rows read, not the rows shown: 3 placed and 2 hidden give 5.
    EXPECT_EQ(LoadWeeklyPlan(m, kFlagConfirmed, QStringLiteral("T"), week, faults), 5);
    EXPECT_EQ(week.week[1].size(), 1);
    EXPECT_EQ(week.week[5].size(), 1);
    ASSERT_EQ(week.spSrv.size(), 1);
    EXPECT_EQ(week.spSrv[0].sub[kSubPlanDays], q(u"2"));
    // The row stores only type code 13; the load turns it into the kind's short name.
    EXPECT_EQ(week.spSrv[0].text, q(u"看介"));
    // One message for the load, counting the rows it cannot show; no box.
    EXPECT_EQ(FaultMessages(faults), QStringList({ HiddenRowsMessage(2) }));
    // However many rows are hidden, a load adds one fault, with the plain OK style.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].style, win::vbOKOnly);
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ScheduleTables, ADayRowOutsideTheCalendarIsReportedAndPassedOver)
{
    // Indexes 4 and 38 have a list, 39 and -1 do not. None of the rows has a date that could
    // decide the list instead.
    for (int index : { 4, 39, -1, 38 })
        conn().Execute(
            QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, svc_type_cd, view_index) "
                           "VALUES (1001, 2015, 4, '13', ?)"),
            dao::dbFailOnError, { index });
    MonthDays days = calendar(2015, 4, 3);
    db::DbFaults faults;
    // All four rows are counted although only two are placed.
    EXPECT_EQ(LoadMonthlyPlan(kApril2015Results, kFlagConfirmed, kModeResult, days, faults), 4);
    EXPECT_EQ(days[4].items.size(), 1);
    EXPECT_EQ(days[kNoDayList].items.size(), 1);
    EXPECT_EQ(FaultMessages(faults), QStringList({ HiddenRowsMessage(2) }));
    // Pins the wording, with the count of 2 inside it and the line break between its two
    // sentences.
    EXPECT_EQ(HiddenRowsMessage(2),
        q(u"日付または表示位置が正しくないため表示できない予定が2件あります。\r\n"
          u"これらの予定は登録しても削除されずに残ります。"));
}

// Rows no list can show are not the screen's to delete: the save of the
// month keeps them as they are stored, and replaces every other row.
TEST_F(ScheduleTables, TheSaveOfTheMonthKeepsTheRowsNoListCanShow)
{
    // One list collects the faults of both rounds, so the order and number of messages can be
    // checked at the end.
    db::DbFaults faults;
    // The same steps run for results and for plan, since each has its own table of day rows.
    for (const ScheduleMonth& m : { kApril2015Results, kApril2015Plan }) {
        SCOPED_TRACE(m.mode.toStdString());
        const QString table
            = m.results() ? QStringLiteral("t_svc_result") : QStringLiteral("t_monthly_svc_plan");
        const QString insert = QStringLiteral("INSERT INTO ") + table
            + QStringLiteral(" (pat_id, svc_y, svc_m, temp_flg, svc_type_cd, view_index, plan_date, dtl01) "
                             "VALUES (1001, 2015, 4, '0', '13', ?, ?, ?)");
        // Hidden, because 39 is beyond the last list and there is no date to go by.
        conn().Execute(insert, dao::dbFailOnError, { 39, Value(), q(u"index out of range") });
        // Hidden, because without an index the date decides, and 2 May is not in April.
        conn().Execute(insert, dao::dbFailOnError,
            { Value(), DateTime::fromDate(QDate(2015, 5, 2)), q(u"dated in May") });
        // The only day row that a list can show; it lands in list 5.
        conn().Execute(insert, dao::dbFailOnError, { 5, Value(), q(u"shown") });
        const QString weekly = QStringLiteral(
            "INSERT INTO t_weekly_svc_plan (pat_id, svc_y, svc_m, temp_flg, plan_type, "
            "view_index, plan_date_cd, plan_days, svc_type_cd, dtl01) VALUES (1001, 2015, 4, "
            "'0', ?, ?, ?, ?, '13', ?)");
        // Hidden, because it has a number of days but no start day code.
        conn().Execute(
            weekly, dao::dbFailOnError, { q(u"M"), Value(), Value(), q(u"2"), q(u"no start day") });
        conn().Execute(weekly, dao::dbFailOnError, { q(u"3"), 40, Value(), Value(), q(u"no weekly list") });
        conn().Execute(weekly, dao::dbFailOnError, { q(u"1"), 2, Value(), Value(), q(u"weekly shown") });

        MonthDays days = calendar(2015, 4, 3);
        // Three rows read, one of them placed. The load has to come before the save, because the
        // screen saves what it has loaded.
        EXPECT_EQ(LoadMonthlyPlan(m, kFlagConfirmed, m.mode, days, faults), 3);
        WeeklyPlan week;
        EXPECT_EQ(LoadWeeklyPlan(m, kFlagConfirmed, QStringLiteral("T"), week, faults), 3);
        ASSERT_EQ(days[5].items.size(), 1);
        // sub[1] is the column dtl01. The new text tells a row written by the save from the one
        // inserted above.
        days[5].items[0].sub[1] = q(u"saved");
        ASSERT_EQ(ReplaceMonthlyPlan(m, days, week, tvn::test::NoFaults()), 0);

        QStringList rows
            = column(QStringLiteral("SELECT dtl01 FROM ") + table + QStringLiteral(" WHERE pat_id=1001"));
        rows.sort();
        // The two hidden rows survive with their text. "shown" is gone and "saved" stands in its
        // place, so the visible row was replaced and not doubled.
        EXPECT_EQ(rows, QStringList({ q(u"dated in May"), q(u"index out of range"), q(u"saved") }));
        rows = column(QStringLiteral("SELECT dtl01 FROM t_weekly_svc_plan WHERE pat_id=1001"));
        rows.sort();
        EXPECT_EQ(rows, QStringList({ q(u"no start day"), q(u"no weekly list"), q(u"weekly shown") }));
        // The weekly table is shared by both modes, so rows left from the results round would be
        // read again in the plan round and spoil its counts.
        conn().Execute(QStringLiteral("DELETE FROM t_weekly_svc_plan"), dao::dbFailOnError);
    }
    // Two loads in each of two rounds, each hiding two rows. The saves add nothing, as they were
    // given NoFaults().
    EXPECT_EQ(FaultMessages(faults),
        QStringList(
            { HiddenRowsMessage(2), HiddenRowsMessage(2), HiddenRowsMessage(2), HiddenRowsMessage(2) }));
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ScheduleTables, AResultRowWithoutItsListIndexLoadsOnItsDay)
{
    // Rows as other writers leave them: the conversion's fixtures and other
    // programs write the day but no list index, and the import's column copy
    // passes over a column it cannot set. The day decides the list then.
    struct Row {
        // Stored in dtl01 and read back from sub[1], so that each loaded item can be traced to its
        // row here.
        const char* name;
        Value planDate;
        Value viewIndex;
        int list; // -1: reported and passed over
    };
    const DateTime april7 = DateTime::fromDate(QDate(2015, 4, 7));
    // The expected list is day + 2: 7 April gives 9, 10 April gives 12, and 30 April gives 32 with
    // its time of day ignored. The row with index 20 stays there although its date alone would
    // give 9.
    const Row rows[] = {
        { "dated", april7, Value(), 9 }, // April 2015 begins in list 3
        { "undated", Value(), Value(), kNoDayList },
        { "timed", DateTime::fromDateTime(QDate(2015, 4, 30), QTime(9, 30)), Value(), 32 },
        { "stored", april7, 20, 20 }, // a stored index is kept
        // An index of a blank list before the 1st would hide the row, and the
        // next save would drop it: the day decides.
        { "blank list", DateTime::fromDate(QDate(2015, 4, 10)), 1, 12 },
        { "next month", DateTime::fromDate(QDate(2015, 5, 2)), Value(), -1 },
        { "dated again", DateTime::fromDate(QDate(2015, 4, 1)), Value(), 3 },
    };
    for (const Row& row : rows)
        conn().Execute(QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, "
                                      "view_index, svc_type_cd, dtl01, start_time) "
                                      "VALUES (1001, 2015, 4, ?, ?, '13', ?, '9:30')"),
            dao::dbFailOnError, { row.planDate, row.viewIndex, QString::fromUtf8(row.name) });

    // Set up before the load so that its warnings are caught.
    LogCapture log("tvn.schedule");
    MonthDays days = calendar(2015, 4, 3);
    db::DbFaults faults;
    // Seven rows read, including the one that is passed over.
    EXPECT_EQ(LoadMonthlyPlan(kApril2015Results, kFlagConfirmed, kModeResult, days, faults), 7);
    // Records the list in which each row was found, by the row's name.
    QMap<QString, int> placed;
    for (int i = 0; i < kDayListCount; ++i)
        for (const ScheduleItem& item : days[i].items) {
            placed.insert(item.sub[1], i);
            EXPECT_EQ(item.text, q(u"看介"));
            EXPECT_EQ(item.sub[kSubStartTime], q(u"9:30"));
            EXPECT_EQ(item.sub[2], QString()); // a null column reads as ""
        }
    // A name that was placed nowhere reads as -1, the same value the table uses for a row passed
    // over.
    for (const Row& row : rows)
        EXPECT_EQ(placed.value(QString::fromUtf8(row.name), -1), row.list) << row.name;

    // Only the row outside the month is unreadable: shown once and logged with its day.
    EXPECT_EQ(FaultMessages(faults), QStringList({ HiddenRowsMessage(1) }));
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.has({ QStringLiteral("LoadMonthlyPlan"), QStringLiteral("2015/05/02") }))
        << log.warnings().join(u'\n').toStdString();
}

TEST_F(ScheduleTables, EachMarkIsReadAndRemovedByItsOwnCalls)
{
    // A result row may have no mark, an empty one or one of three others; all five go into the
    // same list of April.
    for (const Value& flag : { Value(), Value(q(u"")), Value(q(u"0")), Value(q(u"$")), Value(q(u"!")) })
        addRow(QStringLiteral("t_svc_result"), kApril2015Results, flag);
    // 0 marks the confirmed plan, and A and C are stored patterns. Each mark goes into both the
    // plan and the weekly table.
    for (const char16_t* flag : { u"0", u"A", u"C", u"!", u"$" }) {
        addRow(QStringLiteral("t_monthly_svc_plan"), kApril2015Plan, q(flag));
        addRow(QStringLiteral("t_weekly_svc_plan"), kApril2015Plan, q(flag));
    }
    // Must outlive every deletion below, which shows that they keep to the month of their key.
    addRow(QStringLiteral("t_svc_result"), { 1001, 2015, 5, kModeResult }, q(u"$")); // another month

    // Results load every row but the estimate's copy.
    MonthDays days = calendar(2015, 4, 3);
    EXPECT_EQ(
        LoadMonthlyPlan(kApril2015Results, kFlagConfirmed, kModeResult, days, tvn::test::NoFaults()), 4);
    // Four of the five April rows are shown.
    EXPECT_EQ(days[5].items.size(), 4);

    QStringList combo;
    // Only the letters are offered as patterns; 0, ! and $ are left out. The call fills the combo
    // list and returns a letter, here A.
    EXPECT_EQ(ListTempPlanPatterns(kApril2015Plan, combo, tvn::test::NoFaults()), q(u"A"));
    EXPECT_EQ(combo, QStringList({ q(u"パターン A"), q(u"パターン C") }));

    // A pattern's deletion takes its rows and every marked result row of the month.
    ASSERT_EQ(DeleteTempSvcPlan(kApril2015Plan, q(u"A"), tvn::test::NoFaults()), 0);
    EXPECT_EQ(
        marks(QStringLiteral("t_monthly_svc_plan")), QStringList({ q(u"!"), q(u"$"), q(u"0"), q(u"C") }));
    EXPECT_EQ(
        marks(QStringLiteral("t_weekly_svc_plan")), QStringList({ q(u"!"), q(u"$"), q(u"0"), q(u"C") }));
    // Only the null and the empty mark are left in April: the rows with 0, $ and ! went with
    // pattern A.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT Nz(temp_flg, 'null') FROM t_svc_result WHERE svc_m=4 ORDER BY temp_flg")),
        QStringList({ q(u"null"), q(u"") }));
    // May keeps its marked row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE svc_m=5")), 1);

    // The plan-mode deletion takes every mark of the plan and weekly tables
    // but the stored plan patterns.
    ASSERT_EQ(DeleteMonthlyPlan(kApril2015Plan, tvn::test::NoFaults()), 0);
    // 0, ! and $ are gone; pattern A had been deleted before, so only C is left.
    EXPECT_EQ(marks(QStringLiteral("t_monthly_svc_plan")), QStringList { q(u"C") });
    EXPECT_EQ(marks(QStringLiteral("t_weekly_svc_plan")), QStringList { q(u"C") });
    // The plan-mode deletion leaves the results alone: two unmarked rows of April and one of May.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 3);
    // The results mode removes the unmarked April rows too, which leaves the row of May.
    ASSERT_EQ(DeleteMonthlyPlan(kApril2015Results, tvn::test::NoFaults()), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 1);
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ScheduleTables, SingleItemPatterns)
{
    // A pattern's text is the kind, a dash and a free name. The kind may be given in full or in
    // short.
    ScheduleItem mine = scheduleItem(q(u"訪問看護(介護保険)-朝の訪問"), QStringLiteral("p"));
    ScheduleItem quoted = scheduleItem(q(u"看医-O'Brien"), QStringLiteral("q"));
    ScheduleItem others = scheduleItem(q(u"居宅-あ"), QStringLiteral("r"));
    // The save writes the new record's id into the item's tag, so the item must be changeable.
    ASSERT_TRUE(SaveSvcPtn(5, mine, tvn::test::NoFaults()));
    ASSERT_TRUE(SaveSvcPtn(5, quoted, tvn::test::NoFaults()));
    ASSERT_TRUE(SaveSvcPtn(6, others, tvn::test::NoFaults()));
    const QStringList ids = column(QStringLiteral("SELECT rec_id FROM t_svc_ptn ORDER BY rec_id"));
    ASSERT_EQ(ids.size(), 3);
    // The tag is the type code of the kind before the dash, then the record id: 13, 00 and 31 for
    // the three kinds used here.
    EXPECT_EQ(mine.tag, q(u"13-") + ids[0]);
    EXPECT_EQ(quoted.tag, q(u"00-") + ids[1]);
    EXPECT_EQ(others.tag, q(u"31-") + ids[2]);

    // Every patient's patterns by name, or the patient's own in table order.
    QList<ScheduleItem> all;
    LoadSvcPtnList(5, all, tvn::test::NoFaults());
    EXPECT_EQ(all, QList<ScheduleItem>({ others, quoted, mine })); // 居 看 訪
    // With the setting at 0 the list is limited to the patient asked for, so the pattern of
    // patient 6 drops out and the order is that of saving.
    db::programContext().settings.SvcPtnMode = 0;
    QList<ScheduleItem> own;
    LoadSvcPtnList(5, own, tvn::test::NoFaults());
    EXPECT_EQ(own, QList<ScheduleItem>({ mine, quoted }));

    // A name with an apostrophe is a plain value.
    EXPECT_TRUE(DeleteSvcPtnByName(q(u"看医-O'Brien"), tvn::test::NoFaults()));
    // This pattern belongs to patient 6, but the deletion asks for no patient number.
    EXPECT_TRUE(DeleteSvcPtnById(others, tvn::test::NoFaults()));
    EXPECT_EQ(column(QStringLiteral("SELECT svc_ptn_nm FROM t_svc_ptn")), QStringList({ mine.text }));
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ScheduleTables, AFailureIsHandedBackAndAnsweredAsTheCallersExpect)
{
    // Without these two tables every call below has to fail, while the database itself still
    // opens.
    conn().Execute(QStringLiteral("DROP TABLE t_weekly_svc_plan"));
    conn().Execute(QStringLiteral("DROP TABLE t_monthly_svc_plan"));
    MonthDays days = calendar(2015, 4, 3);
    WeeklyPlan week;
    db::DbFaults faults;
    // A failed load answers 0, the same as an empty month; only the fault list tells the two
    // apart.
    EXPECT_EQ(LoadMonthlyPlan(kApril2015Plan, kFlagConfirmed, kModePlan, days, faults), 0);
    EXPECT_EQ(LoadWeeklyPlan(kApril2015Plan, kFlagConfirmed, QStringLiteral("T"), week, faults), 0);
    // Saving and deleting answer -1 on failure, where 0 would mean success.
    EXPECT_EQ(SaveWeeklyPlan(kApril2015Plan, kFlagConfirmed, weeklyPlan(), faults), -1);
    // The results table still exists, so this failure shows that deleting the results also needs
    // one of the dropped tables.
    EXPECT_EQ(DeleteMonthlyPlan(kApril2015Results, faults), -1);
    QStringList combo;
    // On failure the letter is empty, as no pattern could be read.
    EXPECT_EQ(ListTempPlanPatterns(kApril2015Plan, combo, faults), QString());
    EXPECT_TRUE(messages.asked().isEmpty()) << "nothing is shown by the tables";
    // Five failing calls leave five faults, each with a message but no title of its own.
    ASSERT_EQ(faults.size(), 5u);
    for (const db::DbFault& fault : faults) {
        EXPECT_EQ(fault.style, win::vbOKOnly);
        EXPECT_TRUE(fault.title.isEmpty());
        EXPECT_FALSE(fault.message.isEmpty());
    }
}

TEST_F(ScheduleTables, ADatabaseThatCannotBeOpenedIsAFaultNotABox)
{
    // Points the program at a file that does not exist, so the failure comes from opening the
    // database and not from a query.
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    MonthDays days = calendar(2015, 4, 3);
    db::DbFaults faults;
    EXPECT_EQ(LoadMonthlyPlan(kApril2015Plan, kFlagConfirmed, kModePlan, days, faults), 0);
    EXPECT_TRUE(messages.asked().isEmpty());
    // The load still answers 0 and leaves one fault. It carries the number of the missing file and
    // the critical style, where a failed query has the plain OK style.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].number, dao::errFileNotFound);
    EXPECT_EQ(faults[0].style, win::vbCritical);
}
