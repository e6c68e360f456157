// The benefit-management sheets of 300 patients of a month. Budgets: 100
// sheets to PDF under 5 s; the "821" set of 300 patients under 500 ms.
// BM_BuildSheets/n: the hub's print run up to the pages (the vouchers'
// check answered at once, the sheets of n patients built under the print
// lock). BM_SheetsToPdf/n: the pages of n built sheets written as one PDF.
// BM_BenefitSet: the set of the 300 queued patients' sheets (lines "8221"
// and "8211" in the work files) and its output file. BM_BenefitCsvRun: the
// hub's whole CSV run of 300 patients: sheets, queue, set and file.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_benefit.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "claimout/CsvOutput.h"
#include "claimout/CsvPM.h"
#include "claimout/PMRun.h"
#include "claimout/PMTables.h"
#include "claimout/rptServiceBenefit.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::claimout;

namespace {

// fillVouchers makes patients 1 to this number and rows(n) names patients 1 to n, so the sizes
// given to Arg() below (100 and 300, or 5 and 10) must not exceed it.
const int kPatients = tvn::bench::Scaled(300, 20);
// The office that fillVouchers enters with pvd_self_flg '2' and as planner_no of each patient;
// BM_BenefitSet queues its sheets under the same number.
const QString kOwn = QStringLiteral("1370000001");
// fillVouchers writes this month as literal dates (2015, 3, 1), so a change here has to be made
// there too, and has to stay inside the validity periods it enters, which start in April 2014 and
// end in March 2016.
const QDate kMonth(2015, 3, 1);
const QDate kProcess(2015, 4, 1);

// A function's static: the folder is made at the first call and stays until the process ends, so
// the application path and the ini path set from it hold for all benchmarks of one run.
QTemporaryDir& appDir()
{
    static QTemporaryDir d;
    return d;
}

// The benchmarks call this before their timed loop, so its cost is not in the figures.
void fillVouchers()
{
    if (!bench::NewBenchDatabase())
        return;
    db::setAppPathForTests(appDir().path());
    db::programContext().iniFilePathForTests = appDir().filePath(QStringLiteral("tavenna.ini"));
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    // One transaction holds all the inserts, so the file is committed once instead of after each
    // statement.
    dao::Transaction tx(*db);
    const auto date = [](int y, int m, int d) { return Value(DateTime::fromDate(QDate(y, m, d))); };
    db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc43_flg, designate_type, "
                               "pvd_address, pvd_tel) VALUES (?, '居宅介護支援ひまわり', '2', '2', '1', "
                               "'東京都新宿区西新宿1-1', '03-1234-5678')"),
        dao::dbFailOnError, { kOwn });
    db->Execute(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type) VALUES "
        "('1310000002', '訪問看護ステーション', '1', '1'), ('1310000004', 'デイ基準', '1', '2')"));
    // Numbers are padded to a fixed width: patient 7 gets insd_no "0000000007" and a reading
    // ending in 0007, so text order is also number order.
    for (int pat = 1; pat <= kPatients; ++pat) {
        db->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, "
                           "planner, planner_no, hidden_pat, pat_sex, pat_birthday) VALUES (?, ?, ?, ?, ?, "
                           "'131001', '新宿区', '1', ?, '1', '2', ?)"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat),
                QStringLiteral("りようしゃ %1").arg(pat, 4, 10, QLatin1Char('0')),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')), kOwn, date(1940, 1, 2) });
        db->Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                                   "change_apply, apply_type) VALUES (?, '23', ?, ?, '3', '2')"),
            dao::dbFailOnError, { pat, date(2014, 4, 1), date(2016, 3, 31) });
        db->Execute(
            QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES "
                           "(?, ?, 'PMRSLT', '3')"),
            dao::dbFailOnError, { pat, date(2015, 3, 1) });
        // The header copies its data from m_insd, so the patient's row has to be inserted first;
        // with no match the SELECT would add nothing and raise no error. The svc_use_id is the
        // pat_id itself, which is why the inserts below can pass pat for it.
        db->Execute(
            QStringLiteral("INSERT INTO svc_use_header (svc_use_id, pat_id, svc_use_date, temp_flg, "
                           "authorized, hokensha_no, hokensha_nm, hihokensha_no, hihokensha_knm, "
                           "hihokensha_lnm, birthday, sex_cd, stat_level) SELECT pat_id, pat_id, ?, '', '1', "
                           "insr_no, insr_nm, insd_no, pat_knm, pat_nm, pat_birthday, pat_sex, 23 FROM "
                           "m_insd WHERE pat_id=?"),
            dao::dbFailOnError, { date(2015, 3, 1), pat });
        db->Execute(QStringLiteral("INSERT INTO svc_use_limit_of_provision (svc_use_id, svc_class_cd, "
                                   "limit_per_month, apply_from, apply_to) VALUES (?, '1', 26931, ?, ?)"),
            dao::dbFailOnError, { pat, date(2014, 4, 1), date(2016, 3, 1) });
        int line = 0;
        // Three lines for two offices, numbered 1 to 3 by ++line. Their points come to 4000 + 6000
        // + 2500 = 12500, below the monthly limit of 26931 entered above.
        for (const auto& [pvd, type, pts] : { std::tuple { "1310000002", "13", 4000 },
                 std::tuple { "1310000004", "15", 6000 }, std::tuple { "1310000002", "11", 2500 } })
            db->Execute(QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, pvd_cd, svc_type_cd, "
                                       "class_limit_pts, sum_line) VALUES (?, ?, ?, ?, ?, 2)"),
                dao::dbFailOnError,
                { pat, ++line, QString::fromLatin1(pvd), QString::fromLatin1(type), pts });
    }
    tx.commit();
    db->Close();
}

