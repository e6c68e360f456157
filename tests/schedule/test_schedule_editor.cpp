/*
 * Exercises the functions behind the schedule screen on a plain ScMainState, with no window open.
 * The usual path loads a month of patient 7 into the state, changes its day, weekly or non-weekly
 * lists, confirms it to the database and loads it again to compare. Two things tie the steps
 * together: the change marks regChanged and prtChanged, which edits set and which decide whether
 * closing asks, and the stamp in s.stored, by which a confirm notices rows another PC has entered
 * since the month was read. A test that checks the marks of one edit therefore clears them before
 * it.
 */
#include "schedule/MonthSave.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleTables.h"
#include "schedule/SvcUseDialog.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/NoFaults.h"
#include "tests/support/OtherPc.h"

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// April 2019 begins on a Monday: day d in list d.
class ScheduleEditorTest : public ScheduleTest {
protected:
    // Reads the month from the database into a new state, so a second call stands for closing the
    // screen and opening it again: unsaved edits of an earlier state are not in it.
    ScMainState opened(int year = 2019, int month = 4, const QString& mode = kModeResult)
    {
        ScMainState s;
        // Patient 7 is the one the SQL checks below look for with pat_id=7.
        s.month = { 7, year, month, mode };
        LoadScheduleMonth(s, {}, tvn::test::NoFaults());
        return s;
    }
    ListRef day(int i) { return { ListKind::Day, i }; }
    // Weekly lists run through the days from Monday with four bands a day, so index = day * 4 +
    // band: 1 is Monday morning, 9 is Wednesday morning (2 * 4 + 1), 27 the last band of Sunday.
    ListRef week(int i) { return { ListKind::Week, i }; }
    static constexpr ListRef spSrv { ListKind::SpSrv, 0 };

    // Records the message boxes asked for. The tests expect asked() to stay empty, because the
    // editor's functions hand texts and results back and leave the asking to the screen.
    ScriptedMessages messages;
};

} // namespace

