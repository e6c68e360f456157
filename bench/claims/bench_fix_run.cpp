// The fixing of a month as the fixing screen runs it: 300 patients with 12
// recorded visits each, the conversion and every own office's claim, against
// a bare program that writes the same output rows with one prepared INSERT
// per table in one transaction.
//
// Each sample is a fresh process working on a fresh copy of the prepared
// file, with the program's own journal and sync settings: the fixing child
// runs claims::CalCResult, the bare child inserts the rows a reference run
// wrote. The two alternate (fix, bare, fix, bare ...). Each child measures its
// own wall and CPU time (getrusage) around the work alone; the driver also
// reads the whole child's CPU (wait4) and prints the medians and their
// ratios.
//
// Run by hand (build with -DTVN_BUILD_BENCHMARKS=ON):
//   taskset -c N bench/bench_fix_run [--dir FOLDER] [--samples 11]
//       [--patients 300] [--medical]
// FOLDER holds the files (default: a new folder under /tmp, on disk; give
// /dev/shm for the RAM disk). --medical adds medical visits to every tenth
// patient, so that the medical half writes statements and receipts.
//   bench/bench_fix_run --keep FILE [--patients 300] [--medical] [--again]
// prepares the month in FILE, fixes it once and writes the run's messages to
// FILE.messages.txt, for comparing what the run writes; with --again it then
// sets the month's report states to every state a row can stand at and fixes
// the month a second time.
//   bench/bench_fix_run --prepare FILE [--patients 300] [--medical]
// only prepares the month; then
//   bench/bench_fix_run --child fix --work FILE [--patients 300]
// fixes it once (under valgrind --tool=callgrind, say).
#include "bench/BenchDatabase.h"
#include "bench/ChildRun.h"
#include "claims/FixRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tvn;

namespace {

constexpr int kVisits = 12;

struct Options {
    QString dir;
    QString keep;
    QString prepare; // only prepares the month in this file (for profiling a child)
    int samples = 11;
    int patients = 300;
    bool medical = false;
    bool again = false; // --keep: fixes the month a second time, its report states stirred
    QString child; // "fix" or "bare" in a child process
    QString work, reference; // the child's files
};

// The offices, visits and care levels of the month benchmarks, the patients
// (every fifth with a public expense of the month) and the own office's area
// class; with medical, every tenth patient also has a medical insurance and
// four medical visits at the own office on days without other visits.
void prepare(const QString& path, int patients, bool medical)
{
    QFile::remove(path);
    db::DbFilePath = path;
    db::createNewDatabase(path);
    bench::FillMonthOfVisits(patients, kVisits);
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    dao::Transaction tx(*conn);
    conn->Execute(QStringLiteral("UPDATE m_pvd SET area_type='3', area_type_old='3' WHERE pvd_self_flg='2'"));
    for (int pat = 1; pat <= patients; ++pat) {
        conn->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, insd_no, ins_rate, hidden_pat) "
                           "VALUES (?, ?, ?, ?, 90, '1')"),
            dao::dbFailOnError,
            { pat, QString::number(pat), QStringLiteral("利用者%1").arg(pat),
                QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')) });
        if (pat % 5 == 0)
            conn->Execute(
                QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, "
                               "valid_from, valid_thru) VALUES (?, 1501, '15130001', '1234567', ?, ?)"),
                dao::dbFailOnError,
                { pat, Value(DateTime::fromDate(QDate(2015, 4, 1))),
                    Value(DateTime::fromDate(QDate(2016, 3, 31))) });
        if (!medical || pat % 10 != 0)
            continue;
        conn->Execute(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, "
                                     "med_insd_no, valid_from, valid_thru, med_ins_type, med_ins_rate, "
                                     "ins_self_flg) VALUES (?, '06130012', '協会けんぽ', 'A-1', ?, NULL, "
                                     "'1', 7, '1')"),
            dao::dbFailOnError, { pat, Value(DateTime::fromDate(QDate(2015, 4, 1))) });
        for (int day : { 26, 27, 29, 30 }) {
            QString columns, marks;
            QList<Value> params { pat, Value(DateTime::fromDate(bench::kVisitMonth.addDays(day - 1))) };
            for (int n = 1; n <= 25; ++n) {
                columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
                marks += QStringLiteral(", ?");
                params << Value(n == 1 || n == 2 || n == 3 || n == 5 || n == 19 ? QStringLiteral("1")
                        : n == 23                                               ? QStringLiteral("2")
                        : n == 25                                               ? QStringLiteral("0000")
                                                                                : QString());
            }
            conn->Execute(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date, svc_type_cd")
                    + columns + QStringLiteral(") VALUES (?, '1310000001', ?, '00'") + marks + u')',
                dao::dbFailOnError, params);
        }
    }
    tx.commit();
}