QList<PMRunRow> rows(int n)
{
    QList<PMRunRow> out;
    for (int pat = 1; pat <= n; ++pat) {
        PMRunRow r;
        r.listRow = r.patId = pat;
        r.ym = kMonth;
        r.kubun = 0;
        out.push_back(r);
    }
    return out;
}

// The voucher hook answers with the patient's own number, which is also the svc_use_id that
// fillVouchers gave that patient's voucher, and leaves the faults untouched.
PMRunHooks quietHooks()
{
    PMRunHooks h;
    h.voucher = [](qint32 pat, const QDate&, db::DbFaults&) { return pat; };
    return h;
}

void BM_BuildSheets(benchmark::State& state)
{
    fillVouchers();
    const int n = int(state.range(0));
    // The database is not reset between iterations: from the second one on, the same patients'
    // sheets for the same month are built again.
    for (auto _ : state) {
        const PMSheetRun run = BuildPMSheets(rows(n), kProcess, quietHooks());
        // A run that stopped early would be timed for less work than n sheets, so it is reported
        // as an error instead of as a fast result.
        if (run.run.keys.size() != n) {
            state.SkipWithError(run.run.fault.message.toStdString().c_str());
            break;
        }
    }
    state.counters["sheets"] = n;
}
// Iterations() fixes the count, so the library does not search for one by running time.
BENCHMARK(BM_BuildSheets)
    ->Arg(tvn::bench::Scaled(100, 5))
    ->Arg(tvn::bench::Scaled(300, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));

void BM_SheetsToPdf(benchmark::State& state)
{
    fillVouchers();
    const int n = int(state.range(0));
    // The sheets are built once, outside the timing; each iteration prints the same keys to the
    // same path.
    const PMSheetRun run = BuildPMSheets(rows(n), kProcess, quietHooks());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
    int pages = 0;
    for (auto _ : state) {
        report::PdfPageWriter writer(pdf, QStringLiteral("給付管理票"));
        const PMSheetPrint printed = PrintPMSheets(run.run.keys, writer);
        QString error;
        // One page is expected for each sheet. If the count is wrong, finish() is not called and
        // error stays empty, so the message is then the print fault alone.
        if (printed.pages != n || !writer.finish(&error)) {
            state.SkipWithError((printed.fault + error).toStdString().c_str());
            break;
        }
        pages = writer.pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_SheetsToPdf)
    ->Arg(tvn::bench::Scaled(100, 5))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));

