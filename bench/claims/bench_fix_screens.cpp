// The fixing screen, the claim chooser and the patient-bill editor on a
// database of 5,000 patients with three months of report states, claim forms,
// medical statements and bill lines each: the fixing list of a month (the
// query alone, and the search of the screen with its list filled), opening
// the chooser and the bill editor up to their first paint, and one bill save.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_fix_screens.

#include "bench/BenchMode.h"
#include "claims/ClaimChooser.h"
#include "claims/FixList.h"
#include "claims/PatientBill.h"
#include "claims/frmEditInsdBill.h"
#include "claims/frmFixResult.h"
#include "claims/frmSelectNpb.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::claims;

namespace {

// Times the fixing list, the claim chooser, the bill editor and a bill save against one temporary
// database. Every benchmark calls prepare() first, which sets the database path and fills the
// tables once for the whole process. The screen benchmarks pump the Qt event loop by hand, because
// nothing is painted while a benchmark function holds the thread, and the chooser and editor
// windows are destroyed with the clock stopped. The save benchmark keeps one session open and
// hands the stamp of each save to the next.
const int kPatients = tvn::bench::Scaled(5000, 100);
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2019, 3, 1);

QTemporaryDir& benchDir()
{
    static QTemporaryDir d;
    return d;
}

Value month(int m)
{
    return Value(DateTime::fromDate(QDate(2019, m, 1)));
}

void prepare()
{
    // Google Benchmark enters a function several times while it settles the number of iterations,
    // and again for each argument, so this flag keeps the tables from being filled twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    db::setAppPathForTests(benchDir().path());
    db::programContext().iniFilePathForTests = benchDir().filePath(QStringLiteral("tavenna.ini"));
    // The path has to be set before the database is created, since both the creation and the
    // opening below take it from here.
    db::DbFilePath = benchDir().filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    // A patient gets one row in m_insd and 11 rows a month, 34 in all, so 5,000 patients make
    // 170,000 inserts. One transaction saves a commit for each of them.
    dao::Transaction t(*d);
    d->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc43_flg) VALUES (?, "
                              "'訪問看護ステーション本店', '2', '2')"),
        dao::dbFailOnError, { kOffice });
    const QStringList family = { "さとう", "すずき", "たかはし", "たなか", "いとう", "わたなべ", "やまもと" };
    for (int i = 1; i <= kPatients; ++i) {
        // Patient 42 gets the code 000042, the insured number 0000000042 and, as 42 % 7 is 0, the
        // first family name of the list.
        d->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, "
                           "hidden_pat, planner_no) VALUES (?, ?, ?, ?, ?, '131001', '新宿区', '1', ?)"),
            dao::dbFailOnError,
            { i, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("利用者 %1").arg(i),
                family[i % family.size()] + QStringLiteral(" %1").arg(i),
                QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')), kOffice });
        // The condition below groups as (m == 3 || i % 3) ? "1" : "0". Patient 3 gets "0" for
        // January and February and "1" for March; patient 4 gets "1" for all three months.
        for (int m = 1; m <= 3; ++m) {
            // Every third patient has an unfixed earlier month.
            const QString stat = m == 3 || i % 3 ? QStringLiteral("1") : QStringLiteral("0");
            for (const char* type : { "RESULT", "MedRSLT", "SvcUse" })
                d->Execute(
                    QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                                   "VALUES (?, ?, ?, ?)"),
                    dao::dbFailOnError, { i, month(m), QString::fromLatin1(type), stat });
            for (const char* form : { "1", "4", "6" })
                d->Execute(
                    QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (?, ?, ?, ?)"),
                    dao::dbFailOnError, { i, kOffice, month(m), QString::fromLatin1(form) });
            d->Execute(
                QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
                dao::dbFailOnError, { i, i, kOffice, month(m) });
            d->Execute(
                QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, pat_share) VALUES "
                               "(?, ?, ?, '13', 1200)"),
                dao::dbFailOnError, { i, kOffice, month(m) });
            // The remainder limits the item names to 40 different ones. Patient 39 gets the
            // numbers 0, 1 and 2, the same in each month.
            for (int line = 1; line <= 3; ++line)
                d->Execute(
                    QStringLiteral("INSERT INTO t_bill_cover_all (pat_id, pvd_no, ym, line_no, item_name, "
                                   "amount) VALUES (?, ?, ?, ?, ?, 100)"),
                    dao::dbFailOnError,
                    { i, kOffice, month(m), line, QStringLiteral("費目%1").arg((i + line) % 40) });
        }
    }
    t.commit();
    d->Close();
}

