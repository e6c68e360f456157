// The provision vouchers of 100 patients' months of recorded visits, each
// as the schedule's results mode prints it through the voucher dialog, all
// pages written to one PDF. Goal: under 2 s of wall time on a loaded disk.
//
// Each sample is a fresh process working on a fresh copy of one database
// file on disk, opened with the program's own settings (rollback journal,
// SQLite's full sync), so the disk syncs of every commit are in the figures.
// The driver measures wall time and the child's CPU (getrusage), and runs
// the bare baseline in the same run, in pairs A B A B:
//   A  the road the user runs, per patient: the dialog opens (the month's
//      confirmed voucher looked up, the form loaded, the month's results
//      converted into its service-code lines), "印刷" builds the voucher and
//      lays its pages, and closing the dialog deletes it (results mode keeps
//      no voucher); then all pages go to one PDF.
//   B  bare SQLite on the same file: per patient the same rows written by
//      prepared statements in the same three transactions the dialog's three
//      steps need (the service-code lines replaced, the voucher written, the
//      voucher deleted), copied from a reference file of road A; nothing is
//      drawn. It is the floor that the disk's syncs put under road A.
//
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
//   taskset -c N bench/bench_vouchers [--samples 5] [--dir /tmp/somewhere]
// The folder must be on the disk to measure (not /dev/shm, unless a RAM-disk
// figure is wanted). Count the disk syncs of one sample by hand:
//   bench/bench_vouchers --dir D --prepare-only
//   cp D/template.tvn D/s.tvn
//   strace -c -f -e trace=fdatasync,fsync bench/bench_vouchers --child road D/s.tvn D/s.pdf
// "--child road FILE PDF --keep" keeps the vouchers (no closing), for a dump
// of what the road writes. "--child road FILE PDF --draw-bare" (or
// "--draw-bare-last") also replays the run's pages, every painter call of
// them recorded as bench/report/PdfRunBench.h records them, with bare
// QPainter on QPdfWriter into PDF.bare.pdf, before (after) the product
// writes PDF, and prints both drawings' wall and CPU milliseconds; under
// callgrind it gives their instructions (drawBare against writePdf). For a loaded disk, run a writer beside
// it, e.g.
//   while :; do dd if=/dev/zero of=D/load bs=1M count=64 oflag=dsync; done
// Each sample prints the child's wall and CPU time, then per phase its wall
// and CPU milliseconds summed over the patients: A "open", "print" (build
// and layout), "close", "pdf" (the goal counts open, print and pdf); B
// "lines", "voucher", "delete", its units in the same order.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "bench/ChildRun.h"
#include "bench/report/PdfRunBench.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "schedule/ScheduleTables.h"
#include "schedule/SvcUse.h"
#include "schedule/SvcUseDialog.h"
#include "schedule/SvcUsePageRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tvn;

namespace {

const int kPatients = tvn::bench::Scaled(100, 5);
constexpr int kVisits = 12;

// The station's own care-plan office, an insurer, and kPatients patients
// whose plans that office makes, each with a care level and kVisits recorded
// nurse visits of bench::kVisitMonth.
void fillMonthOfPatients(const QString& path)
{
    db::DbFilePath = path;
    db::createNewDatabase(path);
    bench::FillMonthOfVisits(kPatients, kVisits);
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_tel, pvd_man_nm, pvd_self_flg, "
                                 "svc43_flg) VALUES ('1370000001', '自社居宅介護支援', '03-1234-5678', ?, "
                                 "'2', '2')"),
        dao::dbFailOnError, { QStringLiteral("看護 花子\t介護 太郎") });
    conn->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
    for (int pat = 1; pat <= kPatients; ++pat)
        conn->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, "
                           "insr_no, insr_nm, insd_no, ins_rate, planner, planner_no, planner_nm) VALUES (?, "
                           "?, ?, 'リヨウシャ', ?, ?, '131011', '千代田区', ?, 90, '1', '1370000001', "
                           "'自社居宅介護支援')"),
            dao::dbFailOnError,
            { pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')),
                QStringLiteral("利用者 %1").arg(pat), QString::number(1 + pat % 2),
                Value(DateTime::fromDate(QDate(1930 + pat % 20, 3, 3))),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
    tx.commit();
    conn->Close();
}

double cpuMsNow()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// Wall and CPU time of one phase of the child, summed over its patients.
struct PhaseClock {
    QElapsedTimer wall;
    double cpuStart = 0;
    double wallMs = 0;
    double cpuMs = 0;
    void start()
    {
        cpuStart = cpuMsNow();
        wall.start();
    }
    void stop()
    {
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        cpuMs += cpuMsNow() - cpuStart;
    }
};

