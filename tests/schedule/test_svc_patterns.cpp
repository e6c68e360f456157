/*
 * Checks two kinds of stored pattern against the test database. Service patterns are single items
 * kept per kind under numbered names; they pass through SvcPatternLists, whose `all` and `shown`
 * lists have to agree with the rows of t_svc_ptn. Plan patterns are whole months with their week,
 * kept under a letter; they pass through ScMainState and are told apart by temp_flg in the monthly
 * and weekly plan tables. Expected refusals come back as faults or return values, and the tests
 * check that no message box was asked.
 */
#include "common/TextUtil.h"
#include "db/ProgramContext.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "schedule/SvcPatterns.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/NoFaults.h"

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

const QString kNurs = QStringLiteral("訪問看護(介護保険)");

// Every test gets a fresh state and fresh lists, so patterns are built up within one test and not
// carried to the next. Tests call addPattern() or StorePlanPattern() first and then compare the
// lists in memory with what the tables hold.
class SvcPatternsTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // Set for each test because the setting lives in the program context, not in this fixture.
        db::programContext().settings.SvcPtnMode = 0;
        // The 7 is the same number the tests later pass to LoadSvcPatterns, reportStates and
        // addReportState; change them together. The calendar below has to be of this same month.
        state.month = { 7, 2019, 4, kModePlan };
        state.days = calendar(2019, 4, 1);
    }
    static QStringList names(const QList<ScheduleItem>& items)
    {
        QStringList out;
        for (const ScheduleItem& item : items)
            out << item.text;
        return out;
    }
    // Ordered by rec_id and not by name, so the result can be compared position by position with
    // names(lists.all).
    QStringList storedNames()
    {
        return column(QStringLiteral("SELECT svc_ptn_nm FROM t_svc_ptn ORDER BY rec_id"));
    }
    // The ASSERT leaves only this helper, not the calling test, so after a failed add the test
    // runs on and its later checks fail too.
    void addPattern()
    {
        ASSERT_TRUE(AddSvcPattern(
            state, lists, kNurs, scheduleItem(q(u"看介"), QStringLiteral("p")), tvn::test::NoFaults()));
    }

    ScMainState state;
    SvcPatternLists lists;
    ScriptedMessages messages;
};

} // namespace

// Numbers are given per kind, from 1 to 9, and the lowest unused one is taken. A full kind is
// refused through the faults, without touching the rows.
TEST_F(SvcPatternsTest, NamesFillTheFirstGapAndTheTenthIsRefused)
{
    for (int i = 0; i < 3; ++i)
        addPattern();
    EXPECT_EQ(names(lists.shown),
        QStringList(
            { kNurs + QStringLiteral("- 1"), kNurs + QStringLiteral("- 2"), kNurs + QStringLiteral("- 3") }));
    EXPECT_TRUE(state.regChanged && state.prtChanged);
    // A new pattern becomes the marked one: after three adds that is index 2, counted from 0. This
    // is why removing index 1 below is refused until it has been marked.
    EXPECT_EQ(lists.marked, 2);
    EXPECT_EQ(GetDelimField(lists.shown[0].tag, 1, QStringLiteral("-")), QStringLiteral("13"));

    // Deleting "- 2" takes its row; the next pattern is "- 2" again.
    EXPECT_FALSE(RemoveSvcPattern(lists, 1, tvn::test::NoFaults())) << "a pattern never clicked stays";
    ASSERT_TRUE(MarkSvcPattern(lists, 1));
    ASSERT_TRUE(RemoveSvcPattern(lists, 1, tvn::test::NoFaults()));
    EXPECT_EQ(storedNames(), QStringList({ kNurs + QStringLiteral("- 1"), kNurs + QStringLiteral("- 3") }));
    EXPECT_EQ(names(lists.all), storedNames());
    addPattern();
    // The freed number is reused but the pattern goes to the end, so the list now runs 1, 3, 2:
    // position and number no longer match.
    EXPECT_EQ(lists.shown.last().text, kNurs + QStringLiteral("- 2"));

    // Three patterns exist here, so six more use up the numbers 4 to 9.
    for (int i = 0; i < 6; ++i)
        addPattern();
    EXPECT_EQ(lists.shown.last().text, kNurs + QStringLiteral("- 9"));
    db::DbFaults full;
    EXPECT_FALSE(AddSvcPattern(state, lists, kNurs, scheduleItem(q(u"看介"), QStringLiteral("x")), full));
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_EQ(FaultMessages(full), QStringList { QStringLiteral("パターンの空きがありません") });
    EXPECT_EQ(full[0].style, win::vbExclamation);
    EXPECT_EQ(storedNames().size(), 9);

    // Another kind still has room, and each kind shows its own.
    lists.shown = FilterTempList(lists.all, QStringLiteral("訪問介護"));
    EXPECT_TRUE(lists.shown.isEmpty());
    ASSERT_TRUE(AddSvcPattern(
        state, lists, QStringLiteral("訪問介護"), scheduleItem(q(u"訪介"), {}), tvn::test::NoFaults()));
    EXPECT_EQ(lists.shown.last().text, QStringLiteral("訪問介護- 1"));
    // The filter is given the short text of the items here, and still finds the nine patterns
    // named after kNurs, leaving out the one of 訪問介護.
    lists.shown = FilterTempList(lists.all, q(u"看介"));
    EXPECT_EQ(lists.shown.size(), 9);
    EXPECT_EQ(SvcPatternKindName(lists.shown[0]), kNurs);

    // Stored and loaded again with every value.
    SvcPatternLists loaded = LoadSvcPatterns(7, tvn::test::NoFaults());
    // Nine patterns of kNurs and one of 訪問介護.
    ASSERT_EQ(loaded.all.size(), 10);
    EXPECT_EQ(loaded.all[0].sub, scheduleItem(q(u"看介"), QStringLiteral("p")).sub);
    EXPECT_EQ(loaded.all[0].tag, lists.all[0].tag);
}

