// The patients' medical receipts of a month: 300 patient-months rebuilt from
// their insurance periods, given the fee lines and day codes of 12 visits and
// saved, each patient-month in a transaction of its own as the fixing run
// does, on a file that holds a year of earlier receipts; and one calendar-mark
// lookup. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_medical.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "db/DbSession.h"
#include "masters/clsMedIns.h"
#include "medical/CalendarMark.h"
#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace tvn;
using namespace tvn::medical;

namespace {

constexpr int kPatients = 300;
constexpr int kVisits = 12;
const QString kOffice = QStringLiteral("1371234567");
const QDate kMonth(2024, 5, 1);

// Patients with a medical insurance (every fifth with a public expense from
// the 11th, so two receipts), and a year of earlier receipts with a line
// outside the insurance on each.
void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    for (int pat = 1; pat <= kPatients; ++pat) {
        conn->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, med_sp_area) VALUES (?, ?, ?, ?)"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者%1").arg(pat),
                pat % 7 == 0 ? QStringLiteral("2") : QStringLiteral("1") });
        conn->Execute(
            QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                           "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                           "VALUES (?, '06130012', '協会けんぽ', ?, ?, NULL, '1', 7, '1')"),
            dao::dbFailOnError, { pat, QString::number(pat), Value(DateTime::fromDate(QDate(2020, 1, 1))) });
        if (pat % 5 == 0)
            conn->Execute(
                QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, "
                               "pat_share, valid_from, valid_thru) VALUES (?, 1502, '15130001', "
                               "'1234567', 5000, ?, NULL)"),
                dao::dbFailOnError, { pat, Value(DateTime::fromDate(QDate(2024, 5, 11))) });
        for (int m = 1; m <= 12; ++m) {
            const DateTime ym = DateTime::fromDate(kMonth.addMonths(-m));
            conn->Execute(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no, "
                                         "svc_days_list) VALUES (?, ?, ?, ?, ?)"),
                dao::dbFailOnError,
                { pat, Value(ym), kOffice, QString::number(pat * 12 + m), QString(31, u'0') });
            conn->Execute(
                QStringLiteral("INSERT INTO t_med_bill_detail (mbid, pat_id, ym, pvd_no, line_no, "
                               "hokengai, item_name, tanka, suuryou, kingaku, taxflg, shouhizei) "
                               "SELECT MAX(mbid), ?, ?, ?, 1, True, 'おむつ代', 1050, 1, 1050, True, 105 "
                               "FROM t_med_bill_header"),
                dao::dbFailOnError, { pat, Value(ym), kOffice });
        }
    }
    tx.commit();
}

// Milliseconds spent in the load, the insurance periods, the lines, the save
// and the commit.
double g_parts[5] = {};

double since(std::chrono::steady_clock::time_point& t)
{
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
}

// One patient-month as the fixing run builds it.
db::DbFault rebuildMonth(dao::Database& db, int pat, MedBillNumbering& numbers)
{
    auto t = std::chrono::steady_clock::now();
    dao::Transaction tx(db);
    const bool specialArea = pat % 7 == 0;
    clsMedBillForPatHeaderCollection month;
    const DateTime ym = DateTime::fromDate(kMonth);
    month.InitClass(pat, ym, kOffice);
    if (const MedBillOutcome loaded = month.LoadFromDB(db); loaded.failed())
        return loaded.fault;
    g_parts[0] += since(t);
    masters::clsMedInsList periods;
    if (!periods.InitClass(db, pat, ym))
        return db::DbFault(0, QStringLiteral("保険を読めません"));
    g_parts[1] += since(t);
    month.SetInsInfo(periods);
    for (int v = 0; v < kVisits; ++v) {
        const DateTime day = ym.addDays(v * 2 + 1);
        month.SumUpToDetail(day, *CreateMedBillForPatDetail(v < 3 ? 0 : 1, 1, specialArea));
        month.SetSvcDayListFlag(day, CalendarMarkIndexToCode(GetCalendarMarkIndex(QStringLiteral("○"))));
    }
    month.ReplaceDetail(ym, *CreateMedBillForPatDetail(91, 1, specialArea));
    month.ReplaceDetail(ym.addDays(2), *CreateMedBillForPatDetail(95, 5, specialArea));
    for (const MedBillHeaderPtr& receipt : month.ItemCollection())
        receipt->CalcKingaku(kBothLists);
    g_parts[2] += since(t);
    if (const MedBillOutcome saved = month.SaveToDB(db, &numbers); saved.failed())
        return saved.fault;
    g_parts[3] += since(t);
    tx.commit();
    g_parts[4] += since(t);
    return {};
}

void RebuildAndSaveReceipts(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Claim(QStringLiteral("CreateMedBillForPat"));
    if (!session.ok()) {
        state.SkipWithError(session.fault().message.toStdString().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        MedBillNumbering numbers;
        // The fixing run commits its months together (each month a
        // savepoint of its own), so the receipts ride in its transaction.
        dao::Transaction run(session.db());
        for (int pat = 1; pat <= kPatients; ++pat)
            if (const db::DbFault f = rebuildMonth(session.db(), pat, numbers); f.isFault()) {
                state.SkipWithError(f.message.toStdString().c_str());
                return;
            }
        const auto c0 = std::chrono::steady_clock::now();
        run.commit();
        g_parts[4]
            += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    const double n = double(state.iterations());
    state.counters["patient_months_ms"] = total / n;
    // The work without the commit, which is the disk's.
    state.counters["work_ms"] = (total - g_parts[4]) / n;
    state.counters["load_ms"] = g_parts[0] / n;
    state.counters["periods_ms"] = g_parts[1] / n;
    state.counters["lines_ms"] = g_parts[2] / n;
    state.counters["save_ms"] = g_parts[3] / n;
    state.counters["commit_ms"] = g_parts[4] / n;
}
BENCHMARK(RebuildAndSaveReceipts)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

void CalendarMarkLookup(benchmark::State& state)
{
    const QStringList marks
        = { QStringLiteral("○▽"), QStringLiteral("△□レ"), QStringLiteral("◇□▽"), QStringLiteral("○") };
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetCalendarMarkIndex(marks[i & 3]));
        ++i;
    }
}
BENCHMARK(CalendarMarkLookup)->Unit(benchmark::kNanosecond);

} // namespace
