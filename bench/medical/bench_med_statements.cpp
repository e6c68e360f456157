// The medical half of the fixing run and the receipt offer of the upgrade:
// the month of 300 patients, half of them with 12 medical visits and the
// other half with their long-term-care visits, fixed as the fixing screen
// runs it; and the offer building the receipts of 1,000 statements that
// have none. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_med_statements.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "claims/FixRun.h"
#include "common/ListDialog.h"
#include "medical/ReceiptOffer.h"
#include "platform/win/MsgBox.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace tvn;

namespace {

// Times two whole-month jobs on one prepared database: fixing the month of the ordinary patients,
// and building receipts for statements that have none. prepare() gives the two jobs separate
// ranges of patient ids, 1 to 300 and 10001 to 11000, so neither works on the other's patients.
// Each benchmark brings its data to the same starting state before every timed call, the first by
// fixing once beforehand, the second by deleting the receipts. The counters hold the average time
// of the call itself and how much the last pass produced.
constexpr int kPatients = 300;
constexpr int kVisits = 12;
constexpr int kOfferPatients = 1000;
const QString kOwn = QStringLiteral("1310000001");

// Inserts one visit, with the year and month columns taken from day so that they agree with
// plan_date. The five leading parameters are followed by dtl01 to dtl25 in the order in which the
// loop adds their columns.
void addMedVisit(dao::Database& db, int pat, const QDate& day, int v)
{
    QString columns, marks;
    QList<Value> params { pat, day.year(), day.month(), kOwn, Value(DateTime::fromDate(day)) };
    for (int n = 1; n <= 25; ++n) {
        columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
        marks += QStringLiteral(", ?");
        // Stays a null string for each column that no branch below names, and for dtl06 unless v
        // is 0, 5 or 10.
        QString value;
        if (n == 1 || n == 2 || n == 3 || n == 5 || n == 19)
            value = QStringLiteral("1");
        else if (n == 6 && v % 5 == 0)
            value = QStringLiteral("2");
        else if (n == 23)
            value = QStringLiteral("2");
        else if (n == 25)
            value = QStringLiteral("0000");
        params << Value(value);
    }
    db.Execute(
        QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, pvd_no, plan_date, svc_type_cd")
            + columns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, '00'") + marks + u')',
        dao::dbFailOnError, params);
}

// A patient under the medical insurance (every fifth with a public expense
// of the month) visited at the own office on the given days.
void addMedPatient(dao::Database& db, int pat, int visits)
{
    db.Execute(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                              "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                              "VALUES (?, '06130012', '協会けんぽ', 'A', ?, NULL, '1', 7, '1')"),
        dao::dbFailOnError, { pat, Value(DateTime::fromDate(QDate(2010, 1, 1))) });
    if (pat % 5 == 0)
        db.Execute(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, "
                                  "valid_from, valid_thru) VALUES (?, 1502, '15130001', '1234567', ?, NULL)"),
            dao::dbFailOnError, { pat, Value(DateTime::fromDate(bench::kVisitMonth.addDays(10))) });
    // Visits fall on every second day, and odd patients start a day later: patient 10001 with four
    // visits gets the offsets 1, 3, 5 and 7 from kVisitMonth. Twelve visits of an even patient end
    // at offset 22.
    for (int v = 0; v < visits; ++v)
        addMedVisit(db, pat, bench::kVisitMonth.addDays(v * 2 + pat % 2), v);
}

// The insured number is the patient id padded with zeros to ten digits, so patient 7 gets
// 0000000007 and no two patients share one.
void addPatient(dao::Database& db, int pat)
{
    db.Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, insd_no, ins_rate, hidden_pat) "
                              "VALUES (?, ?, ?, ?, 90, '1')"),
        dao::dbFailOnError,
        { pat, QString::number(pat), QStringLiteral("利用者%1").arg(pat),
            QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
}

