#include "schedule/MonthExpansion.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/NoFaults.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// A plain item of a kind whose SubItem 1 (and transport SubItems) are set.
ScheduleItem plainItem(const QString& text, const QString& sub1 = {})
{
    ScheduleItem item;
    item.text = text;
    item.sub[1] = sub1;
    return item;
}

ScheduleItem stay(const QString& text, const QString& start, const QString& days, int transportSub,
    const QString& transport, const QString& sub1 = {})
{
    ScheduleItem item = plainItem(text, sub1);
    item.sub[kSubPlanDateCd] = start;
    item.sub[kSubPlanDays] = days;
    item.sub[transportSub] = transport;
    return item;
}

// Every item of the month as "day:text", with "/k=v" for a transport value
// at SubItem k; list 38 as "38:text".
QStringList monthTexts(const MonthDays& days, int transportSub = 0)
{
    QStringList out;
    for (int i = 0; i < kDayListCount; ++i)
        for (const ScheduleItem& item : days[i].items) {
            QString line = (i == kNoDayList ? QStringLiteral("38") : days[i].header) + u':' + item.text;
            if (transportSub > 0 && !item.sub[transportSub].isEmpty())
                line += QStringLiteral("/%1=").arg(transportSub) + item.sub[transportSub];
            out << line;
        }
    return out;
}

struct ExpansionCase {
    const char* name;
    int year, month, first; // the cell of the 1st
    WeeklyPlan plan;
    QStringList before; // "day:text" items on the calendar before the expansion
    int fromDay;
    int transportSub; // the SubItem shown as "/k=v", 0 for none
    QStringList expected;
};

void put(MonthDays& days, int first, const QStringList& items)
{
    for (const QString& s : items) {
        const int day = s.section(u':', 0, 0).toInt();
        days[first + day - 1].items << plainItem(s.section(u':', 1));
    }
}

// The expansion shows the month and asks the database whether a plan is
// confirmed: a fixture database stands behind it.
class MonthExpansion : public ScheduleTest { };

} // namespace

TEST(MonthExpansionFields, FromDayAndWeekListBase)
{
    EXPECT_EQ(GetExpandFromDay(QString()), 0);
    EXPECT_EQ(GetExpandFromDay(QStringLiteral("15")), 15);
    EXPECT_EQ(GetExpandFromDay(QStringLiteral("0")), 0);
    EXPECT_EQ(GetExpandFromDay(QStringLiteral("-3")), 0);
    EXPECT_EQ(GetExpandFromDay(QStringLiteral("abc")), 0);
    const int bases[] = { 24, 0, 4, 8, 12, 16, 20 }; // Sunday .. Saturday
    for (int w = 1; w <= 7; ++w)
        EXPECT_EQ(WeekListBase(w), bases[w - 1]) << w;
}