TEST_F(SvcPatternsTest, ARenameIsStoredCutToTheColumnAndShownWhole)
{
    addPattern();
    addPattern();
    const QString longName = QString(300, QChar(u'長'));
    ASSERT_EQ(RenameSvcPattern(lists, 0, longName, tvn::test::NoFaults()), PatternRename::Renamed);
    EXPECT_EQ(lists.shown[0].text, longName);
    EXPECT_EQ(lists.all[0].text, longName);
    // Of the 300 characters the row keeps the first 255, while both lists above keep all 300.
    EXPECT_EQ(storedNames()[0], longName.left(255));
    // A name with an apostrophe is a name like any other, bound as a value.
    ASSERT_EQ(RenameSvcPattern(
                  lists, 1, QStringLiteral("O'Brien'); DELETE FROM t_svc_ptn; --"), tvn::test::NoFaults()),
        PatternRename::Renamed);
    EXPECT_EQ(storedNames()[1], QStringLiteral("O'Brien'); DELETE FROM t_svc_ptn; --"));
    ASSERT_TRUE(MarkSvcPattern(lists, 1));
    lists.shown[1].tag.clear(); // a pattern known only by its name
    ASSERT_TRUE(RemoveSvcPattern(lists, 1, tvn::test::NoFaults()));
    // Only the row with the matching name went; the long-named one is still there.
    EXPECT_EQ(storedNames(), QStringList { longName.left(255) });
    EXPECT_TRUE(messages.asked().isEmpty());
}

