// The nursing documents on a station of 5,000 listed patients, each with a
// care level, eight visits of the month, three earlier versions of every
// document and a report of the month: the chooser's search with its list,
// the preparation of one month's row of each document, the batch print of
// 100 (and 300) records I and reports to PDF with the peak memory after
// each (run 100 before 300: a flat figure shows the pages are not kept),
// a care plan of 40 lines to PDF and the opening of the report editor. Run
// by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_documents.

#include "bench/BenchMode.h"
#include "bench/documents/DocumentBench.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentRow.h"
#include "documents/MakeData.h"
#include "documents/frmSelectPat4Report.h"
#include "documents/rptF8.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::documents;

namespace {

const int kPatients = tvn::bench::Scaled(5000, 100);
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2020, 6, 1);

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db::setAppPathForTests(bench::DocumentBenchDir().path());
    db::programContext().iniFilePathForTests
        = bench::DocumentBenchDir().filePath(QStringLiteral("tavenna.ini"));
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
    db::DbFilePath = bench::DocumentBenchDir().filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction t(*d);
    d->Execute(QStringLiteral(
                   "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_flg, pvd_address, pvd_tel, "
                   "svc00_manager_nm) VALUES (?, '訪問看護ステーション本店', '2', '2', '東京都新宿区1-1', "
                   "'03-1111-2222', '管理太郎')"),
        dao::dbFailOnError, { kOffice });
    const QStringList family = { "さとう", "すずき", "たかはし", "たなか", "いとう", "わたなべ", "やまもと" };
    const QString memo
        = QString(QStringLiteral("病状は安定しており、日常生活は一部介助で過ごしている。")).repeated(3);
    for (int i = 1; i <= kPatients; ++i) {
        d->Execute(QStringLiteral(
                       "INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, pat_zip_code, "
                       "pat_address, pat_tel, hidden_pat, insd_no, sp_disease, nurs_stat) VALUES (?, ?, ?, "
                       "?, #1935/04/01#, '101-0021', ?, '03-3251-0001', '1', ?, '1', '23')"),
            dao::dbFailOnError,
            { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("利用者 %1").arg(i),
                family[i % family.size()] + QStringLiteral(" %1").arg(i), QString::number(1 + i % 2),
                QStringLiteral("東京都千代田区外神田%1").arg(i),
                QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')) });
        d->Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                                  "change_apply) VALUES (?, '23', #2019/04/01#, #2021/03/31#, '3')"),
            dao::dbFailOnError, { i });
        for (int v = 0; v < 8; ++v)
            d->Execute(QStringLiteral(
                           "INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no) "
                           "VALUES (?, 2020, 6, ?, ?, ?)"),
                dao::dbFailOnError,
                { i, bench::BenchDay(2020, 6, 1 + v * 3), v % 3 == 0 ? "00" : "13", kOffice });
        for (int m = 3; m <= 5; ++m) {
            d->Execute(
                QStringLiteral(
                    "INSERT INTO f06 (key_id, pat_id, t00, t03, t04, t05, t06, t09, n00, o10, o40, d01, "
                    "d02, d03) VALUES (0, ?, ?, '看護一郎', ?, ?, ?, '家族', 70, 1, 2, ?, ?, ?)"),
                dao::dbFailOnError,
                { i, QStringLiteral("利用者 %1").arg(i), memo, memo, memo, bench::BenchDay(2020, m, 3),
                    Value(DateTime::fromTime(QTime(9, 30))), Value(DateTime::fromTime(QTime(10, 30))) });
            d->Execute(QStringLiteral(
                           "INSERT INTO f05 (key_id, pat_id, d00, t14, t15) VALUES (0, ?, ?, '新宿区', ?)"),
                dao::dbFailOnError, { i, bench::BenchDay(2020, m, 20), memo });
            d->Execute(
                QStringLiteral(
                    "INSERT INTO f07 (key_id, pat_id, d02, d03, b00, b01, form_type, t05) VALUES (0, ?, "
                    "?, ?, ?, ?, '1', ?)"),
                dao::dbFailOnError,
                { i, bench::BenchDay(2020, m, 1), bench::BenchDay(2020, m + 1, 1), QString(31, u'B'),
                    QString(31, u'0'), memo });
            d->Execute(QStringLiteral(
                           "INSERT INTO f08 (key_id, pat_id, d01, t05, form_type) VALUES (0, ?, ?, ?, '1')"),
                dao::dbFailOnError, { i, bench::BenchDay(2020, m, 1), memo });
            d->Execute(QStringLiteral(
                           "INSERT INTO f08sub (F8_ID, d00, t00, t01) SELECT MAX(ID), ?, '問題点', '評価' "
                           "FROM f08"),
                dao::dbFailOnError, { bench::BenchDay(2020, m, 2) });
        }
    }
    for (int i = 1; i <= kPatients; ++i)
        d->Execute(QStringLiteral(
                       "INSERT INTO f07 (key_id, pat_id, t00, d02, b00, b01, form_type, t05, t06, t07, t08) "
                       "VALUES (0, ?, ?, ?, ?, ?, '1', ?, ?, ?, ?)"),
            dao::dbFailOnError,
            { i, QStringLiteral("利用者 %1").arg(i), bench::BenchDay(2020, 6, 1),
                QStringLiteral("BBCA").repeated(7) + "BDB", QString(31, u'0'), memo, memo, memo, memo });
    // A care plan of 40 lines.
    d->Execute(
        QStringLiteral("INSERT INTO f08 (key_id, pat_id, d01, t05, t06, t07, form_type) VALUES (0, 1, ?, "
                       "?, ?, ?, '1')"),
        dao::dbFailOnError, { bench::BenchDay(2020, 6, 2), memo, memo, memo });
    for (int line = 1; line <= 40; ++line)
        d->Execute(
            QStringLiteral("INSERT INTO f08sub (F8_ID, d00, t00, t01) SELECT MAX(ID), ?, ?, '評価' FROM f08"),
            dao::dbFailOnError,
            { bench::BenchDay(2020, 6, 1 + line % 28), QStringLiteral("問題点と解決策 %1").arg(line) });
    for (const char* table : { "f05", "f06", "f07", "f08" })
        d->Execute(QStringLiteral("UPDATE %1 SET key_id = ID").arg(QString::fromLatin1(table)));
    t.commit();
    d->Close();
}

