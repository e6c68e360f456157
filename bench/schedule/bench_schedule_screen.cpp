// The schedule screen and its chooser as a user meets them, offscreen:
// opening the screen on a month of 60 day items with its weekly plan (the
// load, the calendar, the lists shown), the confirm of that month, and the
// chooser listing 5,000 patients. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_schedule_screen.
#include "bench/schedule/BenchMonth.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/win/MsgBox.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/frmSc_Main.h"
#include "schedule/frmSelectPat4CP.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::schedule;

namespace {
// What the timed calls meet; a benchmark run reads no faults.
tvn::db::DbFaults g_faults;

using namespace tvn::schedule::bench;

ScMainState sixtyItemsState()
{
    ScMainState s;
    s.month = kMonth;
    s.calendar = FillMonthCalendar(kMonth.year, kMonth.month, {});
    s.days = sixtyItems();
    s.weekly = weekly();
    return s;
}

void prepare()
{
    if (!createDatabaseOnce())
        return;
    const ScMainState s = sixtyItemsState();
    if (ReplaceMonthlyPlan(kMonth, s.days, s.weekly, g_faults) != 0)
        qFatal("the month of the fixture was not stored");
    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    for (int i = 1; i <= 5000; ++i)
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_zip_code, "
                                   "pat_address, pat_tel, hidden_pat) VALUES (?, ?, ?, '2', '100-0001', "
                                   "'東京都千代田区千代田1-1', '03-1234-5678', '1')"),
            dao::dbFailOnError,
            { QString::number(100000 + i), QStringLiteral("利用者%1").arg(i),
                QStringLiteral("リヨウシャ%1").arg(i) });
    tx.commit();
    db->Close();
}

void OpenScreenOnSixtyItems(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        auto* w = new frmSc_Main;
        w->setPatient(kMonth.patId, QStringLiteral("100"), QStringLiteral("山田 花子"), 2020, 6);
        w->SetupScMain(kModeResult);
        w->show();
        QApplication::processEvents();
        if (w->state().days[1].items.size() != 2)
            state.SkipWithError("the month did not load");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}
// Once first, when nothing of the screen or the database layer is warm yet,
// then as often as the library likes.
BENCHMARK(OpenScreenOnSixtyItems)
    ->Name("OpenScreenOnSixtyItemsFirstTime")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(OpenScreenOnSixtyItems)->Unit(benchmark::kMillisecond);

// Answers OK to the add-on frequency question the month's items raise,
// as a user confirming the month does.
class AnswerOk : public win::MessageService {
public:
    AnswerOk() { previous_ = win::setMessageService(this); }
    ~AnswerOk() override { win::setMessageService(previous_); }
    int ask(const win::MsgBoxRequest&) override
    {
        ++asked;
        return win::vbOK;
    }
    int asked = 0;

private:
    win::MessageService* previous_ = nullptr;
};

void ConfirmSixtyItems(benchmark::State& state)
{
    prepare();
    AnswerOk answers;
    ScMainState s = sixtyItemsState();
    // The month as a screen loads it; each confirm keeps the stamp current.
    s.stored = ReadMonthStamp(kMonth, g_faults).value_or(db::RowStamp {});
    for (auto _ : state) {
        s.regChanged = true;
        if (ConfirmMonth(s, g_faults, g_faults) != ConfirmResult::Saved)
            state.SkipWithError("the confirm failed");
    }
    state.counters["questions"] = double(answers.asked) / double(state.iterations());
}
BENCHMARK(ConfirmSixtyItems)->Unit(benchmark::kMillisecond);

void ChooserWith5000Patients(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        auto* w = new frmSelectPat4CP;
        w->OpenForm(kModeResult);
        QApplication::processEvents();
        if (w->vasList->maxRows() != 5000)
            state.SkipWithError("the list is not whole");
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(ChooserWith5000Patients)->Unit(benchmark::kMillisecond);

} // namespace
