// The vouchers of 100 patients to one PDF. Budget: under 5 s.
// BM_HundredVouchersToOnePdf: 100 stored vouchers (each of 20 service lines,
// so two pages, with day counts on eight days a line) laid out by the voucher
// page design and written to one PDF, as a month's batch print would.
// BM_HundredPatientsMonthToVouchersPdf: the whole road from the month's
// recorded visits of 100 patients: each voucher built as the voucher dialog
// builds it, then all of them printed to one PDF.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_vouchers.
#include "bench/BenchDatabase.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "schedule/ScheduleTables.h"
#include "schedule/SvcUse.h"
#include "schedule/SvcUseDialog.h"
#include "schedule/rptServiceVote.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace tvn;

namespace {
// The deletions between the timed builds; a benchmark run shows no faults.
tvn::db::DbFaults g_deleteFaults;

constexpr int kPatients = 100;
constexpr int kLines = 20;

QList<qint32> fillVouchers(const QString& path)
{
    db::createNewDatabase(path);
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    dao::Transaction tx(*db);
    QList<qint32> ids;
    const Value month(DateTime::fromDate(QDate(2020, 6, 1)));
    for (int pat = 1; pat <= kPatients; ++pat) {
        db->Execute(
            QStringLiteral("INSERT INTO svc_use_header (pat_id, svc_use_date, temp_flg, authorized, "
                           "hokensha_no, hokensha_nm, jigyosha_nm, hihokensha_no, hihokensha_lnm, "
                           "birthday, sex_cd, stat_level) VALUES (?, ?, '', '1', '131011', '千代田区', "
                           "'自社居宅介護支援', ?, ?, ?, '2', 23)"),
            dao::dbFailOnError,
            { pat, month, QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')),
                QStringLiteral("利用者 %1").arg(pat), Value(DateTime::fromDate(QDate(1935, 3, 3))) });
        auto rs = db->OpenRecordset(QStringLiteral("SELECT MAX(svc_use_id) FROM svc_use_header"));
        const qint32 id = qint32(rs->value(0).toInt());
        rs->Close();
        ids << id;
        db->Execute(QStringLiteral("INSERT INTO svc_use_limit_of_provision (svc_use_id, svc_class_cd, "
                                   "limit_per_month, apply_from, apply_to) VALUES (?, '1', 26931, ?, ?)"),
            dao::dbFailOnError,
            { id, Value(DateTime::fromDate(QDate(2020, 4, 1))),
                Value(DateTime::fromDate(QDate(2021, 3, 1))) });
        for (int line = 0; line < kLines; ++line) {
            db->Execute(
                QStringLiteral("INSERT INTO svc_use_contents (svc_use_id, svc_con_cd, svc_con, "
                               "svc_type_cd, svc_class_cd, pvd_cd, pvd_nm, time_from, time_to, time_flg) "
                               "VALUES (?, ?, '訪看Ｉ２', '13', '1', '1310000001', "
                               "'訪問看護ステーション本店', ?, ?, '1')"),
                dao::dbFailOnError,
                { id, QStringLiteral("13%1").arg(1111 + line),
                    Value(DateTime::fromTime(QTime(8 + line % 10, 0))),
                    Value(DateTime::fromTime(QTime(9 + line % 10, 0))) });
            auto con = db->OpenRecordset(QStringLiteral("SELECT MAX(svc_con_id) FROM svc_use_contents"));
            const qint64 conId = con->value(0).toInt();
            con->Close();
            for (int day = 1 + line % 4; day <= 30; day += 4)
                db->Execute(
                    QStringLiteral("INSERT INTO svc_use_monthly_plan_result (svc_con_id, Day, PL, rs) "
                                   "VALUES (?, ?, 1, 1)"),
                    dao::dbFailOnError, { conId, day });
        }
    }
    tx.commit();
    db->Close();
    return ids;
}

// Lays out the provision voucher of each id of the database at path and
// writes all pages to one PDF; false after SkipWithError on a failure.
bool printVouchers(
    benchmark::State& state, const QList<qint32>& ids, const QString& path, const QString& pdf, int& pages)
{
    report::Pages all;
    for (qint32 id : ids) {
        schedule::rptServiceVote vote;
        if (!vote.PRsvcExec(id, path, QStringLiteral("P"), false, g_deleteFaults) || !vote.run()) {
            state.SkipWithError("a voucher did not lay out");
            return false;
        }
        all.append(vote.pages());
    }
    if (!report::writePdf(all, pdf, QStringLiteral("vouchers"))) {
        state.SkipWithError("the PDF was not written");
        return false;
    }
    pages = all.count();
    return true;
}

void BM_HundredVouchersToOnePdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tvn"));
    const QList<qint32> ids = fillVouchers(path);
    const QString pdf = dir.filePath(QStringLiteral("vouchers.pdf"));
    int pages = 0;
    for (auto _ : state)
        if (!printVouchers(state, ids, path, pdf, pages))
            break;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_HundredVouchersToOnePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole road ---------------------------------------------------------------

constexpr int kVisits = 12;

// The station's own care-plan office, an insurer, and kPatients patients
// whose plans that office makes, each with a care level and kVisits
// recorded nurse visits of bench::kVisitMonth.
void fillMonthOfPatients()
{
    if (!bench::NewBenchDatabase())
        return;
    bench::FillMonthOfVisits(kPatients, kVisits);
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_tel, pvd_man_nm, pvd_self_flg, "
                                 "svc43_flg) VALUES ('1370000001', '自社居宅介護支援', '03-1234-5678', ?, "
                                 "'2', '2')"),
        dao::dbFailOnError, { QStringLiteral("看護 花子\t介護 太郎") });
    conn->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
    for (int pat = 1; pat <= kPatients; ++pat)
        conn->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, "
                           "insr_no, insr_nm, insd_no, ins_rate, planner, planner_no, planner_nm) VALUES (?, "
                           "?, ?, 'リヨウシャ', ?, ?, '131011', '千代田区', ?, 90, '1', '1370000001', "
                           "'自社居宅介護支援')"),
            dao::dbFailOnError,
            { pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')),
                QStringLiteral("利用者 %1").arg(pat), QString::number(1 + pat % 2),
                Value(DateTime::fromDate(QDate(1930 + pat % 20, 3, 3))),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
    tx.commit();
    conn->Close();
}

