/*
 * Gives the detail panels their common base: access to an item's numbered detail values, parsing
 * of codes and times, and the rules that keep start, end and time class in step. Times are kept as
 * text, and ReadPanelTime decides whether a text is one. PanelTimes has two start and end pairs;
 * picking or typing a time writes both, and a new time class or time of day recomputes the ends
 * from the starts. Typed text that is refused yields a message and leaves the times alone.
 */
#include "schedule/PanelState.h"

#include "common/TextUtil.h"
#include "platform/types/Value.h"
#include "schedule/Log.h"
#include "schedule/ServiceData.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tvn::schedule {

QString DtlValue(const ScheduleItem& item, int n)
{
    const int k = DtlNoToSubItem(n);
    return k > 0 ? item.sub[std::size_t(k)] : QString();
}

// A number that maps to no position in sub is ignored, matching the empty string DtlValue gives
// for it.
void SetDtlValue(ScheduleItem& item, int n, const QString& value)
{
    const int k = DtlNoToSubItem(n);
    if (k > 0)
        item.sub[std::size_t(k)] = value;
}

void LogUnreadableSlots(const ScheduleItem& item)
{
    QStringList values;
    for (int n = 1; n <= 25; ++n)
        values << DtlValue(item, n);
    qCWarning(lcSchedule) << "detail panel: not every detail value of" << item.text
                          << "is a valid code:" << values.join(QLatin1Char('|'));
}

// A blank slot is no number either, so a panel that reads one reports the item as not fully
// loaded.
std::optional<int> SlotNumber(const QString& slot)
{
    if (!IsNumericText(slot))
        return std::nullopt;
    // A code with a fraction rounds to even, as the conversion to a whole
    // number always did ("2.5" reads as 2).
    return WholeNumber<int>(std::nearbyint(slot.trimmed().toDouble()));
}

// Accepts a sign, surrounding blanks and a decimal point at either end of the digits ("5.", ".5").
// An empty text, "." and "1e3" fail.
bool IsNumericText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