struct Progress : claims::FixProgress {
    QString text;
    bool keepText = false;
    int fixedRows = 0;
    void write(const QString& t) override
    {
        if (keepText)
            text += t;
    }
    void fixed(int) override { ++fixedRows; }
};

std::vector<claims::FixTarget> targets(int patients)
{
    std::vector<claims::FixTarget> out;
    for (int pat = 1; pat <= patients; ++pat)
        out.push_back({ pat, pat, bench::kVisitMonth, QStringLiteral("利用者"), QString::number(pat) });
    return out;
}

// The tables the fixing run writes, in the order the bare program writes
// them again.
const char* const kOutputTables[] = { "svc_dtl", "npb_base", "npb_dtl", "npb_sp_tr", "npb_em_tr", "npb_sum",
    "npb_nah", "t_report_printed", "print_work01", "med_meisai", "t_med_bill_header", "t_med_bill_detail" };

// The child's own measure of its work: wall and CPU milliseconds and rows.
struct Timer {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    rusage u0 {};
    Timer() { getrusage(RUSAGE_SELF, &u0); }
    void report(long rows, int fixed) const
    {
        rusage u1 {};
        getrusage(RUSAGE_SELF, &u1);
        const double wall
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%.3f %.3f %ld %d\n", wall, bench::CpuMsOf(u1) - bench::CpuMsOf(u0), rows, fixed);
        std::fflush(stdout);
    }
};

int fixChild(const Options& o)
{
    db::DbFilePath = o.work;
    const std::vector<claims::FixTarget> run = targets(o.patients);
    Progress progress;
    const Timer timer;
    const db::DbFault f = claims::CalCResult(run, progress);
    if (f.isFault()) {
        std::fprintf(stderr, "fixing failed: %s\n", f.message.toStdString().c_str());
        return 1;
    }
    timer.report(0, progress.fixedRows);
    return 0;
}

// The rows of the reference file's output tables, kept as SQLite values.
struct TableRows {
    std::string insert;
    int columns = 0;
    std::vector<sqlite3_value*> values; // owned: copies of the reference's values

    TableRows() = default;
    TableRows(TableRows&& o) noexcept
        : insert(std::move(o.insert))
        , columns(o.columns)
        , values(std::move(o.values))
    {
        o.values.clear();
    }
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;
    ~TableRows()
    {
        for (sqlite3_value* v : values)
            sqlite3_value_free(v);
    }
};

// The bare program's work: the rows written again with one prepared INSERT
// per table in one transaction; the rows written, or -1. (A function of its
// own, so that a profiler can be told to count it alone.)
[[gnu::noinline]] long writeRowsBare(const Options& o, const std::vector<TableRows>& tables)
{
    long rows = 0;
    // The program's journal and sync settings: a rollback journal that is
    // deleted at commit, SQLite's default synchronous setting.
    sqlite3* db = nullptr;
    sqlite3_open_v2(o.work.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 3000);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const TableRows& t : tables) {
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, t.insert.c_str(), -1, &ins, nullptr);
        for (std::size_t r = 0; r < t.values.size(); r += std::size_t(t.columns)) {
            for (int i = 0; i < t.columns; ++i)
                sqlite3_bind_value(ins, i + 1, t.values[r + std::size_t(i)]);
            if (sqlite3_step(ins) != SQLITE_DONE) {
                std::fprintf(stderr, "bare insert failed: %s\n", sqlite3_errmsg(db));
                sqlite3_finalize(ins);
                sqlite3_close_v2(db);
                return -1;
            }
            sqlite3_reset(ins);
            ++rows;
        }
        sqlite3_finalize(ins);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bare commit failed: %s\n", sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return -1;
    }
    sqlite3_close_v2(db);
    return rows;
}

