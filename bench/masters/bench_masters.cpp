// The questions of the insurance model that every claim asks: a month of care
// levels for 300 patients, and the public-expense and medical-insurance lists
// of one patient and month, each through the connection a claim run passes. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_masters.
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "masters/clsMedIns.h"
#include "masters/clsPubExp.h"
#include "masters/modNursStat.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::masters;

namespace {

constexpr int kPatients = 300;
const DateTime kMonth = DateTime::fromDate(QDate(2020, 1, 1));

Value date(int y, int m, int d)
{
    return Value(DateTime::fromDate(QDate(y, m, d)));
}

// A database whose patients each have two certifications that change within
// January 2020, two medical-insurance rows and two public expenses of each
// insurance kind.
void prepare()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    for (int pat = 1; pat <= kPatients; ++pat) {
        const QString care
            = QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, "
                             "valid_thru, change_apply, apply_type, provision_limit1, ins_rate) "
                             "VALUES (?, ?, ?, ?, '3', '2', ?, 90)");
        conn->Execute(care, dao::dbFailOnError,
            { pat, QStringLiteral("21"), date(2020, 1, 16), date(2020, 7, 31), 16692 });
        conn->Execute(care, dao::dbFailOnError,
            { pat, QStringLiteral("23"), date(2019, 8, 1), date(2020, 1, 15), 26931 });
        const QString ins = QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, "
                                           "med_insd_no, valid_from, valid_thru, med_ins_type, med_ins_rate, "
                                           "ins_self_flg) VALUES (?, ?, 'name', ?, ?, ?, '1', ?, '1')");
        conn->Execute(ins, dao::dbFailOnError,
            { pat, QStringLiteral("06130012"), QStringLiteral("A"), Value(), date(2020, 1, 10), 7 });
        conn->Execute(ins, dao::dbFailOnError,
            { pat, QStringLiteral("39130012"), QStringLiteral("B"), date(2020, 1, 11), Value(), 9 });
        const QString pub
            = QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, "
                             "valid_from, valid_thru) VALUES (?, ?, '54136018', '0123456', ?, ?)");
        conn->Execute(pub, dao::dbFailOnError, { pat, 5401, Value(), Value() });
        conn->Execute(pub, dao::dbFailOnError, { pat, 1201, date(2020, 1, 5), Value() });
        conn->Execute(pub, dao::dbFailOnError, { pat, 5402, Value(), Value() });
        conn->Execute(pub, dao::dbFailOnError, { pat, 1202, date(2020, 1, 5), date(2020, 3, 31) });
    }
    tx.commit();
}

// Every day of the month of every patient: one GetNursStat per patient, the
// days read from the day table.
void CareLevelMonthOf300Patients(benchmark::State& state)
{
    prepare();
    const db::DbSession session = db::DbSession::Main(true);
    for (auto _ : state) {
        int certified = 0;
        for (int pat = 1; pat <= kPatients; ++pat) {
            NursStatMonth m;
            GetNursStat(session.db(), pat, kMonth, nullptr, &m);
            for (int d = 1; d <= m.daysInMonth; ++d)
                certified += m.days[d].nursStat >= QStringLiteral("11");
        }
        benchmark::DoNotOptimize(certified);
    }
}
BENCHMARK(CareLevelMonthOf300Patients)->Unit(benchmark::kMillisecond);

// The same inside one read transaction of the caller's.
void CareLevelMonthOf300PatientsInOneTransaction(benchmark::State& state)
{
    prepare();
    const db::DbSession session = db::DbSession::Main(true);
    session.db().BeginTrans();
    for (auto _ : state)
        for (int pat = 1; pat <= kPatients; ++pat)
            benchmark::DoNotOptimize(GetMaxNursStatOfMonth(session.db(), pat, kMonth));
    session.db().CommitTrans();
}
BENCHMARK(CareLevelMonthOf300PatientsInOneTransaction)->Unit(benchmark::kMillisecond);

// One list after the other, each of the next patient.
template <typename List, typename Load> void listOfAMonth(benchmark::State& state, Load load)
{
    prepare();
    const db::DbSession session = db::DbSession::Main(true);
    int pat = 0;
    for (auto _ : state) {
        List list;
        load(session.db(), list, pat % kPatients + 1);
        benchmark::DoNotOptimize(list.Count());
        ++pat;
    }
}

void PublicExpenseListOfAMonth(benchmark::State& state)
{
    listOfAMonth<clsNursPubExpList>(state, [](dao::Database& db, clsNursPubExpList& l, int pat) {
        l.InitClass(db, pat, kMonth, kMonth.addMonths(1).addDays(-1));
    });
}
BENCHMARK(PublicExpenseListOfAMonth)->Unit(benchmark::kMicrosecond);

void MedicalInsuranceListOfAMonth(benchmark::State& state)
{
    listOfAMonth<clsMedInsList>(
        state, [](dao::Database& db, clsMedInsList& l, int pat) { l.InitClass(db, pat, kMonth); });
}
BENCHMARK(MedicalInsuranceListOfAMonth)->Unit(benchmark::kMicrosecond);

// One question without the run's connection: the opening of the database.
void OneQuestionOpeningTheDatabase(benchmark::State& state)
{
    prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetNursStat(1, kMonth));
}
BENCHMARK(OneQuestionOpeningTheDatabase)->Unit(benchmark::kMicrosecond);

} // namespace
