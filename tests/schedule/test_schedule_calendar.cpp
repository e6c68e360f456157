/*
 * Checks the calendar side of the schedule: holiday lists and the file they come from, the cells
 * and colours of a month, the labels of week and day lists, the hour bands and box positions of
 * the weekly grid, and the combo box entries. A holiday list is comma-separated text that
 * ReadHolidayList returns and FillMonthCalendar takes in to colour the days. Labels are tested in
 * both directions because a label has to lead back to the index it was made from. Only the test of
 * the holiday file touches the disk, in the fixture's folder.
 */
#include "platform/win/FileOps.h"
#include "schedule/ScheduleCalendar.h"
#include "tests/schedule/ScheduleFixture.h"

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

TEST(HolidayList, DaysMatchAsWholeNumbersUpToTheFirstEmptyField)
{
    // Fields are compared as numbers, so 05 equals 5, while 4.5 does not count as 4. In "260,4"
    // the 260 is simply no match and the scan goes on to the 4.
    const struct {
        const char* day;
        const char* list;
        bool holiday;
    } cases[] = {
        { "5", "3,4,5,6", true },
        { "05", "5", true },
        { "5", "05", true },
        { "7", "3,4,5,6", false },
        { "1", "1,,3", true },
        { "3", "1,,3", false }, // the scan ends at the empty field
        { "3", "", false },
        { " ", "0", true }, // a blank day reads as 0
        { " ", "1", false },
        { "4", "x,4", true }, // a field that is no number is passed over
        { "4", "260,4", true },
        { "4", "4.5", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHolidayDay(QString::fromUtf8(c.day), QString::fromUtf8(c.list)), c.holiday)
            << c.day << " in " << c.list;
}

TEST(MonthCalendar, FirstCellLastCellAndUsedWeeks)
{
    // Weeks begin on Sunday and day d stands in cell first + d - 1. For August 2020 the first is
    // in cell 6 and the 31st in cell 36; 36 / 7 = 5, so the sixth row is used. February 2015 ends
    // in cell 27, in the fourth row.
    const struct {
        int year, month, first, last;
        std::array<bool, 6> used;
    } cases[] = {
        { 2019, 9, 0, 29, { true, true, true, true, true, false } }, // begins on a Sunday
        { 2019, 6, 6, 35, { true, true, true, true, true, true } }, // begins on a Saturday
        { 2020, 8, 6, 36, { true, true, true, true, true, true } }, // 31 days from a Saturday
        { 2015, 2, 0, 27, { true, true, true, true, false, false } }, // four rows exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.year).arg(c.month).toStdString());
        const MonthCalendar cal = FillMonthCalendar(c.year, c.month, {});
        EXPECT_EQ(cal.firstCell, c.first);
        EXPECT_EQ(cal.cells[c.first].header, QStringLiteral("1"));
        EXPECT_EQ(cal.cells[c.last].header, QString::number(QDate(c.year, c.month, 1).daysInMonth()));
        // A month that begins on a Sunday has no cell before the first, and the index would be -1.
        if (c.first > 0) {
            EXPECT_EQ(cal.cells[c.first - 1].header, QStringLiteral(" "));
        }
        // Normally looks at the cell after the last day. If that index reaches kNoDayList, which
        // is an enabled entry of its own, the blank cell before the first day is checked instead.
        EXPECT_FALSE(cal.cells[c.last + 1 < kNoDayList ? c.last + 1 : c.first - 1].enabled);
        EXPECT_EQ(cal.weekUsed, c.used);
        EXPECT_EQ(cal.cells[kNoDayList].header, kNoDayHeader);
        EXPECT_TRUE(cal.cells[kNoDayList].enabled);
    }
}

TEST(MonthCalendar, ColoursOfWeekendsAndHolidays)
{
    // May 2019 begins on a Wednesday: day d in cell d + 2.
    const MonthCalendar cal = FillMonthCalendar(2019, 5, QStringLiteral("3,4,5,6"));
    // 3 May is in cell 5, an ordinary Friday. The 4th (cell 6) and the 5th (cell 7) fall on a
    // Saturday and a Sunday, so they show that a holiday outranks the weekend colours.
    EXPECT_EQ(cal.cells[2 + 3].color, DayColor::Holiday);
    EXPECT_EQ(cal.cells[2 + 4].color, DayColor::Holiday); // a Saturday holiday is red
    EXPECT_EQ(cal.cells[2 + 5].color, DayColor::Holiday); // a Sunday, red either way
    EXPECT_EQ(cal.cells[2 + 6].color, DayColor::Holiday);
    EXPECT_EQ(cal.cells[2 + 7].color, DayColor::Window);
    EXPECT_EQ(cal.cells[2 + 11].color, DayColor::Saturday);
    EXPECT_EQ(cal.cells[2 + 12].color, DayColor::Sunday);
    EXPECT_EQ(DayColorRgb(DayColor::Holiday), 0xFF0000);
    EXPECT_EQ(DayColorRgb(DayColor::Saturday), 0x00F0FF);
    // Window has no fixed colour; -1 lies outside the RGB range, so callers have to test for it
    // before painting.
    EXPECT_EQ(DayColorRgb(DayColor::Window), -1);
}

TEST_F(ScheduleTest, TheHolidayFileIsReadFromTheProgramsFolder)
{
    // Asserted first because the test writes to this path below; a wrong path must stop it before
    // a file lands outside the fixture's folder.
    ASSERT_EQ(HolidayFilePath(), dir.file(QStringLiteral("nholiday.dat")));
    EXPECT_EQ(ReadHolidayList(2019, 5), QString()) << "no file: no holidays";
    // The year is the section and the month is the key. Since the list was read as empty just
    // before, the next read also shows that the earlier result is not kept.
    ASSERT_TRUE(win::writeFileAtomically(HolidayFilePath(), "[2019]\r\n4=29,30\r\n5=1,2,3,4,5,6\r\n"));
    EXPECT_EQ(ReadHolidayList(2019, 5), QStringLiteral("1,2,3,4,5,6"));
    // A missing month and a missing year both give an empty list, not an error.
    EXPECT_EQ(ReadHolidayList(2019, 6), QString());
    EXPECT_EQ(ReadHolidayList(2020, 5), QString());
}

TEST(WeekLabels, LabelsAndIndexesGoBothWays)
{
    for (int i = 0; i < kWeekListCount; ++i)
        EXPECT_EQ(WeekIndexFromLabel(SetWeekSelLabel(i)), i) << i;
    // The indexes run in fours for a day, from Monday: 9 = 2 * 4 + 1 is Wednesday morning and 30 =
    // 7 * 4 + 2 is the afternoon of 日常. A bare 火曜 gives 1 * 4 + 0 = 4.
    EXPECT_EQ(SetWeekSelLabel(9), QStringLiteral("水曜 : 午前"));
    EXPECT_EQ(SetWeekSelLabel(30), QStringLiteral("日常 : 午後"));
    EXPECT_EQ(SetWeekSelLabel(-1), QStringLiteral("週単位以外"));
    EXPECT_EQ(WeekIndexFromLabel(QStringLiteral("週単位以外")), -1);
    EXPECT_EQ(WeekIndexFromLabel(QStringLiteral("火曜")), 4);
    // A date label belongs to the month calendar, so it has no week index and gives -1.
    EXPECT_EQ(WeekIndexFromLabel(QStringLiteral("2019/4/15")), -1);
}

TEST(DayLabels, DateLabelsNameTheirCells)
{
    // April 2019 begins on a Monday: the 1st in cell 1.
    EXPECT_EQ(SetDaySelLabel(15, 2019, 4, QStringLiteral("15")), QStringLiteral("2019/4/15"));
    // The second argument is the cell of the 1st, so the 15th gives 1 + 15 - 1 = 15. In a month
    // that begins on another weekday, the same day number leads to another cell.
    EXPECT_EQ(DayIndexFromLabel(QStringLiteral("2019/4/15"), 1), 15);
    EXPECT_EQ(SetDaySelLabel(kNoDayList, 2019, 4, kNoDayHeader), QStringLiteral("特定不可"));
    EXPECT_EQ(DayIndexFromLabel(QStringLiteral("特定不可"), 1), kNoDayList);
    // A label from the week lists is refused with -1, so the two kinds of label cannot be mixed
    // up.
    EXPECT_EQ(DayIndexFromLabel(QStringLiteral("火曜 : 午後"), 1), -1);
    EXPECT_TRUE(IsDayLabel(QStringLiteral("特定不可")));
    EXPECT_TRUE(IsDayLabel(QStringLiteral("2019/4/15")));
    EXPECT_FALSE(IsDayLabel(QStringLiteral("週単位以外")));
}

// Every hour of the weekly grid has one band; the labels of every second
// hour; the bands split at noon as the two lists of a day do.
TEST(WeekGrid, HourLabelsAndBandNames)
{
    EXPECT_EQ(WeekHourLabel(0), QStringLiteral("0:00"));
    EXPECT_EQ(WeekHourLabel(14), QStringLiteral("14:00"));
    EXPECT_EQ(WeekHourLabel(15), QString());
    // 24 is even but past the last hour of the day, so it gets no label either.
    EXPECT_EQ(WeekHourLabel(24), QString());
    QStringList names;
    int next = 0;
    // next holds the hour at which the coming band has to start. A gap or an overlap fails at the
    // band concerned, and the final value of 24 shows that the day is filled to its end.
    for (const HourBand& b : WeekHourBands()) {
        EXPECT_EQ(b.first, next) << b.name.toStdString();
        EXPECT_GE(b.last, b.first);
        EXPECT_EQ(b.last < 12, PasteBand(QStringLiteral("%1:00").arg(b.last)) == kBandMorning);
        names << b.name;
        next = b.last + 1;
    }
    EXPECT_EQ(next, 24);
    EXPECT_EQ(names, QStringList({ q(u"未明"), q(u"早朝"), q(u"午前"), q(u"午後"), q(u"夜間"), q(u"深夜") }));
}

TEST(PasteBand, MorningUntilNoonAfternoonAfter)
{
    // An item without a time goes to the morning list rather than to none.
    EXPECT_EQ(PasteBand(QString()), kBandMorning);
    EXPECT_EQ(PasteBand(QStringLiteral("0:00")), kBandMorning);
    EXPECT_EQ(PasteBand(QStringLiteral("5:50")), kBandMorning); // never the hidden 早朝 list
    EXPECT_EQ(PasteBand(QStringLiteral("11:50")), kBandMorning);
    EXPECT_EQ(PasteBand(QStringLiteral("12:00")), kBandAfternoon);
    EXPECT_EQ(PasteBand(QStringLiteral("23:50")), kBandAfternoon); // never the hidden 夜間 list
}

// A list over 12 hours, 240 pixels high (20 an hour), boxes 30 high.
TEST(WeekGrid, VisitsStandAtTheirStartTimes)
{
    // order holds indexes into starts from top to bottom, and tops runs parallel to order, not to
    // starts. With 11:00 and 6:00 the order is 1, 0, so the top of 120 belongs to 6:00.
    struct Row {
        const char* name;
        QStringList starts;
        int firstHour;
        QList<int> order;
        QList<int> tops;
    } rows[] = {
        { "at the hour's row", { "9:00" }, 0, { 0 }, { 180 } },
        { "afternoon list from noon", { "15:30" }, 12, { 0 }, { 70 } },
        { "in the order of the times", { "11:00", "6:00" }, 0, { 1, 0 }, { 120, 210 } },
        { "a box under the one before", { "9:00", "9:10" }, 0, { 0, 1 }, { 180, 210 } },
        { "the last boxes kept inside", { "11:30", "11:40" }, 0, { 0, 1 }, { 180, 210 } },
        { "no time first", { "9:00", "" }, 0, { 1, 0 }, { 0, 180 } },
    };
    for (const Row& r : rows) {
        // 15:30 in a list from 12 is 3.5 hours * 20 = 70. 9:10 would stand at about 183 but is
        // pushed to 180 + 30 = 210, below the box before it. 11:30 and 11:40 would run past the
        // end, so the last is held at 240 - 30 = 210 and the one before moves up to 180.
        const WeekListLayout l = LayOutWeekList(r.starts, r.firstHour, 12, 240, 30);
        EXPECT_EQ(l.order, r.order) << r.name;
        EXPECT_EQ(l.tops, r.tops) << r.name;
    }
}

TEST(ComboLists, TimesStartDaysAndPeriods)
{
    const QStringList times = ScheduleTimes();
    // Ten-minute steps give 24 * 6 = 144 entries, and 9:10 is at 9 * 6 + 1 = 55.
    ASSERT_EQ(times.size(), 144);
    EXPECT_EQ(times.first(), QStringLiteral("0:00"));
    EXPECT_EQ(times[55], QStringLiteral("9:10"));
    EXPECT_EQ(times.last(), QStringLiteral("23:50"));
    const QStringList starts = StartDayEntries();
    // Five weeks of seven days make 35 entries, and index 0 comes in front of them for no choice.
    // The nth week's weekday, with Monday as 1, is at (n - 1) * 7 + weekday.
    ASSERT_EQ(starts.size(), 36);
    EXPECT_EQ(starts[1], QStringLiteral("第１月曜日"));
    EXPECT_EQ(starts[(3 - 1) * 7 + 5], QStringLiteral("第３金曜日"));
    EXPECT_EQ(starts[35], QStringLiteral("第５日曜日"));
    EXPECT_EQ(StartDayIndex(QStringLiteral("第３金曜日")), 19);
    EXPECT_EQ(StartDayIndex(QStringLiteral(" ")), 0);
    // An unknown label falls back to 0, just like a blank one, so the caller cannot tell the two
    // apart.
    EXPECT_EQ(StartDayIndex(QStringLiteral("第６月曜日")), 0);
    EXPECT_EQ(PeriodEntries().size(), 31);
    EXPECT_EQ(PeriodIndex(QStringLiteral("14")), 14);
    // Unlike StartDayIndex, an empty period gives -1 and not 0.
    EXPECT_EQ(PeriodIndex(QString()), -1);
}

TEST(NrsStatText, OneNameOrTwoJoined)
{
    // The arrow appears only when the second name is present and differs from the first.
    EXPECT_EQ(NrsStatText(QStringLiteral("要介護５"), QStringLiteral("要介護３")),
        QStringLiteral("要介護５→要介護３"));
    EXPECT_EQ(NrsStatText(QStringLiteral("要介護５"), QString()), QStringLiteral("要介護５"));
    EXPECT_EQ(
        NrsStatText(QStringLiteral("要介護５"), QStringLiteral("要介護５")), QStringLiteral("要介護５"));
}