// The 300 patients' sheets built and queued once; each iteration writes the
// set and its output file.
void BM_BenefitSet(benchmark::State& state)
{
    fillVouchers();
    BuildPMSheets(rows(kPatients), kProcess, quietHooks());
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    // Emptied first, so that the queue holds just the sheets that the next statement takes from
    // present_mng_header.
    db->Execute(QStringLiteral("DELETE FROM w_print_queue"));
    db->Execute(
        QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no, opt_flg1) SELECT pat_id, YM, ?, '1' "
                       "FROM present_mng_header"),
        dao::dbFailOnError, { kOwn });
    QTemporaryDir dir;
    int lines = 0;
    for (auto _ : state) {
        const BenefitCsvBuild b = basFncMakeCSVG1(*db, kOwn, kProcess, QDate(2015, 4, 10));
        const WorkSetCheck c = basFncChkWkFile(b.build.name, CsvMode::Benefit);
        QList<QByteArray> all;
        QString fault;
        // The order matters: ReadWorkSetLines fills the lines that WriteCsvOneFile then writes,
        // and neither is called if the set was not built.
        if (!b.build.built() || !ReadWorkSetLines(c.paths, all, fault)
            || !WriteCsvOneFile(
                dir.filePath(QStringLiteral("out.csv")), all, c.header, CsvMediumCode(0), fault)) {
            state.SkipWithError((b.build.fault + fault).toStdString().c_str());
            break;
        }
        // Removes this iteration's work files before the next set is made; the deletion is part of
        // the measured time.
        DeleteWorkSet(c.paths);
        lines = int(all.size());
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_BenefitSet)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(10, 1));

void BM_BenefitCsvRun(benchmark::State& state)
{
    fillVouchers();
    QTemporaryDir dir;
    for (auto _ : state) {
        PMCsvHooks h;
        h.run = quietHooks();
        h.ask = [](const OwnOffice&) { return true; };
        // Stands in for the writer screen: it gets the base name of the work set, and its answer,
        // kCsvDone or -1, tells the run whether the file was written.
        h.write = [&dir](const QString& base) {
            const WorkSetCheck c = basFncChkWkFile(base, CsvMode::Benefit);
            QList<QByteArray> all;
            QString fault;
            return ReadWorkSetLines(c.paths, all, fault)
                    && WriteCsvOneFile(
                        dir.filePath(QStringLiteral("run.csv")), all, c.header, CsvMediumCode(0), fault)
                ? kCsvDone
                : -1;
        };
        // Any message the run would show marks the benchmark as failed with that text; the check
        // of r.end below only leaves the loop.
        h.tell = [&state](const QString& text, int, const QString&) {
            state.SkipWithError(text.toStdString().c_str());
        };
        const CsvRunResult r = MakePMCSV(rows(kPatients), kProcess, QDate(2015, 4, 10), h);
        if (r.end != CsvRunEnd::Written)
            break;
        // false is the answer No to the confirmation, as in the "run-no" child of
        // bench_claim_csv.cpp. The call is inside the loop, so it is timed with the run.
        FixReportStat(false, r.moved);
    }
    state.counters["patients"] = kPatients;
}
BENCHMARK(BM_BenefitCsvRun)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(3, 1));

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QGuiApplication, whose constructor picks the platform. Unlike
    // bench_main_gui.cpp, this replaces a platform already named in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A fixed list of one printer, set before the benchmarks start, keeps the run independent of
    // the printers installed on the machine.
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    return tvn::bench::RunBenchmarks(argc, argv);
}