TEST_F(ScheduleEditorTest, AMonthOpensInTheViewItsRowsCallFor)
{
    // Nothing is stored yet for the patient, so there are no day rows and the weekly view is
    // chosen.
    ScMainState empty = opened();
    EXPECT_EQ(empty.view, ScheduleView::Weekly);
    EXPECT_EQ(empty.wndLabel, QStringLiteral("週間"));
    EXPECT_EQ(empty.days[1].header, QStringLiteral("1"));
    // List 0 is the Sunday before the 1st; a list without a day of the month has a single space as
    // its header, not an empty one.
    EXPECT_EQ(empty.days[0].header, QStringLiteral(" "));

    // The weekly table is one for both modes: each mode has its own year.
    for (const auto& [mode, year] : { std::pair { kModeResult, 2019 }, std::pair { kModePlan, 2020 } }) {
        SCOPED_TRACE(mode.toStdString());
        // December's weekly plan serves a January without one of its own.
        WeeklyPlan december;
        // List 5 is Tuesday morning; the month's own plan further down uses list 9, so the lists
        // alone tell which of the two plans was loaded.
        december.week[5] << scheduleItem(QStringLiteral("看介"), QStringLiteral("d"));
        // The step back crosses the year: January 2019 has to find the plan of December 2018.
        ASSERT_EQ(
            SaveWeeklyPlan({ 7, year - 1, 12, mode }, kFlagConfirmed, december, tvn::test::NoFaults()), 0);
        ScMainState january = opened(year, 1, mode);
        EXPECT_EQ(january.view, ScheduleView::Weekly);
        ASSERT_EQ(january.weekly.week[5].size(), 1);
        // Showing an earlier month's plan is no edit, so closing the screen at once must not ask
        // to save.
        EXPECT_FALSE(january.regChanged);

        // A month with its own weekly plan (and no day rows) shows that one:
        // a plan confirmed with weekly items alone comes back with them.
        WeeklyPlan own;
        own.week[9] << scheduleItem(QStringLiteral("看介"), QStringLiteral("o"));
        ASSERT_EQ(SaveWeeklyPlan({ 7, year, 1, mode }, kFlagConfirmed, own, tvn::test::NoFaults()), 0);
        january = opened(year, 1, mode);
        // The month's own plan replaces the one taken over from December; the two are not merged.
        EXPECT_TRUE(january.weekly.week[5].isEmpty());
        EXPECT_EQ(january.weekly.week[9].size(), 1);
    }

    // Stored results open the monthly view.
    ScMainState april = opened();
    // One day row is enough to switch the month from the weekly to the monthly view at the next
    // opening.
    april.days[3].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("a"));
    ASSERT_EQ(ConfirmMonth(april, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);
    april = opened();
    EXPECT_EQ(april.view, ScheduleView::Monthly);
    EXPECT_EQ(april.wndLabel, QString());
    ASSERT_EQ(april.days[3].items.size(), 1);
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ScheduleEditorTest, WhereAKindMayBePlaced)
{
    // Each row pairs a kind with a target list. The short and long names of the daily activities
    // both appear, as do those of その他, so the rule has to hold for either spelling.
    const struct {
        const char* kind;
        ListRef target;
        bool allowed;
    } cases[] = {
        { "看介", week(9), true },
        { "看介", week(kFirstDailyList + 1), false }, // nothing but daily activities in 日常
        { "日常", week(kFirstDailyList + 1), true },
        { "主な日常生活上の活動", week(5), false },
        { "日常", spSrv, false },
        { "日常", day(3), false },
        { "他", day(3), false },
        { "その他", spSrv, true },
        { "看医", day(kNoDayList), true }, // the panel may add to list 38; a drag may not (below)
        { "看介", day(39), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayPlace(QString::fromUtf8(c.kind), c.target), c.allowed)
            << c.kind << " into " << int(c.target.kind) << "/" << c.target.index;
}

// What the panel's service needs before it is placed: an office for every
// kind but その他 and the daily activities, a number of days in SpSrv for
// every kind but その他.
TEST_F(ScheduleEditorTest, ThePanelsItemIsRefusedWithoutOfficeOrDays)
{
    // The second argument of OfficeRefusal tells whether an office is chosen; an empty string
    // means there is no objection.
    const QString nurse = q(u"訪問看護(介護保険)");
    const QString other = q(u"その他");
    EXPECT_EQ(OfficeRefusal(nurse, false), kNoOfficeChosen);
    EXPECT_EQ(OfficeRefusal(nurse, true), QString());
    EXPECT_EQ(OfficeRefusal(other, false), QString());
    EXPECT_EQ(OfficeRefusal(q(u"主な日常生活上の活動"), false), QString());

    // A periodIndex of -1 is no choice at all and 0 is the blank entry, so both count as no number
    // of days. The weekly and day lists are tried with the same two values and must accept them,
    // since the days matter in SpSrv alone.
    const struct {
        const char16_t* kind;
        ListRef target;
        int periodIndex;
        bool refused;
    } cases[] = {
        { u"短期入所生活介護", spSrv, -1, true },
        { u"短期入所生活介護", spSrv, 0, true }, // the entry " "
        { u"短期入所生活介護", spSrv, 3, false },
        { u"その他", spSrv, -1, false },
        { u"訪問看護(介護保険)", week(2), -1, false },
        { u"訪問看護(介護保険)", day(3), 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(q(c.kind).toStdString());
        // A fresh month for each case, so that the list sizes checked below are 0 or 1 by this
        // item alone.
        ScMainState s = opened();
        const QString refusal
            = AddPanelItem(s, c.target, q(c.kind), scheduleItem(q(c.kind), QStringLiteral("t")),
                { true, {}, c.periodIndex, QString::number(c.periodIndex) });
        // AddPanelItem returns the text to show, or an empty string once the item is in its list.
        EXPECT_EQ(refusal, c.refused ? kNoDaysChosen : QString());
        EXPECT_EQ(ItemsOf(s, c.target)->size(), c.refused ? 0 : 1);
        // A refused item must leave the change mark alone, or closing would ask to save a month
        // that nobody changed.
        EXPECT_EQ(s.regChanged, !c.refused);
    }
}

TEST_F(ScheduleEditorTest, ThePanelsItemTakesItsListsNameStartDayAndDays)
{
    ScMainState s = opened();
    // The text "x" is a placeholder that must not survive: the placed item is named after the kind
    // passed to AddPanelItem, shortened to 看介 on a weekly list.
    ScheduleItem panel = scheduleItem(q(u"x"), QStringLiteral("p"));
    panel.tag = QStringLiteral("15-3"); // a pattern's tag stays behind
    EXPECT_EQ(AddPanelItem(s, week(5), q(u"訪問看護(介護保険)"), panel, {}), QString());
    EXPECT_EQ(s.weekly.week[5][0].text, q(u"看介"));
    EXPECT_TRUE(s.weekly.week[5][0].tag.isEmpty());
    // Nothing here sets a time, so 9:30 is the fixture item's own; it shows that the details are
    // carried over while text and tag are replaced.
    EXPECT_EQ(s.weekly.week[5][0].sub[kSubStartTime], QStringLiteral("9:30"));

    // SpSrv keeps the full name; no start day chosen is "指定なし".
    const QString life = q(u"短期入所生活介護");
    // The braces hold, in order, whether an office is chosen, the start day, the index of the
    // period and its text. Here the start day is left empty.
    ASSERT_EQ(AddPanelItem(s, spSrv, life, panel, { true, {}, 7, QStringLiteral("7") }), QString());
    ASSERT_EQ(
        AddPanelItem(s, spSrv, life, panel, { true, q(u"第２火曜日"), 3, QStringLiteral("3") }), QString());
    // その他 goes in without an office, and the start day and the 3 days passed along with it are
    // dropped, as the two empty fields of sp[2] show.
    ASSERT_EQ(
        AddPanelItem(s, spSrv, q(u"その他"), panel, { false, q(u"第２火曜日"), 3, QStringLiteral("3") }),
        QString());
    const QList<ScheduleItem>& sp = s.weekly.spSrv;
    // Stops here if an item is missing, because the lines below index the list up to 2.
    ASSERT_EQ(sp.size(), 3);
    EXPECT_EQ(sp[0].text, life);
    EXPECT_EQ(sp[0].sub[kSubPlanDateCd], q(u"指定なし"));
    EXPECT_EQ(sp[0].sub[kSubPlanDays], QStringLiteral("7"));
    EXPECT_EQ(sp[1].sub[kSubPlanDateCd], q(u"第２火曜日"));
    EXPECT_EQ(sp[1].sub[kSubPlanDays], QStringLiteral("3"));
    EXPECT_EQ(sp[2].text, q(u"その他"));
    EXPECT_TRUE(sp[2].sub[kSubPlanDateCd].isEmpty());
    EXPECT_TRUE(sp[2].sub[kSubPlanDays].isEmpty());
}

// The band of a weekly paste follows the start time the item keeps.
TEST_F(ScheduleEditorTest, APasteGoesToTheBandOfTheItemsStartTime)
{
    ScheduleItem item = scheduleItem(q(u"看介"), QStringLiteral("p"));
    // The times stand on both sides of noon: 11:50 is still morning and 12:00 already afternoon.
    // An item without a start time goes to the morning.
    const struct {
        const char* start;
        int band;
    } cases[] = { { "", kBandMorning }, { "0:00", kBandMorning }, { "11:50", kBandMorning },
        { "12:00", kBandAfternoon }, { "23:50", kBandAfternoon } };
    for (const auto& c : cases) {
        item.sub[kSubStartTime] = QString::fromLatin1(c.start);
        // Days 0 and 2 are Monday and Wednesday, four lists to a day. With a start of 12:00 the
        // targets are lists 2 and 10 (2 * 4 + 2) and the afternoon list of the daily activities.
        EXPECT_EQ(PasteTargets({ 0, 2, kDailyActivityDay }, item),
            QList<ListRef>({ week(c.band), week(8 + c.band), week(kFirstDailyList + c.band) }))
            << c.start;
    }
    // -1 and 8 are neither a weekday nor the daily activities' day; they are left out, so no list
    // index outside the plan is formed.
    EXPECT_TRUE(PasteTargets({ -1, 8 }, item).isEmpty());
}

// The 退院時共同指導 remark of the panel goes to the month's other visits
// with 退院時共同指導, only while the box is ticked.
TEST_F(ScheduleEditorTest, TheDischargeRemarkReachesTheMonthsOtherSuchVisits)
{
    ScMainState s = opened();
    // Detail 12 says whether the visit has 退院時共同指導 ("2" here stands for yes, "1" for no) and
    // detail 16 holds its remark.
    const auto visit = [](const QString& kind, const QString& guidance, const QString& remark) {
        ScheduleItem item = scheduleItem(kind, QStringLiteral("v"));
        SetDtlValue(item, 12, guidance);
        SetDtlValue(item, 16, remark);
        return item;
    };
    // Four visits, of which two qualify: the first of the 3rd and the one of the 9th, whose kind
    // is written in full. The second of the 3rd has "1" in detail 12, and the one in list 38 is
    // 看医.
    s.days[3].items << visit(q(u"看介"), QStringLiteral("2"), QStringLiteral("1"));
    s.days[3].items << visit(q(u"看介"), QStringLiteral("1"), QString());
    s.days[9].items << visit(q(u"訪問看護(介護保険)"), QStringLiteral("2"), QStringLiteral("5"));
    s.days[kNoDayList].items << visit(q(u"看医"), QStringLiteral("2"), QStringLiteral("9"));

    VisitNursPanelState panel;
    panel.remark.text = QStringLiteral("3");
    EXPECT_EQ(CopyDischargeRemark(s, &panel), 0) << "the box unticked copies nothing";
    // Without a panel there is nothing to copy from; a null pointer is a valid argument and gives
    // 0.
    EXPECT_EQ(CopyDischargeRemark(s, nullptr), 0);
    EXPECT_FALSE(s.regChanged);

    // Box 209 is the tick for 退院時共同指導 on the panel.
    panel.chk[209].on = true;
    // The result counts the visits whose remark was changed: "1" to "3" on the 3rd and "5" to "3"
    // on the 9th make 2.
    EXPECT_EQ(CopyDischargeRemark(s, &panel), 2);
    EXPECT_EQ(DtlValue(s.days[3].items[0], 16), QStringLiteral("3"));
    EXPECT_EQ(DtlValue(s.days[3].items[1], 16), QString());
    EXPECT_EQ(DtlValue(s.days[9].items[0], 16), QStringLiteral("3"));
    EXPECT_EQ(DtlValue(s.days[kNoDayList].items[0], 16), QStringLiteral("9")) << "only 看介";
    EXPECT_TRUE(s.regChanged);
    // Visits that already hold "3" are not counted again, so a repeated call reports 0.
    EXPECT_EQ(CopyDischargeRemark(s, &panel), 0) << "nothing left to change";
}

TEST_F(ScheduleEditorTest, DropsMoveOrCopyAndMarkTheScreenChanged)
{
    const ScheduleItem nurse = scheduleItem(QStringLiteral("看介"), QStringLiteral("n"));
    const ScheduleItem other = scheduleItem(QStringLiteral("他"), QStringLiteral("x"));
    ScMainState s = opened();

    // The order matters further down: once row 0 is dragged away, the 他 item moves up and becomes
    // row 0 of the 3rd.
    s.days[3].items << nurse << other;
    // DropItem takes the source list and row, the target list, and whether to copy instead of
    // move.
    EXPECT_EQ(DropItem(s, day(3), 0, day(5), false), PlaceResult::Placed);
    EXPECT_TRUE(s.regChanged);
    EXPECT_TRUE(s.prtChanged);
    EXPECT_EQ(s.days[3].items.size(), 1);
    ASSERT_EQ(s.days[5].items.size(), 1);
    // Between day lists the item arrives unaltered, details included.
    EXPECT_EQ(s.days[5].items[0], nurse);

    // Cleared so that the check below sees the mark set by the copy and not the one left by the
    // move.
    s.regChanged = false;
    EXPECT_EQ(DropItem(s, day(5), 0, day(6), true), PlaceResult::Placed) << "Ctrl held: a copy";
    EXPECT_EQ(s.days[5].items.size(), 1);
    EXPECT_EQ(s.days[6].items.size(), 1);
    EXPECT_TRUE(s.regChanged);

    // From here to the next check of the mark every drop must fail. Nothing means the drop has no
    // effect at all, while Refused means that the kind may not stand in the target list.
    s.regChanged = false;
    // MayPlace lets the panel add a visit to list 38, so the refusal of a drag there comes from
    // DropItem itself.
    EXPECT_EQ(DropItem(s, day(5), 0, day(kNoDayList), false), PlaceResult::Nothing);
    EXPECT_EQ(DropItem(s, day(5), 0, week(9), false), PlaceResult::Nothing);
    EXPECT_EQ(DropItem(s, day(5), 0, spSrv, false), PlaceResult::Nothing);
    // Row 0 of the 3rd is now the 他 item, the nurse's visit having moved to the 5th.
    EXPECT_EQ(DropItem(s, day(3), 0, day(4), false), PlaceResult::Refused)
        << "その他 stays out of the calendar";
    EXPECT_EQ(DropItem(s, day(5), 3, day(4), false), PlaceResult::Nothing) << "no such row";
    EXPECT_FALSE(s.regChanged);
    EXPECT_EQ(s.days[5].items.size(), 1);

    // Weekly and non-weekly items go onto weekly lists under their short names.
    ScheduleItem spItem = nurse;
    // An item of SpSrv carries its full name and a start day; the drop onto a weekly list shortens
    // the name and keeps every field of sub, the start day too.
    spItem.text = QStringLiteral("訪問看護(介護保険)");
    spItem.sub[kSubPlanDateCd] = QStringLiteral("指定なし");
    s.weekly.spSrv << spItem;
    s.weekly.week[1] << nurse;
    EXPECT_EQ(DropItem(s, spSrv, 0, week(6), false), PlaceResult::Placed);
    EXPECT_TRUE(s.weekly.spSrv.isEmpty());
    ASSERT_EQ(s.weekly.week[6].size(), 1);
    EXPECT_EQ(s.weekly.week[6][0].text, QStringLiteral("看介"));
    EXPECT_EQ(s.weekly.week[6][0].sub, spItem.sub);
    // The source is a weekly list and the target a daily activity list, so the kind decides, and
    // 看介 is Refused; a drop from a weekly list onto a day, next, is Nothing.
    EXPECT_EQ(DropItem(s, week(1), 0, week(kFirstDailyList + 1), false), PlaceResult::Refused);
    EXPECT_EQ(DropItem(s, week(1), 0, day(4), false), PlaceResult::Nothing);
    EXPECT_EQ(DropItem(s, week(1), 0, week(1), false), PlaceResult::Nothing) << "onto its own list";
    EXPECT_EQ(DropItem(s, week(1), 0, week(2), false), PlaceResult::Placed);
    EXPECT_TRUE(s.weekly.week[1].isEmpty());
}

// Deleting a weekly or non-weekly item is a change like any other: closing
// asks whether to save it.
TEST_F(ScheduleEditorTest, EveryDeletionMarksTheScreenChanged)
{
    // The three kinds of list are run through the same steps, so a deletion that forgets the marks
    // for one of them shows up here.
    for (const ListRef list : { week(9), spSrv, day(4) }) {
        ScMainState s = opened();
        ASSERT_TRUE(AddItem(s, list, scheduleItem(QStringLiteral("看介"), QStringLiteral("n"))));
        // AddItem sets the marks itself; without this reset the checks after the deletion would
        // pass whatever DeleteItem did.
        s.regChanged = s.prtChanged = false;
        EXPECT_EQ(ClosingStep(s, false), CloseStep::Close);
        // The list holds one item, so row 1 does not exist: the call returns false and must leave
        // the mark as it was.
        EXPECT_FALSE(DeleteItem(s, list, 1));
        EXPECT_FALSE(s.regChanged);
        EXPECT_TRUE(DeleteItem(s, list, 0));
        EXPECT_TRUE(ItemsOf(s, list)->isEmpty());
        EXPECT_TRUE(s.regChanged);
        EXPECT_TRUE(s.prtChanged);
        EXPECT_EQ(ClosingStep(s, false), CloseStep::Ask);
        EXPECT_EQ(ClosingStep(s, true), CloseStep::Close) << "the batch never asks";
    }
}

TEST_F(ScheduleEditorTest, TheConfirmReplacesTheMonthAndClearsTheChange)
{
    // A report state left from earlier work on the month. After the confirms it must be gone, with
    // RESULT=0 as the month's one state.
    addReportState(7, 2019, 4, QStringLiteral("MedRSLT"), QStringLiteral("0"));
    ScMainState s = opened();
    s.days[1].items << scheduleItem(QStringLiteral("看医"), QStringLiteral("old"));
    ASSERT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);

    // Read again, so that the deletion below works on the row as it was stored.
    s = opened();
    ASSERT_TRUE(DeleteItem(s, day(1), 0));
    ASSERT_TRUE(AddItem(s, day(2), scheduleItem(QStringLiteral("看介"), QStringLiteral("a"))));
    ASSERT_TRUE(AddItem(s, day(kNoDayList), scheduleItem(QStringLiteral("看介"), QStringLiteral("b"))));
    ASSERT_TRUE(AddItem(s, week(5), scheduleItem(QStringLiteral("看介"), QStringLiteral("w"))));
    EXPECT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);
    EXPECT_TRUE(messages.asked().isEmpty()) << "the success is the screen's to tell";
    EXPECT_EQ(ConfirmedText(s.month), QStringLiteral("DB登録を実行しました"));
    EXPECT_EQ(ConfirmedText({ 7, 2019, 4, kModePlan }), QStringLiteral("予定確定しました"));
    EXPECT_FALSE(s.regChanged);
    EXPECT_TRUE(s.prtChanged) << "only a voucher print clears it";
    // The confirm writes the month anew instead of adding to it: the deleted row of list 1 is
    // gone, and the two new ones are stored under the numbers of their lists.
    EXPECT_EQ(
        column(QStringLiteral("SELECT view_index FROM t_svc_result WHERE pat_id=7 ORDER BY view_index")),
        QStringList({ QStringLiteral("2"), QStringLiteral("38") }));
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM t_weekly_svc_plan WHERE pat_id=7 AND view_index=5")), 1);
    EXPECT_EQ(reportStates(7, 2019, 4), QStringList { QStringLiteral("RESULT=0") });

    // The stored rows have to lead back into the same lists, list 38 included, although it has no
    // date.
    const ScMainState back = opened();
    EXPECT_EQ(back.days[2].items.size(), 1);
    EXPECT_EQ(back.days[kNoDayList].items.size(), 1);
    EXPECT_TRUE(back.days[1].items.isEmpty());
}

