// The medical day evaluation of a month: 300 patients with 12 visits each
// (every fifth with a public expense from the 11th, every tenth changing
// insurer on the 16th), each read from the results, priced per insurance
// period with its receipts and turned into statement lines; and the items of
// one statement written and read back. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_med_eval.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "db/DbSession.h"
#include "masters/clsMedIns.h"
#include "medical/MedDayEval.h"
#include "medical/MedMeisai.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace tvn;
using namespace tvn::medical;

namespace {

// Times the pricing of one month of medical visits, and separately the storing and reading back of
// one statement's items. Both benchmarks call prepare() to fill the database, claim a session and
// only then enter the timed loop. For the month, each patient's visits and insurance periods are
// read, then each period is counted and turned into lines held in memory, with the elapsed time
// added to the shared g_parts. The second benchmark builds its lines once from fixed counts, so
// its loop covers just the store and the read.
constexpr int kPatients = 300;
constexpr int kVisits = 12;
const QString kOffice = QStringLiteral("1371234567");
const QDate kMonth(2024, 5, 1);

// Inserts one result row. The column list, the question marks and params grow in the same loop and
// must stay in step: pat, kOffice and day come first, then dtl01 to dtl25 in ascending order. The
// row varies with pat and v: for v = 0, dtl06, dtl08, dtl20 and dtl23 get 2 and dtl22 gets 4.
void addVisit(dao::Database& db, int pat, const QDate& day, int v)
{
    QString columns, marks;
    QList<Value> params { pat, kOffice, Value(DateTime::fromDate(day)) };
    for (int n = 1; n <= 25; ++n) {
        columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
        marks += QStringLiteral(", ?");
        QString value = QStringLiteral("1");
        // A branch that joins n with v falls through to the default 1 when v does not match; dtl20
        // instead gets a null string except for v = 0, 4 and 8.
        if (n == 2)
            value = pat % 9 == 0 ? QStringLiteral("4") : QStringLiteral("1");
        else if (n == 6 && v % 5 == 0)
            value = QStringLiteral("2");
        else if (n == 8 && v == 0)
            value = QStringLiteral("2");
        else if (n == 10 && v == 1)
            value = QStringLiteral("2");
        else if (n == 16)
            value = v == 2 ? QStringLiteral("2市役所\t\t") : QStringLiteral("1");
        else if (n == 20)
            value = v % 4 == 0 ? QStringLiteral("2") : QString();
        else if (n == 22)
            value = v % 6 == 0 ? QStringLiteral("4") : QStringLiteral("1");
        else if (n == 23)
            value = QStringLiteral("2");
        else if (n == 25)
            value = QStringLiteral("0000");
        params << value;
    }
    db.Execute(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date, svc_type_cd") + columns
            + QStringLiteral(") VALUES (?, ?, ?, '00'") + marks + u')',
        dao::dbFailOnError, params);
}

// Fills everything in one transaction, or nothing when NewBenchDatabase() returns false. Visit v
// falls on 29 April plus v / 2 weeks, and two days more when v is odd: v = 0 is 29 April, v = 1 is
// 1 May and v = 11 is 5 June, so the visits reach past both ends of kMonth.
void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    const QString ins = QStringLiteral(
        "INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, valid_from, valid_thru, "
        "med_ins_type, med_ins_rate, ins_self_flg) VALUES (?, ?, '協会けんぽ', 'A', ?, ?, '1', 7, '1')");
    for (int pat = 1; pat <= kPatients; ++pat) {
        conn->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (?, ?, ?)"),
            dao::dbFailOnError, { pat, QString::number(pat), QStringLiteral("利用者%1").arg(pat) });
        if (pat % 10 == 0) {
            // The first period ends on the 15th and the next starts on the 16th, so they neither
            // overlap nor leave a day uninsured. Being multiples of five too, these patients also
            // get the public expense below.
            conn->Execute(ins, dao::dbFailOnError,
                { pat, QStringLiteral("06130012"), Value(DateTime::fromDate(QDate(2020, 1, 1))),
                    Value(DateTime::fromDate(QDate(2024, 5, 15))) });
            conn->Execute(ins, dao::dbFailOnError,
                { pat, QStringLiteral("39131015"), Value(DateTime::fromDate(QDate(2024, 5, 16))), Value() });
        } else {
            conn->Execute(ins, dao::dbFailOnError,
                { pat, QStringLiteral("06130012"), Value(DateTime::fromDate(QDate(2020, 1, 1))), Value() });
        }
        if (pat % 5 == 0)
            conn->Execute(
                QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, "
                               "pat_share, valid_from, valid_thru) VALUES (?, 1502, '15130001', "
                               "'1234567', 5000, ?, NULL)"),
                dao::dbFailOnError, { pat, Value(DateTime::fromDate(QDate(2024, 5, 11))) });
        // Two visits on Mondays to Fridays of six weeks, from the Monday
        // before the month.
        for (int v = 0; v < kVisits; ++v)
            addVisit(*conn, pat, QDate(2024, 4, 29).addDays(v / 2 * 7 + (v % 2) * 2), v);
    }
    tx.commit();
}

// Milliseconds spent reading the visits, reading the insurance periods and
// evaluating (with the receipts and the statement lines).
double g_parts[3] = {};