frmSelectPat4Report* openChooser(int type = kDocRecord1)
{
    return bench::OpenDocumentChooser(type, kMonth);
}

// 検索 with every field empty: the 5,000 listed patients in the list,
// painted.
void BM_ChooserSearch(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    frmSelectPat4Report* w = openChooser();
    for (auto _ : state) {
        w->cmdSearch->click();
        QCoreApplication::processEvents();
        if (w->vasList->maxRows() != kPatients)
            state.SkipWithError("not every patient listed");
    }
    state.counters["rows"] = w->vasList->maxRows();
    delete w;
}
BENCHMARK(BM_ChooserSearch)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

// Opening the chooser: its offices, its month, its empty list.
void BM_ChooserOpen(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    for (auto _ : state) {
        frmSelectPat4Report* w = openChooser();
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

// One month's row of a document (Arg: the document type) for patients
// spread over the station, each adding a new row as 選択 does.
void BM_PrepareRow(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Main();
    PrepareRequest r;
    r.type = int(state.range(0));
    r.pvdNo = kOffice;
    r.month = kMonth;
    int pat = 0;
    for (auto _ : state) {
        r.patId = 1 + (pat++ * 97) % kPatients;
        const PrepareResult result = MakeData(session.db(), r);
        if (result.key < 0)
            state.SkipWithError(result.fault.message.toStdString().c_str());
    }
}
BENCHMARK(BM_PrepareRow)
    ->Arg(kDocInfo)
    ->Arg(kDocRecord1)
    ->Arg(kDocCarePlan)
    ->Arg(kDocReport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(50, 1));

// For comparison: one transaction that adds one empty row to f06 and
// commits, as every preparation ends (the file's syncs).
void BM_CommitAlone(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Main();
    for (auto _ : state) {
        dao::Transaction tx(session.db());
        session.db().Execute(QStringLiteral("INSERT INTO f06 (key_id, pat_id) VALUES (0, 0)"));
        tx.commit();
    }
}
BENCHMARK(BM_CommitAlone)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(50, 1));

// The batch print of n ticked patients' documents of a type into one PDF,
// page by page: the preparation of each row, the hidden editor, the layout
// and the file.
void batchToPdf(benchmark::State& state, int type, const QString& title)
{
    prepare();
    win::ScriptedMessages msgs;
    frmSelectPat4Report* w = openChooser(type);
    bench::BatchToPdf(state, w, int(state.range(0)),
        bench::DocumentBenchDir().filePath(QStringLiteral("batch.pdf")), title);
    delete w;
}

// Records I of n ticked patients.
void BM_RecordsToPdf(benchmark::State& state)
{
    batchToPdf(state, kDocRecord1, QStringLiteral("訪問看護記録書Ⅰ"));
}
BENCHMARK(BM_RecordsToPdf)
    ->Arg(tvn::bench::Scaled(100, 5))
    ->Arg(tvn::bench::Scaled(300, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(2, 1));

// Reports of the month of n ticked patients.
void BM_ReportsToPdf(benchmark::State& state)
{
    batchToPdf(state, kDocReport, QStringLiteral("訪問看護報告書"));
}
BENCHMARK(BM_ReportsToPdf)
    ->Arg(tvn::bench::Scaled(100, 5))
    ->Arg(tvn::bench::Scaled(300, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(2, 1));

// The care plan of 40 lines laid out and written to a PDF, as its print.
void BM_CarePlan40LinesToPdf(benchmark::State& state)
{
    prepare();
    db::DbSession session = db::DbSession::Main();
    dao::RecordsetPtr plan
        = session.db().OpenRecordset(QStringLiteral("SELECT MAX(ID) FROM f08 WHERE pat_id=1"));
    const qint32 planId = qint32(plan->value(0).toInt());
    plan.reset();
    const QString pdf = bench::DocumentBenchDir().filePath(QStringLiteral("plan.pdf"));
    int pages = 0;
    for (auto _ : state) {
        rptF8KaigoH3004 design;
        design.PRF08Exec(session.db(), planId, QStringLiteral("1"));
        report::PdfPageWriter writer(pdf, QStringLiteral("訪問看護計画書"));
        if (!design.run(writer))
            state.SkipWithError("the plan did not lay out");
        pages = writer.pageCount();
        QString error;
        if (!writer.finish(&error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CarePlan40LinesToPdf)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(20, 1));

// 選択 of a patient in the report's chooser up to the editor shown: the
// month's row prepared, the editor built, its row and calendars loaded,
// the window painted. The editor is closed unchanged outside the timing.
void BM_OpenReportEditor(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    frmSelectPat4Report* w = openChooser(kDocReport);
    int pat = 0;
    for (auto _ : state) {
        w->SelPatID = 1 + (pat++ * 97) % kPatients;
        const qint32 key = w->MakeData(false, kDocReport, QString());
        bench::OpenEditorOnce(state, w, kDocReport, QStringLiteral("f07"), key, kMonth);
    }
    delete w;
}
BENCHMARK(BM_OpenReportEditor)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(30, 1));

} // namespace
