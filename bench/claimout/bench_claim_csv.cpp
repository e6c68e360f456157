// The claim CSV of 300 patients of a month (each with a statement of three
// lines, a third of them with a care-management claim), as the hub's CSV
// run makes it: MakeCSV under the print lock with the invoice totals of the
// queue, the care-management set merged into the claim set, the file written
// as the writer screen writes it, and the run's confirmation (the report
// states to 5).
//
// Every sample is a fresh process (this program started again with
// --child), on a database file on disk with the program's own sync
// settings; the driver takes the child's wall time and its CPU time
// (getrusage). The bare baseline is measured in the same run, in pairs
// A B A B: a program on the plain SQLite C API that reads the same rows with
// prepared statements, writes the same invoice row and report states (in
// one transaction, one statement for the states), writes the same bytes in
// one synced file and confirms the states in one statement. The driver
// checks that the two files are byte for byte the same.
//
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
//   taskset -c N bench/bench_claim_csv [--samples 15] [--dir /tmp] [--offices 1]
//                                      [--keep <folder>]
// --dir /dev/shm gives the RAM-disk figure; --offices spreads the patients
// over that many own offices (one file each); --keep <folder> only makes the
// fixture there and runs the run once, leaving the database and the files
// (out/) for comparing outputs before and after a change. Besides the
// process figures, each child tells its own time from main() to its end.

#include "bench/BenchMode.h"
#include "bench/ChildRun.h"
#include "claimout/CsvInvoice.h"
#include "claimout/CsvOutput.h"
#include "claimout/CsvRun.h"
#include "claimout/ReportStates.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tvn;
using namespace tvn::claimout;

namespace {

const int kPatients = tvn::bench::Scaled(300, 20);
const QDate kMonth(2015, 3, 1);
const QDate kProcessMonth(2015, 4, 1);

QString officeNo(int office)
{
    return QStringLiteral("13712345%1").arg(67 + office, 2, 10, QLatin1Char('0'));
}

// The fixture: offices own offices and 300 patients spread over them.
void fill(const QString& folder, int offices)
{
    db::setAppPathForTests(folder);
    db::DbFilePath = QDir(folder).filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction t(*d);
    const Value ym(DateTime::fromDate(kMonth));
    for (int o = 0; o < offices; ++o)
        d->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, ?, '2')"),
            dao::dbFailOnError, { officeNo(o), QStringLiteral("本店%1").arg(o) });
    for (int i = 1; i <= kPatients; ++i) {
        const QString office = officeNo(i % offices);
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
            { i, office, ym, Value(DateTime::fromDate(QDate(2014, 10, 1))),
                Value(DateTime::fromDate(QDate(2016, 9, 30))) });
        for (const char* code : { "131111", "131211", "134111" })
            d->Execute(
                QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_cd, pts, "
                               "times, svc_pts) VALUES (?, ?, ?, '1', '13', ?, 463, 4, 1852)"),
                dao::dbFailOnError, { i, office, ym, QString::fromLatin1(code) });
        d->Execute(QStringLiteral(
                       "INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_days, ins_pts, "
                       "ins_unit_price, ins_claim, pat_share) VALUES (?, ?, ?, '1', '13', 4, 5556, "
                       "10.72, 53603, 5957)"),
            dao::dbFailOnError, { i, office, ym });
        if (i % 3 == 0)
            d->Execute(
                QStringLiteral("INSERT INTO npb_nah (pat_id, svc_ym, pvd_no, pvd_type, insr_no, insd_no, "
                               "svc_cd, svc_pts, unit_price, ins_claim) VALUES (?, ?, ?, '1', '131011', ?, "
                               "'431111', 1042, 10.72, 11170)"),
                dao::dbFailOnError, { i, ym, office, QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')) });
    }
    t.commit();
    d->Close();
}

// The child of a run sample: the hub's CSV run of every patient of the
// month, each office's file written into <folder>/out as the writer screen
// writes it, then confirmed.
int runChild(const QString& folder, bool confirm)
{
    db::setAppPathForTests(folder);
    db::programContext().iniFilePathForTests = QDir(folder).filePath(QStringLiteral("tavenna.ini"));
    db::DbFilePath = QDir(folder).filePath(QStringLiteral("data.tvn"));
    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    QList<QueueRow> queue;
    for (int p = 1; p <= kPatients; ++p)
        queue.push_back({ p, kMonth, -1 });
    int failures = 0;
    CsvRunHooks hooks;
    hooks.ask = [](const OwnOffice&, const QDate&) { return true; };
    hooks.tell = [&](const QString& t, int, const QString&) {
        ++failures;
        std::fprintf(stderr, "%s\n", qPrintable(t));
    };
    hooks.invoice = InvoiceTotalsOfQueue;
    hooks.write = [&](const QString& base, CsvMode mode) {
        const WorkSetCheck check = basFncChkWkFile(base, mode);
        QList<QByteArray> lines;
        QString fault;
        const bool ok = check.code == kCsvDone && ReadWorkSetLines(check.paths, lines, fault)
            && WriteCsvOneFile(
                QDir(out).filePath(base.left(10) + QStringLiteral(".csv")), lines, check.header, u'4', fault);
        DeleteWorkSet(check.paths);
        return ok ? kCsvDone : kCsvStopped;
    };
    const CsvRunResult run = MakeCSV(queue, kMonth, kProcessMonth, hooks);
    if (run.end != CsvRunEnd::Written || failures)
        return 1;
    return FixReportStat(confirm, run.moved).isFault() ? 1 : 0;
}

} // namespace

int bareChild(const char* folder); // bench_claim_csv_bare.cpp