// Minutes need two digits, so "9:5" fails the pattern; "24:00" fits it and is turned away by
// isValid.
std::optional<QTime> ReadPanelTime(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString FormatPanelTime(const QTime& time)
{
    return QStringLiteral("%1:%2").arg(time.hour()).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// addSecs wraps at midnight: "22:00" plus 180 minutes gives "1:00".
QString AddPanelMinutes(const QString& start, int minutes)
{
    const std::optional<QTime> t = ReadPanelTime(start);
    return t ? FormatPanelTime(t->addSecs(minutes * 60)) : start;
}

namespace {
// The end of one pair from its start; a start that is no time leaves the end.
void recomputeEnd(const QString& start, QString& end, int minutes)
{
    // AddPanelMinutes hands back a start it cannot read, so without this test that text would
    // overwrite the end.
    if (ReadPanelTime(start))
        end = AddPanelMinutes(start, minutes);
}

// twentyMin takes precedence over the time class. Otherwise an empty class means the length is
// unknown and the ends stay, while "3" means 90 minutes.
void recomputeEnds(PanelTimes& times, bool twentyMin)
{
    int minutes = 20;
    if (!twentyMin) {
        if (times.timeClass.isEmpty())
            return;
        minutes = times.timeClass.toInt() * 30;
    }
    recomputeEnd(times.start, times.end, minutes);
    recomputeEnd(times.start2, times.end2, minutes);
}

QString& startOf(PanelTimes& times, TimePair pair)
{
    return pair == TimePair::Month ? times.start : times.start2;
}

QString& endOf(PanelTimes& times, TimePair pair)
{
    return pair == TimePair::Month ? times.end : times.end2;
}
}

// The class is stored even when twentyMin fixes the length. With a start of 9:00 and 3 half hours
// the end becomes 10:30, or 9:20 with twentyMin.
void SetTimeClass(PanelTimes& times, int halfHours, bool twentyMin)
{
    times.timeClass = QString::number(halfHours);
    const int minutes = twentyMin ? 20 : halfHours * 30;
    recomputeEnd(times.start, times.end, minutes);
    recomputeEnd(times.start2, times.end2, minutes);
}

void SetTimeOfDay(PanelTimes& times, int k, bool twentyMin)
{
    static const char16_t* const starts[] = { u"9:00", u"6:00", u"18:00", u"22:00" };
    if (k >= 1 && k <= 4)
        times.start = times.start2 = QString::fromUtf16(starts[k - 1]);
    recomputeEnds(times, twentyMin);
}

TimeInput FormatTimeInput(const QString& typed)
{
    if (ReadPanelTime(typed))
        return { typed, {} };
    static const QRegularExpression digits(QStringLiteral("^\\d{3,4}$"));
    if (digits.match(typed).hasMatch()) {
        // Written as the time list writes its entries ("h:nn"), so "930" selects "9:30".
        const QString padded = typed.rightJustified(4, QLatin1Char('0'));
        const QString time = QString::number(padded.left(2).toInt()) + QLatin1Char(':') + padded.mid(2);
        // Four digits need not be a time: "2460" becomes "24:60" and falls through to the error.
        if (ReadPanelTime(time))
            return { time, {} };
    }
    return { {}, kTimeInputError };
}

QString NormalizeStoredTimes(PanelTimes& times, const QString& kindName)
{
    if (SvcStoresNoTimes(kindName))
        return {};
    // A copy is converted so that a bad end does not leave a changed start behind: "930" with the
    // end "2575" returns the error and times stays as it was.
    PanelTimes normal = times;
    for (auto [text, mirror] :
        { std::pair { &normal.start, &normal.start2 }, std::pair { &normal.end, &normal.end2 } }) {
        if (text->isEmpty())
            continue;
        const TimeInput input = FormatTimeInput(*text);
        if (!input.error.isEmpty())
            return input.error;
        *text = *mirror = input.time;
    }
    times = normal;
    return {};
}

// The pair decides whether a default is needed, but PickStartTime then sets both starts.
void FocusStartField(PanelTimes& times, TimePair pair, const QString& kindName, bool twentyMin)
{
    if (!startOf(times, pair).isEmpty() || SvcStoresNoTimes(kindName))
        return;
    PickStartTime(times, QStringLiteral("9:00"), twentyMin);
}

void FocusEndField(PanelTimes& times, TimePair pair)
{
    if (endOf(times, pair).isEmpty())
        endOf(times, pair) = startOf(times, pair);
}

void PickStartTime(PanelTimes& times, const QString& chosen, bool twentyMin)
{
    times.start = times.start2 = chosen;
    recomputeEnds(times, twentyMin);
}

void PickEndTime(PanelTimes& times, const QString& chosen)
{
    times.end = times.end2 = chosen;
}

QString EnterStartTime(PanelTimes& times, const QString& typed, bool twentyMin)
{
    const TimeInput input = FormatTimeInput(typed);
    if (!input.error.isEmpty())
        return input.error;
    times.start = times.start2 = input.time;
    // A typed start moves the ends just for the 20 minute length; PickStartTime also recomputes
    // them from the time class.
    if (twentyMin) {
        recomputeEnd(times.start, times.end, 20);
        recomputeEnd(times.start2, times.end2, 20);
    }
    return {};
}

QString EnterEndTime(PanelTimes& times, const QString& typed)
{
    const TimeInput input = FormatTimeInput(typed);
    if (!input.error.isEmpty())
        return input.error;
    times.end = times.end2 = input.time;
    return {};
}

namespace {
// "1時間半" for 3 half hours, "30分" for 1, "1時間" for 2.
QString halfHoursText(int halfHours)
{
    if (halfHours == 1)
        return QStringLiteral("30分");
    return QString::number(halfHours / 2)
        + (halfHours % 2 ? QStringLiteral("時間半") : QStringLiteral("時間"));
}
}

// Index k covers k up to k + 1 half hours, so index + 1 is the length HomeHelpRules passes to
// SetTimeClass. The last of the 48 entries, index 47, ends at 24 hours.
QStringList HomeHelpTimeClassEntries()
{
    QStringList entries { QStringLiteral("30分未満") };
    for (int k = 1; k <= 47; ++k) {
        // The lower bound is padded with blanks to 13 bytes, so the upper
        // bounds stand in one column in the combo's fixed font.
        QString from = halfHoursText(k) + QStringLiteral("以上");
        while (AnsiLenB(from) < 13)
            from += QLatin1Char(' ');
        entries << from + halfHoursText(k + 1) + QStringLiteral("未満");
    }
    return entries;
}

int HomeHelpMinTimeClass(int index, bool houseworkOrMixed, bool longHousework)
{
    // A combo without a selection must stay so; max would turn -1 into an entry.
    if (index < 0)
        return index;
    // The minimums are entry indexes: 3 starts at one and a half hours, 1 at 30 minutes. With
    // longHousework index 0 becomes 3, while 5 stays 5.
    const int least = longHousework ? 3 : houseworkOrMixed ? 1 : 0;
    return std::max(index, least);
}

int DayServiceTimeClass(int option)
{
    // 2時間以上3時間未満, 3時間以上4時間未満, 4時間以上6時間未満, 6時間以上8時間未満.
    static constexpr int kHalfHours[] = { 6, 8, 12, 16 };
    // The duration options start at 504 in one day panel and at 905 in the other. Option 907 is
    // the third of its group and gives 12, the upper bound of 6 hours in half hours.
    for (int first : { 504, 905 })
        if (option >= first && option < first + 4)
            return kHalfHours[option - first];
    return 0;
}

} // namespace tvn::schedule
