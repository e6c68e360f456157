// The invoice totals of a month of 300 patients. Budget: under 200 ms.
// BM_InvoiceTotals: an InvoiceRun, SumUp for each patient and
// Close under the print run's holder, as the hub's invoice print
// calls them; each patient has two service types and a public expense in
// slot 1, every tenth a care-management claim.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_invoice.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "claimout/InvoiceTotals.h"
#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <benchmark/benchmark.h>

using namespace tvn;

namespace {

// Times invoice totalling over a month of made-up claims. The rows are written, committed and
// closed once before the timed loop, so only claiming the session, the SumUp calls and Close are
// measured. Seeding and measuring share the patient count, office and month below, and patient ids
// run from 1 without gaps, so the loop asks only for patients the seeding covers.
const int kPatients = tvn::bench::Scaled(300, 20);
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2020, 6, 1);

void fillClaims()
{
    if (!bench::NewBenchDatabase())
        return;
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    // One transaction spans all the inserts, which spares the setup a commit for each row.
    dao::Transaction tx(*db);
    const Value ym(DateTime::fromDate(kMonth));
    db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pvd_zip_code, pvd_address, "
                               "pvd_tel) VALUES (?, '訪問看護ステーション本店', '2', '1600023', "
                               "'東京都新宿区西新宿1-1', '03-1234-5678')"),
        dao::dbFailOnError, { kOffice });
    for (int pat = 1; pat <= kPatients; ++pat) {
        // The insured number is the patient id padded with zeros to ten digits: patient 7 gets
        // 0000000007.
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no) "
                                   "VALUES (?, ?, ?, ?, ?, '131001')"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat), QStringLiteral("りようしゃ"),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
        db->Execute(
            QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, nurs_stat, ins_rate, "
                           "pub1_flg, pub1_type_cd, pub1_rate) VALUES (?, ?, ?, '1', '23', 90, 1, 5401, "
                           "100)"),
            dao::dbFailOnError, { pat, kOffice, ym });
        // The amounts agree with each other: 1852 points at 11.40 make 21112.8, cut to 21112,
        // which is 19000 from insurance plus 2112 from the public expense, leaving a patient share
        // of 0.
        for (const char* type : { "13", "63" })
            db->Execute(
                QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, ins_pts, "
                               "ins_unit_price, ins_claim, pat_share, pub1_claim) VALUES (?, ?, ?, ?, '1', "
                               "1852, 11.40, 19000, 0, 2112)"),
                dao::dbFailOnError, { pat, kOffice, ym, QString::fromLatin1(type) });
        if (pat % 10 == 0)
            db->Execute(QStringLiteral("INSERT INTO npb_nah (pat_id, pvd_no, svc_ym, svc_pts, ins_claim) "
                                       "VALUES (?, ?, ?, 1000, 10000)"),
                dao::dbFailOnError, { pat, kOffice, ym });
    }
    tx.commit();
    db->Close();
}

void BM_InvoiceTotals(benchmark::State& state)
{
    fillClaims();
    for (auto _ : state) {
        // Declared before the invoice, which works on this session's database, so the invoice is
        // destroyed first.
        db::DbSession run = db::DbSession::Claim(QStringLiteral("LockForPrint"));
        claimout::InvoiceRun invoice(run.db(), QDate(), nullptr);
        for (int pat = 1; pat <= kPatients; ++pat) {
            const claimout::BillResult r = invoice.SumUp(pat, kOffice, kMonth);
            if (!r.fault.isEmpty()) {
                // SkipWithError does not leave the loop by itself, hence the return.
                state.SkipWithError(r.fault.toStdString().c_str());
                return;
            }
        }
        const claimout::BillResult r = invoice.Close();
        // Success is judged by the key here, not by the fault text as after SumUp.
        if (r.key.isEmpty()) {
            state.SkipWithError(("no totals: " + r.fault).toStdString().c_str());
            return;
        }
    }
    state.counters["patients"] = kPatients;
}
// The fixed iteration count keeps the library from choosing its own number of passes.
BENCHMARK(BM_InvoiceTotals)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

} // namespace
