#pragma once

#include "schedule/ScheduleItem.h"

namespace tvn::test {

// The two months that the kill test's second program stores in turn: month
// A has two care visits and one weekly item, month B three medical visits and
// two weekly items, so that any mix of the two shows.
inline schedule::ScheduleMonth killMonth()
{
    return { 77, 2021, 3, schedule::kModeResult };
}

inline void killMonthContent(bool a, schedule::MonthDays& days, schedule::WeeklyPlan& weekly)
{
    using schedule::ScheduleItem;
    // March 2021 begins on a Monday: day 1 in list 1.
    for (int i = 0; i < schedule::kNoDayList; ++i)
        days[i].header = (i >= 1 && i <= 31) ? QString::number(i) : QStringLiteral(" ");
    ScheduleItem item;
    item.text = a ? QStringLiteral("看介") : QStringLiteral("看医");
    item.sub[1] = QStringLiteral("1");
    for (int n = 0; n < (a ? 2 : 3); ++n)
        days[n + 1].items << item;
    for (int n = 0; n < (a ? 1 : 2); ++n)
        weekly.week[n * 4 + 1] << item;
}

} // namespace tvn::test
