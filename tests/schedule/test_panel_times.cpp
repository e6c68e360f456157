#include "schedule/PanelState.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

using namespace tvn::schedule;
using namespace tvn::test;

TEST(PanelTimes, TypedTimesBecomeTimesOrAreRefused)
{
    const struct {
        const char16_t* typed;
        const char16_t* time; // nullptr: refused
    } cases[] = {
        { u"930", u"9:30" },
        { u"1745", u"17:45" },
        { u"0930", u"9:30" },
        { u"1230", u"12:30" },
        { u"000", u"0:00" },
        { u"12:30", u"12:30" },
        { u"9:05", u"9:05" },
        { u"2359", u"23:59" },
        { u"2400", nullptr },
        { u"975", nullptr },
        { u"12", nullptr },
        { u"12345", nullptr },
        { u"abc", nullptr },
        { u"９３０", nullptr },
        { u"", nullptr },
        { u"25:00", nullptr },
    };
    for (const auto& c : cases) {
        const TimeInput in = FormatTimeInput(q(c.typed));
        if (c.time) {
            EXPECT_EQ(in.time, q(c.time)) << q(c.typed).toStdString();
            EXPECT_TRUE(in.error.isEmpty());
        } else {
            EXPECT_TRUE(in.time.isEmpty()) << q(c.typed).toStdString();
            EXPECT_EQ(in.error, kTimeInputError);
        }
    }
}

TEST(PanelTimes, EnterKeepsBothStartsAndRefusesNonTimes)
{
    PanelTimes t { q(u"9:00"), q(u"10:00"), q(u"9:00"), q(u"10:00"), q(u"2") };
    EXPECT_TRUE(EnterStartTime(t, q(u"1230"), false).isEmpty());
    EXPECT_EQ(t, (PanelTimes { q(u"12:30"), q(u"10:00"), q(u"12:30"), q(u"10:00"), q(u"2") }));
    // A twenty-minute service moves both ends with the start.
    EXPECT_TRUE(EnterStartTime(t, q(u"745"), true).isEmpty());
    EXPECT_EQ(t, (PanelTimes { q(u"7:45"), q(u"8:05"), q(u"7:45"), q(u"8:05"), q(u"2") }));
    const PanelTimes before = t;
    EXPECT_EQ(EnterStartTime(t, q(u"abc"), true), kTimeInputError);
    EXPECT_EQ(EnterEndTime(t, q(u"2400")), kTimeInputError);
    EXPECT_EQ(t, before);
    EXPECT_TRUE(EnterEndTime(t, q(u"1745")).isEmpty());
    EXPECT_EQ(t.end, q(u"17:45"));
    EXPECT_EQ(t.end2, q(u"17:45"));
}

TEST(PanelTimes, FocusAndPicking)
{
    // An empty start gets 9:00, and the end follows the chosen time class.
    PanelTimes t;
    t.timeClass = q(u"3");
    FocusStartField(t, TimePair::Week, q(u"看介"), false);
    EXPECT_EQ(t, (PanelTimes { q(u"9:00"), q(u"10:30"), q(u"9:00"), q(u"10:30"), q(u"3") }));
    // Kinds without times stay empty.
    PanelTimes none;
    FocusStartField(none, TimePair::Month, q(u"短期入所生活介護"), false);
    EXPECT_EQ(none, PanelTimes {});
    // An empty end takes its own pair's start.
    PanelTimes e { q(u"8:00"), {}, q(u"8:10"), {}, {} };
    FocusEndField(e, TimePair::Week);
    EXPECT_EQ(e.end2, q(u"8:10"));
    EXPECT_TRUE(e.end.isEmpty());
    // Without a time class a picked start leaves the ends.
    PickStartTime(e, q(u"13:00"), false);
    EXPECT_EQ(e, (PanelTimes { q(u"13:00"), {}, q(u"13:00"), q(u"8:10"), {} }));
    PickStartTime(e, q(u"13:00"), true);
    EXPECT_EQ(e.end, q(u"13:20"));
    PickEndTime(e, q(u"14:00"));
    EXPECT_EQ(e.end2, q(u"14:00"));
    // A start that is no time is left alone by every computation.
    PanelTimes odd { q(u"朝"), q(u"x"), q(u"9:00"), {}, {} };
    SetTimeClass(odd, 2, false);
    EXPECT_EQ(odd, (PanelTimes { q(u"朝"), q(u"x"), q(u"9:00"), q(u"10:00"), q(u"2") }));
}

TEST(PanelTimes, TimeClassesOfOtherServices)
{
    const QStringList entries = HomeHelpTimeClassEntries();
    ASSERT_EQ(entries.size(), 48);
    EXPECT_EQ(entries[0], q(u"30分未満"));
    EXPECT_EQ(entries[1], q(u"30分以上     1時間未満"));
    EXPECT_EQ(entries[2], q(u"1時間以上    1時間半未満"));
    EXPECT_EQ(entries[3], q(u"1時間半以上  2時間未満"));
    EXPECT_EQ(entries[47], q(u"23時間半以上 24時間未満"));

    // 身体介護中心 at 30分未満 with 1.5時間以上家事中心 ticked rises to 1時間半以上;
    // 家事中心 to at least 30分以上; nothing chosen stays unchosen.
    EXPECT_EQ(HomeHelpMinTimeClass(0, false, true), 3);
    EXPECT_EQ(HomeHelpMinTimeClass(0, true, false), 1);
    EXPECT_EQ(HomeHelpMinTimeClass(5, true, true), 5);
    EXPECT_EQ(HomeHelpMinTimeClass(0, false, false), 0);
    EXPECT_EQ(HomeHelpMinTimeClass(-1, true, true), -1);
    PanelTimes t { q(u"9:00"), {}, q(u"9:00"), {}, {} };
    SetTimeClass(t, HomeHelpMinTimeClass(0, false, true) + 1, false);
    EXPECT_EQ(t.end, q(u"11:00"));

    EXPECT_EQ(DayServiceTimeClass(504), 6);
    EXPECT_EQ(DayServiceTimeClass(907), 12);
    EXPECT_EQ(DayServiceTimeClass(908), 16);
    EXPECT_EQ(DayServiceTimeClass(503), 0);
}

TEST(PanelTimes, TimesAreTimesBeforeAnItemIsStored)
{
    PanelTimes typed { q(u"930"), q(u"10:00"), q(u"9:30"), q(u"10:00"), q(u"2") };
    EXPECT_TRUE(NormalizeStoredTimes(typed, q(u"看介")).isEmpty());
    EXPECT_EQ(typed, (PanelTimes { q(u"9:30"), q(u"10:00"), q(u"9:30"), q(u"10:00"), q(u"2") }));

    PanelTimes bad { q(u"9:00"), q(u"十時"), q(u"9:00"), q(u"10:00"), {} };
    const PanelTimes before = bad;
    EXPECT_EQ(NormalizeStoredTimes(bad, q(u"看介")), kTimeInputError);
    EXPECT_EQ(bad, before);
    // Empty times are the kind's own check ("時刻が指定されていません"); kinds
    // without times keep whatever the fields hold.
    PanelTimes empty;
    EXPECT_TRUE(NormalizeStoredTimes(empty, q(u"看介")).isEmpty());
    EXPECT_TRUE(NormalizeStoredTimes(bad, q(u"短生")).isEmpty());
}
