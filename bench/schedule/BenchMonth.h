#pragma once

// The month the schedule benchmarks work on: patient 42, June 2020 (it
// begins on a Monday: day 1 in list 1), two visits on each of 30 days and a
// weekly visit on every weekday morning.
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "schedule/ScheduleItem.h"

#include <QTemporaryDir>

namespace tvn::schedule::bench {

inline const ScheduleMonth kMonth { 42, 2020, 6, kModeResult };

// Creates a new database in a temporary folder that is the program's
// folder, once per program; true the first time.
inline bool createDatabaseOnce()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return false;
    done = true;
    db::setAppPathForTests(dir.path());
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    return true;
}

inline ScheduleItem visit(const QString& kind, int n)
{
    ScheduleItem item;
    item.text = kind;
    for (int k = 1; k <= ScheduleItem::SubItemCount; ++k)
        if (k < 9 || k > 13)
            item.sub[k] = QString::number((k + n) % 4 + 1);
    item.sub[kSubStartTime] = QStringLiteral("9:30");
    item.sub[kSubEndTime] = QStringLiteral("10:30");
    item.sub[kSubPvdNo] = QStringLiteral("1310000001");
    return item;
}

inline MonthDays sixtyItems()
{
    MonthDays days;
    for (int i = 0; i < kNoDayList; ++i)
        days[i].header = (i >= 1 && i <= 30) ? QString::number(i) : QStringLiteral(" ");
    for (int i = 1; i <= 30; ++i)
        days[i].items << visit(QStringLiteral("看介"), i) << visit(QStringLiteral("看医"), i);
    return days;
}

inline WeeklyPlan weekly()
{
    WeeklyPlan plan;
    for (int day = 0; day < 7; ++day)
        plan.week[day * 4 + 1] << visit(QStringLiteral("看介"), day);
    return plan;
}

} // namespace tvn::schedule::bench
