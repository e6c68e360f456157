// The patients' bills and receipts of a month. Budget: the bills and
// receipts (two pages a patient) to PDF at 0.9 times the pages per second
// of bare drawing or better, with peak memory that does not grow with the
// number of pages (1,200 patients within 1.1 times 300).
// bench/bench_insdbill: every queued patient in bill-and-receipt mode, 300
// and 1,200 patients, measured against bare drawing, a fresh process per
// sample (bench/report/PdfRunBench.h; --patients, --pairs, --dir, --check).
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON.
#include "bench/BenchDatabase.h"
#include "bench/report/PdfRunBench.h"
#include "claimout/InsdBill.h"
#include "claimout/rptInsdBill.h"
#include "db/MainDatabase.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"

#include <QGuiApplication>

using namespace tvn;

namespace {

constexpr int kLines = 8;
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2020, 6, 1);

// Fills the database at db::DbFilePath with the claims of n patients.
void fillClaims(int patients)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    const Value ym(DateTime::fromDate(kMonth));
    db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pvd_address, pvd_tel, "
                               "svc00_manager_nm, bankname, branchname, accounttype, accountnumber, "
                               "accountname) VALUES (?, '訪問看護ステーション本店', '2', "
                               "'東京都新宿区西新宿1-1', '03-1234-5678', '管理太郎', 'みどり銀行', "
                               "'新宿支店', '普通', '1234567', 'ホウモンカンゴ')"),
        dao::dbFailOnError, { kOffice });
    static const char* const codes[]
        = { "131111", "131112", "134111", "137000", "132111", "131211", "131311", "136111" };
    for (int pat = 1; pat <= patients; ++pat) {
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no) "
                                   "VALUES (?, ?, ?, 'りようしゃ', ?, '131001')"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
        for (int i = 0; i < kLines; ++i)
            db->Execute(QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, "
                                       "times, form_id) VALUES (?, ?, ?, ?, ?, 467, 4, '1')"),
                dao::dbFailOnError,
                { pat, kOffice, ym, QString::fromLatin1(codes[i]).left(2), QString::fromLatin1(codes[i]) });
        db->Execute(
            QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, wi_lm_pts, "
                           "wo_lm_pts, ins_pts, ins_unit_price, pat_share) VALUES (?, ?, ?, '13', "
                           "'1', 14944, 0, 14941, 10.72, 16021)"),
            dao::dbFailOnError, { pat, kOffice, ym });
        db->Execute(QStringLiteral("INSERT INTO t_bill_for_pat (pat_id, pvd_no, ym, line_no, item_name, "
                                   "amount) VALUES (?, ?, ?, 1, '交通費', 300)"),
            dao::dbFailOnError, { pat, kOffice, ym });
    }
    tx.commit();
    db->Close();
}

// The first n patients in the print queue.
void queuePatients(int n)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    db->Execute(QStringLiteral("DELETE FROM w_print_queue"));
    for (int pat = 1; pat <= n; ++pat)
        db->Execute(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (?, ?, ?)"),
            dao::dbFailOnError, { pat, Value(DateTime::fromDate(kMonth)), kOffice });
    tx.commit();
    db->Close();
}

} // namespace

int main(int argc, char** argv)
{
    bench::PdfRunBench bills;
    bills.name = QStringLiteral("bills");
    bills.title = QStringLiteral("利用者向け請求書");
    bills.fill = [](int patients) {
        fillClaims(patients);
        queuePatients(patients);
    };
    bills.run = [](report::PageSink& sink, int, QString* fault) {
        const claimout::InsdBillOptions options
            = claimout::InsdBillOptionsOf({ 2, true, true, false }, QDate(2020, 7, 10), QDate(2020, 7, 15));
        return claimout::RunInsdBillReports(options, sink, fault);
    };
    return bench::RunPdfBench(argc, argv, bills);
}