TEST_F(MonthExpansion, CasesOfTheWeekAndTheNonWeeklyItems)
{
    std::vector<ExpansionCase> cases;
    {
        // May 2019 begins on a Wednesday: Mondays 6 13 20 27, Thursdays 2 9 16 23 30.
        ExpansionCase c { "monday morning and thursday afternoon", 2019, 5, 3, {}, {}, 1, 0, {} };
        c.plan.week[1] << plainItem(q(u"看介"));
        c.plan.week[14] << plainItem(q(u"看介"));
        c.plan.week[5] << plainItem(q(u"他")); // その他 stays in the week
        c.plan.week[29] << plainItem(q(u"日常")); // the daily activities never
        for (int d : { 2, 6, 9, 13, 16, 20, 23, 27, 30 })
            c.expected << QStringLiteral("%1:看介").arg(d);
        c.before = QStringList { q(u"3:訪介") }; // a day of no planned weekday is emptied
        cases.push_back(c);
    }
    {
        ExpansionCase c { "from the 15th the days before keep theirs", 2019, 5, 3, {}, {}, 15, 0, {} };
        c.plan.week[1] << plainItem(q(u"看介"));
        c.before = QStringList { q(u"6:訪介"), q(u"14:入浴"), q(u"15:入浴"), q(u"20:通介") };
        c.expected = QStringList { q(u"6:訪介"), q(u"14:入浴"), q(u"20:看介"), q(u"27:看介") };
        cases.push_back(c);
    }
    {
        // September 2019 begins on a Sunday: the first Tuesday is the 3rd.
        ExpansionCase c { "a stay of three days both ways", 2019, 9, 0, {}, {}, 1, 6, {} };
        c.plan.spSrv << stay(q(u"短期入所生活介護"), q(u"第２火曜日"), q(u"3"), 6, q(u"3"));
        c.before = QStringList { q(u"10:訪介"), q(u"10:看介"), q(u"11:用具") };
        c.plan.week[4 * 2 + 1] << plainItem(q(u"看介")); // Wednesday the 11th
        c.plan.week[4 * 2 + 2] << plainItem(q(u"用具"));
        c.expected
            = QStringList { q(u"4:看介"), q(u"4:用具"), q(u"10:短生/6=2"), q(u"11:用具"), q(u"11:短生/6=1"),
                  q(u"12:短生/6=2"), q(u"18:看介"), q(u"18:用具"), q(u"25:看介"), q(u"25:用具") };
        cases.push_back(c);
    }
    {
        ExpansionCase c { "one way, and a one-day stay keeps its value", 2019, 9, 0, {}, {}, 1, 6, {} };
        c.plan.spSrv << stay(q(u"短生"), q(u"第２火曜日"), q(u"3"), 6, q(u"2"));
        c.plan.spSrv << stay(q(u"短生"), q(u"第１金曜日"), q(u"1"), 6, q(u"3"));
        c.expected
            = QStringList { q(u"6:短生/6=3"), q(u"10:短生/6=2"), q(u"11:短生/6=1"), q(u"12:短生/6=1") };
        cases.push_back(c);
    }
    {
        ExpansionCase c { "a medical short stay keeps its transport in dtl03 or dtl04", 2019, 9, 0, {}, {}, 1,
            3, {} };
        c.plan.spSrv << stay(
            q(u"短期入所療養介護"), q(u"第１月曜日"), q(u"2"), 3, q(u"3"), q(u"基準適合診療所"));
        c.plan.spSrv << stay(
            q(u"短療"), q(u"第３月曜日"), q(u"2"), 3, q(u"3"), q(u"介護老人保健施設")); // dtl04 carries it
        c.expected = QStringList { q(u"2:短療/3=2"), q(u"3:短療/3=2"), q(u"16:短療/3=3"), q(u"17:短療/3=3") };
        cases.push_back(c);
    }
    {
        // February 2019 has four Mondays; September 2019 ends on the 30th.
        ExpansionCase c { "a fifth monday of four places nothing", 2019, 2, 5, {}, {}, 1, 0, {} };
        c.plan.spSrv << stay(q(u"短生"), q(u"第５月曜日"), q(u"2"), 6, q(u"1"));
        cases.push_back(c);
    }
    {
        ExpansionCase c { "a stay past the month's end is cut", 2019, 9, 0, {}, {}, 1, 6, {} };
        c.plan.spSrv << stay(q(u"短生"), q(u"第４土曜日"), q(u"10"), 6, q(u"3"));
        c.expected = QStringList { q(u"28:短生/6=2"), q(u"29:短生/6=1"), q(u"30:短生/6=1") };
        cases.push_back(c);
    }
    {
        ExpansionCase c { "without a start day: list 38, the tool rental on the 1st", 2019, 5, 3, {}, {}, 1,
            0, {} };
        c.plan.spSrv << stay(q(u"訪問入浴介護"), q(u"指定なし"), q(u"4"), 6, {});
        c.plan.spSrv << stay(q(u"福祉用具貸与"), q(u"指定なし"), q(u"1"), 6, {});
        c.plan.spSrv << stay(q(u"その他"), {}, {}, 6, {});
        c.before = QStringList { q(u"1:用具") }; // the 1st is replaced from day 1 on
        c.expected = QStringList { q(u"1:用具"), q(u"38:訪問入浴介護") };
        cases.push_back(c);
    }
    {
        // A stay of the 10th to the 19th expanded from the 15th: its first
        // days keep what they hold, its later days get the stay.
        ExpansionCase c { "a stay begun before the from day keeps its later days", 2019, 9, 0, {}, {}, 15, 6,
            {} };
        c.plan.spSrv << stay(q(u"短生"), q(u"第２火曜日"), q(u"10"), 6, q(u"3"));
        c.before = QStringList { q(u"10:短生"), q(u"16:訪介") };
        c.expected = QStringList { q(u"10:短生"), q(u"15:短生/6=1"), q(u"16:短生/6=1"), q(u"17:短生/6=1"),
            q(u"18:短生/6=1"), q(u"19:短生/6=2") };
        cases.push_back(c);
    }
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScMainState state;
        state.month = { 7, c.year, c.month, kModePlan };
        state.days = calendar(c.year, c.month, c.first);
        put(state.days, c.first, c.before);
        state.weekly = c.plan;
        ExpandWeeklyPlan(state, c.fromDay, tvn::test::NoFaults());
        EXPECT_EQ(monthTexts(state.days, c.transportSub), c.expected);
        EXPECT_EQ(state.view, ScheduleView::Monthly);
        EXPECT_TRUE(state.regChanged && state.prtChanged);
    }
}

// Expanding again from a later day leaves the 1st alone: its tool rentals
// are not doubled, while a rental new in SpSrv is still placed.
TEST_F(MonthExpansion, ExpandingTwiceKeepsOneToolRentalOnTheFirst)
{
    ScMainState state;
    state.month = { 7, 2019, 5, kModePlan };
    state.days = calendar(2019, 5, 3);
    ScheduleItem chair = stay(q(u"福祉用具貸与"), q(u"指定なし"), q(u"1"), 6, {});
    chair.sub[2] = QStringLiteral("1");
    state.weekly.spSrv << chair << chair; // two chairs of the same kind
    ExpandWeeklyPlan(state, 1, tvn::test::NoFaults());
    EXPECT_EQ(monthTexts(state.days), QStringList({ q(u"1:用具"), q(u"1:用具") }));
    ExpandWeeklyPlan(state, 5, tvn::test::NoFaults());
    EXPECT_EQ(monthTexts(state.days), QStringList({ q(u"1:用具"), q(u"1:用具") }));
    ScheduleItem bed = chair;
    bed.sub[2] = QStringLiteral("3");
    state.weekly.spSrv << bed;
    ExpandWeeklyPlan(state, 5, tvn::test::NoFaults());
    EXPECT_EQ(monthTexts(state.days), QStringList({ q(u"1:用具"), q(u"1:用具"), q(u"1:用具") }));
    EXPECT_EQ(state.days[3].items.last().sub[2], QStringLiteral("3"));
}