// Road A in this process on the file at path. Prints one line of figures;
// 0 when every patient's voucher was built and printed.
// The run's pages drawn bare (see the header): the number of pages, or -1.
int drawPagesBare(const report::Pages& all, const QString& pdf)
{
    const QString list = pdf + QStringLiteral(".draw");
    {
        bench::pdfbench::DrawListWriter writer(list);
        for (int i = 0; i < all.count(); ++i)
            writer.addPage(report::Page(all[i]));
    }
    return bench::pdfbench::drawBare(list, pdf + QStringLiteral(".bare.pdf"), QStringLiteral("vouchers"));
}

// Which drawing of the pages goes first (see the header).
enum class BareDraw { None, First, Last };

int childRoad(const QString& path, const QString& pdf, bool keep, BareDraw bare = BareDraw::None)
{
    db::DbFilePath = path;
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    PhaseClock open, print, close, write;
    report::Pages all;
    const QDate month = bench::kVisitMonth;
    for (int pat = 1; pat <= kPatients; ++pat) {
        // The dialog opens (ExecPrint in results mode).
        open.start();
        const qint32 found = schedule::FindSvcUseId(pat, month, true);
        const schedule::SvcUseForm form
            = schedule::LoadSvcUseForm(pat, month, schedule::kFlagResultVoucher, true);
        svccode::SvcCdFaults faults;
        const QString error = schedule::PrepareSvcUseLines(pat, month, QString(), true, &faults);
        open.stop();
        if (!error.isEmpty() || svccode::AnyStops(faults)) {
            std::fprintf(stderr, "patient %d: the month did not convert: %s\n", pat, qPrintable(error));
            return 1;
        }
        // "印刷": the voucher is built and its pages laid out.
        print.start();
        db::DbFault fault;
        const qint32 id = schedule::CreateSvcUse(form, &fault);
        if (id <= 0) {
            std::fprintf(stderr, "patient %d: no voucher: %s %s\n", pat,
                qPrintable(schedule::SvcUseBuildProblemText(id)), qPrintable(fault.message));
            return 1;
        }
        tvn::acrA4_Base_Yoko container;
        container.run();
        schedule::SvcUsePrintJob job;
        job.svcUseId = id;
        job.kind = QStringLiteral("P");
        job.content = schedule::SvcUseContent::VoucherOnly;
        job.month = month;
        db::DbFaults printFaults;
        QString printFault;
        bool laid = false;
        {
            const db::DbSession session = db::DbSession::Main();
            laid = session.ok()
                && schedule::LaySvcUsePages(container, session.db(), job, printFaults, &printFault);
            if (!session.ok())
                printFault = session.fault().message;
        }
        if (!laid) {
            std::fprintf(
                stderr, "patient %d: the voucher did not lay out: %s\n", pat, qPrintable(printFault));
            return 1;
        }
        all.append(container.pages());
        print.stop();
        // The dialog closes: results mode keeps no voucher.
        if (!keep) {
            close.start();
            const schedule::SvcUseExecEnd end
                = schedule::FinishSvcUseExec(found, id, { id }, schedule::kFlagResultVoucher, true, true);
            db::DbFaults deleteFaults;
            for (qint32 gone : end.deleteIds)
                if (!schedule::DelSvcUse(gone, deleteFaults)) {
                    std::fprintf(stderr, "patient %d: the voucher was not deleted\n", pat);
                    return 1;
                }
            close.stop();
        }
    }
    PhaseClock bareDraw;
    int barePages = 0;
    if (bare == BareDraw::First) {
        bareDraw.start();
        barePages = drawPagesBare(all, pdf);
        bareDraw.stop();
    }
    write.start();
    const bool written = report::writePdf(all, pdf, QStringLiteral("vouchers"));
    write.stop();
    if (bare == BareDraw::Last) {
        bareDraw.start();
        barePages = drawPagesBare(all, pdf);
        bareDraw.stop();
    }
    if (bare != BareDraw::None)
        std::printf("DRAW bare %.1f %.1f pages %d product %.1f %.1f\n", bareDraw.wallMs, bareDraw.cpuMs,
            barePages, write.wallMs, write.cpuMs);
    if (!written) {
        std::fprintf(stderr, "the PDF was not written\n");
        return 1;
    }
    std::printf("FIG open %.1f %.1f print %.1f %.1f close %.1f %.1f pdf %.1f %.1f pages %d\n", open.wallMs,
        open.cpuMs, print.wallMs, print.cpuMs, close.wallMs, close.cpuMs, write.wallMs, write.cpuMs,
        all.count());
    return 0;
}

