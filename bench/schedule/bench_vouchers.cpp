// The vouchers of 100 patients (each of 20 service lines, so two pages, with
// day counts on eight days a line) laid out by the voucher page design and
// written to one PDF, as a month's batch print would. Budget: under 5 s.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_vouchers.
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "schedule/rptServiceVote.h"

#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

using namespace tvn;

namespace {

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

void BM_HundredVouchersToOnePdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.tvn"));
    const QList<qint32> ids = fillVouchers(path);
    const QString pdf = dir.filePath(QStringLiteral("vouchers.pdf"));
    int pages = 0;
    for (auto _ : state) {
        report::Pages all;
        for (qint32 id : ids) {
            schedule::rptServiceVote vote;
            if (!vote.PRsvcExec(id, path, QStringLiteral("P"), false) || !vote.run())
                state.SkipWithError("a voucher did not lay out");
            all.append(vote.pages());
        }
        if (!report::writePdf(all, pdf, QStringLiteral("vouchers")))
            state.SkipWithError("the PDF was not written");
        pages = all.count();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_HundredVouchersToOnePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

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
