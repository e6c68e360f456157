// The statement editor on a claim of 20 lines and 3 service types with a
// public expense: opening it (the claim read into its sheets, and the whole
// screen filled offscreen), recomputing after one line edit, and a save.
// Budgets: open under 150 ms, recompute under 20 ms, save under 50 ms. Run by
// hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_npb_editor.
#include "bench/BenchDatabase.h"
#include "claims/NpbStatement.h"
#include "claims/frmEditNpb.h"

#include <benchmark/benchmark.h>

using namespace tvn;

namespace {

// Times four steps on a single claim: loading the statement, opening its editor, editing one line
// and saving. Each benchmark calls prepare() and then addresses the claim by the same patient,
// office, month and form "1", so the inserted rows must keep to these values. Loading and opening
// do their whole work in every iteration, while the edit and save benchmarks load the statement
// once, untimed, and work on that one object.
constexpr qint32 kPat = 1;
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2024, 5, 1);

void prepare()
{
    // The rows are inserted only when a new database was made, so the repeated calls by Google
    // Benchmark do not insert the claim again.
    if (!bench::NewBenchDatabase())
        return;
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    const Value ym(DateTime::fromDate(kMonth));
    conn->Execute(
        QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, area_type) VALUES (?, '本店', '2', '3')"),
        dao::dbFailOnError, { kOffice });
    conn->Execute(
        QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, insd_no, insr_no, ins_rate, hidden_pat) "
                       "VALUES (?, '1', '利用者', '0000000001', '131001', 90, '1')"),
        dao::dbFailOnError, { kPat });
    // The validity covers all of 2024 and so includes the claim month of May. The number 1501 is
    // the same one that npb_base carries in pub1_type_cd.
    conn->Execute(
        QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, valid_from, "
                       "valid_thru) VALUES (?, 1501, '15130001', '1234567', ?, ?)"),
        dao::dbFailOnError,
        { kPat, Value(DateTime::fromDate(QDate(2024, 1, 1))),
            Value(DateTime::fromDate(QDate(2024, 12, 31))) });
    conn->Execute(
        QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, planner, ins_rate, pub1_flg, "
                       "pub1_type_cd, pub1_rate) VALUES (?, ?, ?, '1', '1', 90, 1, 1501, 100)"),
        dao::dbFailOnError, { kPat, kOffice, ym });
    // The first two digits become the service type of the line: seven lines of 13, seven of 16 and
    // six of 17, the types that get a row in npb_sum below.
    const char* codes[] = { "131010", "131015", "131016", "131017", "131018", "134000", "138000", "161111",
        "161112", "161113", "161114", "161115", "161116", "168111", "171001", "171002", "171003", "171004",
        "171005", "171006" };
    for (const char* code : codes) {
        const QString cd = QString::fromLatin1(code);
        // Lines of type 17 have no times and count their 300 points once. The others have 4 times,
        // giving 4 x 300 = 1200 points, of which 2 times, or 600 points, go to the public expense.
        const bool rental = cd.startsWith(u"17");
        conn->Execute(
            QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, "
                           "svc_pts, pub1_times, pub1_pts, pvd_day_list, form_id, rec_type_id) "
                           "VALUES (?, ?, ?, ?, ?, 300, ?, ?, ?, ?, '0101', '1', '7131')"),
            dao::dbFailOnError,
            { kPat, kOffice, ym, cd.left(2), cd, rental ? Value() : Value(4), rental ? 300 : 1200,
                rental ? Value() : Value(2), rental ? Value() : Value(600) });
    }
    // The amounts fit together: 6000 + 1200 = 7200 points, times 10.72 is 77184; 90 percent
    // rounded down is 69465, which leaves 7719. For the public expense 3000 x 10.72 = 32160, and
    // the remaining 10 percent is 3216.
    for (const char* type : { "13", "16", "17" })
        conn->Execute(
            QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, svc_days, "
                           "wi_lm_pts, wo_lm_pts, ins_pts, ins_unit_price, ins_claim, pat_share, pub1_pts, "
                           "pub1_claim, pub1_share) VALUES (?, ?, ?, ?, '1', 8, 6000, 1200, 7200, 10.72, "
                           "69465, 7719, 3000, 3216, 0)"),
            dao::dbFailOnError, { kPat, kOffice, ym, QString::fromLatin1(type) });
    tx.commit();
}

void LoadStatement(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        db::DbFault fault;
        auto st = claims::NpbStatement::Load(kPat, kOffice, kMonth, QStringLiteral("1"), fault);
        // A failed load gives an empty result and puts the message into fault. The return is
        // needed because st is dereferenced right after.
        if (!st) {
            state.SkipWithError(fault.message.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(st->lines.rows());
    }
}
BENCHMARK(LoadStatement)->Unit(benchmark::kMillisecond);

void OpenEditorScreen(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        claims::frmEditNpb w;
        if (!w.OpenForm(kPat, kOffice, kMonth, QStringLiteral("1"))) {
            state.SkipWithError("the claim did not open");
            return;
        }
        // Only the hiding is left out of the time. The form is a local of the loop body, so both
        // its construction and its destruction are measured.
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenEditorScreen)->Unit(benchmark::kMillisecond);

void RecalcAfterOneEdit(benchmark::State& state)
{
    prepare();
    db::DbFault fault;
    auto st = claims::NpbStatement::Load(kPat, kOffice, kMonth, QStringLiteral("1"), fault);
    if (!st) {
        state.SkipWithError(fault.message.toStdString().c_str());
        return;
    }
    int times = 1;
    for (auto _ : state) {
        // Runs through 2, 3, 4, 1 and round again, so each edit enters a different number from the
        // edit before it.
        times = times % 4 + 1;
        st->editLine(claims::LnPubTimes, 1, QString::number(times));
        // Reading the patient share from the sums makes the benchmark use a result that lies
        // outside the edited line.
        benchmark::DoNotOptimize(st->sums.text(1, claims::SmPatShare));
    }
}
BENCHMARK(RecalcAfterOneEdit)->Unit(benchmark::kMillisecond);

void SaveStatement(benchmark::State& state)
{
    prepare();
    db::DbFault fault;
    auto st = claims::NpbStatement::Load(kPat, kOffice, kMonth, QStringLiteral("1"), fault);
    if (!st) {
        state.SkipWithError(fault.message.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // A new list for each save, so warnings do not pile up over the iterations. The statement
        // is not edited in between, so the same content is saved each time.
        QStringList warnings;
        if (const db::DbFault f = st->Save(warnings); f.isFault()) {
            state.SkipWithError(f.message.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(SaveStatement)->Unit(benchmark::kMillisecond);

} // namespace
