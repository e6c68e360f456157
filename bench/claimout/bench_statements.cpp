// The benefit statements of a month. Budgets: the work rows of 300 patients
// under 300 ms; their statements (one page each) to PDF at 0.9 times the
// pages per second of bare drawing or better, with peak memory that does
// not grow with the number of pages (1,200 patients within 1.1 times 300).
// bench/bench_statements: the print of 300 and 1,200 patients' statements
// measured against bare drawing, a fresh process per sample
// (bench/report/PdfRunBench.h; --patients, --pairs, --dir, --check).
// bench/bench_statements --work-rows: BM_WorkRows, ConvNPB2R_NIB for each
// patient under the print run's holder, as the print hub calls it.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "bench/report/PdfRunBench.h"
#include "claimout/NibWork.h"
#include "claimout/StatementPrint.h"
#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

using namespace tvn;

namespace {

const int kPatients = tvn::bench::Scaled(300, 20); // of the work-row benchmark
constexpr int kLines = 8;
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2020, 6, 1);

// The office that claims.
void addOffice(const dao::DatabasePtr& db)
{
    db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pvd_zip_code, pvd_address, "
                               "pvd_tel) VALUES (?, '訪問看護ステーション本店', '2', '1600023', "
                               "'東京都新宿区西新宿1-1', '03-1234-5678')"),
        dao::dbFailOnError, { kOffice });
}

// Fills the database at db::DbFilePath with the claims of n patients.
void fillClaimsOf(int patients)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    const Value ym(DateTime::fromDate(kMonth));
    addOffice(db);
    static const char* const codes[]
        = { "131111", "131112", "134111", "137000", "132111", "131211", "131311", "136111" };
    for (int pat = 1; pat <= patients; ++pat) {
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, "
                                   "pat_sex, pat_birthday) VALUES (?, ?, ?, ?, ?, '131001', '2', ?)"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat),
                QStringLiteral("りようしゃ %1").arg(pat, 4, 10, QLatin1Char('0')),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')),
                Value(DateTime::fromDate(QDate(1940, 1, 2))) });
        db->Execute(QStringLiteral(
                        "INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, nurs_stat, valid_from, "
                        "valid_thru, planner, planner_no, planner_nm, ins_rate) VALUES (?, ?, ?, '1', '23', "
                        "?, ?, '1', '1370000009', '居宅介護支援ひまわり', 90)"),
            dao::dbFailOnError,
            { pat, kOffice, ym, Value(DateTime::fromDate(QDate(2019, 10, 1))),
                Value(DateTime::fromDate(QDate(2021, 9, 30))) });
        for (int i = 0; i < kLines; ++i)
            db->Execute(
                QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, "
                               "svc_pts, form_id) VALUES (?, ?, ?, '13', ?, 467, 4, 1868, '1')"),
                dao::dbFailOnError, { pat, kOffice, ym, QString::fromLatin1(codes[i]) });
        for (const char* type : { "13", "31" })
            db->Execute(
                QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, svc_days, "
                               "plan_pts, wi_lm_pts, wo_lm_pts, ins_unit_price, ins_claim, pat_share) "
                               "VALUES (?, ?, ?, ?, '1', 8, 14944, 14944, 0, 10.72, 144179, 16021)"),
                dao::dbFailOnError, { pat, kOffice, ym, QString::fromLatin1(type) });
    }
    tx.commit();
    db->Close();
}

