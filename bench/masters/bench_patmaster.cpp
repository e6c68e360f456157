// Opening a patient in the patient master (budget 100 ms), on a database of
// 5,000 patients, each with two care-level rows, two medical rows and one
// public expense, and 300 provider offices: the screen's loading, the
// patient's row, both grids with their selected rows, and the first paint.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_patmaster.
#include "bench/BenchMode.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "masters/frmPatMaster.h"
#include "platform/win/MsgBox.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;

namespace {

// Times a new patient-master window from its construction to the first paint. preparePatients()
// fills the database once, before the loop, with a known number of rows per patient, and
// BM_OpenPatientInMaster() checks the grids against those numbers. Closing and deleting the window
// are kept out of the time.
constexpr int kPatients = 5000;
constexpr int kOffices = 300;

// The static directory keeps the file until the program ends, and done makes later calls return at
// once, so repeated runs share one database.
void preparePatients()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    db::setAppPathForTests(dir.path());
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction t(*d);
    // Office 1 gets the flag 2, multiples of 3 get 3 and the rest 1, which makes 1, 100 and 199 of
    // the 300. Office 2 becomes 1300000002, the planner number in the care-level rows below.
    for (int i = 1; i <= kOffices; ++i)
        d->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, ?, ?)"),
            dao::dbFailOnError,
            { QStringLiteral("13%1").arg(i, 8, 10, QLatin1Char('0')),
                QStringLiteral("居宅介護支援センター%1").arg(i), i == 1 ? "2" : (i % 3 == 0 ? "3" : "1") });
    for (int i = 1; i <= kPatients; ++i) {
        // pat_id is left to the table, while the history rows below use i for it, so the new table
        // must number from 1 in this order.
        d->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, pat_address, "
                           "insr_no, insd_no, disease, kijunkokuji2_1, kijunkokuji2_1_cd) VALUES (?, ?, ?, "
                           "'2', #1935/04/01#, ?, '131011', ?, ?, '41', '01 45')"),
            dao::dbFailOnError,
            { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("利用者 %1").arg(i),
                QStringLiteral("りようしゃ %1").arg(i), QStringLiteral("東京都千代田区一番町%1").arg(i),
                QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')),
                QStringLiteral("脳梗塞\r\n高血圧\r\n\r\n") });
        // Two periods that meet without a gap: 2023/04/01 to 2024/03/31, then 2024/04/01 to
        // 2025/03/31.
        for (int year : { 2023, 2024 })
            d->Execute(
                QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                               "apply_type, change_apply, ins_rate, planner, planner_no, planner_nm) VALUES "
                               "(?, '22', ?, ?, '2', '3', 90, '1', '1300000002', '居宅介護支援センター2')"),
                dao::dbFailOnError,
                { i, DateTime::fromDate(QDate(year, 4, 1)), DateTime::fromDate(QDate(year + 1, 3, 31)) });
        // One statement stores both rows, so i is bound twice; the first row ends on 2024/03/31,
        // the second has no end date.
        d->Execute(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insd_no, valid_thru, "
                                  "med_ins_type, med_ins_rate, ins_self_flg) VALUES (?, '39131015', 'A1', "
                                  "#2024/03/31#, '4', 9, '4'), (?, '39131015', 'A2', NULL, '4', 7, '5')"),
            dao::dbFailOnError, { i, i });
        d->Execute(
            QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no) VALUES (?, "
                           "1201, '12345678', '7654321')"),
            dao::dbFailOnError, { i });
    }
    t.commit();
    d->Close();
}

void BM_OpenPatientInMaster(benchmark::State& state)
{
    preparePatients();
    win::ScriptedMessages msgs;
    long id = 1;
    for (auto _ : state) {
        auto* w = new masters::frmPatMaster;
        w->setFirstBoot(false);
        w->setPatID(id);
        w->show();
        QCoreApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(w->PatInfoLoaded());
        state.PauseTiming();
        // Two care-level and two medical rows are stored per patient; the check runs while the
        // clock is stopped.
        if (w->vasNSHist->maxRows() != 2 || w->vasMedHist->maxRows() != 2)
            state.SkipWithError("the rows are missing");
        w->close();
        delete w;
        // The result stays within 1 to kPatients, the ids that exist: 1 leads to 7919 % 5000 + 1 =
        // 2920, and 2920 to 3481.
        id = id * 7919 % kPatients + 1; // spread over the file
        state.ResumeTiming();
    }
    // A message asked on the way means that more than a plain opening was timed, so the run is
    // reported as failed with the prompts as its text.
    if (!msgs.asked().isEmpty())
        state.SkipWithError(msgs.prompts().join(u'|').toStdString().c_str());
}
BENCHMARK(BM_OpenPatientInMaster)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(50, 1));

} // namespace
