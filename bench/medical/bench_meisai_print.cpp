// The medical statement print. Budget: 300 statements to PDF under 10 s,
// with memory that does not grow with the number of statements.
// BM_StatementsToPdf/n: the first n statements (every fee line's items
// stored, as the generation stores them, a calendar of visit marks)
// laid out page by page into one PDF; maxrss_mb is the program's peak
// resident memory after the run. Run each count in a process of its own
// to compare the peaks (--benchmark_filter=BM_StatementsToPdf/100/, /300/).
// BM_StatementsToNothing/n: the same pages handed to no writer, for the
// design's own share of the memory.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_meisai_print.
#include "bench/BenchDatabase.h"
#include "db/DbSession.h"
#include "medical/rptMeisaiH2804.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tvn;

namespace {

constexpr int kStatements = 300;
const QString kOffice = QStringLiteral("1370000001");
QList<qint32> g_ids;

void fillStatements()
{
    if (!bench::NewBenchDatabase())
        return;
    auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*db);
    db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pref_no, svc00_station_cd) "
                               "VALUES (?, '訪問看護ステーション本店', '2', '13', '1234567')"),
        dao::dbFailOnError, { kOffice });
    // Item ids of the statement's lines (a sample of every sub-item kind).
    QList<int> codes;
    for (int c = 110; c <= 113; ++c)
        codes << c;
    for (int c = 310; c <= 313; ++c)
        codes << c;
    codes << 160 << 170 << 400 << 540 << 570;
    for (int pat = 1; pat <= kStatements; ++pat) {
        db->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm) VALUES (?, ?, ?, ?)"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者 %1").arg(pat),
                QStringLiteral("リヨウシャ %1").arg(pat) });
        db->Execute(QStringLiteral(
                        "INSERT INTO print_work01 (f00, pat_id, pvd_no, f02, f01, f03, f04, f05, f06, f07, "
                        "f08, f15, f16, f17, f18, f19, f20, f21, f24, f26, f73, f84, f94, med_insr_nm, "
                        "f27, f28, tokki4, placedead) VALUES (?, ?, ?, #2024-05-01#, ?, '13', '1234567', "
                        "1, 0, 1, 1, '06130012', 7, '記号１２・番号３４５', ?, '1', #1940-01-02#, "
                        "#1940-01-02#, '東京都新宿区西新宿1-1\r\n訪問看護ステーション本店\r\n03-1234-5678', "
                        "'心不全\r\n高血圧症\r\n\r\n', 12, 123450, "
                        "'1010101010101010101010101010101', '協会けんぽ', #2024-04-01#, #2024-09-30#, "
                        "'特地', '1 自宅')"),
            dao::dbFailOnError,
            { pat, pat, kOffice, QString::number(pat), QStringLiteral("利用者 %1").arg(pat) });
        const qint32 id
            = qint32(db->OpenRecordset(QStringLiteral("SELECT MAX(id) FROM print_work01"))->value(0).toInt());
        g_ids << id;
        for (int code = 110; code <= 700; code += 1) {
            if (!codes.contains(code))
                continue;
            for (int sub : { 0, 1, 2, 10, 20 }) {
                const int value = sub == 1 ? 5550 : (sub == 2 ? 3 : (sub == 0 ? 16650 : 0));
                db->Execute(QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (?, ?, ?)"),
                    dao::dbFailOnError, { id, code * 100 + sub, sub >= 10 ? Value() : Value(value) });
            }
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

void BM_StatementsToPdf(benchmark::State& state)
{
    fillStatements();
    const int n = int(state.range(0));
    const QList<qint32> ids = g_ids.mid(0, n);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("meisai.pdf"));
    int pages = 0;
    for (auto _ : state) {
        db::DbSession session = db::DbSession::Claim({});
        report::PdfPageWriter writer(pdf, QStringLiteral("訪問看護療養費明細書"));
        medical::MeisaiPrintNotes notes;
        if (medical::RunMeisaiReports(session.db(), writer, ids, &notes) <= 0) {
            state.SkipWithError(("no statements: " + notes.fault).toStdString().c_str());
            break;
        }
        pages = writer.pageCount();
        QString fault;
        if (!writer.finish(&fault)) {
            state.SkipWithError(fault.toStdString().c_str());
            break;
        }
    }
    state.counters["pages"] = pages;
    state.counters["maxrss_mb"] = maxRssMb();
}
BENCHMARK(BM_StatementsToPdf)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

// Hands every page on to nothing: the design's own memory, without the
// PDF writer's.
class NullSink : public report::PageSink {
public:
    void addPage(report::Page&&) override { }
};

void BM_StatementsToNothing(benchmark::State& state)
{
    fillStatements();
    const QList<qint32> ids = g_ids.mid(0, int(state.range(0)));
    for (auto _ : state) {
        db::DbSession session = db::DbSession::Claim({});
        NullSink sink;
        medical::MeisaiPrintNotes notes;
        if (medical::RunMeisaiReports(session.db(), sink, ids, &notes) <= 0) {
            state.SkipWithError(("no statements: " + notes.fault).toStdString().c_str());
            break;
        }
    }
    state.counters["maxrss_mb"] = maxRssMb();
}
BENCHMARK(BM_StatementsToNothing)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
