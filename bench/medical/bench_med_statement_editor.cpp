// The medical statement editor on a statement whose every item field holds a
// value, with its month's receipt: opening it (the row and items read and
// the whole screen filled offscreen), recomputing after one count is typed,
// and a save with its receipt. Budgets: open under 300 ms, recompute under
// 20 ms, save under 100 ms. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON,
// then bench/bench_med_statement_editor.
#include "bench/BenchDatabase.h"
#include "medical/Form2H2804.h"
#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"
#include "medical/MedStatementData.h"

#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::medical;

namespace {

constexpr qint32 kStatement = 1;
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2025, 5, 1);

void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, hidden_pat) "
                                 "VALUES (1, '1', '利用者', 'リヨウシャ', '1')"),
        dao::dbFailOnError);
    conn->Execute(
        QStringLiteral("INSERT INTO print_work01 (id, f00, pat_id, pvd_no, f02, f05, f06, f07, f08, "
                       "f15, f18, f26, f94, tokki7) VALUES (?, 1, 1, ?, ?, 1, 0, 1, 1, '06130012', "
                       "'利用者', '肺炎', '0101010101010101010101010101010', '7 同一日\t')"),
        dao::dbFailOnError, { kStatement, kOffice, Value(DateTime::fromDate(kMonth)) });
    // Every item field holds a value its box takes (a price or an amount
    // 5550, a count of days or visits 3), so that the save goes through.
    for (const MedField& f : MedStatementFields())
        if (IsMedItemBinding(f.number))
            conn->Execute(QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (?, ?, ?)"),
                dao::dbFailOnError,
                { kStatement, f.number, MedFieldBox(f).holds(Currency::fromInt(5550)) ? 5550 : 3 });
    tx.commit();
    clsMedBillForPatHeaderCollection month;
    month.InitClass(1, DateTime::fromDate(kMonth), kOffice);
    MedBillHeaderPtr r = month.GetNewHeader();
    r->MBH_SeikyuuFrom = DateTime::fromDate(kMonth);
    r->MBH_SeikyuuTo = DateTime::fromDate(kMonth.addMonths(1).addDays(-1));
    r->MBH_Futan = QStringLiteral("3割");
    r->ReplaceDetail(*CreateMedBillForPatDetail(0, 3, false));
    month.Add(r);
    month.SaveToDB(*conn);
}

void OpenEditorScreen(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        Form2H2804 w;
        if (!w.LoadData(kStatement)) {
            state.SkipWithError("the statement did not open");
            return;
        }
    }
}
BENCHMARK(OpenEditorScreen)->Unit(benchmark::kMillisecond);

void RecalcAfterOneEdit(benchmark::State& state)
{
    prepare();
    Form2H2804 w;
    if (!w.LoadData(kStatement)) {
        state.SkipWithError("the statement did not open");
        return;
    }
    QLineEdit* count = w.field(11002);
    int n = 1;
    for (auto _ : state) {
        n = n % 9 + 1;
        count->setText(QString::number(n));
        Q_EMIT count->textEdited(count->text()); // as typed
        benchmark::DoNotOptimize(w.field(84)->text());
    }
}
BENCHMARK(RecalcAfterOneEdit)->Unit(benchmark::kMillisecond);

void SaveWithReceipt(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Main();
    MedStatementValues v;
    db::DbFault fault;
    if (LoadMedStatement(session.db(), kStatement, v, fault) != MedLoadResult::Loaded) {
        state.SkipWithError("the statement did not load");
        return;
    }
    int n = 1;
    for (auto _ : state) {
        n = n % 9 + 1;
        v.fields[11002] = QString::number(n);
        RecalcMedStatement(v, 11002);
        if (const db::DbFault f = SaveMedStatement(session.db(), v); f.isFault()) {
            state.SkipWithError(f.message.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(SaveWithReceipt)->Unit(benchmark::kMillisecond);

} // namespace
