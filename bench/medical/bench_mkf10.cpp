// The medical invoices of an office and month: 300 queued statements (half
// of them social insurance, some with public expenses, the rest national
// insurance of twelve insurers and late-elderly insurance of five), built in
// one transaction as the print run builds them. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_mkf10.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "db/DbSession.h"
#include "medical/MkF10.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace tvn;
using namespace tvn::medical;

namespace {

// Times the building of one month's medical invoices from a queue of statements. prepare() writes
// each statement together with its queue entry, spreading them over three kinds of insurance.
// Every pass then builds all invoices in a transaction of its own and commits it within the
// measured time.
constexpr int kStatements = 300;
const QString kOffice = QStringLiteral("1371234567");
const QDate kMonth(2024, 5, 1);

void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    const Value ym(DateTime::fromDate(kMonth));
    conn->Execute(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, jigyoushashimei) VALUES (?, '本店', '代表')"),
        dao::dbFailOnError, { kOffice });
    for (int pat = 1; pat <= kStatements; ++pat) {
        // The defaults serve odd patients; even ones are changed to national insurance, and
        // multiples of five override either choice. Of 300 statements this leaves 120, 120 and 60.
        int f05 = 1;
        int f06 = 0;
        QString insurer = QStringLiteral("協会けんぽ");
        QString insurerNo = QStringLiteral("01130012");
        if (pat % 2 == 0) {
            f05 = 2;
            insurer = QStringLiteral("国保%1").arg(pat / 2 % 12);
            // The remainder runs from 0 to 11 and is padded to three digits: patient 26 gives 13 %
            // 12 = 1, hence 67130001.
            insurerNo = QStringLiteral("67130%1").arg(pat / 2 % 12, 3, 10, QLatin1Char('0'));
        }
        if (pat % 5 == 0) {
            f05 = 4;
            f06 = 1;
            insurer = QStringLiteral("広域連合%1").arg(pat / 5 % 5);
            insurerNo = QStringLiteral("39130012");
        }
        // The test for four comes first, so patient 12 gets 3 although it also divides by three.
        const int f07 = pat % 4 == 0 ? 3 : pat % 3 == 0 ? 2 : 1;
        conn->Execute(
            QStringLiteral(
                "INSERT INTO print_work01 (f00, pat_id, pvd_no, f02, f04, f05, f06, f07, f08, f15, f18, "
                "f24, f73, f74, f75, f84, f85, f88, f89, f90, f91, f114, f116, med_insr_nm) "
                "VALUES (?, ?, ?, ?, '1234567', ?, ?, ?, ?, ?, ?, '東京都\r\n本店\r\n03', 8, 5, 3, "
                "83000, NULL, 1000, 100, 2000, 200, ?, ?, ?)"),
            dao::dbFailOnError,
            { pat, pat, kOffice, ym, f05, f06, f07, pat % 6, insurerNo, QStringLiteral("利用者%1").arg(pat),
                QStringLiteral("%1(公費)").arg(10 + pat % 13), QStringLiteral("%1(公費)").arg(50 + pat % 7),
                insurer });
        // The entry repeats the patient, month and office of the statement just written, which
        // ties the two together.
        conn->Execute(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (?, ?, ?)"),
            dao::dbFailOnError, { pat, ym, kOffice });
    }
    tx.commit();
}

void BuildMedicalInvoices(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        state.SkipWithError(session.fault().message.toStdString().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QString shaho;
        QString kokuho;
        QString kouki;
        // A failed build returns before the commit below, so its partial work is not committed.
        dao::Transaction run(session.db());
        const MakeF10Result r = basFncMakeF10_2(
            session.db(), kMonth, kOffice, QDate(2024, 6, 10), shaho, kokuho, kouki, nullptr);
        if (!r.ok) {
            state.SkipWithError(r.fault.toStdString().c_str());
            return;
        }
        run.commit();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // A list with two commas holds three entries, so two commas in kokuho and none in kouki
        // give 1 + 3 + 1 = 5; shaho counts as one. Each pass overwrites the figure.
        state.counters["invoices"] = double(1 + kokuho.count(u',') + 1 + kouki.count(u',') + 1);
    }
    state.counters["build_ms"] = total / double(state.iterations());
}
BENCHMARK(BuildMedicalInvoices)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

} // namespace
