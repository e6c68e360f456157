// The provider-office master's writes: saving an office (budget 20 ms) and
// moving the own office's history to its first long-term-care number over
// 100,000 result and medical-claim rows (budget 2 s). Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_pvd.
#include "bench/BenchMode.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "masters/PvdRecord.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::masters;

namespace {

constexpr int kRowsPerTable = 50000; // results and medical claims

dao::DatabasePtr database()
{
    static QTemporaryDir dir;
    static dao::DatabasePtr conn;
    if (conn)
        return conn;
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    const Value month(DateTime::fromDate(QDate(2024, 4, 1)));
    for (int i = 0; i < kRowsPerTable; ++i) {
        conn->Execute(QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, pvd_no, plan_date) "
                                     "VALUES (?, 2024, 4, '0', ?)"),
            dao::dbFailOnError, { i % 300 + 1, month });
        conn->Execute(
            QStringLiteral(
                "INSERT INTO t_med_bill_header (pat_id, pvd_no, ym, jikofutan) VALUES (?, '0', ?, 'x')"),
            dao::dbFailOnError, { i % 300 + 1, month });
    }
    tx.commit();
    return conn;
}

PvdRecord office()
{
    PvdRecord r = NewPvdRecord();
    r.pvd_no = QStringLiteral("1371234567");
    r.pvd_nm = QStringLiteral("みどり訪問看護ステーション");
    r.pvd_self_flg = QStringLiteral("2");
    r.kaigo = true;
    r.designate_type = QStringLiteral("1");
    r.area_type = QStringLiteral("3");
    r.svc = PvdSvcBoxesOfKind(r.pvd_self_flg);
    r.staff = QStringList { QStringLiteral("看護 一郎"), QStringLiteral("看護 二郎") };
    return r;
}

void SaveOffice(benchmark::State& state)
{
    dao::DatabasePtr db = database();
    PvdRecord r = office();
    // Stored once: the benchmark library runs this function more than once.
    static const bool stored = SavePvd(*db, r, std::nullopt, {}) == PvdSaveResult::Saved;
    if (!stored)
        state.SkipWithError("the office was not stored");
    int n = 0;
    for (auto _ : state) {
        r.pvd_tel = QString::number(++n);
        if (SavePvd(*db, r, r.pvd_no, PvdStamp(*db, r.pvd_no)) != PvdSaveResult::Saved)
            state.SkipWithError("the office was not stored");
    }
}
BENCHMARK(SaveOffice)->Unit(benchmark::kMillisecond);

// Moves 100,000 rows from "0" to the new number and back, alternately.
void RenumberOwnOffice(benchmark::State& state)
{
    dao::DatabasePtr db = database();
    QString from = QStringLiteral("0"), to = QStringLiteral("1370000009");
    for (auto _ : state) {
        state.PauseTiming();
        db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, 'own', '2')"),
            dao::dbFailOnError, { from });
        state.ResumeTiming();
        ChangePvdNoInTables(*db, from, to);
        std::swap(from, to);
    }
}
BENCHMARK(RenumberOwnOffice)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(4, 1));

} // namespace
