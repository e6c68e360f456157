// The schema upgrade runs at every start: on a database at the current
// version it must only look (budget: under 10 ms).
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "db/Upgrade.h"
#include "platform/dao/Dao.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace tvn;

// Each run gets a connection of its own, as at a start, so that nothing the
// layer caches per connection helps.
void BM_UpgradeCurrentDatabase(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(path);
    db::DbFilePath = path;
    for (auto _ : state) {
        state.PauseTiming();
        dao::DatabasePtr conn = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
        state.ResumeTiming();
        const QString version = db::UpgradeDataBase(conn);
        benchmark::DoNotOptimize(version);
        state.PauseTiming();
        conn->Close();
        state.ResumeTiming();
    }
    db::DbFilePath.clear();
}
BENCHMARK(BM_UpgradeCurrentDatabase)->Unit(benchmark::kMillisecond);

// For comparison: the first read of a new connection alone (the version
// row), which pays for reading the schema of the file once.
void BM_FirstReadOfNewConnection(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(path);
    for (auto _ : state) {
        state.PauseTiming();
        dao::DatabasePtr conn = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(db::GetDBVersion(*conn));
        state.PauseTiming();
        conn->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstReadOfNewConnection)->Unit(benchmark::kMillisecond);

// The same with the opening included, as OpenAndUpgradeDB does it.
void BM_OpenAndUpgradeCurrentDatabase(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(path);
    db::DbFilePath = path;
    for (auto _ : state) {
        dao::DatabasePtr conn = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
        benchmark::DoNotOptimize(db::UpgradeDataBase(conn));
        conn->Close();
    }
    db::DbFilePath.clear();
}
BENCHMARK(BM_OpenAndUpgradeCurrentDatabase)->Unit(benchmark::kMillisecond);

} // namespace
