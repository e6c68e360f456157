#include "schedule/MonthExpansion.h"

#include "platform/types/Value.h"
#include "schedule/ScheduleCalendar.h"
#include "schedule/ServiceData.h"

namespace tvn::schedule {

namespace {
const QString kExpandOtherShort = QStringLiteral("他");
const QString kExpandOtherName = QStringLiteral("その他");
const QString kToolRentalType = QStringLiteral("17");
const QString kLocalClinic = QStringLiteral("基準適合診療所");
// Transport values of a short stay: none, one way, both ways.
const QString kNoTransport = QStringLiteral("1");
const QString kOneWay = QStringLiteral("2");
const QString kBothWays = QStringLiteral("3");

// The day number of a calendar cell; 0 for a cell outside the month and for
// list 38.
int cellDay(const MonthDays& days, int cell)
{
    if (cell < 0 || cell >= kNoDayList)
        return 0;
    bool ok = false;
    const int day = days[cell].header.trimmed().toInt(&ok);
    return ok ? day : 0;
}

// The weekday of a cell, Sunday 1 .. Saturday 7: the calendar starts each
// row on a Sunday.
int cellWeekday(int cell)
{
    return cell % 7 + 1;
}

// The SubItem that holds a short stay's transport; 0 for other kinds.
int transportSubItem(const ScheduleItem& item)
{
    const QString shortName = GetSvcShortName(item.text);
    if (shortName == u"短生")
        return 6;
    if (shortName == u"短療")
        return item.sub[1] == kLocalClinic ? 3 : 4;
    return 0;
}

// The cell of the n-th day (n from 1) of a weekday in the month; -1 past it.
int nthWeekdayCell(const MonthDays& days, int weekday, int n)
{
    for (int c = 0; c < kNoDayList; ++c)
        if (cellDay(days, c) > 0 && cellWeekday(c) == weekday) {
            const int cell = c + 7 * (n - 1);
            return cellDay(days, cell) > 0 ? cell : -1;
        }
    return -1;
}

int firstDayCell(const MonthDays& days)
{
    for (int c = 0; c < kNoDayList; ++c)
        if (cellDay(days, c) > 0)
            return c;
    return -1;
}

// A stay gives way to nothing but the tool rental: home services (types
// "1x" but "17") leave its days.
void removeHomeServices(QList<ScheduleItem>& day)
{
    day.removeIf([](const ScheduleItem& item) {
        const QString type = GetSvcTypeCd(item.text, {});
        return type.startsWith(u'1') && type != kToolRentalType;
    });
}

void placeRun(const ScheduleItem& item, MonthDays& days, int fromDay)
{
    const int s = StartDayIndex(item.sub[kSubPlanDateCd]);
    const int n = (s - 1) / 7 + 1;
    int weekday = (s - 1) % 7 + 2; // Monday 2 .. Sunday 8
    if (weekday == 8)
        weekday = 1;
    const int start = nthWeekdayCell(days, weekday, n);
    if (start < 0)
        return;
    const int length = WholeNumber<int>(Val(item.sub[kSubPlanDays])).value_or(0);
    const int last = start + length - 1;
    const bool stay = GetSvcTypeCd(item.text, {}).startsWith(u'2');
    const int transport = transportSubItem(item);
    const bool carries
        = transport > 0 && item.sub[kSubPlanDays] != u"1" && item.sub[transport] != kNoTransport;
    for (int c = start; c <= last && cellDay(days, c) > 0; ++c) {
        if (cellDay(days, c) < fromDay)
            continue;
        if (stay)
            removeHomeServices(days[c].items);
        ScheduleItem placed = ShortNamedCopy(item);
        if (carries)
            placed.sub[transport]
                = c == start || (c == last && item.sub[transport] == kBothWays) ? kOneWay : kNoTransport;
        days[c].items << placed;
    }
}
}

int GetExpandFromDay(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const int day = WholeNumber<int>(Val(text)).value_or(0);
    return day > 0 ? day : 0;
}

int WeekListBase(int weekday)
{
    return ((weekday + 5) % 7) * 4;
}

void CopyWeekdayToDay(const WeeklyPlan& plan, int weekday, QList<ScheduleItem>& day)
{
    const int base = WeekListBase(weekday);
    for (int band = 0; band < 4; ++band)
        for (const ScheduleItem& item : plan.week[base + band]) {
            if (item.text == kExpandOtherShort)
                continue;
            ScheduleItem copy;
            copy.text = item.text;
            copy.sub = item.sub;
            day << copy;
        }
}

void ExpandNonWeeklyItems(const WeeklyPlan& plan, MonthDays& days, int fromDay)
{
    const int first = firstDayCell(days);
    // What the 1st held before, when the expansion leaves it alone: a tool
    // rental already there is not placed a second time.
    QList<ScheduleItem> onFirst;
    if (first >= 0 && fromDay > 1)
        onFirst = days[first].items;
    for (const ScheduleItem& item : plan.spSrv) {
        if (item.text == kExpandOtherName || GetSvcShortName(item.text) == kExpandOtherShort)
            continue;
        if (StartDayIndex(item.sub[kSubPlanDateCd]) > 0) {
            placeRun(item, days, fromDay);
        } else if (GetSvcTypeCd(item.text, {}) == kToolRentalType) {
            if (first < 0)
                continue;
            const ScheduleItem placed = ShortNamedCopy(item);
            const qsizetype already = onFirst.indexOf(placed);
            if (already >= 0)
                onFirst.removeAt(already);
            else
                days[first].items << placed;
        } else {
            ScheduleItem placed;
            placed.text = item.text;
            placed.sub = item.sub;
            days[kNoDayList].items << placed;
        }
    }
}

void ExpandWeeklyPlan(ScMainState& state, int fromDay, db::DbFaults& faults)
{
    for (int c = 0; c < kNoDayList; ++c) {
        const int day = cellDay(state.days, c);
        if (day == 0 || day < fromDay)
            continue;
        state.days[c].items.clear();
        CopyWeekdayToDay(state.weekly, cellWeekday(c), state.days[c].items);
    }
    state.days[kNoDayList].items.clear();
    ExpandNonWeeklyItems(state.weekly, state.days, fromDay);
    ChangeScView(state, ScheduleView::Monthly, faults);
    state.markChanged();
}

} // namespace tvn::schedule
