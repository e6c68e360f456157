#pragma once

#include "schedule/ScheduleItem.h"

#include <QDate>
#include <QStringList>

namespace tvn::schedule {

// The add-on frequency check of a month calendar: how often each add-on
// with a frequency limit was entered for home-visit nursing under the
// long-term-care insurance ("13") and the medical insurance ("00"), counted
// over the day lists whose heading is a day number (the list of services
// without a fixed day and the blank cells are not read).
struct AddOnFrequencyResult {
    QStringList medical; // the broken rules of the medical insurance, each once, in the order found
    QStringList care; // those of the long-term-care insurance
    // The calendar with detail 15 of every long-term-care therapist visit
    // (detail 2 = "3") rewritten: "2" when the day has more than two such
    // visits, else "1". Save, print and estimate use it whatever the rules say.
    MonthDays days;

    bool broken() const { return !medical.isEmpty() || !care.isEmpty(); }
};

// month: any day of the schedule month; its year and month date the day
// lists, and before 2012-04-01 the 長時間 rule has its short text.
AddOnFrequencyResult CheckAddOnFrequency(const MonthDays& days, const QDate& month);

// The question the screen asks when rules are broken (warning icon, OK and
// Cancel, Cancel preselected; OK goes on with the save).
QString AddOnFrequencyQuestion(const AddOnFrequencyResult& result);

// AppendRuleMessage: line added to a list unless the list holds it already.
void AppendRuleMessage(QStringList& list, const QString& line);

} // namespace tvn::schedule
