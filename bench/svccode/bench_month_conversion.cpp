// The fixing's conversion of a month: 300 patients with 12 recorded visits
// each into svc_dtl, the shared service-code connection held for the whole
// run and its writes in one transaction, as the fixing holds them. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_month_conversion.
#include "bench/BenchDatabase.h"
#include "db/SvcCdConnection.h"
#include "svccode/Conv2SvcDtl.h"
#include "svccode/SvcDtl.h"

#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::svccode;

namespace {

constexpr int kPatients = 300;
constexpr int kVisits = 12;
const QDate kMonth(2015, 5, 1);

Value day(int d)
{
    return Value(DateTime::fromDate(kMonth.addDays(d - 1)));
}

// A nurse's visit of 30 minutes to an hour with additions by the visit's
// number: an emergency now and then, same building, a hilly-area resident.
QList<Value> details(int pat, int visit)
{
    QList<Value> v;
    for (int i = 1; i <= SvcDtl::Count; ++i)
        v << Value(QStringLiteral("1"));
    v[2] = QStringLiteral("2"); // time category
    v[15] = Value();
    v[17] = Value();
    if (visit % 4 == 0)
        v[4] = QStringLiteral("2"); // emergency
    if (pat % 5 == 0)
        v[13] = QStringLiteral("2"); // same building
    if (pat % 7 == 0)
        v[8] = QStringLiteral("2"); // hilly area
    if (pat % 11 == 0) {
        v[0] = QStringLiteral("3"); // periodic patrol, by the month
        v[17] = QStringLiteral("1");
    }
    return v;
}

void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_self_flg, sp_area_flg, reduce13) VALUES "
                                 "('1310000001', '2', '2', NULL)"));
    conn->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_self_flg, sp_area_flg, reduce13) VALUES "
                                 "('1310000002', '1', '1', 10)"));
    QString cols
        = QStringLiteral("pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no, start_time, end_time");
    QString marks = QStringLiteral("?, 2015, 5, ?, '13', ?, '9:30', '10:30'");
    for (int i = 1; i <= SvcDtl::Count; ++i) {
        cols += QStringLiteral(", ") + SvcDtl::ColumnName(i);
        marks += QStringLiteral(", ?");
    }
    const QString visit = QStringLiteral("INSERT INTO t_svc_result (%1) VALUES (%2)").arg(cols, marks);
    static const char* const levels[] = { "21", "22", "23", "24", "25", "12", "13" };
    for (int pat = 1; pat <= kPatients; ++pat) {
        conn->Execute(
            QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                           "change_apply, apply_type) VALUES (?, ?, ?, ?, '3', '2')"),
            dao::dbFailOnError,
            { pat, QString::fromLatin1(levels[pat % 7]), Value(DateTime::fromDate(QDate(2015, 4, 1))),
                Value(DateTime::fromDate(QDate(2016, 3, 31))) });
        for (int v = 0; v < kVisits; ++v) {
            QList<Value> params { pat, day(1 + v * 2 + pat % 2),
                QString::fromLatin1(pat % 3 == 0 ? "1310000002" : "1310000001") };
            params += details(pat, v);
            conn->Execute(visit, dao::dbFailOnError, params);
        }
    }
    tx.commit();
}

void MonthOf300PatientsIntoSvcDtl(benchmark::State& state)
{
    prepare();
    db::OpenSvcCdDB(QStringLiteral("MakeSvcDtlTable"));
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::SvcCdDB->Execute(QStringLiteral("DELETE FROM svc_dtl"));
        state.ResumeTiming();
        dao::Transaction tx(*db::SvcCdDB);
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
        lines = db::SvcCdDB->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM svc_dtl"))->value(0).toInt();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
    db::CloseSvcCdDB(QStringLiteral("MakeSvcDtlTable"));
}
BENCHMARK(MonthOf300PatientsIntoSvcDtl)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
