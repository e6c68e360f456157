// The claim CSV of 300 patients of a month (each with a statement of three
// lines, a third of them with a care-management claim): the work sets built
// under the run's hold and in its transaction, with the invoice totals of the
// queue, merged, and written as the output file. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_claim_csv.

#include "claimout/CsvClaim.h"
#include "claimout/CsvInvoice.h"
#include "claimout/CsvOutput.h"
#include "claimout/PrintRun.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/types/DateTime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::claimout;

namespace {

constexpr int kPatients = 300;
const QDate kMonth(2015, 3, 1);
const QString kOffice = QStringLiteral("1371234567");

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db::setAppPathForTests(dir().path());
    db::programContext().iniFilePathForTests = dir().filePath(QStringLiteral("tavenna.ini"));
    db::DbFilePath = dir().filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction t(*d);
    const Value ym(DateTime::fromDate(kMonth));
    d->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, '本店', '2')"),
        dao::dbFailOnError, { kOffice });
    for (int i = 1; i <= kPatients; ++i) {
        d->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, hidden_pat, insd_no, "
                           "insr_no, pat_sex, pat_birthday) VALUES (?, ?, '利用者', 'リヨウシャ', '1', ?, "
                           "'131011', '2', ?)"),
            dao::dbFailOnError,
            { i, QString::number(i), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')),
                Value(DateTime::fromDate(QDate(1940, 1, 2))) });
        d->Execute(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, nurs_stat, ins_rate, "
                                  "valid_from, valid_thru) VALUES (?, ?, ?, '1', '22', 90, ?, ?)"),
            dao::dbFailOnError,
            { i, kOffice, ym, Value(DateTime::fromDate(QDate(2014, 10, 1))),
                Value(DateTime::fromDate(QDate(2016, 9, 30))) });
        for (const char* code : { "131111", "131211", "134111" })
            d->Execute(
                QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_cd, pts, "
                               "times, svc_pts) VALUES (?, ?, ?, '1', '13', ?, 463, 4, 1852)"),
                dao::dbFailOnError, { i, kOffice, ym, QString::fromLatin1(code) });
        d->Execute(QStringLiteral(
                       "INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_days, ins_pts, "
                       "ins_unit_price, ins_claim, pat_share) VALUES (?, ?, ?, '1', '13', 4, 5556, "
                       "10.72, 53603, 5957)"),
            dao::dbFailOnError, { i, kOffice, ym });
        if (i % 3 == 0)
            d->Execute(
                QStringLiteral("INSERT INTO npb_nah (pat_id, svc_ym, pvd_no, pvd_type, insr_no, insd_no, "
                               "svc_cd, svc_pts, unit_price, ins_claim) VALUES (?, ?, ?, '1', '131011', ?, "
                               "'431111', 1042, 10.72, 11170)"),
                dao::dbFailOnError,
                { i, ym, kOffice, QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')) });
        d->Execute(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym) VALUES (?, ?)"), dao::dbFailOnError,
            { i, ym });
    }
    t.commit();
    d->Close();
}

void BM_ClaimCsv300(benchmark::State& state)
{
    prepare();
    const QString out = dir().filePath(QStringLiteral("f2704a.csv"));
    for (auto _ : state) {
        CsvBuild claim, care;
        {
            db::DbSession session = db::DbSession::Claim(kLockForPrint);
            dao::Database& db = session.db();
            dao::Transaction tx(db);
            db.Execute(QStringLiteral("UPDATE w_print_queue SET pvd_no=?"), dao::dbFailOnError, { kOffice });
            claim = basFncMakeCSV(db, kOffice, kMonth, QDate(2015, 4, 1), InvoiceTotalsOfQueue);
            care = basFncMakeCSVG2(db, kOffice, kMonth, QDate(2015, 4, 1));
            tx.commit();
        }
        if (!claim.built() || !care.built()) {
            state.SkipWithError(qPrintable(claim.fault + care.fault));
            break;
        }
        QString fault;
        if (basFncMergeCSVG2(claim.name, care.name, fault) != kCsvDone) {
            state.SkipWithError(qPrintable(fault));
            break;
        }
        const WorkSetCheck check = basFncChkWkFile(claim.name, CsvMode::Claim);
        QList<QByteArray> lines;
        if (!ReadWorkSetLines(check.paths, lines, fault)
            || !WriteCsvOneFile(out, lines, check.header, u'4', fault)) {
            state.SkipWithError(qPrintable(fault));
            break;
        }
        DeleteWorkSet(check.paths);
        DeleteWorkSet(CsvWorkSetPaths(care.name, CsvMode::CareMgmt));
        QFile::remove(out);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_ClaimCsv300)->Unit(benchmark::kMillisecond);

} // namespace
