// A patient's month of 60 day items (two visits on each of 30 days) with its
// report states: saving it as a confirm does (delete the month, store the
// rows, the weekly plan and the report states in one transaction), and
// loading it back, each on a connection of its own as the screen's calls
// open them. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_schedule.
#include "bench/BareRows.h"
#include "bench/BenchMode.h"
#include "bench/schedule/BenchMonth.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "schedule/BrdnEstimate.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace tvn;
using namespace tvn::schedule;

namespace {
// What the timed calls meet; a benchmark run reads no faults.
tvn::db::DbFaults g_faults;

using namespace tvn::schedule::bench;

void prepare()
{
    if (!createDatabaseOnce())
        return;
    // Other patients' months, so that the month is found among others.
    for (qint32 pat = 1; pat <= 50; ++pat)
        if (ReplaceMonthlyPlan({ pat, 2020, 6, kModeResult }, sixtyItems(), weekly(), g_faults) != 0)
            qFatal("a month of the fixture was not stored");
}

void SaveMonthOf60Items(benchmark::State& state)
{
    prepare();
    const MonthDays days = sixtyItems();
    const WeeklyPlan plan = weekly();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceMonthlyPlan(kMonth, days, plan, g_faults));
}
BENCHMARK(SaveMonthOf60Items)->Unit(benchmark::kMillisecond);

// The save and the same rows written with the plain SQLite C API on a
// connection kept open (the month's rows and weekly plan deleted and
// inserted again in one transaction), taken turn about.
void SaveOverBareOnAKeptConnection(benchmark::State& state)
{
    prepare();
    const MonthDays days = sixtyItems();
    const WeeklyPlan plan = weekly();
    if (ReplaceMonthlyPlan(kMonth, days, plan, g_faults) != 0) {
        state.SkipWithError("the first save of the month failed");
        return;
    }
    tvn::bench::BareConnection conn(db::DbFilePath);
    const QByteArray where = QStringLiteral("pat_id=%1 AND svc_y=%2 AND svc_m=%3")
                                 .arg(kMonth.patId)
                                 .arg(kMonth.year)
                                 .arg(kMonth.month)
                                 .toUtf8();
    const tvn::bench::BareRows rows(conn.get(), "t_svc_result", where);
    const tvn::bench::BareRows week(conn.get(), "t_weekly_svc_plan", where);
    double layer = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReplaceMonthlyPlan(kMonth, days, plan, g_faults));
        auto t1 = std::chrono::steady_clock::now();
        conn.exec("BEGIN IMMEDIATE");
        rows.remove();
        week.remove();
        rows.insert();
        week.insert();
        conn.exec("COMMIT");
        auto t2 = std::chrono::steady_clock::now();
        layer += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bare += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["save_ms"] = layer / double(state.iterations());
    state.counters["bare_ms"] = bare / double(state.iterations());
    state.counters["ratio"] = layer / bare;
    state.counters["rows"] = double(rows.rows() + week.rows());
}
BENCHMARK(SaveOverBareOnAKeptConnection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(200, 1));

// An opening of the database on the shipped schema (every table, index and
// rule trigger) and its closing, as each of the screen's calls does.
void OpenAndCloseOnTheShippedSchema(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
        benchmark::DoNotOptimize(
            db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM m_db_info"))->value(0));
        db->Close();
    }
}
BENCHMARK(OpenAndCloseOnTheShippedSchema)->Unit(benchmark::kMillisecond);

void LoadMonthOf60Items(benchmark::State& state)
{
    prepare();
    if (ReplaceMonthlyPlan(kMonth, sixtyItems(), weekly(), g_faults) != 0)
        state.SkipWithError("the month was not stored");
    MonthDays days = sixtyItems();
    for (auto _ : state) {
        const qint32 n = LoadMonthlyPlan(kMonth, kFlagConfirmed, kModeResult, days, g_faults);
        if (n != 60)
            state.SkipWithError("the month did not load whole");
    }
}
BENCHMARK(LoadMonthOf60Items)->Unit(benchmark::kMillisecond);

void LoadMonthAndWeekOf60Items(benchmark::State& state)
{
    prepare();
    if (ReplaceMonthlyPlan(kMonth, sixtyItems(), weekly(), g_faults) != 0)
        state.SkipWithError("the month was not stored");
    MonthDays days = sixtyItems();
    WeeklyPlan plan;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadMonthlyPlan(kMonth, kFlagConfirmed, kModeResult, days, g_faults));
        benchmark::DoNotOptimize(LoadWeeklyPlan(kMonth, kFlagConfirmed, QStringLiteral("T"), plan, g_faults));
    }
}
BENCHMARK(LoadMonthAndWeekOf60Items)->Unit(benchmark::kMillisecond);

// The burden estimate of the month as the screen holds it: 30 nurse's visits
// of the long-term-care insurance and 30 of the medical insurance, for a
// patient of care level 2, from the station's own office.
void EstimateOfMonthOf60Items(benchmark::State& state)
{
    prepare();
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        dao::DatabasePtr db = db::OpenMainDataBase();
        db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, sp_area_flg, area_type) "
                                   "VALUES ('1310000001', 'bench', '2', '1', '1')"),
            dao::dbFailOnError);
        db->Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                                   "change_apply, apply_type) VALUES (?, '22', ?, ?, '3', '2')"),
            dao::dbFailOnError,
            { kMonth.patId, DateTime::fromDate(QDate(2020, 4, 1)), DateTime::fromDate(QDate(2021, 3, 31)) });
        db->Close();
    }
    MonthDays days = sixtyItems();
    for (int i = 1; i <= 30; ++i)
        for (ScheduleItem& item : days[i].items)
            if (item.text == QLatin1String("看介")) {
                // A nurse's visit of 30 minutes to 1 hour (details 1 to 20 "1", 3 "2").
                for (int n = 1; n <= 20; ++n)
                    item.sub[DtlNoToSubItem(n)] = QStringLiteral("1");
                item.sub[DtlNoToSubItem(3)] = QStringLiteral("2");
                item.sub[DtlNoToSubItem(16)].clear();
                item.sub[DtlNoToSubItem(18)].clear();
            }
    for (auto _ : state) {
        BrdnEstimate e;
        if (!CalcBrdnEstimate(kMonth, days, e, g_faults, nullptr) || !e.computable())
            state.SkipWithError("no estimate");
    }
}
BENCHMARK(EstimateOfMonthOf60Items)->Unit(benchmark::kMillisecond);

} // namespace
