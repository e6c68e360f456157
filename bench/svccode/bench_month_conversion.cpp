// The fixing's conversion of a month: 300 patients with 12 recorded visits
// each into svc_dtl, the shared service-code connection held for the whole
// run and its writes in one transaction, as the fixing holds them. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_month_conversion.
#include "bench/BenchDatabase.h"
#include "db/DbSession.h"
#include "svccode/Conv2SvcDtl.h"
#include "svccode/SvcDtl.h"

#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::svccode;

namespace {

constexpr int kPatients = 300;
constexpr int kVisits = 12;
const QDate kMonth = bench::kVisitMonth;

void prepare()
{
    if (bench::NewBenchDatabase())
        bench::FillMonthOfVisits(kPatients, kVisits);
}

void MonthOf300PatientsIntoSvcDtl(benchmark::State& state)
{
    prepare();
    const db::DbSession session = db::DbSession::Claim(QStringLiteral("MakeSvcDtlTable"));
    if (!session.ok()) {
        state.SkipWithError(session.fault().message.toStdString().c_str());
        return;
    }
    dao::Database& db = session.db();
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.Execute(QStringLiteral("DELETE FROM svc_dtl"));
        state.ResumeTiming();
        dao::Transaction tx(db);
        for (int pat = 1; pat <= kPatients; ++pat) {
            const QString message = Conv2SvcDtl(
                pat, DateTime::fromDate(kMonth), QString(), std::nullopt, true, SvcDtlTable::SvcDtl, true);
            if (!message.isEmpty()) {
                state.SkipWithError(message.toStdString().c_str());
                break;
            }
        }
        tx.commit();
        state.PauseTiming();
        lines = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM svc_dtl"))->value(0).toInt();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(MonthOf300PatientsIntoSvcDtl)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