// A name that cannot be written is a failure the screen asks about; the
// lists keep the old name and nothing is shown here.
TEST_F(SvcPatternsTest, ARenameThatCannotBeWrittenFailsWithoutABox)
{
    addPattern();
    const QString before = lists.shown[0].text;
    // The trigger aborts each UPDATE of t_svc_ptn, so the rename fails in the database itself and
    // not in a check before it.
    conn().Execute(QStringLiteral("CREATE TRIGGER keep_name BEFORE UPDATE ON t_svc_ptn BEGIN "
                                  "SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_EQ(RenameSvcPattern(lists, 0, QStringLiteral("新しい名前"), tvn::test::NoFaults()),
        PatternRename::Failed);
    EXPECT_EQ(lists.shown[0].text, before);
    EXPECT_EQ(lists.all[0].text, before);
    EXPECT_EQ(storedNames(), QStringList { before });
    EXPECT_TRUE(messages.asked().isEmpty());
    // Index 5 lies past the end of the one-pattern list. The answer is Unchanged and not Failed,
    // which tells the caller that no write went wrong.
    EXPECT_EQ(
        RenameSvcPattern(lists, 5, QStringLiteral("x"), tvn::test::NoFaults()), PatternRename::Unchanged);
}

TEST_F(SvcPatternsTest, TheFirstFreePlanPatternLetter)
{
    const auto entries = [](std::initializer_list<const char*> letters) {
        QStringList out;
        for (const char* l : letters)
            out << PatternEntry(QString::fromLatin1(l));
        return out;
    };
    EXPECT_EQ(RtnVacPattern({}), QStringLiteral("A"));
    EXPECT_EQ(RtnVacPattern(entries({ "A", "C" })), QStringLiteral("B"));
    EXPECT_EQ(RtnVacPattern(entries({ "A", "B", "C" })), QStringLiteral("D"));
    EXPECT_EQ(RtnVacPattern(entries({ "B" })), QStringLiteral("A"));
    EXPECT_EQ(RtnVacPattern(entries({ "A", "B", "C", "D", "E", "F", "G", "H", "I" })), QString());
}

// Plan patterns are stored beside the month, shown, kept by the confirm and
// deleted on their own.
TEST_F(SvcPatternsTest, PlanPatternsOutliveTheConfirmAndGoOnTheirOwn)
{
    state.days[3].items << scheduleItem(q(u"看介"), QStringLiteral("a"));
    state.weekly.week[1] << scheduleItem(q(u"看介"), QStringLiteral("w"));
    state.weekly.spSrv << scheduleItem(q(u"用具"), QStringLiteral("s"));
    state.weekly.spSrv.last().sub[kSubPlanDateCd] = QStringLiteral("指定なし");
    state.weekly.spSrv.last().sub[kSubPlanDays] = QStringLiteral("1");
    EXPECT_EQ(StorePlanPattern(state, tvn::test::NoFaults()), QStringLiteral("A"));
    // Only the month is changed between the two stores. The weekly items stay, so "B" gets weekly
    // rows as well, which the weekly temp_flg check below relies on.
    state.days[3].items.clear();
    state.days[9].items << scheduleItem(q(u"訪介"), QStringLiteral("b"));
    EXPECT_EQ(StorePlanPattern(state, tvn::test::NoFaults()), QStringLiteral("B"));
    EXPECT_EQ(state.tempPatterns, QStringList({ PatternEntry("A"), PatternEntry("B") }));
    EXPECT_TRUE(reportStates(7, 2019, 4).isEmpty()) << "a pattern writes no report state";

    // The confirm replaces the month and keeps both patterns.
    ASSERT_EQ(ConfirmMonth(state, tvn::test::NoFaults(), tvn::test::NoFaults()), ConfirmResult::Saved);
    EXPECT_EQ(state.tempPatterns, QStringList({ PatternEntry("A"), PatternEntry("B") }));
    // "0" marks the rows of the confirmed month; the letters mark those of the patterns.
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT temp_flg FROM t_monthly_svc_plan ORDER BY temp_flg")),
        QStringList({ q(u"0"), q(u"A"), q(u"B") }));
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT temp_flg FROM t_weekly_svc_plan ORDER BY temp_flg")),
        QStringList({ q(u"0"), q(u"A"), q(u"B") }));
    // Starts from the month alone, so the letters it ends up with can only have come from the
    // tables.
    ScMainState reopened;
    reopened.month = state.month;
    LoadScheduleMonth(reopened, {}, tvn::test::NoFaults());
    EXPECT_EQ(reopened.tempPatterns, state.tempPatterns);

    // Applying "A" shows its month and week.
    ApplyPlanPattern(state, PatternEntry("A"), tvn::test::NoFaults());
    // Before this the state held the item of day 9. Applying "A" replaces the days and does not
    // add to them.
    EXPECT_EQ(state.days[3].items.size(), 1);
    EXPECT_TRUE(state.days[9].items.isEmpty());
    EXPECT_EQ(state.weekly.week[1].size(), 1);
    EXPECT_EQ(state.weekly.spSrv.size(), 1);

    // Deleting "A" takes its rows only and empties the lists.
    ASSERT_TRUE(DeletePlanPattern(state, PatternEntry("A"), tvn::test::NoFaults()));
    EXPECT_EQ(state.tempPatterns, QStringList { PatternEntry("B") });
    EXPECT_TRUE(state.days[3].items.isEmpty());
    EXPECT_TRUE(state.weekly.week[1].isEmpty() && state.weekly.spSrv.isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT temp_flg FROM t_monthly_svc_plan ORDER BY temp_flg")),
        QStringList({ q(u"0"), q(u"B") }));
    EXPECT_EQ(RtnVacPattern(state.tempPatterns), QStringLiteral("A"));
    EXPECT_FALSE(DeletePlanPattern(state, QString(), tvn::test::NoFaults()));

    // Nine patterns leave no room.
    state.tempPatterns.clear();
    // Only the list in the state is filled; the monthly table still holds just "0" and "B". The
    // refusal therefore follows from state.tempPatterns, which has to be kept in step with the
    // tables.
    for (int i = 0; i < 9; ++i)
        state.tempPatterns << PatternEntry(GetPatternLetter(i));
    db::DbFaults full;
    EXPECT_EQ(StorePlanPattern(state, full), QString());
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_EQ(FaultMessages(full), QStringList { QStringLiteral("パターンの空きがありません") });
    EXPECT_EQ(full[0].style, win::vbExclamation);
}

// A plan's temporary print copy leaves the month's report states alone.
TEST_F(SvcPatternsTest, APlanPrintCopyTouchesNoReportState)
{
    // Two states with different values, so that a reset or a removal of either would show in the
    // comparison below.
    addReportState(7, 2019, 4, QStringLiteral("RESULT"), QStringLiteral("3"));
    addReportState(7, 2019, 4, QStringLiteral("SvcUse"), QStringLiteral("2"));
    state.days[3].items << scheduleItem(q(u"通介"), QStringLiteral("a"));
    bool registered = false;
    ASSERT_EQ(
        SaveMonthlyPlan(state.month, kFlagVoucherCopy, state.days, tvn::test::NoFaults(), &registered), 0);
    EXPECT_EQ(reportStates(7, 2019, 4), QStringList({ q(u"RESULT=3"), q(u"SvcUse=2") }));
    EXPECT_FALSE(registered);
}
