// The fixing's conversion of a month: 300 patients with 12 recorded visits
// each into svc_dtl, the shared service-code connection held for the whole
// run and its writes in one transaction, as the fixing holds them. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_month_conversion.
#include "bench/BareRows.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "db/DbSession.h"
#include "svccode/Conv2SvcDtl.h"
#include "svccode/SvcDtl.h"

#include <benchmark/benchmark.h>
#include <chrono>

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

// Every patient's month converted in one transaction, as the fixing runs it:
// "" or the first failure (nothing is then committed).
QString ConvertMonth(dao::Database& db)
{
    dao::Transaction tx(db);
    for (int pat = 1; pat <= kPatients; ++pat) {
        const QString message = Conv2SvcDtl(
            pat, DateTime::fromDate(kMonth), QString(), std::nullopt, true, SvcDtlTable::SvcDtl, true);
        if (!message.isEmpty())
            return message;
    }
    tx.commit();
    return {};
}

// The month's lines once in svc_dtl, for the bare insert to read.
void convertOnce()
{
    prepare();
    static bool done = false;
    if (done)
        return;
    done = true;
    const db::DbSession session = db::DbSession::Claim(QStringLiteral("MakeSvcDtlTable"));
    if (!session.ok())
        return;
    session.db().Execute(QStringLiteral("DELETE FROM svc_dtl"));
    if (const QString message = ConvertMonth(session.db()); !message.isEmpty())
        qFatal("%s", qPrintable(message));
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
        if (const QString message = ConvertMonth(db); !message.isEmpty()) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        lines = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM svc_dtl"))->value(0).toInt();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(MonthOf300PatientsIntoSvcDtl)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

// The same lines written again with the plain SQLite C API: one prepared
// INSERT in one transaction on a connection kept open (run after the
// conversion, whose lines it reads).
void BareInsertOfTheSameLines(benchmark::State& state)
{
    convertOnce();
    bench::BareConnection conn(db::DbFilePath);
    const bench::BareRows lines(conn.get(), "svc_dtl");
    for (auto _ : state) {
        state.PauseTiming();
        lines.remove();
        state.ResumeTiming();
        conn.exec("BEGIN IMMEDIATE");
        lines.insert();
        conn.exec("COMMIT");
    }
    state.counters["lines"] = double(lines.rows());
}
BENCHMARK(BareInsertOfTheSameLines)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

// The layer's work and the bare insert of the same lines, taken turn about so
// that both see the same load; the counters give each one's time and the ratio.
template <class Work>
void TurnAbout(benchmark::State& state, bench::BareConnection& conn, const bench::BareRows& lines,
    const char* layerCounter, Work work)
{
    double layer = 0, bare = 0;
    for (auto _ : state) {
        lines.remove();
        auto t0 = std::chrono::steady_clock::now();
        work();
        auto t1 = std::chrono::steady_clock::now();
        lines.remove();
        auto t2 = std::chrono::steady_clock::now();
        conn.exec("BEGIN IMMEDIATE");
        lines.insert();
        conn.exec("COMMIT");
        auto t3 = std::chrono::steady_clock::now();
        layer += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bare += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    state.counters[layerCounter] = layer / double(state.iterations());
    state.counters["bare_ms"] = bare / double(state.iterations());
    state.counters["ratio"] = layer / bare;
}

// The same lines through the layer's Execute (one text, parameters bound
// again for each line) and through the bare prepared INSERT, turn about: what
// an INSERT in a loop costs in the layer.
void ExecuteInsertOverBareInsert(benchmark::State& state)
{
    convertOnce();
    bench::BareConnection conn(db::DbFilePath);
    const bench::BareRows lines(conn.get(), "svc_dtl");
    QList<QList<Value>> params;
    for (int r = 0; r < lines.rows(); ++r) {
        QList<Value> row;
        for (int c = 0; c < lines.columns(); ++c) {
            sqlite3_value* v = lines.value(r, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                row << Value(qint64(sqlite3_value_int64(v)));
                break;
            case SQLITE_FLOAT:
                row << Value(sqlite3_value_double(v));
                break;
            case SQLITE_TEXT:
                row << Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))));
                break;
            default:
                row << Value();
            }
        }
        params << row;
    }
    QString marks = QStringLiteral("?");
    for (int c = 1; c < lines.columns(); ++c)
        marks += QStringLiteral(", ?");
    const QString insert = QStringLiteral("INSERT INTO svc_dtl (%1) VALUES (%2)")
                               .arg(QString::fromUtf8(lines.columnList()).remove(QLatin1Char('"')), marks);
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    TurnAbout(state, conn, lines, "execute_ms", [&] {
        dao::Transaction tx(*db);
        for (const QList<Value>& row : std::as_const(params))
            db->Execute(insert, dao::dbFailOnError, row);
        tx.commit();
    });
}
BENCHMARK(ExecuteInsertOverBareInsert)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(10, 1));

// Conversion and bare insert taken turn about, so that both see the same load.
void ConversionOverBareInsert(benchmark::State& state)
{
    convertOnce();
    bench::BareConnection conn(db::DbFilePath);
    const bench::BareRows lines(conn.get(), "svc_dtl");
    const db::DbSession session = db::DbSession::Claim(QStringLiteral("MakeSvcDtlTable"));
    if (!session.ok()) {
        state.SkipWithError(session.fault().message.toStdString().c_str());
        return;
    }
    TurnAbout(state, conn, lines, "conversion_ms", [&] {
        if (const QString message = ConvertMonth(session.db()); !message.isEmpty())
            state.SkipWithError(message.toStdString().c_str());
    });
}
BENCHMARK(ConversionOverBareInsert)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

} // namespace