int bareChild(const Options& o)
{
    std::vector<TableRows> tables;
    {
        sqlite3* ref = nullptr;
        sqlite3_open_v2(o.reference.toUtf8().constData(), &ref, SQLITE_OPEN_READONLY, nullptr);
        for (const char* table : kOutputTables) {
            TableRows t;
            sqlite3_stmt* sel = nullptr;
            sqlite3_prepare_v2(
                ref, (std::string("SELECT * FROM \"") + table + '"').c_str(), -1, &sel, nullptr);
            t.columns = sqlite3_column_count(sel);
            std::string cols, marks;
            for (int i = 0; i < t.columns; ++i) {
                cols += (i ? ", \"" : "\"") + std::string(sqlite3_column_name(sel, i)) + '"';
                marks += i ? ", ?" : "?";
            }
            while (sqlite3_step(sel) == SQLITE_ROW)
                for (int i = 0; i < t.columns; ++i)
                    t.values.push_back(sqlite3_value_dup(sqlite3_column_value(sel, i)));
            sqlite3_finalize(sel);
            t.insert = std::string("INSERT INTO \"") + table + "\" (" + cols + ") VALUES (" + marks + ")";
            if (!t.values.empty())
                tables.push_back(std::move(t));
        }
        sqlite3_close_v2(ref);
    }
    const Timer timer;
    const long rows = writeRowsBare(o, tables);
    if (rows < 0)
        return 1;
    timer.report(rows, 0);
    return 0;
}

struct Sample {
    double wall = 0, cpu = 0; // the work, as the child measured it
    double childCpu = 0; // the whole child process
    long rows = 0;
    int fixed = 0;
};

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Runs this program again as a child of the kind given, on a fresh copy of
// the prepared file.
Sample runChild(const char* kind, const Options& o, const QString& prepared, const QString& work)
{
    if (!copyFile(prepared, work)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(prepared));
        std::exit(1);
    }
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // What the child logs (the rollbacks of the builders it names) goes to
    // a file, as the program's log does.
    const bench::ChildRun r = bench::RunChild(self,
        { "--child", kind, "--work", work.toStdString(), "--reference",
            (o.dir + QStringLiteral("/reference.tvn")).toStdString(), "--patients",
            std::to_string(o.patients) },
        (o.dir + QStringLiteral("/child.log")).toStdString());
    Sample s;
    if (!r.ok || std::sscanf(r.out.c_str(), "%lf %lf %ld %d", &s.wall, &s.cpu, &s.rows, &s.fixed) != 4) {
        std::fprintf(stderr, "the %s child failed\n", kind);
        std::exit(1);
    }
    s.childCpu = r.cpuMs;
    return s;
}