// Fills both ranges of patients, or nothing when NewBenchDatabase() returns false. The general
// month of visits comes first, because the loop below then replaces it for the even patients.
void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    bench::FillMonthOfVisits(kPatients, kVisits);
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("UPDATE m_pvd SET area_type='3', area_type_old='3' WHERE pvd_self_flg='2'"));
    for (int pat = 1; pat <= kPatients; ++pat) {
        addPatient(*conn, pat);
        if (pat % 2 == 0) {
            // Removes the visits that FillMonthOfVisits made, so that an even patient is left with
            // medical visits alone; odd patients keep theirs.
            conn->Execute(
                QStringLiteral("DELETE FROM t_svc_result WHERE pat_id=?"), dao::dbFailOnError, { pat });
            addMedPatient(*conn, pat, kVisits);
        }
    }
    // The offer's patients: one statement each of the month, four visits.
    for (int pat = 10001; pat < 10001 + kOfferPatients; ++pat) {
        addPatient(*conn, pat);
        addMedPatient(*conn, pat, 4);
        conn->Execute(
            QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
            dao::dbFailOnError, { pat, pat, kOwn, Value(DateTime::fromDate(bench::kVisitMonth)) });
    }
    tx.commit();
}

// Takes the progress of the fixing run without showing it and keeps two counts, which the
// benchmark reports to show that the run did its work.
struct Quiet : claims::FixProgress {
    int fixedRows = 0;
    int medicalFixed = 0;
    void write(const QString& t) override
    {
        // The whole text is compared, line ending included, so the count stays at zero if the
        // message is worded differently.
        if (t == QStringLiteral("[確定しました]\r\n"))
            ++medicalFixed;
    }
    void fixed(int) override { ++fixedRows; }
};

// Fixes patients 1 to 300, medical and long-term-care visits together, in a single call per pass.
void FixMonthWithMedicalHalf(benchmark::State& state)
{
    prepare();
    std::vector<claims::FixTarget> run;
    for (int pat = 1; pat <= kPatients; ++pat)
        run.push_back({ pat, pat, bench::kVisitMonth, QStringLiteral("利用者"), QString::number(pat) });
    Quiet quiet;
    // An untimed first run leaves the month already fixed, so the first timed pass meets the same
    // state as the later ones.
    if (const db::DbFault f = claims::CalCResult(run, quiet); f.isFault()) {
        state.SkipWithError(f.message.toStdString().c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        // Clears the counts, so that the counters show one pass and not the sum of all.
        quiet = Quiet();
        auto t0 = std::chrono::steady_clock::now();
        if (const db::DbFault f = claims::CalCResult(run, quiet); f.isFault()) {
            state.SkipWithError(f.message.toStdString().c_str());
            return;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["fixing_ms"] = total / double(state.iterations());
    state.counters["fixed"] = quiet.fixedRows;
    state.counters["fixed_parts"] = quiet.medicalFixed;
}
BENCHMARK(FixMonthWithMedicalHalf)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(3, 1));

void ReceiptOfferOverStatements(benchmark::State& state)
{
    prepare();
    // Answers yes to every list dialog, so the offer goes ahead without a window waiting for
    // somebody to press a button.
    setListDialogHandler([](const ListDialogRequest&) { return int(win::vbYes); });
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    const QString offerPatients = QStringLiteral("pat_id>10000");
    double total = 0;
    for (auto _ : state) {
        // The receipts of the previous pass must go first, or the statements would no longer lack
        // one. The deletes lie outside t0 but inside the library's own timing, so offer_ms is the
        // figure for the offer alone.
        conn->Execute(QStringLiteral("DELETE FROM t_med_bill_detail WHERE ") + offerPatients);
        conn->Execute(QStringLiteral("DELETE FROM t_med_bill_header WHERE ") + offerPatients);
        auto t0 = std::chrono::steady_clock::now();
        medical::MakeReceiptData(*conn, bench::kVisitMonth.addMonths(1));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // Counts what the last pass built, since each pass starts by deleting the receipts of these
    // patients.
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header WHERE ") + offerPatients, dao::dbOpenSnapshot);
    state.counters["offer_ms"] = total / double(state.iterations());
    state.counters["receipts"] = rs->value(0).toDouble();
}
BENCHMARK(ReceiptOfferOverStatements)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(3, 1));

} // namespace
