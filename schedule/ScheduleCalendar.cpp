/*
 * Turns a year, a month and a holiday list into the cells of the month calendar, and translates
 * between list indexes and the label texts that stand for them. FillMonthCalendar settles where
 * the 1st falls; EmptyMonthDays copies its headers, and DayIndexFromLabel needs its firstCell to
 * find a day again. The weekly labels are built and read back from the same tables. The rest lays
 * out the boxes of a weekly list and supplies the entries of the combos and the headings.
 */
#include "schedule/ScheduleCalendar.h"

#include "common/DbHelpers.h"
#include "common/TextUtil.h"
#include "db/MainDatabase.h"
#include "db/Settings.h"
#include "platform/types/Value.h"
#include "schedule/PanelState.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace tvn::schedule {

namespace {
const QString kNotWeekly = QStringLiteral("週単位以外");
const QString kNoDayLabel = QStringLiteral("特定不可");
// Position carries meaning here: a weekly list index is day x 4 + band, with the day taken from
// this table and the band from kBandLabels. Reordering either one would make labels name other
// lists.
const char16_t* const kWeekDayLabels[]
    = { u"月曜", u"火曜", u"水曜", u"木曜", u"金曜", u"土曜", u"日曜", u"日常" };
const char16_t* const kBandLabels[] = { u" : 早朝", u" : 午前", u" : 午後", u" : 夜間" };
const char16_t* const kWeekDayHeadings[]
    = { u"月", u"火", u"水", u"木", u"金", u"土", u"日", u"主な日常生活上の活動" };
const char16_t* const kFullWidthDigits[] = { u"１", u"２", u"３", u"４", u"５" };
const char16_t* const kStartWeekDays[] = { u"月", u"火", u"水", u"木", u"金", u"土", u"日" };

// A holiday field or day text as a whole number from 0 to 255; -1 otherwise.
int dayNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 255 ? n : -1;
}
}

QString HolidayFilePath()
{
    return JoinPath(db::AppPath(), QStringLiteral("nholiday.dat"));
}

QString ReadHolidayList(int year, int month, const QString& file)
{
    return db::GetIniString(QString::number(year), QString::number(month), file);
}

bool IsHolidayDay(const QString& dayText, const QString& list)
{
    if (list.isEmpty())
        return false;
    // A blank-padded day such as " 5" becomes "05" and reads as 5. The header " " of a cell
    // outside the month becomes "0", so no real day number matches it.
    QString day = dayText;
    day.replace(u' ', u'0');
    const int wanted = dayNumber(day);
    for (const QString& field : list.split(u',')) {
        // An empty field ends the search: in "3,,5" the 3 is found but the 5 is never reached.
        if (field.isEmpty())
            return false;
        const int n = dayNumber(field);
        // Unreadable texts give -1 on both sides, so n must be checked first or a bad field would
        // match a bad day text.
        if (n >= 0 && n == wanted)
            return true;
    }
    return false;
}

int DayColorRgb(DayColor color)
{
    switch (color) {
    case DayColor::Sunday:
    case DayColor::Holiday:
        return 0xFF0000;
    case DayColor::Saturday:
        return 0x00F0FF;
    case DayColor::Window:
        break;
    }
    return -1;
}

MonthCalendar FillMonthCalendar(int year, int month, const QString& holidayList)
{
    MonthCalendar cal;
    const QDate first(year, month, 1);
    // Qt counts Monday 1 to Sunday 7, and the remainder turns Sunday into 0. April 2019 starts on
    // a Monday, so back is 1 and cell 0 holds 31 March.
    const int back = first.dayOfWeek() % 7; // Sunday 0
    cal.firstCell = back;
    QDate day = first.addDays(-back);
    for (int i = 0; i < kDayListCount; ++i, day = day.addDays(1)) {
        CalendarCell& cell = cal.cells[i];
        // The list without a day comes last and keeps the default window colour. The cells before
        // it suffice for any month: at most 6 leading days and 31 days of its own make 37.
        if (i == kNoDayList) {
            cell.header = kNoDayHeader;
            cell.enabled = true;
            break;
        }
        const bool inMonth = day.month() == month && day.year() == year;
        cell.header = inMonth ? QString::number(day.day()) : QStringLiteral(" ");
        cell.enabled = inMonth;
        if (inMonth)
            cal.weekUsed[i / 7] = true;
        const int column = i % 7;
        cell.color = column == 0 ? DayColor::Sunday : column == 6 ? DayColor::Saturday : DayColor::Window;
        // Tested after the weekday colour so that a holiday on a Saturday turns red.
        if (IsHolidayDay(cell.header, holidayList))
            cell.color = DayColor::Holiday;
    }
    return cal;
}

MonthDays EmptyMonthDays(const MonthCalendar& calendar)
{
    MonthDays days;
    for (int i = 0; i < kDayListCount; ++i)
        days[i].header = calendar.cells[i].header;
    return days;
}

QString SetWeekSelLabel(int index)
{
    if (index < 0 || index >= kWeekListCount)
        return kNotWeekly;
    // Index 6 gives 6 / 4 = 1 and 6 % 4 = 2, hence "火曜 : 午後".
    return QString::fromUtf16(kWeekDayLabels[index / 4]) + QString::fromUtf16(kBandLabels[index % 4]);
}

int WeekIndexFromLabel(const QString& label)
{
    const qsizetype sep = label.indexOf(QStringLiteral(" : "));
    const QString dayText = sep < 0 ? label : label.left(sep);
    int base = -1;
    for (int d = 0; d < 8; ++d)
        if (dayText == QStringView(kWeekDayLabels[d]))
            base = d * 4;
    if (base < 0)
        return -1;
    // A day name alone, or one followed by an unknown band, gives the day's first list, band 0.
    if (sep < 0)
        return base;
    const QString band = label.mid(sep);
    for (int b = 0; b < 4; ++b)
        if (band == QStringView(kBandLabels[b]))
            return base + b;
    return base;
}