long countRows(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    long rows = 0;
    for (const char* table : kOutputTables) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, (std::string("SELECT count(*) FROM \"") + table + '"').c_str(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            rows += sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return rows;
}

// Report states of every kind the fixing sets back, at every state a row
// can stand at (none, 0 to 5, a character that is no number), for a second
// run over a month fixed before.
void stirReportStates(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db,
        "UPDATE t_report_printed SET reported_stat = CASE pat_id % 8 WHEN 6 THEN NULL WHEN 7 THEN 'x' "
        "ELSE CAST(pat_id % 6 AS TEXT) END, old_reported_stat = CAST(pat_id % 3 AS TEXT);"
        "INSERT OR IGNORE INTO t_report_printed (pat_id, ym, report_type, reported_stat, old_reported_stat) "
        "SELECT pat_id, ym, 'MedRSLT', CAST((pat_id + 2) % 6 AS TEXT), '1' FROM t_report_printed;"
        "INSERT OR IGNORE INTO t_report_printed (pat_id, ym, report_type, reported_stat, old_reported_stat) "
        "SELECT pat_id, ym, 'MedINSD', CAST((pat_id + 4) % 6 AS TEXT), NULL FROM t_report_printed;",
        nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

int keep(const Options& o)
{
    prepare(o.keep, o.patients, o.medical);
    QFile messages(o.keep + QStringLiteral(".messages.txt"));
    if (!messages.open(QIODevice::WriteOnly))
        return 1;
    Progress progress;
    for (int pass = 0; pass < (o.again ? 2 : 1); ++pass) {
        if (pass > 0)
            stirReportStates(o.keep);
        progress.text.clear();
        progress.keepText = true;
        progress.fixedRows = 0;
        const db::DbFault f = claims::CalCResult(targets(o.patients), progress);
        messages.write(progress.text.toUtf8());
        messages.write(QStringLiteral("\n-- fault: %1 %2\n-- fixed rows: %3\n")
                           .arg(f.number)
                           .arg(f.message)
                           .arg(progress.fixedRows)
                           .toUtf8());
    }
    std::printf("%ld rows written, %d rows fixed\n", countRows(o.keep), progress.fixedRows);
    return 0;
}

int drive(Options o)
{
    QTemporaryDir tmp(QStringLiteral("/tmp/bench_fix_run-XXXXXX"));
    if (o.dir.isEmpty())
        o.dir = tmp.path();
    else
        QDir().mkpath(o.dir);
    const QString prepared = o.dir + QStringLiteral("/prepared.tvn");
    const QString reference = o.dir + QStringLiteral("/reference.tvn");
    const QString work = o.dir + QStringLiteral("/work.tvn");
    prepare(prepared, o.patients, o.medical);
    if (countRows(prepared) != 0) {
        std::fprintf(stderr, "the prepared file already holds output rows\n");
        return 1;
    }
    // The reference run: its rows are what the bare child writes.
    const Sample first = runChild("fix", o, prepared, reference);
    const long rows = countRows(reference);
    std::printf("bench_fix_run: %d patients%s, %ld rows written, %d list rows fixed, files in %s\n",
        o.patients, o.medical ? " (every tenth with medical visits)" : "", rows, first.fixed,
        qPrintable(o.dir));
    std::printf("%-8s %10s %10s %12s %10s %10s %12s\n", "sample", "fix wall", "fix cpu", "fix process",
        "bare wall", "bare cpu", "bare process");
    std::vector<double> fw, fc, fp, bw, bc, bp;
    for (int i = 0; i < o.samples; ++i) {
        const Sample f = runChild("fix", o, prepared, work);
        const Sample b = runChild("bare", o, prepared, work);
        if (b.rows != rows) {
            std::fprintf(stderr, "the bare child wrote %ld rows of %ld\n", b.rows, rows);
            return 1;
        }
        fw.push_back(f.wall);
        fc.push_back(f.cpu);
        fp.push_back(f.childCpu);
        bw.push_back(b.wall);
        bc.push_back(b.cpu);
        bp.push_back(b.childCpu);
        std::printf("%-8d %10.1f %10.1f %12.1f %10.1f %10.1f %12.1f\n", i + 1, f.wall, f.cpu, f.childCpu,
            b.wall, b.cpu, b.childCpu);
        std::fflush(stdout);
    }
    QFile::remove(work);
    QFile::remove(reference);
    QFile::remove(prepared);
    QFile::remove(o.dir + QStringLiteral("/child.log"));
    std::printf("%-8s %10.1f %10.1f %12.1f %10.1f %10.1f %12.1f\n", "median", bench::Median(fw),
        bench::Median(fc), bench::Median(fp), bench::Median(bw), bench::Median(bc), bench::Median(bp));
    std::printf("ratio (fixing / bare): wall %.2f x, cpu %.2f x\n", bench::Median(fw) / bench::Median(bw),
        bench::Median(fc) / bench::Median(bc));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == u"--medical" || a == u"--again") {
            (a == u"--medical" ? o.medical : o.again) = true;
            continue;
        }
        if (a == u"--dir")
            o.dir = next;
        else if (a == u"--keep")
            o.keep = next;
        else if (a == u"--prepare")
            o.prepare = next;
        else if (a == u"--samples")
            o.samples = next.toInt();
        else if (a == u"--patients")
            o.patients = next.toInt();
        else if (a == u"--child")
            o.child = next;
        else if (a == u"--work")
            o.work = next;
        else if (a == u"--reference")
            o.reference = next;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
        ++i;
    }
    if (o.child == u"fix")
        return fixChild(o);
    if (o.child == u"bare")
        return bareChild(o);
    if (!o.prepare.isEmpty()) {
        prepare(o.prepare, o.patients, o.medical);
        return 0;
    }
    if (!o.keep.isEmpty())
        return keep(o);
    return drive(o);
}
