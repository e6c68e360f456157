// The patient chooser and the patient list on a database of 5,000 listed
// patients, each with a care-level row: opening the chooser up to its first
// paint (with its first search), one search with the list filled again, and
// the print of all 5,000 patients to PDF (queue, layout and file). Run by
// hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_pat_chooser.

#include "bench/BenchMode.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "masters/PatList.h"
#include "masters/frmSelectPat.h"
#include "masters/rptInsd.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::masters;

namespace {

// Times the chooser window, its search, the bare query and the printing against one database,
// which prepare() builds at its first call and the later benchmarks reuse. Each benchmark calls
// prepare() before its loop, so the building is not timed. Patient ids are expected to run from 1
// to kPatients: the care-level rows and the print keys are made from that range, and the opening
// benchmark checks the list against the same count.
const int kPatients = tvn::bench::Scaled(5000, 100);

// Created at the first call and removed at program exit, so the database, the ini file and the PDF
// share a directory that outlives the single benchmark.
QTemporaryDir& benchDir()
{
    static QTemporaryDir d;
    return d;
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The program's path, ini file and printer list are pointed at the bench's own, so that the
    // machine's settings are not used.
    db::setAppPathForTests(benchDir().path());
    db::programContext().iniFilePathForTests = benchDir().filePath(QStringLiteral("tavenna.ini"));
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    db::DbFilePath = benchDir().filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction t(*d);
    const QStringList family = { "さとう", "すずき", "たかはし", "たなか", "いとう", "わたなべ", "やまもと" };
    for (int i = 1; i <= kPatients; ++i) {
        // No pat_id is given here, while the care-level row below uses i for it, so the fresh
        // table must number its rows from 1 in this order. Patient 7 gets the code 000007, the
        // kana name さとう 7 and the sex 2.
        d->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, "
                           "pat_zip_code, pat_address, pat_tel, hidden_pat, insd_no, planner_nm) VALUES "
                           "(?, ?, ?, ?, #1935/04/01#, '101-0021', ?, '03-3251-0001', '1', ?, ?)"),
            dao::dbFailOnError,
            { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("利用者 %1").arg(i),
                family[i % family.size()] + QStringLiteral(" %1").arg(i), QString::number(1 + i % 2),
                QStringLiteral("東京都千代田区外神田%1").arg(i),
                QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')),
                QStringLiteral("居宅介護支援ひかり") });
        d->Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru) "
                                  "VALUES (?, '23', #2024/04/01#, #2026/03/31#)"),
            dao::dbFailOnError, { i });
    }
    t.commit();
    d->Close();
}

void BM_OpenChooser(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    for (auto _ : state) {
        frmSelectPat* w = frmSelectPat::instance();
        w->show();
        QCoreApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(w->vasList->maxRows());
        // The check and the deletion are not timed. SkipWithError() does not leave the loop body,
        // so the window is deleted even then; the next pass relies on instance() making a new one.
        state.PauseTiming();
        if (w->vasList->maxRows() != kPatients)
            state.SkipWithError("not every patient listed");
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenChooser)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(10, 1));

void BM_Search(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    // The window is opened once, outside the loop, so a pass covers the click, the search and the
    // repaint but not the opening.
    frmSelectPat* w = frmSelectPat::instance();
    w->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w->cmdSearch->click();
        QCoreApplication::processEvents(); // the list painted again
        benchmark::DoNotOptimize(w->vasList->maxRows());
    }
    delete w;
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

// The search's query alone, without the list.
void BM_SearchQuery(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        // Opened in each pass, so the figure includes the opening as well as the query.
        auto d = db::OpenMainDataBase();
        benchmark::DoNotOptimize(SearchPatients(*d, PatSearch {}).size());
    }
}
BENCHMARK(BM_SearchQuery)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

void BM_PrintAllToPdf(benchmark::State& state)
{
    prepare();
    QStringList keys;
    for (int i = 1; i <= kPatients; ++i)
        keys << QString::number(i);
    const QString pdf = benchDir().filePath(QStringLiteral("list.pdf"));
    for (auto _ : state) {
        {
            // The queue is filled within the timed pass, and d goes out of scope before the
            // report's session is opened.
            auto d = db::OpenMainDataBase();
            FillPatPrintQueue(*d, keys);
        }
        const db::DbSession session = db::DbSession::Main(true);
        rptInsd report(session.db());
        if (!report.run())
            state.SkipWithError(report.failure().toStdString().c_str());
        QString error;
        if (!report::writePdf(report.pages(), pdf, report.documentName, &error))
            state.SkipWithError(error.toStdString().c_str());
        // Overwritten in each pass, so the last report's page count is shown.
        state.counters["pages"] = report.pages().count();
    }
}
BENCHMARK(BM_PrintAllToPdf)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(3, 1));

} // namespace
