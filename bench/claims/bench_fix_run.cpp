// The fixing of a month: 300 patients with 12 recorded visits each, the
// conversion and every own office's claim built as the fixing screen runs
// them (the medical statements are not built yet), against the bare SQLite
// insert of the same output rows. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_fix_run.
#include "bench/BareRows.h"
#include "bench/BenchDatabase.h"
#include "claims/FixRun.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace tvn;

namespace {

constexpr int kPatients = 300;
constexpr int kVisits = 12;

// The offices, visits and care levels of the month benchmarks, the patients
// (every fifth with a public expense of the month) and the own office's area
// class.
void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    bench::FillMonthOfVisits(kPatients, kVisits);
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("UPDATE m_pvd SET area_type='3', area_type_old='3' WHERE pvd_self_flg='2'"));
    for (int pat = 1; pat <= kPatients; ++pat) {
        conn->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, insd_no, ins_rate, hidden_pat) "
                           "VALUES (?, ?, ?, ?, 90, '1')"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者%1").arg(pat),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
        if (pat % 5 == 0)
            conn->Execute(
                QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, "
                               "valid_from, valid_thru) VALUES (?, 1501, '15130001', '1234567', ?, ?)"),
                dao::dbFailOnError,
                { pat, Value(DateTime::fromDate(QDate(2015, 4, 1))),
                    Value(DateTime::fromDate(QDate(2016, 3, 31))) });
    }
    tx.commit();
}

struct Quiet : claims::FixProgress {
    int fixedRows = 0;
    void write(const QString&) override { }
    void fixed(int) override { ++fixedRows; }
};

std::vector<claims::FixTarget> targets()
{
    std::vector<claims::FixTarget> out;
    for (int pat = 1; pat <= kPatients; ++pat)
        out.push_back({ pat, pat, bench::kVisitMonth, QStringLiteral("利用者"), QString::number(pat) });
    return out;
}

// The tables the run writes, as the bare insert writes them again.
const char* const kOutputTables[] = { "svc_dtl", "npb_base", "npb_dtl", "npb_sum", "t_report_printed" };

void FixMonthAgainstBareInsert(benchmark::State& state)
{
    prepare();
    const std::vector<claims::FixTarget> run = targets();
    Quiet quiet;
    if (const db::DbFault f = claims::CalCResult(run, quiet); f.isFault()) {
        state.SkipWithError(f.message.toStdString().c_str());
        return;
    }
    bench::BareConnection conn(db::DbFilePath);
    std::vector<std::unique_ptr<bench::BareRows>> output;
    long rows = 0;
    for (const char* table : kOutputTables) {
        output.push_back(std::make_unique<bench::BareRows>(conn.get(), table));
        rows += output.back()->rows();
    }
    double fixing = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        quiet.fixedRows = 0;
        if (const db::DbFault f = claims::CalCResult(run, quiet); f.isFault()) {
            state.SkipWithError(f.message.toStdString().c_str());
            return;
        }
        auto t1 = std::chrono::steady_clock::now();
        for (const auto& o : output)
            o->remove();
        auto t2 = std::chrono::steady_clock::now();
        conn.exec("BEGIN IMMEDIATE");
        for (const auto& o : output)
            o->insert();
        conn.exec("COMMIT");
        auto t3 = std::chrono::steady_clock::now();
        fixing += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bare += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    state.counters["fixing_ms"] = fixing / double(state.iterations());
    state.counters["bare_ms"] = bare / double(state.iterations());
    state.counters["ratio"] = fixing / bare;
    state.counters["rows"] = double(rows);
    state.counters["fixed"] = quiet.fixedRows;
}
BENCHMARK(FixMonthAgainstBareInsert)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