// The frequency check hands its question to the screen, and the confirm
// asks nothing: the screen asks before it confirms.
TEST_F(ScheduleEditorTest, TheFrequencyQuestionIsTheScreens)
{
    ScMainState s = opened();
    ScheduleItem firstVisit = scheduleItem(QStringLiteral("看介"), QStringLiteral("f"));
    // Detail 11 with "2" marks the visit as a first one (初回加算); on the 3rd and the 20th that makes
    // two in a month that allows one.
    SetDtlValue(firstVisit, 11, QStringLiteral("2"));
    s.days[3].items << firstVisit;
    s.days[20].items << firstVisit;
    const QString question = CheckAddOnFrequency(s);
    EXPECT_TRUE(question.contains(QStringLiteral("■初回加算：月1回まで"))) << question.toStdString();
    // The broken rule does not stop the confirm. Whoever calls ConfirmMonth has to call
    // CheckAddOnFrequency first and act on the answer.
    EXPECT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);
    EXPECT_TRUE(messages.asked().isEmpty());

    s.days[20].items.clear();
    EXPECT_EQ(CheckAddOnFrequency(s), QString()) << "no rule broken, no question";
}

TEST_F(ScheduleEditorTest, AFailedConfirmKeepsTheStoredMonthAndTheScreensChanges)
{
    ScMainState s = opened();
    s.days[1].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("old"));
    // The same state is confirmed twice in this test. That works because a successful confirm
    // renews the state's stamp; with the old stamp the second call would end in Changed and not
    // reach the failing row.
    ASSERT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);

    ASSERT_TRUE(AddItem(s, day(3), scheduleItem(QStringLiteral("看介"), QStringLiteral("new"))));
    s.days[3].header = QStringLiteral("31"); // 2019-04-31 does not exist: the save fails midway
    // Collects the errors of the save so that their number, order and style can be checked; the
    // second call argument is expected to stay without any.
    db::DbFaults faults;
    EXPECT_EQ(ConfirmMonth(s, faults, tvn::test::NoFaults()), ConfirmResult::Failed);
    EXPECT_TRUE(messages.asked().isEmpty());
    ASSERT_EQ(faults.size(), 2u) << "the save's error, then the confirm's";
    EXPECT_EQ(faults[1].message, ConfirmFailedText());
    EXPECT_EQ(faults[1].style, win::vbExclamation);
    EXPECT_TRUE(s.regChanged) << "closing still asks";
    EXPECT_EQ(s.days[3].items.size(), 1);
    // The save replaces the month's rows as a whole or not at all: after the failure the row of
    // the 1st is there once, neither removed nor doubled.
    EXPECT_EQ(column(QStringLiteral("SELECT view_index FROM t_svc_result WHERE pat_id=7")),
        QStringList { QStringLiteral("1") })
        << "the old month stays stored";
}