QString SetDaySelLabel(int index, int year, int month, const QString& header)
{
    if (index == kNoDayList)
        return kNoDayLabel;
    return QStringLiteral("%1/%2/%3").arg(year).arg(month).arg(header.trimmed());
}

int DayIndexFromLabel(const QString& label, int firstCell)
{
    if (label == kNoDayLabel)
        return kNoDayList;
    const QStringList parts = label.split(u'/');
    if (parts.size() < 3)
        return -1;
    bool ok = false;
    const int day = parts[2].toInt(&ok);
    // Only the day field is checked, not the year or month. With firstCell 1, "2019/4/15" gives
    // cell 15; a day that would land on or past the list without a day is refused.
    if (!ok || day < 1 || firstCell + day - 1 >= kNoDayList)
        return -1;
    return firstCell + day - 1;
}

bool IsDayLabel(const QString& label)
{
    return label == kNoDayLabel || label.contains(u'/');
}

int PasteBand(const QString& startTime)
{
    // Text before the colon that is no number reads as hour 0 and so goes to the morning band.
    const int hour = startTime.section(u':', 0, 0).toInt();
    return startTime.isEmpty() || hour < 12 ? kBandMorning : kBandAfternoon;
}

// Places the boxes in one pass from the top. With 240 pixels for 12 hours from 12:00 and boxes 20
// high, the starts 13:00, 13:00 and 23:30 get the tops 20, 40 and 220: the second is pushed below
// the first, and the third is pulled up from 230 to fit.
WeekListLayout LayOutWeekList(
    const QStringList& startTimes, int firstHour, int hourCount, int height, int lineHeight)
{
    // Minutes from the list's first hour; -1 for an item without a time.
    QList<int> minutes;
    for (const QString& text : startTimes) {
        const std::optional<QTime> t = ReadPanelTime(text);
        // A start before the first hour is drawn at the top, as 0, which keeps it apart from the
        // -1 of an item without a time.
        minutes << (t ? std::max(0, t->hour() * 60 + t->minute() - firstHour * 60) : -1);
    }
    WeekListLayout layout;
    for (int i = 0; i < minutes.size(); ++i)
        layout.order << i;
    // The sort must be stable, or items with equal times could change places.
    std::stable_sort(layout.order.begin(), layout.order.end(),
        [&minutes](int a, int b) { return minutes[a] < minutes[b]; });
    const qsizetype count = layout.order.size();
    const double perMinute = hourCount > 0 ? double(height) / (hourCount * 60) : 0;
    int below = 0; // the bottom of the box before
    for (qsizetype k = 0; k < count; ++k) {
        const int m = minutes[layout.order[k]];
        int top = m < 0 ? 0 : int(std::lround(m * perMinute));
        // Leaves room for this box and those still to come. The next line runs afterwards so that,
        // in an overfull list, boxes run past the bottom instead of overlapping.
        top = std::min(top, height - int(count - k) * lineHeight);
        top = std::max(top, below);
        layout.tops << top;
        below = top + lineHeight;
    }
    return layout;
}

QStringList ScheduleTimes()
{
    QStringList times;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; m += 10)
            times << QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0'));
    return times;
}

QStringList StartDayEntries()
{
    // Entry 0 means no choice, so the nth week's weekday w (Monday 0) sits at (n - 1) x 7 + w + 1:
    // "第２火曜日" is entry 9.
    QStringList entries { QStringLiteral("指定なし") };
    for (const char16_t* n : kFullWidthDigits)
        for (const char16_t* w : kStartWeekDays)
            entries << QStringLiteral("第") + QString::fromUtf16(n) + QString::fromUtf16(w)
                    + QStringLiteral("曜日");
    return entries;
}

QStringList PeriodEntries()
{
    // The blank at entry 0 makes each later index equal its number of days, which PeriodIndex
    // relies on.
    QStringList entries { QStringLiteral(" ") };
    for (int n = 1; n <= 30; ++n)
        entries << QString::number(n);
    return entries;
}

int StartDayIndex(const QString& text)
{
    const qsizetype i = StartDayEntries().indexOf(text);
    return i < 0 ? 0 : int(i);
}

int PeriodIndex(const QString& text)
{
    if (text.isEmpty())
        return -1;
    return WholeNumber<int>(Val(text)).value_or(0);
}

QString WeekHourLabel(int hour)
{
    return hour >= 0 && hour < 24 && hour % 2 == 0 ? QStringLiteral("%1:00").arg(hour) : QString();
}

QList<HourBand> WeekHourBands()
{
    return { { 0, 2, QStringLiteral("未明") }, { 3, 5, QStringLiteral("早朝") },
        { 6, 11, QStringLiteral("午前") }, { 12, 17, QStringLiteral("午後") },
        { 18, 20, QStringLiteral("夜間") }, { 21, 23, QStringLiteral("深夜") } };
}

QString WeekDayHeading(int day)
{
    return day >= 0 && day < 8 ? QString::fromUtf16(kWeekDayHeadings[day]) : QString();
}

QString NrsStatText(const QString& first, const QString& last)
{
    // The arrow appears only when the last level is given and differs, so an unchanged month shows
    // one name.
    if (!last.isEmpty() && last != first)
        return first + QStringLiteral("→") + last;
    return first;
}

} // namespace tvn::schedule
