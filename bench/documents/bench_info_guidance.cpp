// The information document and the home-care guidance document on a
// station of 1,000 listed patients, each with a care level, eight visits of
// the month and three earlier versions of both documents (the newest of
// this month): the batch print of 100 (and 300) information documents to
// PDF with the peak memory after each (run 100 before 300: a flat figure
// shows the pages are not kept), and the opening of either editor on a
// prepared row, laid out and painted. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_documents_info.

#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "bench/documents/DocumentBench.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "documents/DocumentKinds.h"
#include "documents/Form4b.h"
#include "documents/Form5.h"
#include "documents/MakeData.h"
#include "documents/frmSelectPat4Report.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::documents;

namespace {

const int kPatients = tvn::bench::Scaled(1000, 50);
const QString kOffice = QStringLiteral("1370000001");
const QDate kMonth(2020, 6, 1);

void prepare()
{
    if (!bench::NewBenchDatabase())
        return;
    db::setAppPathForTests(bench::DocumentBenchDir().path());
    db::programContext().iniFilePathForTests
        = bench::DocumentBenchDir().filePath(QStringLiteral("tavenna.ini"));
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction t(*d);
    d->Execute(
        QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_flg, svc31_flg, pvd_address, pvd_tel, "
            "svc00_manager_nm) VALUES (?, '訪問看護ステーション本店', '2', '2', '2', '東京都新宿区1-1', "
            "'03-1111-2222', '管理太郎')"),
        dao::dbFailOnError, { kOffice });
    const QString memo
        = QString(QStringLiteral("病状は安定しており、日常生活は一部介助で過ごしている。")).repeated(2);
    for (int i = 1; i <= kPatients; ++i) {
        d->Execute(
            QStringLiteral(
                "INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, pat_address, pat_tel, "
                "hidden_pat, insd_no, sp_disease, nurs_stat, disease) VALUES (?, ?, ?, ?, #1935/04/01#, ?, "
                "'03-3251-0001', '1', ?, '1', '23', '脳梗塞')"),
            dao::dbFailOnError,
            { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("利用者 %1").arg(i),
                QStringLiteral("りようしゃ %1").arg(i, 5, 10, QLatin1Char('0')), QString::number(1 + i % 2),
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
        for (int m = 4; m <= 6; ++m) {
            d->Execute(QStringLiteral(
                           "INSERT INTO f05 (key_id, pat_id, d00, t14, t08, t10, t15, t16, t11, o10, o20, "
                           "o30) VALUES (0, ?, ?, '新宿区', '主治医', '脳梗塞', ?, ?, ?, 1, 2, 3)"),
                dao::dbFailOnError, { i, bench::BenchDay(2020, m, 20), memo, memo, memo });
            d->Execute(
                QStringLiteral("INSERT INTO f04b (key_id, pat_id, d00, t00, t02, t01, t19, o040, c10) VALUES "
                               "(0, ?, ?, '医師', ?, '3,10,17', '1,8,15', 2, '101')"),
                dao::dbFailOnError, { i, bench::BenchDay(2020, m, 1), memo });
        }
    }
    for (const char* table : { "f05", "f04b" })
        d->Execute(QStringLiteral("UPDATE %1 SET key_id = ID").arg(QString::fromLatin1(table)));
    t.commit();
    d->Close();
}

frmSelectPat4Report* openChooser(int type)
{
    return bench::OpenDocumentChooser(type, kMonth);
}

// The batch print of n ticked patients' information documents into one PDF,
// page by page: the preparation of each row, the hidden editor with its care
// level, the layout and the file.
void BM_InfoDocumentsToPdf(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    frmSelectPat4Report* w = openChooser(kDocInfo);
    bench::BatchToPdf(state, w, int(state.range(0)),
        bench::DocumentBenchDir().filePath(QStringLiteral("info.pdf")),
        QStringLiteral("訪問看護の情報提供書"));
    delete w;
}
BENCHMARK(BM_InfoDocumentsToPdf)
    ->Arg(tvn::bench::Scaled(100, 5))
    ->Arg(tvn::bench::Scaled(300, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(2, 1));

// Opening an editor (Arg: the document type) on a prepared row: loading the
// row, the care level or the visit days, laid out and painted.
void BM_OpenEditor(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    const int type = int(state.range(0));
    frmSelectPat4Report* w = openChooser(type);
    db::DbSession session = db::DbSession::Main();
    PrepareRequest r;
    r.type = type;
    r.pvdNo = kOffice;
    r.month = kMonth;
    int pat = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.patId = 1 + (pat++ * 97) % kPatients;
        const PrepareResult made = MakeData(session.db(), r);
        if (made.key < 0)
            state.SkipWithError(made.fault.message.toStdString().c_str());
        state.ResumeTiming();
        bench::OpenEditorOnce(state, w, type, DocumentTable(type), made.key, kMonth);
    }
    delete w;
}
BENCHMARK(BM_OpenEditor)
    ->Arg(kDocInfo)
    ->Arg(kDocGuidance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(20, 1));

} // namespace