TEST_F(ScheduleEditorTest, ClearingLoadsTheConfirmedPlan)
{
    MonthDays plan = calendar(2019, 4, 1);
    plan[8].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("p"));
    // Stored in plan mode, while the screen below is opened in results mode: the clearing has to
    // look across to the plan of the same patient and month.
    ASSERT_EQ(SaveMonthlyPlan({ 7, 2019, 4, kModePlan }, kFlagConfirmed, plan, tvn::test::NoFaults()), 0);
    ScMainState s = opened();
    // Put in by hand and not saved; it has to disappear, since the plan replaces the lists and is
    // not added to them.
    s.days[2].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("r"));
    ClearToConfirmedPlan(s, tvn::test::NoFaults());
    EXPECT_TRUE(s.days[2].items.isEmpty());
    EXPECT_EQ(s.days[8].items.size(), 1);
    // The plan's items are so far on the screen only, so closing must ask before they are lost.
    EXPECT_TRUE(s.regChanged);
    EXPECT_TRUE(s.prtChanged);
}

TEST_F(ScheduleEditorTest, CareLevelTextAndTheTransitionalWarning)
{
    // The two periods meet in the middle of April, so that month has both levels, joined by an
    // arrow in the order of their dates; May lies within the second alone.
    addCareLevel(7, QStringLiteral("25"), QDate(2018, 4, 1), QDate(2019, 4, 14));
    addCareLevel(7, QStringLiteral("23"), QDate(2019, 4, 15), QDate(2020, 3, 31));
    EXPECT_EQ(GetNrsStatText(7, 2019, 4), QStringLiteral("要介護５→要介護３"));
    EXPECT_EQ(GetNrsStatText(7, 2019, 5), QStringLiteral("要介護３"));
    // The warning depends on both the month and the level: it starts with April 2009, is absent
    // for March 2009, and is absent for another level in a later month.
    EXPECT_FALSE(TransitionalCareWarning(2009, 4, QStringLiteral("経過的要介護")).isEmpty());
    EXPECT_TRUE(TransitionalCareWarning(2009, 3, QStringLiteral("経過的要介護")).isEmpty());
    EXPECT_TRUE(TransitionalCareWarning(2019, 4, QStringLiteral("要介護３")).isEmpty());
}

