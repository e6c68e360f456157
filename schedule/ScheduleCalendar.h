#pragma once

#include "schedule/ScheduleItem.h"

#include <QString>
#include <QStringList>
#include <array>

namespace tvn::schedule {

// The month calendar and the weekly grid of the schedule screen as plain
// values: which day each cell shows, its colour, the texts of the selection
// label and the indexes of the lists behind them.

// Holidays -------------------------------------------------------------------

// The holiday file beside the program (db::AppPath()): "nholiday.dat".
QString HolidayFilePath();
// The holiday day numbers of a month as the file lists them ("3,4,5,6"),
// read with the profile-string call (at most 254 bytes); "" when the file,
// the year's section or the month's key is missing.
QString ReadHolidayList(int year, int month, const QString& file = HolidayFilePath());
// Whether the day text (blanks read as "0") is one of the list's fields. The
// fields are taken in order up to the first empty one; a field matches when
// it reads as the same whole number from 0 to 255 ("05" matches 5); a field
// that is no such number matches nothing. An empty list matches nothing.
bool IsHolidayDay(const QString& dayText, const QString& list);

// Month calendar --------------------------------------------------------------

// The colour of a cell list: Sunday and holidays red, Saturday light blue,
// other days the window's own background.
enum class DayColor { Window, Sunday, Saturday, Holiday };
// The colour as 0xRRGGBB; -1 for the window's own background.
int DayColorRgb(DayColor color);

struct CalendarCell {
    QString header = QStringLiteral(" "); // the day number, " " outside the month
    bool enabled = false;
    DayColor color = DayColor::Window;
};

// Cells 0..37 row by row from the Sunday on or before the 1st, six rows of
// seven; cell 38 is the list of services without a start day (enabled,
// headed "開始日の特定できないサービス" with its period column "期間").
struct MonthCalendar {
    std::array<CalendarCell, kDayListCount> cells;
    std::array<bool, 6> weekUsed {}; // cmdWeek(row + 1) enabled
    int firstCell = 0; // the cell of the 1st
};
inline const QString kNoDayHeader = QStringLiteral("開始日の特定できないサービス");
inline const QString kPeriodHeader = QStringLiteral("期間");

// The calendar of a month with the holidays of holidayList (as the file
// gives them).
MonthCalendar FillMonthCalendar(int year, int month, const QString& holidayList);
// The day lists of a calendar with no items: the headers of its cells.
MonthDays EmptyMonthDays(const MonthCalendar& calendar);

// Weekly grid -----------------------------------------------------------------

// lvwWeek(day x 4 + band): day 0 月 .. 6 日, 7 日常; band 0 早朝, 1 午前, 2 午後,
// 3 夜間. Bands 0 and 3 are kept but never shown.
inline constexpr int kDailyActivityDay = 7;
inline constexpr int kFirstDailyList = kDailyActivityDay * 4;
enum Band { kBandEarly = 0, kBandMorning = 1, kBandAfternoon = 2, kBandNight = 3 };

// The selection label of a weekly list: "火曜 : 午後"; "週単位以外" for any
// index outside 0..31 (the list SpSrv).
QString SetWeekSelLabel(int index);
// The weekly list a label names; -1 for "週単位以外" and any other text.
int WeekIndexFromLabel(const QString& label);
// The selection label of a day list: "特定不可" for 38, else the date
// "2019/4/15" from the cell's header.
QString SetDaySelLabel(int index, int year, int month, const QString& header);
// The day list a label names: 38 for "特定不可"; else the day of the label's
// third "/" field placed from the first in-month cell; -1 when the label
// names no day.
int DayIndexFromLabel(const QString& label, int firstCell);
// Whether a selection label names a day list (the Delete key's choice).
bool IsDayLabel(const QString& label);

// The band a start time ("13:00", "" ) pastes into: 午前 up to 11:59 (and
// for an empty time), 午後 from 12:00.
int PasteBand(const QString& startTime);

// The fixed columns of the weekly grid, one row per hour 0 .. 23: the hour
// label of every second hour ("0:00", "2:00" .. "22:00"; "" for odd hours)
// and the names of the hours' bands, each over its first to last hour:
// 未明 0-2, 早朝 3-5, 午前 6-11, 午後 12-17, 夜間 18-20, 深夜 21-23. The 午前
// list of a day covers the hours 0 to 11, its 午後 list 12 to 23 (PasteBand).
QString WeekHourLabel(int hour);
struct HourBand {
    int first;
    int last;
    QString name;
};
QList<HourBand> WeekHourBands();

// Where the items of a weekly list are drawn. The list lies over hourCount
// hour rows from firstHour and is height pixels high; each item is a box
// lineHeight high. The boxes stand in the order of their start times (items
// whose start is no time first, then the others, equal times in list order):
// each box's top is at its start time within the hours, but never above the
// bottom of the box before it, and, while the list has room, not so low that
// the boxes after it fall out of the list.
struct WeekListLayout {
    QList<int> order; // the items' indexes in the list, in drawing order
    QList<int> tops; // the boxes' tops in pixels, in drawing order
};
WeekListLayout LayOutWeekList(
    const QStringList& startTimes, int firstHour, int hourCount, int height, int lineHeight);

// The times of the time combos: "0:00", "0:10" .. "23:50".
QStringList ScheduleTimes();
// The start-day combo: "指定なし", then "第１月曜日" .. "第５日曜日".
QStringList StartDayEntries();
// The number-of-days combo: " ", then "1" .. "30".
QStringList PeriodEntries();
// The index of a start-day text; 0 for " " and any text not in the list.
int StartDayIndex(const QString& text);
// The number of days of a period text; -1 for an empty text.
int PeriodIndex(const QString& text);

// The weekday headings of the weekly grid's day columns (月 .. 日, then the
// daily-activities column).
QString WeekDayHeading(int day);
// The care-level text of the header: "要介護５→要介護３" when the level
// changes in the month, else the one name.
QString NrsStatText(const QString& first, const QString& last);

} // namespace tvn::schedule