// Returns the milliseconds since t and moves t to the same reading of the clock, so consecutive
// calls measure adjoining stretches with no time lost between them.
double since(std::chrono::steady_clock::time_point& t)
{
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
}

// Does one patient's share of the month and returns at the first fault, leaving the remaining
// parts untimed. Nothing is stored: the lines stay in items and are dropped with it.
db::DbFault evaluatePatient(dao::Database& db, int pat)
{
    auto t = std::chrono::steady_clock::now();
    QList<MedVisitRow> rows;
    if (const db::DbFault f = ReadMedVisitRows(db, pat, kOffice, kMonth, rows); f.isFault())
        return f;
    g_parts[0] += since(t);
    masters::clsMedInsList periods;
    if (!periods.InitClass(db, pat, DateTime::fromDate(kMonth)))
        return db::DbFault(0, QStringLiteral("保険を読めません"));
    g_parts[1] += since(t);
    clsMedBillForPatHeaderCollection receipts;
    receipts.InitClass(pat, DateTime::fromDate(kMonth), kOffice);
    receipts.SetInsInfo(periods);
    QString destinations;
    for (int i = 0; i < periods.Count(); ++i) {
        // The context is new for each period, so counts cannot carry over from the previous one,
        // while all periods share the one receipts collection made above.
        MedEvalContext ctx;
        ctx.month = kMonth;
        ctx.period = periods.MedIns(i);
        ctx.receipts = &receipts;
        if (const db::DbFault f = CountMedFeeItems(rows, ctx); f.isFault())
            return f;
        // The last digit is the period's index: patient 10 uses 100 and 101, patient 11 uses 110.
        // The numbers stay distinct as long as a patient has at most ten periods.
        MedMeisaiRows items(pat * 10 + i);
        MedMeisaiTotals totals;
        // At most two public expenses are passed on, and none when the list is empty. The cast
        // gives std::min two arguments of the same type.
        WriteMedMeisaiLines(items, ctx.counts, std::min(2, int(ctx.counts.pubExp.size())), false, totals);
        // Uses the result, so that the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(totals.amount);
    }
    g_parts[2] += since(t);
    return {};
}

void EvaluateMonth(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Claim(QStringLiteral("CreateMedBillForPat"));
    if (!session.ok()) {
        state.SkipWithError(session.fault().message.toStdString().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A fault in any patient ends the whole benchmark, because a month with patients left out
        // would give a time that cannot be compared.
        for (int pat = 1; pat <= kPatients; ++pat)
            if (const db::DbFault f = evaluatePatient(session.db(), pat); f.isFault()) {
                state.SkipWithError(f.message.toStdString().c_str());
                return;
            }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // g_parts and total are sums over all passes, so dividing by the passes gives the cost of one
    // month. The three parts come to slightly less than month_ms, which also covers the work
    // between them.
    const double n = double(state.iterations());
    state.counters["month_ms"] = total / n;
    state.counters["visits_ms"] = g_parts[0] / n;
    state.counters["periods_ms"] = g_parts[1] / n;
    state.counters["evaluation_ms"] = g_parts[2] / n;
}
// The fixed count also keeps the library from making trial runs to find one; their time would add
// to g_parts, which is not reset.
BENCHMARK(EvaluateMonth)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

// One statement's items written (replacing the stored ones) and read back,
// inside the transaction of a patient-month as the fixing run holds it.
void WriteAndReadStatementItems(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Claim(QStringLiteral("CreateMedBillForPat"));
    if (!session.ok()) {
        state.SkipWithError(session.fault().message.toStdString().c_str());
        return;
    }
    MedFeeCounts counts;
    counts.period[0] = 3;
    counts.period[1] = 2;
    counts.period[91] = 1;
    counts.period[95] = 4;
    counts.period[96] = 1;
    // Set after the period entries, so the single public expense carries the same counts; its size
    // matches the 1 passed to WriteMedMeisaiLines.
    counts.pubExp = { counts.period };
    MedMeisaiRows rows(1);
    MedMeisaiTotals totals;
    WriteMedMeisaiLines(rows, counts, 1, false, totals);
    // Opened before the loop and committed after it, so the cost of the commit stays out of both
    // measured parts.
    dao::Transaction tx(session.db());
    QList<MedMeisaiItem> back;
    // Local, unlike g_parts: without a fixed iteration count the library may call this function
    // several times, and each call must start from zero.
    double parts[2] = {};
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        if (const db::DbFault f = rows.Store(session.db()); f.isFault()) {
            state.SkipWithError(f.message.toStdString().c_str());
            return;
        }
        parts[0] += since(t);
        if (const db::DbFault f = ReadMedMeisaiItems(session.db(), 1, back); f.isFault()) {
            state.SkipWithError(f.message.toStdString().c_str());
            return;
        }
        parts[1] += since(t);
    }
    state.counters["items"] = double(back.size());
    // The parts are in milliseconds, hence the factor 1000: 40 ms over 200 passes gives 200
    // microseconds a pass.
    state.counters["write_us"] = parts[0] * 1000 / double(state.iterations());
    state.counters["read_us"] = parts[1] * 1000 / double(state.iterations());
    tx.commit();
}
BENCHMARK(WriteAndReadStatementItems)->Unit(benchmark::kMicrosecond);

} // namespace
