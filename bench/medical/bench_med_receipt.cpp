// The receipts of medical home nursing. Budgets: the receipts of 300
// patients to PDF under 10 s with memory that does not grow with the number
// of pages; opening the receipt editor on a month with three receipts under
// 150 ms.
// BM_ReceiptsToPdf/n: the receipts of the first n patients (one receipt of
// 8 insured and 2 保険外 lines each) laid out page by page into one PDF;
// maxrss_mb is the program's peak resident memory after the run (run 100
// before 300: a flat print leaves it where the smaller run left it).
// BM_OpenEditorOnThreeReceipts: loading the editor on a month with three
// stored receipts (the screen is built once, outside the timing).
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_med_receipt.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "db/DbSession.h"
#include "medical/MedBillForPat.h"
#include "medical/frmMedBillForPat.h"
#include "medical/rptMedBillForPat.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tvn;

namespace {

const int kPatients = tvn::bench::Scaled(300, 20);
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2020, 6, 1);
QList<qint32> g_mbids;

void fillReceipts()
{
    if (!bench::NewBenchDatabase())
        return;
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pvd_address, pvd_tel, "
                               "svc00_manager_nm) VALUES (?, '訪問看護ステーション本店', '2', "
                               "'東京都新宿区西新宿1-1', '03-1234-5678', '管理太郎')"),
        dao::dbFailOnError, { kOffice });
    for (int pat = 1; pat <= kPatients; ++pat) {
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (?, ?, ?)"),
            dao::dbFailOnError, { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat) });
        // Patient 1 has three receipts in the month.
        for (int r = 0; r < (pat == 1 ? 3 : 1); ++r) {
            medical::clsMedBillForPatHeaderCollection month;
            month.InitClass(pat, DateTime::fromDate(kMonth), kOffice);
            medical::MedBillHeaderPtr h = month.GetNewHeader();
            h->MBH_SeikyuuFrom = DateTime::fromDate(kMonth.addDays(10 * r));
            h->MBH_SeikyuuTo = DateTime::fromDate(kMonth.addDays(10 * r + 9));
            h->MBH_Futan = QStringLiteral("3割");
            h->MBH_SvcDaysList = QStringLiteral("1010101010101010101010101010101");
            for (int i = 1; i <= 8; ++i)
                h->AddNewDetail(medical::kInsuredLines)
                    ->SetValues(i, false, QStringLiteral("基本療養費%1").arg(i), Currency::fromInt(5550),
                        Currency::fromInt(2), Currency::fromInt(11100), false, {});
            for (int i = 1; i <= 2; ++i)
                h->AddNewDetail(medical::kHokengaiLines)
                    ->SetValues(i, true, QStringLiteral("交通費%1").arg(i), Currency::fromInt(300),
                        Currency::fromInt(1), Currency::fromInt(300), true, Currency::fromInt(30));
            h->CalcKingaku(medical::kBothLists);
            const medical::MedBillOutcome saved = h->SaveToDB(*db);
            if (saved.failed())
                qFatal("%s", qPrintable(saved.fault.message));
            if (r == 0)
                g_mbids << h->MBH_MBID;
        }
    }
    tx.commit();
    db->Close();
}

double maxRssMb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_ReceiptsToPdf(benchmark::State& state)
{
    fillReceipts();
    const int n = int(state.range(0));
    const QList<qint32> mbids = g_mbids.mid(0, n);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipts.pdf"));
    int pages = 0;
    for (auto _ : state) {
        db::DbSession session = db::DbSession::Claim({});
        report::PdfPageWriter writer(pdf, QStringLiteral("訪問看護療養費領収書"));
        QString fault;
        if (medical::RunMedBillReports(session.db(), mbids, medical::kMedBillBoth, 0, writer, &fault) <= 0) {
            state.SkipWithError(("no receipts: " + fault).toStdString().c_str());
            break;
        }
        pages = writer.pageCount();
        if (!writer.finish(&fault)) {
            state.SkipWithError(fault.toStdString().c_str());
            break;
        }
    }
    state.counters["pages"] = pages;
    state.counters["maxrss_mb"] = maxRssMb();
}
BENCHMARK(BM_ReceiptsToPdf)
    ->Arg(tvn::bench::Scaled(100, 5))
    ->Arg(tvn::bench::Scaled(300, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(2, 1));

void BM_OpenEditorOnThreeReceipts(benchmark::State& state)
{
    fillReceipts();
    medical::frmMedBillForPat form;
    for (auto _ : state) {
        if (!form.load(1, kMonth, kOffice) || form.cmbPage->count() != 3) {
            state.SkipWithError("the month did not load");
            break;
        }
    }
}
BENCHMARK(BM_OpenEditorOnThreeReceipts)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    return tvn::bench::RunBenchmarks(argc, argv);
}