namespace {

// A child's work between two points, told to the driver on its output.
class WorkTimer {
public:
    WorkTimer() { getrusage(RUSAGE_SELF, &ru_); }
    void tell() const
    {
        rusage now {};
        getrusage(RUSAGE_SELF, &now);
        const double wall
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        std::printf("%.3f %.3f\n", wall, bench::CpuMsOf(now) - bench::CpuMsOf(ru_));
        std::fflush(stdout);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    rusage ru_ {};
};

struct Sample {
    double wallMs = 0; // the process, from fork to its end
    double cpuMs = 0;
    double workWallMs = 0; // the child's own figure of its work, start-up left out
    double workCpuMs = 0;
};

Sample runSample(const char* self, const char* mode, const QString& folder)
{
    const bench::ChildRun r
        = bench::RunChild(self, { "--child", mode, QFile::encodeName(folder).toStdString() });
    if (!r.ok) {
        std::fprintf(stderr, "the %s child failed (status %d)\n", mode, r.status);
        std::exit(1);
    }
    Sample s;
    s.wallMs = r.wallMs;
    s.cpuMs = r.cpuMs;
    std::sscanf(r.out.c_str(), "%lf %lf", &s.workWallMs, &s.workCpuMs);
    return s;
}

QByteArray filesOf(const QString& folder, qint64* size = nullptr)
{
    QByteArray all;
    if (size)
        *size = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("*.csv") }, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        all += name.toLatin1() + '\n' + bytes;
        if (size)
            *size += bytes.size();
    }
    return all;
}

void clearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        int rc = 0;
        const WorkTimer timer;
        if (std::strcmp(argv[2], "bare") == 0) {
            rc = bareChild(argv[3]);
        } else {
            QCoreApplication app(argc, argv);
            // "run-no": the person answers No to the confirmation.
            rc = runChild(QString::fromLocal8Bit(argv[3]), std::strcmp(argv[2], "run-no") != 0);
        }
        timer.tell();
        return rc;
    }
    QCoreApplication app(argc, argv);
    int samples = 15;
    int offices = 1;
    QString base = QDir::tempPath();
    QString keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString opt = QString::fromLocal8Bit(argv[i]);
        const QString val = QString::fromLocal8Bit(argv[i + 1]);
        if (opt == u"--samples")
            samples = std::max(1, val.toInt());
        else if (opt == u"--dir")
            base = val;
        else if (opt == u"--offices")
            offices = std::max(1, val.toInt());
        else if (opt == u"--keep")
            keep = val;
    }
    QTemporaryDir tmp(QDir(base).filePath(QStringLiteral("bench_claim_csv_XXXXXX")));
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);
    fill(folder, offices);
    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    const QString bareOut = QDir(folder).filePath(QStringLiteral("bare"));
    const QString self = QCoreApplication::applicationFilePath();
    const QByteArray selfPath = QFile::encodeName(self);

    // The first run on the fresh fixture: its file is the one kept.
    clearFolder(out);
    const Sample first = runSample(selfPath.constData(), "run", folder);
    qint64 size = 0;
    const QByteArray runBytes = filesOf(out, &size);
    if (!keep.isEmpty()) {
        std::printf("kept in %s: the fixture after the first run and its files in out/\n", qPrintable(keep));
        return 0;
    }
    clearFolder(bareOut);
    runSample(selfPath.constData(), "bare", folder);
    const QByteArray bareBytes = filesOf(bareOut);
    if (runBytes != bareBytes || runBytes.isEmpty()) {
        std::fprintf(stderr, "the bare program's files differ from the run's (%lld and %lld bytes)\n",
            static_cast<long long>(bareBytes.size()), static_cast<long long>(runBytes.size()));
        return 1;
    }
    std::printf("files: %d, %lld bytes, the same from both; first run %.1f ms\n", offices,
        static_cast<long long>(size), first.wallMs);

    std::vector<double> runWall, runCpu, bareWall, bareCpu, runWork, runWorkCpu, bareWork, bareWorkCpu;
    for (int i = 0; i < samples; ++i) {
        clearFolder(out);
        const Sample a = runSample(selfPath.constData(), "run", folder);
        clearFolder(bareOut);
        const Sample b = runSample(selfPath.constData(), "bare", folder);
        runWall.push_back(a.wallMs);
        runCpu.push_back(a.cpuMs);
        bareWall.push_back(b.wallMs);
        bareCpu.push_back(b.cpuMs);
        runWork.push_back(a.workWallMs);
        runWorkCpu.push_back(a.workCpuMs);
        bareWork.push_back(b.workWallMs);
        bareWorkCpu.push_back(b.workCpuMs);
    }
    const double rw = bench::Median(runWall), rc = bench::Median(runCpu), bw = bench::Median(bareWall),
                 bc = bench::Median(bareCpu);
    std::printf("folder %s, %d samples (pairs A B), median of a fresh process:\n", qPrintable(base), samples);
    std::printf("  run   wall %7.1f ms  cpu %7.1f ms\n", rw, rc);
    std::printf("  bare  wall %7.1f ms  cpu %7.1f ms\n", bw, bc);
    std::printf("  ratio wall %7.2f     cpu %7.2f\n", rw / bw, rc / bc);
    const double ww = bench::Median(runWork), wc = bench::Median(runWorkCpu), bww = bench::Median(bareWork),
                 bwc = bench::Median(bareWorkCpu);
    std::printf("the children's own figure of their work (start-up of the process left out):\n");
    std::printf("  run   wall %7.1f ms  cpu %7.1f ms\n", ww, wc);
    std::printf("  bare  wall %7.1f ms  cpu %7.1f ms\n", bww, bwc);
    std::printf("  ratio wall %7.2f     cpu %7.2f\n", ww / bww, wc / bwc);
    return 0;
}
