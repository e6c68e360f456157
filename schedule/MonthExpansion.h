#pragma once

#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleItem.h"

#include <QString>

namespace tvn::schedule {

// The month expansion of the weekly plan ("月間へ展開"): every day of the
// month from a chosen day on gets the weekly items of its weekday, and the
// services of SpSrv are laid out on the days their start day and number of
// days give.

// The "from" day of the text "日から": its whole value when above 0, else 0
// (every day).
int GetExpandFromDay(const QString& text);

// The first weekly list lvwWeek(base) of a weekday counted Sunday 1 ..
// Saturday 7 (Monday 0, Sunday 24); its bands are base .. base + 3.
int WeekListBase(int weekday);

// Appends the weekly items of one weekday (Sunday 1 .. Saturday 7) to a day
// list, band by band in list order; その他 ("他") items stay in the week.
void CopyWeekdayToDay(const WeeklyPlan& plan, int weekday, QList<ScheduleItem>& day);

// Lays out the items of SpSrv on the calendar days (cells 0..37 headed by
// their day number, " " outside the month, Sunday first):
// - with a start day ("第２火曜日"): on that day and the days after it for
//   the item's number of days, up to the month's end; placed only on days
//   from fromDay on (the days before keep what they hold, so a stay begun
//   before fromDay keeps its first days and gets its later ones). A short
//   stay removes the home services of its days (welfare-tool rental stays)
//   and, when longer than a day with transport, carries one way ("2") on its
//   first day, again on its last day for both ways ("3"), none ("1") between.
// - without a start day: a welfare-tool rental on the 1st, unless the 1st
//   (kept because fromDay is after it) already holds that very item; any
//   other service in list 38.
// その他 items are not laid out.
void ExpandNonWeeklyItems(const WeeklyPlan& plan, MonthDays& days, int fromDay);

// The expansion: the days from fromDay on (0 or 1: all) are replaced by
// their weekday's items, list 38 is emptied, SpSrv is laid out, and the
// month shows in the monthly view, marked changed. A failure to read the
// view label is added to faults.
void ExpandWeeklyPlan(ScMainState& state, int fromDay, db::DbFaults& faults);

} // namespace tvn::schedule