// Baseline B: bare SQLite on the file at path. The rows road A writes are
// read first from the reference file ref (road A run with --keep); then per
// patient the three units of the dialog, each a transaction of prepared
// statements: the month's service-code lines deleted and inserted, the
// voucher's rows inserted, the voucher deleted.
class BareTable {
public:
    BareTable(sqlite3* ref, const char* table, const char* ofPatient)
        : table_(table)
    {
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + table + " WHERE " + ofPatient;
        sqlite3_prepare_v2(ref, sql.c_str(), -1, &st, nullptr);
        columns_ = sqlite3_column_count(st);
        rows_.resize(kPatients + 1);
        for (int pat = 1; pat <= kPatients; ++pat) {
            sqlite3_bind_int(st, 1, pat);
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<sqlite3_value*> row;
                for (int c = 0; c < columns_; ++c)
                    row.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
                rows_[std::size_t(pat)].push_back(row);
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    ~BareTable()
    {
        for (auto& rows : rows_)
            for (auto& row : rows)
                for (sqlite3_value* v : row)
                    sqlite3_value_free(v);
        sqlite3_finalize(insert_);
    }
    BareTable(const BareTable&) = delete;
    BareTable& operator=(const BareTable&) = delete;

    // Inserts the patient's rows with one prepared statement.
    bool insert(sqlite3* db, int pat)
    {
        if (!insert_) {
            std::string sql = "INSERT INTO " + table_ + " VALUES (";
            for (int c = 0; c < columns_; ++c)
                sql += c ? ",?" : "?";
            sql += ")";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
                return false;
        }
        for (const auto& row : rows_[std::size_t(pat)]) {
            for (int c = 0; c < columns_; ++c)
                sqlite3_bind_value(insert_, c + 1, row[std::size_t(c)]);
            if (sqlite3_step(insert_) != SQLITE_DONE)
                return false;
            sqlite3_reset(insert_);
        }
        return true;
    }

private:
    std::string table_;
    int columns_ = 0;
    std::vector<std::vector<std::vector<sqlite3_value*>>> rows_;
    sqlite3_stmt* insert_ = nullptr;
};

int childBare(const QString& path, const QString& refPath)
{
    sqlite3* ref = nullptr;
    sqlite3_open_v2(QFile::encodeName(refPath).constData(), &ref, SQLITE_OPEN_READONLY, nullptr);
    // The fixture holds one month, so a patient's rows are the month's.
    const char* const ofVoucher = "svc_use_id IN (SELECT svc_use_id FROM svc_use_header WHERE pat_id=?1)";
    const std::string ofLine
        = std::string("svc_con_id IN (SELECT svc_con_id FROM svc_use_contents WHERE ") + ofVoucher + ")";
    BareTable lines(ref, "svc_dtl_temp_r", "pat_id=?1");
    BareTable header(ref, "svc_use_header", "pat_id=?1");
    BareTable limit(ref, "svc_use_limit_of_provision", ofVoucher);
    BareTable contents(ref, "svc_use_contents", ofVoucher);
    BareTable days(ref, "svc_use_monthly_plan_result", ofLine.c_str());
    sqlite3_close(ref);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 3000);
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        return false;
    };
    std::vector<sqlite3_stmt*> deletions;
    for (const std::string& sql : { std::string("DELETE FROM svc_dtl_temp_p WHERE pat_id=?1"),
             std::string("DELETE FROM svc_dtl_temp_r WHERE pat_id=?1"),
             "DELETE FROM svc_use_monthly_plan_result WHERE " + ofLine,
             std::string("DELETE FROM svc_use_contents WHERE ") + ofVoucher,
             std::string("DELETE FROM svc_use_limit_of_provision WHERE ") + ofVoucher,
             std::string("DELETE FROM svc_use_header WHERE pat_id=?1") }) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return 1;
        deletions.push_back(st);
    }
    auto remove = [&](std::size_t from, std::size_t to, int pat) {
        for (std::size_t i = from; i < to; ++i) {
            sqlite3_bind_int(deletions[i], 1, pat);
            if (sqlite3_step(deletions[i]) != SQLITE_DONE)
                return false;
            sqlite3_reset(deletions[i]);
        }
        return true;
    };
    bool ok = exec("PRAGMA journal_mode=DELETE");
    PhaseClock open, print, close;
    for (int pat = 1; ok && pat <= kPatients; ++pat) {
        open.start();
        ok = exec("BEGIN IMMEDIATE") && remove(0, 2, pat) && lines.insert(db, pat) && exec("COMMIT");
        open.stop();
        print.start();
        ok = ok && exec("BEGIN IMMEDIATE") && header.insert(db, pat) && limit.insert(db, pat)
            && contents.insert(db, pat) && days.insert(db, pat) && exec("COMMIT");
        print.stop();
        close.start();
        ok = ok && exec("BEGIN IMMEDIATE") && remove(2, deletions.size(), pat) && exec("COMMIT");
        close.stop();
    }
    for (sqlite3_stmt* st : deletions)
        sqlite3_finalize(st);
    if (!ok)
        std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    // The tables' insert statements are finalized after this, when they go:
    // the connection closes then.
    sqlite3_close_v2(db);
    std::printf("FIG lines %.1f %.1f voucher %.1f %.1f delete %.1f %.1f\n", open.wallMs, open.cpuMs,
        print.wallMs, print.cpuMs, close.wallMs, close.cpuMs);
    return ok ? 0 : 1;
}

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
    std::string figures;
};