// Wall and CPU time (of the whole process) summed over the runs of a phase.
struct PhaseClock {
    QElapsedTimer wall;
    std::clock_t cpuStart = 0;
    double wallMs = 0;
    double cpuMs = 0;

    void start()
    {
        cpuStart = std::clock();
        wall.start();
    }
    void stop()
    {
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        cpuMs += double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    }
    void report(benchmark::State& state, const std::string& name) const
    {
        state.counters[name + "_wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
        state.counters[name + "_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    }
};

// The voucher of each patient of the month as the voucher dialog opened from
// the schedule's results mode builds it on "印刷": the form as it loads, the
// month's results converted into service-code lines, the build. "" when
// every patient has a voucher, else what failed.
QString buildVouchers(QList<qint32>& ids)
{
    for (int pat = 1; pat <= kPatients; ++pat) {
        const schedule::SvcUseForm form
            = schedule::LoadSvcUseForm(pat, bench::kVisitMonth, schedule::kFlagResultVoucher, true);
        svccode::SvcCdFaults faults;
        const QString error = schedule::PrepareSvcUseLines(pat, bench::kVisitMonth, QString(), true, &faults);
        if (!error.isEmpty() || svccode::AnyStops(faults))
            return QStringLiteral("patient %1: the month did not convert: %2").arg(pat).arg(error);
        const qint32 id = schedule::CreateSvcUse(form);
        if (id <= 0)
            return QStringLiteral("patient %1: no voucher: %2")
                .arg(pat)
                .arg(schedule::SvcUseBuildProblemText(id));
        ids << id;
    }
    return {};
}

qint64 voucherLines()
{
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    const qint64 lines
        = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM svc_use_contents"))->value(0).toInt();
    conn->Close();
    return lines;
}

// Build and print are timed together and, in the counters, apart. The
// results-mode vouchers are deleted after each run, as the dialog does when
// it closes; that is not timed.
void BM_HundredPatientsMonthToVouchersPdf(benchmark::State& state)
{
    fillMonthOfPatients();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("vouchers.pdf"));
    PhaseClock build, print;
    int pages = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        QList<qint32> ids;
        build.start();
        const QString error = buildVouchers(ids);
        build.stop();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        lines = voucherLines();
        state.ResumeTiming();
        if (lines == 0) {
            state.SkipWithError("the vouchers hold no service lines");
            break;
        }
        print.start();
        const bool printed = printVouchers(state, ids, db::DbFilePath, pdf, pages);
        print.stop();
        if (!printed)
            break;
        state.PauseTiming();
        for (qint32 id : ids)
            static_cast<void>(schedule::DelSvcUse(id, g_deleteFaults));
        state.ResumeTiming();
    }
    build.report(state, "build");
    print.report(state, "print");
    state.counters["lines"] = double(lines);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_HundredPatientsMonthToVouchersPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
