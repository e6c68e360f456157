// The print hub on a database of 300 fixed patients of a month (with a year
// of earlier months printed, 3,600 state rows): the search of the month as
// the logic runs it, and the hub's 検索 with the list filled again. Run by
// hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_claimout_hub.

#include "bench/BenchMode.h"
#include "claimout/PrintQueue.h"
#include "claimout/ReportStates.h"
#include "claimout/frmSelectReportPat.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::claimout;

namespace {

// The number of patients inserted, and the number of rows both benchmarks expect back.
const int kPatients = tvn::bench::Scaled(300, 20);
const QDate kMonth(2024, 4, 1);

// Fills the database once for the process. The benchmark library may call a benchmark function
// several times while it settles the iteration count, and both functions share this data. The
// static folder stays until the process ends, then is removed with its contents.
void prepare()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    db::setAppPathForTests(dir.path());
    db::programContext().iniFilePathForTests = dir.filePath(QStringLiteral("tavenna.ini"));
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    // One transaction around all the inserts; otherwise each would be committed by itself.
    dao::Transaction t(*d);
    const QStringList family = { "サトウ", "スズキ", "タカハシ", "タナカ", "イトウ", "ワタナベ", "ヤマモト" };
    for (int i = 1; i <= kPatients; ++i) {
        d->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, hidden_pat, insd_no, "
                                  "insr_no, insr_nm) VALUES (?, ?, ?, ?, '1', ?, '131001', '新宿区')"),
            dao::dbFailOnError,
            { i, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("利用者 %1").arg(i),
                family[i % family.size()] + QStringLiteral(" %1").arg(i),
                QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')) });
        // Month 0 is kMonth, in state 1; the eleven months before it are in state 5.
        for (int m = 0; m < 12; ++m)
            d->Execute(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                                      "VALUES (?, ?, 'RESULT', ?)"),
                dao::dbFailOnError,
                { i, Value(DateTime::fromDate(kMonth.addMonths(-m))),
                    Value(m == 0 ? QStringLiteral("1") : QStringLiteral("5")) });
    }
    t.commit();
    d->Close();
}

void BM_SearchMonth(benchmark::State& state)
{
    prepare();
    HubSearch s;
    s.reportType = kRptStatements;
    s.month = kMonth;
    for (auto _ : state) {
        // The session is opened inside the loop, so its cost is part of the measured time.
        db::DbSession session = db::DbSession::Main(true);
        const QList<HubListRow> rows = SearchHub(session.db(), s);
        // Guards the measurement: a search that lists too few or too many patients is reported as
        // an error, not as a time.
        if (rows.size() != kPatients)
            state.SkipWithError("not every patient listed");
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_SearchMonth)->Unit(benchmark::kMillisecond);

void BM_HubList(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    // Pins the clock to a day in the month after kMonth, so what is read through it does not
    // depend on the day of the run.
    Clock::setFixed(QDateTime(QDate(2024, 5, 9), QTime(10, 0)));
    frmSelectReportPat* w = frmSelectReportPat::instance();
    w->setReportType(kRptStatements);
    w->show();
    // Handles the form's first events before the loop, which keeps the opening of the window out
    // of the measured time.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w->cmdSearch_Click();
        QCoreApplication::processEvents(); // the list painted
        if (w->vasList->maxRows() != kPatients)
            state.SkipWithError("not every patient listed");
    }
    delete w;
}
BENCHMARK(BM_HubList)->Unit(benchmark::kMillisecond);

} // namespace