// Runs this program as a child with args and measures it; false on a failure.
bool runChild(const std::vector<std::string>& args, Sample& out)
{
    const bench::ChildRun r = bench::RunChild("/proc/self/exe", args);
    out.wallMs = r.wallMs;
    out.cpuMs = r.cpuMs;
    out.figures = r.out;
    return r.ok;
}

bool freshCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-journal"));
    if (!QFile::copy(from, to))
        return false;
    // The copy is synced, so that the samples start from the same disk state.
    sync();
    return true;
}

int driver(const QString& dirPath, int samples, bool prepareOnly)
{
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    const QString templ = dir.filePath(QStringLiteral("template.tvn"));
    const QString ref = dir.filePath(QStringLiteral("reference.tvn"));
    const QString sample = dir.filePath(QStringLiteral("sample.tvn"));
    const QString pdf = dir.filePath(QStringLiteral("vouchers.pdf"));
    QFile::remove(templ);
    fillMonthOfPatients(templ);
    // A month printed once before: its service-code lines are there, as
    // they are after every earlier print of the dialog.
    Sample warm;
    if (!runChild({ "--child", "road", templ.toStdString(), pdf.toStdString() }, warm)) {
        std::fprintf(stderr, "the road failed on the template\n");
        return 1;
    }
    if (!freshCopy(templ, ref)) {
        std::fprintf(stderr, "no reference copy\n");
        return 1;
    }
    if (!runChild({ "--child", "road", ref.toStdString(), pdf.toStdString(), "--keep" }, warm)) {
        std::fprintf(stderr, "the road failed on the reference\n");
        return 1;
    }
    if (prepareOnly) {
        std::printf("template %s, reference %s\n", qPrintable(templ), qPrintable(ref));
        return 0;
    }
    std::vector<double> wallA, cpuA, wallB, cpuB;
    for (int i = 0; i < samples; ++i) {
        for (char which : { 'A', 'B' }) {
            if (!freshCopy(templ, sample))
                return 1;
            Sample s;
            const bool ok = which == 'A'
                ? runChild({ "--child", "road", sample.toStdString(), pdf.toStdString() }, s)
                : runChild({ "--child", "bare", sample.toStdString(), ref.toStdString() }, s);
            if (!ok) {
                std::fprintf(stderr, "sample %d %c failed: %s\n", i, which, s.figures.c_str());
                return 1;
            }
            std::printf("%c wall %8.1f ms cpu %8.1f ms  %s\n", which, s.wallMs, s.cpuMs, s.figures.c_str());
            std::fflush(stdout);
            (which == 'A' ? wallA : wallB).push_back(s.wallMs);
            (which == 'A' ? cpuA : cpuB).push_back(s.cpuMs);
        }
    }
    std::printf("median A (road): wall %.1f ms, cpu %.1f ms\n", bench::Median(wallA), bench::Median(cpuA));
    std::printf("median B (bare): wall %.1f ms, cpu %.1f ms\n", bench::Median(wallB), bench::Median(cpuB));
    std::printf("A/B wall %.2f\n", bench::Median(wallA) / bench::Median(wallB));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("--child")) {
        if (args[2] == QLatin1String("road"))
            return childRoad(args[3], args[4], args.contains(QStringLiteral("--keep")),
                args.contains(QStringLiteral("--draw-bare"))            ? BareDraw::First
                    : args.contains(QStringLiteral("--draw-bare-last")) ? BareDraw::Last
                                                                        : BareDraw::None);
        if (args[2] == QLatin1String("bare"))
            return childBare(args[3], args[4]);
        return 2;
    }
    int samples = 5;
    QString dir;
    bool prepareOnly = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--samples") && i + 1 < args.size())
            samples = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--prepare-only"))
            prepareOnly = true;
    }
    QTemporaryDir own(QDir::tempPath() + QStringLiteral("/bench_vouchers-XXXXXX"));
    if (dir.isEmpty())
        dir = own.path();
    return driver(dir, samples, prepareOnly);
}
