// The medical statement print. Budget: the statements (every fee line's
// items stored, as the generation stores them, a calendar of visit marks)
// to PDF at 0.9 times the pages per second of bare drawing or better, with
// peak memory that does not grow with the number of statements (1,200
// within 1.1 times 300).
// bench/bench_meisai_print: 300 and 1,200 statements measured against bare
// drawing, a fresh process per sample, with the design's own share (pages
// handed to no writer) beside them (bench/report/PdfRunBench.h;
// --patients, --pairs, --dir, --check).
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON.
#include "bench/BenchDatabase.h"
#include "bench/report/PdfRunBench.h"
#include "db/DbSession.h"
#include "medical/rptMeisaiH2804.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"

#include <QGuiApplication>

using namespace tvn;

namespace {

const QString kOffice = QStringLiteral("1370000001");

// Fills the database at db::DbFilePath with the statements of n patients.
void fillStatements(int patients)
{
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
    for (int pat = 1; pat <= patients; ++pat) {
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

} // namespace

int main(int argc, char** argv)
{
    bench::PdfRunBench statements;
    statements.name = QStringLiteral("meisai");
    statements.title = QStringLiteral("訪問看護療養費明細書");
    statements.fill = fillStatements;
    // The statements chosen in the hub: every one of the month.
    statements.run = [](report::PageSink& sink, int, QString* fault) {
        db::DbSession session = db::DbSession::Claim({});
        QList<qint32> ids;
        auto rs = session.db().OpenRecordset(QStringLiteral("SELECT id FROM print_work01 ORDER BY id"));
        for (; !rs->Eof(); rs->MoveNext())
            ids << qint32(rs->value(0).toInt());
        rs->Close();
        medical::MeisaiPrintNotes notes;
        const int answer = medical::RunMeisaiReports(session.db(), sink, ids, &notes);
        *fault = notes.fault;
        return answer;
    };
    return bench::RunPdfBench(argc, argv, statements);
}