// Fills the database with the claims of n patients whose statements vary:
// both forms (様式第二 and 様式第二の二), up to two public expenses (a
// statement each, pages numbered across them), 1 to 23 lines and 1 to 6
// service types (up to three pages), every birth era, sex, care level,
// planner and stop reason, comments and values longer than their boxes.
// Used with --varied to compare the pages before and after a change.
void fillVariedClaimsOf(int patients)
{
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    const Value ym(DateTime::fromDate(kMonth));
    addOffice(db);
    static const char* const careTypes[] = { "13", "11", "31", "12", "14", "15" };
    static const char* const supportTypes[] = { "63", "61", "34", "62", "64", "65" };
    static const char* const careLevels[] = { "21", "22", "23", "24", "25", "01" };
    static const char* const supportLevels[] = { "12", "13", "23" };
    static const int births[] = { 1910, 1920, 1940, 1990 };
    for (int pat = 1; pat <= patients; ++pat) {
        const bool support = pat % 3 == 0;
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, "
                                   "pat_sex, pat_birthday) VALUES (?, ?, ?, ?, ?, '131001', ?, ?)"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat),
                QStringLiteral("りようしゃ %1").arg(pat % 50, 4, 10, QLatin1Char('0')),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')), QString::number(1 + pat % 2),
                Value(DateTime::fromDate(QDate(births[pat % 4], 1 + pat % 12, 2))) });
        const char* form = support ? "6" : "1";
        QString cols = QStringLiteral("pat_id, pvd_no, ym, form_id, nurs_stat, valid_from, valid_thru, "
                                      "planner, planner_no, planner_nm, ins_rate, start_date, end_date, "
                                      "end_reason");
        QString marks
            = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, '1370000009', '居宅介護支援ひまわり', ?, ?, ?, ?");
        QList<Value> values { pat, kOffice, ym, QString::fromLatin1(form),
            QString::fromLatin1(support ? supportLevels[pat % 3] : careLevels[pat % 6]),
            Value(DateTime::fromDate(QDate(2019, 10, 1))), Value(DateTime::fromDate(QDate(2021, 9, 30))),
            QString::number(1 + pat % 3), pat % 7 == 0 ? Value() : Value(90),
            pat % 5 == 0 ? Value() : Value(DateTime::fromDate(QDate(2020, 6, 1 + pat % 28))),
            pat % 4 == 0 ? Value(DateTime::fromDate(QDate(2020, 6, 20))) : Value(), pat % 10 };
        for (int k = 1; k <= pat % 3; ++k) {
            cols += QStringLiteral(", pub%1_flg, pub%1_type_cd, pub%1_f_no, pub%1_j_no, pub%1_rate").arg(k);
            marks += QStringLiteral(", 1, ?, ?, ?, ?");
            values << 10 + k << QStringLiteral("1213000%1").arg(k) << QStringLiteral("765432%1").arg(k)
                   << (k == 1 ? 100 : 10);
        }
        db->Execute(QStringLiteral("INSERT INTO npb_base (%1) VALUES (%2)").arg(cols, marks),
            dao::dbFailOnError, values);
        const int types = 1 + pat % 6;
        const int lines = 1 + pat % 23;
        for (int i = 0; i < lines; ++i) {
            const QString type = QString::fromLatin1((support ? supportTypes : careTypes)[i % types]);
            const QString code = i == 5 && !support
                ? QStringLiteral("171111")
                : type + QStringLiteral("%1").arg(1111 + i, 4, 10, QLatin1Char('0'));
            const int pts = pat % 13 == 0 && i == 0 ? 123456 : 467 + i;
            db->Execute(
                QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, "
                               "svc_pts, pub1_times, pub1_pts, pub2_times, pub2_pts, comment, form_id) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                dao::dbFailOnError,
                { pat, kOffice, ym, code.left(2), code, pts, 1 + i % 9, pts * (1 + i % 9), 1 + i % 9,
                    pts * (1 + i % 9), i % 2, i % 2 ? pts : 0,
                    i % 4 == 0 ? QStringLiteral("摘要 %1").arg(i) : QString(), QString::fromLatin1(form) });
        }
        for (int t = 0; t < types; ++t)
            db->Execute(
                QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, form_id, svc_days, "
                               "plan_pts, wi_lm_pts, wo_lm_pts, ins_unit_price, ins_claim, pat_share, "
                               "pub1_pts, pub1_claim, pub1_share, pub2_pts, pub2_claim, pub2_share) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                dao::dbFailOnError,
                { pat, kOffice, ym, QString::fromLatin1((support ? supportTypes : careTypes)[t]),
                    QString::fromLatin1(form), 1 + (pat + t) % 30, 14944 + t, 14000 + pat, t * 10,
                    Value(Currency::parse(t % 2 ? QStringLiteral("11.40") : QStringLiteral("10.72")).value()),
                    144179 + pat * 7 + t, pat % 9 == 0 ? 12345678 : 16021 + t, 1000 + t, 100 + t, t, 2000 + t,
                    200 + t, 2 * t });
    }
    tx.commit();
    db->Close();
}

bool varied()
{
    return qEnvironmentVariableIsSet("TVN_BENCH_STATEMENTS_VARIED");
}

void fillClaims()
{
    if (bench::NewBenchDatabase())
        fillClaimsOf(kPatients);
}

// The work rows of the first n patients under the print run's holder, in
// one transaction of the run when inRun (each call then writes in a
// savepoint), else each call in its own; the first problem, or "".
QString buildWorkRows(int n, bool inRun = true)
{
    db::DbSession run = db::DbSession::Claim(QStringLiteral("LockForPrint"));
    std::optional<dao::Transaction> tx;
    if (inRun)
        tx.emplace(run.db());
    for (int pat = 1; pat <= n; ++pat) {
        const QString answer = claimout::ConvNPB2R_NIB(pat, kOffice, kMonth, pat > 1, nullptr);
        if (!answer.isEmpty())
            return answer;
    }
    if (tx)
        tx->commit();
    return {};
}

// Arg 1: in one transaction of the run; 0: each patient in its own.
void BM_WorkRows(benchmark::State& state)
{
    fillClaims();
    for (auto _ : state) {
        if (const QString problem = buildWorkRows(kPatients, state.range(0) != 0); !problem.isEmpty()) {
            state.SkipWithError(problem.toStdString().c_str());
            break;
        }
    }
    state.counters["patients"] = kPatients;
}
BENCHMARK(BM_WorkRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(5, 1));

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--work-rows") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return tvn::bench::RunBenchmarks(argc - 1, argv + 1);
    }
    bench::PdfRunBench statements;
    statements.name = QStringLiteral("statements");
    statements.title = QStringLiteral("介護給付費明細書");
    // --varied: the statements of fillVariedClaimsOf, both forms (the
    // children inherit the choice through the environment).
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--varied")
            qputenv("TVN_BENCH_STATEMENTS_VARIED", "1");
    statements.fill = [](int patients) {
        if (varied())
            fillVariedClaimsOf(patients);
        else
            fillClaimsOf(patients);
        if (const QString problem = buildWorkRows(patients); !problem.isEmpty())
            qFatal("work rows: %s", qPrintable(problem));
    };
    statements.run = [](report::PageSink& sink, int, QString* fault) {
        claimout::StatementRunNotes notes;
        int answer = claimout::RunStatementReports(QStringLiteral("02"), sink, &notes);
        if (answer > 0 && varied()) {
            const int preventive = claimout::RunStatementReports(QStringLiteral("07"), sink, &notes);
            answer = preventive < 0 ? preventive : 1;
        }
        *fault = notes.fault;
        return answer;
    };
    return bench::RunPdfBench(argc, argv, statements);
}
