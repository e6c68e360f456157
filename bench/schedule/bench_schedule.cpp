// A patient's month of 60 day items (two visits on each of 30 days) with its
// report states: saving it as a confirm does (delete the month, store the
// rows, the weekly plan and the report states in one transaction), and
// loading it back, each on a connection of its own as the screen's calls
// open them. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_schedule.
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::schedule;

namespace {

const ScheduleMonth kMonth { 42, 2020, 6, kModeResult };

ScheduleItem visit(const QString& kind, int n)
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

// June 2020 begins on a Monday: day 1 in list 1.
MonthDays sixtyItems()
{
    MonthDays days;
    for (int i = 0; i < kNoDayList; ++i)
        days[i].header = (i >= 1 && i <= 30) ? QString::number(i) : QStringLiteral(" ");
    for (int i = 1; i <= 30; ++i)
        days[i].items << visit(QStringLiteral("看介"), i) << visit(QStringLiteral("看医"), i);
    return days;
}

WeeklyPlan weekly()
{
    WeeklyPlan plan;
    for (int day = 0; day < 7; ++day)
        plan.week[day * 4 + 1] << visit(QStringLiteral("看介"), day);
    return plan;
}

void prepare()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    // Other patients' months, so that the month is found among others.
    for (qint32 pat = 1; pat <= 50; ++pat)
        ReplaceMonthlyPlan({ pat, 2020, 6, kModeResult }, sixtyItems(), weekly());
}

void SaveMonthOf60Items(benchmark::State& state)
{
    prepare();
    const MonthDays days = sixtyItems();
    const WeeklyPlan plan = weekly();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceMonthlyPlan(kMonth, days, plan));
}
BENCHMARK(SaveMonthOf60Items)->Unit(benchmark::kMillisecond);

void LoadMonthOf60Items(benchmark::State& state)
{
    prepare();
    ReplaceMonthlyPlan(kMonth, sixtyItems(), weekly());
    MonthDays days = sixtyItems();
    for (auto _ : state) {
        const qint32 n = LoadMonthlyPlan(kMonth, kFlagConfirmed, kModeResult, days);
        if (n != 60)
            state.SkipWithError("the month did not load whole");
    }
}
BENCHMARK(LoadMonthOf60Items)->Unit(benchmark::kMillisecond);

void LoadMonthAndWeekOf60Items(benchmark::State& state)
{
    prepare();
    ReplaceMonthlyPlan(kMonth, sixtyItems(), weekly());
    MonthDays days = sixtyItems();
    WeeklyPlan plan;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadMonthlyPlan(kMonth, kFlagConfirmed, kModeResult, days));
        benchmark::DoNotOptimize(LoadWeeklyPlan(kMonth, kFlagConfirmed, QStringLiteral("T"), plan));
    }
}
BENCHMARK(LoadMonthAndWeekOf60Items)->Unit(benchmark::kMillisecond);

} // namespace
