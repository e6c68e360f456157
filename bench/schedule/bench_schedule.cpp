// A patient's month of 60 day items (two visits on each of 30 days) with its
// report states: saving it as a confirm does (delete the month, store the
// rows, the weekly plan and the report states in one transaction), and
// loading it back, each on a connection of its own as the screen's calls
// open them. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_schedule.
#include "bench/schedule/BenchMonth.h"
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

using namespace tvn::schedule::bench;

void prepare()
{
    if (!createDatabaseOnce())
        return;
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