void BM_FixListQuery(benchmark::State& state)
{
    prepare();
    FixListFilter f;
    f.month = kMonth;
    f.unfixedOnly = state.range(0) != 0;
    for (auto _ : state) {
        // The session is opened inside the loop, so its cost is part of the measured time.
        db::DbSession session = db::DbSession::Main(true);
        const QList<FixListRow> rows = ReadFixList(session.db(), f);
        benchmark::DoNotOptimize(rows.size());
        // Assigned, not added up, so the counter shows the row count of the last iteration.
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(BM_FixListQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FixListSearch(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    auto* w = new frmFixResult;
    w->setMonth(kMonth);
    w->chkUnfixed->setChecked(state.range(0) != 0);
    w->show();
    // Handles the events of show() before the loop, so the first paint of the form is not charged
    // to the first search.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w->cmdSearch_Click();
        QCoreApplication::processEvents(); // the list painted
        state.counters["rows"] = double(w->vasList->maxRows());
    }
    delete w;
}
BENCHMARK(BM_FixListSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenChooser(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    QWidget opener;
    for (auto _ : state) {
        if (!OpenClaimChooser(&opener, kPatients / 2, kMonth, QStringLiteral("npb")))
            state.SkipWithError("the chooser did not open");
        QCoreApplication::processEvents(); // the first paint
        state.PauseTiming();
        // Removes the chooser untimed, so the next iteration has to open a new one instead of
        // meeting this one.
        delete frmSelectNpb::current();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenChooser)->Unit(benchmark::kMillisecond);

void BM_OpenBillEditor(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    QWidget chooser;
    for (auto _ : state) {
        if (!frmEditInsdBill::OpenForm(&chooser, kPatients / 2, kOffice, kMonth))
            state.SkipWithError("the editor did not open");
        QCoreApplication::processEvents(); // the first paint
        state.PauseTiming();
        // OpenForm hands back no editor to delete, so the open ones are looked up among the
        // top-level widgets.
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmEditInsdBill*>(w))
                editors << w;
        // Deleting one widget can destroy others along with it. A QPointer turns null when that
        // happens, and deleting null does nothing.
        for (const QPointer<QWidget>& w : editors)
            delete w.data();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBillEditor)->Unit(benchmark::kMillisecond);

void BM_SaveBill(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Main();
    const BillKey key { kPatients / 2, kOffice, kMonth };
    PatientBill bill;
    bill.coverAll[0] = { QStringLiteral("おむつ代"), Currency::fromInt(1200) };
    bill.coverAll[2] = { QStringLiteral("交通費"), Currency::fromInt(300) };
    bill.forPat[1] = { QStringLiteral("複写代"), Currency::fromInt(40) };
    bill.tax = Currency::fromInt(110);
    bill.careOffice = QStringLiteral("訪問看護ステーション本店");
    // The first save needs the stamp of the bill as it stands now; later ones use the stamp left
    // by the save before.
    db::RowStamp stamp = ReadBillStamp(session.db(), key);
    int n = 0;
    for (auto _ : state) {
        // The rising number makes each bill differ from the one saved just before, so no save
        // repeats unchanged content.
        bill.forPat[4] = { QStringLiteral("回数"), Currency::fromInt(++n) };
        const BillSave saved = SavePatientBill(session.db(), key, bill, stamp);
        // A save can fail in two ways: with a database fault, or without one but with a stamp
        // check that ends in something other than Saved.
        if (saved.fault.isFault() || saved.check != db::StampCheck::Saved)
            state.SkipWithError("the save failed");
        stamp = saved.savedStamp;
    }
}
BENCHMARK(BM_SaveBill)->Unit(benchmark::kMillisecond);

} // namespace