// Weekly rows of the hidden 早朝 and 夜間 lists are not shown, but the confirm
// stores them again.
TEST_F(ScheduleEditorTest, HiddenBandsSurviveTheConfirm)
{
    WeeklyPlan plan;
    // List 0 is the first band of Monday and list 27 the last band of Sunday (6 * 4 + 3), the two
    // ends of the weekday lists.
    plan.week[0] << scheduleItem(QStringLiteral("看介"), QStringLiteral("early"));
    plan.week[27] << scheduleItem(QStringLiteral("看介"), QStringLiteral("night"));
    ASSERT_EQ(SaveWeeklyPlan({ 7, 2019, 4, kModeResult }, kFlagConfirmed, plan, tvn::test::NoFaults()), 0);
    ScMainState s = opened();
    // The items are loaded into the state even though the screen does not show them. The confirm
    // writes the weekly plan from the state, so dropping them at loading would delete them from
    // the database.
    ASSERT_EQ(s.weekly.week[0].size(), 1);
    ASSERT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);
    EXPECT_EQ(
        column(QStringLiteral("SELECT view_index FROM t_weekly_svc_plan WHERE pat_id=7 ORDER BY view_index")),
        QStringList({ QStringLiteral("0"), QStringLiteral("27") }));
}

// Two PCs on one month: a confirm from a screen opened before another PC
// entered a visit writes nothing (the visit stays), says nothing itself (the
// screen asks), and goes through once the month is read again. The
// temporary copies of a print or an estimate are no entries of the month.
TEST_F(ScheduleEditorTest, AConfirmFromAScreenOpenedEarlierLeavesAnotherPcsVisit)
{
    ScMainState first = opened();
    first.days[1].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("mine"));
    ASSERT_EQ(ConfirmMonth(first, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);

    // Loading takes the stamp of the month as it is now, with one stored visit; the confirm
    // further down compares against it.
    ScMainState s = opened();
    ASSERT_EQ(s.days[1].items.size(), 1);
    ASSERT_TRUE(DeleteItem(s, day(1), 0));
    ASSERT_TRUE(AddItem(s, day(3), scheduleItem(QStringLiteral("看介"), QStringLiteral("later"))));
    // The row goes in past this screen's state; the helper's result of 1 makes sure that it was
    // really written before the confirm is tried.
    ASSERT_EQ(ChangeOnOtherPc(dbPath,
                  QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, view_index, "
                                 "svc_type_cd, dtl01) VALUES (7, 2019, 4, '2019-04-05', 5, '13', 'other')")),
        1);
    EXPECT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Changed);
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_TRUE(s.regChanged);
    EXPECT_EQ(s.days[3].items.size(), 1) << "the screen's entries stay";
    // Neither the deletion of the 1st nor the new visit of the 3rd was written, and the other PC's
    // row of the 5th is untouched.
    EXPECT_EQ(
        column(QStringLiteral("SELECT view_index FROM t_svc_result WHERE pat_id=7 ORDER BY view_index")),
        (QStringList { QStringLiteral("1"), QStringLiteral("5") }));

    // The results-mode print saves the month first: refused alike.
    bool changed = false;
    ASSERT_TRUE(SheetPrintQuestionOf(s));
    EXPECT_EQ(SheetPrintQuestionOf(s)->prompt, QStringLiteral("実績をDB登録して、提供票を印刷しますか？"));
    // The answer Yes leads to the same check as the confirm. The false result alone does not give
    // the reason, so changed tells the caller that the month was altered elsewhere.
    EXPECT_FALSE(PrepareSheetPrint(s, win::vbYes, tvn::test::NoFaults(), &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE pat_id=7")), 2);

    s = opened();
    EXPECT_EQ(s.days[5].items.size(), 1) << "read again, the other PC's visit shows";
    ASSERT_TRUE(AddItem(s, day(3), scheduleItem(QStringLiteral("看介"), QStringLiteral("later"))));
    // A row marked '$' in temp_flg is such a temporary copy. It appears after the month was read,
    // yet must not make the confirm answer Changed.
    ASSERT_EQ(ChangeOnOtherPc(dbPath,
                  QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, view_index, "
                                 "svc_type_cd, temp_flg) VALUES (7, 2019, 4, '2019-04-06', 6, '13', '$')")),
        1);
    EXPECT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);
    // Row 1 is back because the reopened state still holds it, 5 came in with the reading, 3 is
    // new, and the temporary row of the 6th did not outlast the save.
    EXPECT_EQ(
        column(QStringLiteral("SELECT view_index FROM t_svc_result WHERE pat_id=7 ORDER BY view_index")),
        (QStringList { QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5") }));
    EXPECT_EQ(s.stored, ReadMonthStamp(s.month, tvn::test::NoFaults())) << "the stamp follows the confirm";
    ASSERT_TRUE(AddItem(s, day(8), scheduleItem(QStringLiteral("看介"), QStringLiteral("again"))));
    EXPECT_EQ(ConfirmMonth(s, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved)
        << "a second confirm of the same screen";
}
