// The import from the earlier version on a station's worth of data: a Jet
// file (written by the tests' generator) of 1,000 patients with about
// 100,000 rows to take over (histories, 55 results and 10 weekly plans of
// March 2015 each, besides results of other months that stay behind,
// patterns, documents with their problem rows, instructions), taken whole
// into the current database; and the three master runs on 200 offices,
// 1,000 insurers and 200 public-expense kinds. Reports the time, the rows
// written and the peak memory of the run (VmHWM, reset before each run), for
// 250 and 1,000 patients so that the growth shows. Beside it, the bare
// import (BareImport): mdb-export writes each of the same tables as INSERT
// statements, which plain SQLite runs into a new current database in one
// transaction; its CPU time counts mdb-export's too. Run by hand: build with
// -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_import.
#include "bench/BenchDatabase.h"
#include "bench/BenchMode.h"
#include "import/MasterImport.h"
#include "import/PatientImport.h"
#include "import/jetreader/JetStage.h"
#include "tests/import/OldSource.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>

using namespace tvn;
using namespace tvn::test;

namespace {

Value day(int y, int m, int d)
{
    return Value(DateTime::fromDate(QDate(y, m, d)));
}

// Streams one table of the source: rows are made by fill(row, patient, n)
// for n rows of each patient.
void writeTable(JetWriter& w, const JetTableData& shape, int patients, int perPatient,
    const std::function<void(JetTableData&, int, int)>& fill)
{
    // The table is declared once and its handle serves every row, because rows are handed to the
    // writer one fill at a time and not as a finished table.
    const int handle = w.addTable(shape.name, shape.columns);
    // A working copy keeps the columns that fill needs, while its rows are thrown away and remade
    // for each call.
    JetTableData t = shape;
    for (int p = 1; p <= patients; ++p)
        for (int n = 0; n < perPatient; ++n) {
            // Without the clearing, the rows of earlier calls would be written again with each new
            // one. It also keeps just one call's rows here, however large the table grows.
            t.rows.clear();
            fill(t, p, n);
            for (const QList<Value>& row : t.rows)
                w.addRow(handle, row);
        }
}

// Writes the patient tables in proportion to patients, and the three master tables at fixed sizes,
// so a master run meets the same rows whichever source it reads. Rows in different tables belong
// together only through the number p, so the id formulas below have to agree with each other.
QString writeSource(const QString& path, int patients)
{
    JetWriter w(path);
    const QString flag = QStringLiteral("kijunkokuji2_1_");
    writeTable(w, OldTable(QStringLiteral("m_insd"), { QStringLiteral("kijunkokuji2_1_cd") }), patients, 1,
        [&](JetTableData& t, int p, int) {
            // Codes are padded with zeros to a fixed width: patient 7 gets pat_cd 00007 and
            // insd_no 0000000007.
            AddOldRow(t,
                { { "pat_id", p }, { "pat_cd", QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0')) },
                    { "pat_nm", QStringLiteral("利用者%1").arg(p) },
                    { "pat_knm", QStringLiteral("リヨウシャ") }, { "hidden_pat", "1" },
                    { "insr_no", "131011" },
                    { "insd_no", QStringLiteral("%1").arg(p, 10, 10, QLatin1Char('0')) }, { "planner", "1" },
                    { "ins_rate", 90 }, { "disease", QStringLiteral("脳梗塞後遺症、高血圧症。") },
                    { flag + "2", "2" } });
        });
    // The id p * 10 + n stays unique as long as a patient has no more than ten rows: patient 7
    // gets 70 and 71. The two periods follow each other without a gap or overlap, 2014-04-01 to
    // 2015-03-31 and then 2015-04-01 to 2016-03-31.
    writeTable(w, OldTable(QStringLiteral("m_med_ins_hist")), patients, 2, [](JetTableData& t, int p, int n) {
        AddOldRow(t,
            { { "id", p * 10 + n }, { "pat_id", p }, { "med_insr_no", "39131011" },
                { "valid_from", day(2014 + n, 4, 1) }, { "valid_thru", day(2015 + n, 3, 31) } });
    });
    writeTable(
        w, OldTable(QStringLiteral("m_nurs_stat_hist")), patients, 2, [](JetTableData& t, int p, int n) {
            AddOldRow(t,
                { { "id", p * 10 + n }, { "pat_id", p }, { "nurs_stat", "23" },
                    { "valid_from", day(2014 + n, 4, 1) }, { "valid_thru", day(2015 + n, 3, 31) } });
        });
    writeTable(w, OldTable(QStringLiteral("m_pub_exp_hist")), patients, 1, [](JetTableData& t, int p, int) {
        AddOldRow(t,
            { { "pat_id", p }, { "pub_exp_no", 5401 }, { "pat_share", Currency::fromInt(2500) },
                { "valid_from", day(2014, 4, 1) }, { "valid_thru", day(2099, 12, 31) } });
    });
    // 55 visits of March 2015 and 10 of other months a patient.
    writeTable(w, OldTable(QStringLiteral("t_svc_result")), patients, 65, [](JetTableData& t, int p, int n) {
        // Rows 0 to 54 fall in March and rows 55 to 64 in February. The 55 of March are the ones
        // the figures in the head of the file count on, so a change here changes the rows taken.
        const int m = n < 55 ? 3 : 2;
        // The day runs from 1 to 28 and starts again, which is valid in February 2015 too: n = 27
        // gives the 28th and n = 28 the 1st. With 55 visits in March, days 1 to 27 get two visits
        // each and the 28th gets one.
        AddOldRow(t,
            { { "pat_id", p }, { "svc_y", 2015 }, { "svc_m", m }, { "plan_date", day(2015, m, 1 + n % 28) },
                { "svc_type_cd", "13" }, { "dtl01", "1" }, { "dtl02", "2" }, { "dtl03", "1" },
                { "start_time", "10:00" }, { "end_time", "11:00" }, { "pvd_no", "1310000001" } });
    });
    writeTable(
        w, OldTable(QStringLiteral("t_weekly_svc_plan")), patients, 10, [](JetTableData& t, int p, int n) {
            // Ten plans over seven values of plan_days: n = 7, 8 and 9 repeat 0, 1 and 2.
            AddOldRow(t,
                { { "pat_id", p }, { "svc_y", 2015 }, { "svc_m", 3 }, { "plan_days", QString::number(n % 7) },
                    { "svc_type_cd", "13" } });
        });
    writeTable(w, OldTable(QStringLiteral("t_svc_ptn")), patients, 5, [](JetTableData& t, int p, int n) {
        AddOldRow(t,
            { { "pat_id", p }, { "svc_ptn_nm", QStringLiteral("パターン%1").arg(n) },
                { "svc_type_cd", "13" } });
    });
    for (const char* doc : { "f04b", "f05", "f06", "f07" })
        writeTable(w, OldTable(QString::fromLatin1(doc)), patients, 1, [](JetTableData& t, int p, int) {
            AddOldRow(t, { { "ID", p }, { "key_id", p }, { "pat_id", p }, { "d01", day(2015, 3, 1) } });
        });
    writeTable(w, OldTable(QStringLiteral("f08")), patients, 2, [](JetTableData& t, int p, int n) {
        // Two plans a patient with neighbouring IDs: patient 1 has 2 and 3, patient 2 has 4 and 5,
        // so no two patients share one.
        AddOldRow(t,
            { { "ID", p * 2 + n }, { "key_id", p * 2 + n }, { "pat_id", p },
                { "t07", QStringLiteral("在宅での生活を続けられるよう支援する。") } });
    });
    writeTable(w, OldTable(QStringLiteral("f08sub")), patients, 16, [](JetTableData& t, int p, int n) {
        // F8_ID repeats the ID formula of f08, with n % 2 choosing the plan, so each of a
        // patient's two plans gets eight of the 16 lines. Both formulas must change together, or
        // lines would point to another patient's plan or to none.
        AddOldRow(t, { { "F8_ID", p * 2 + n % 2 }, { "t01", QStringLiteral("問題と解決策%1").arg(n) } });
    });
    writeTable(
        w, OldTable(QStringLiteral("m_med_sijisho_hist")), patients, 2, [](JetTableData& t, int p, int n) {
            AddOldRow(t,
                { { "pat_id", p }, { "hist_type", 1 + n }, { "valid_from", day(2015, 1, 1) },
                    { "valid_thru", day(2015, 6, 30) } });
        });
    // From here on the patients argument is a plain row count and p numbers the offices, insurers
    // or expense kinds. Only office 1 gets a pvd_self_flg of "1".
    writeTable(w, OldTable(QStringLiteral("m_pvd")), 200, 1, [](JetTableData& t, int p, int) {
        AddOldRow(t,
            { { "pvd_no", QStringLiteral("13%1").arg(p, 8, 10, QLatin1Char('0')) },
                { "pvd_nm", QStringLiteral("事業所%1").arg(p) }, { "pvd_self_flg", p == 1 ? "1" : "2" },
                { "area_type", "3" }, { "svc13_flg", "2" } });
    });
    writeTable(w, OldTable(QStringLiteral("m_insr")), 1000, 1, [](JetTableData& t, int p, int) {
        AddOldRow(t,
            { { "insr_no", QStringLiteral("%1").arg(130000 + p, 6, 10, QLatin1Char('0')) },
                { "insr_nm", QStringLiteral("保険者%1").arg(p) } });
    });
    writeTable(w, OldTable(QStringLiteral("m_pub_exp")), 200, 1, [](JetTableData& t, int p, int) {
        // The first 100 rows share the number 5401, 50 under each ins_type, so the master run also
        // meets repeated keys. Rows 101 to 200 get their own numbers, 9101 to 9200.
        AddOldRow(t,
            { { "ins_type", p % 2 ? "1" : "2" }, { "pub_exp_no", p <= 100 ? 5401 : 9000 + p },
                { "pub_exp_nm", QStringLiteral("公費%1").arg(p) } });
    });
    // The writer is finished before the path is handed back, since the callers open the file
    // straight away.
    w.finish();
    return path;
}

// The process's peak memory (kB) since the last reset.
long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    // Reached only when the status file has no such line or cannot be read; the growth computed
    // from it is then 0. Otherwise stol skips the blanks after the six characters of the label and
    // stops before the unit.
    return 0;
}
void resetPeak()
{
    // Writing 5 makes Linux set the peak back to the memory resident now. The unnamed stream
    // closes at the end of the statement, so the reset has reached the kernel before the function
    // returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Takes the import's progress calls and shows nothing, so that no drawing enters the measured
// time.
struct Quiet : import::ImportList {
    void setState(const QString&) override { }
    void setProgress(const QString&) override { }
    // Returns the index of the new row, counted from 0 as in a real list, so the import gets a
    // different row number for each call.
    int addRow(const QStringList&) override { return rows++; }
    void setText(int, int, const QString&) override { }
    void showRow(int) override { }
    void redraw() override { }
    int rows = 0;
};

// The tables the patient run takes.
const char* const kTakenTables[]
    = { "m_insd", "m_med_ins_hist", "m_nurs_stat_hist", "m_pub_exp_hist", "t_svc_result", "t_weekly_svc_plan",
          "t_svc_ptn", "f04b", "f05", "f06", "f07", "f08", "f08sub", "m_med_sijisho_hist" };

// Builds the source for a patient count on first use and hands out the same file afterwards, so
// benchmarks with equal counts share it. The callers ask for it before their loops, which keeps
// the writing out of the timing. The folder lives until the process ends.
QString sourceFor(int patients)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ver4_%1.tvn").arg(patients));
    if (!QFile::exists(path))
        writeSource(path, patients);
    return path;
}

void WholeImport(benchmark::State& state)
{
    // Called once before the loop and not for each iteration, so later iterations import into a
    // database that already holds the work of the earlier ones.
    bench::NewBenchDatabase();
    const int patients = int(state.range(0));
    const QString source = sourceFor(patients);
    double ms = 0;
    long peak = 0;
    long rows = 0;
    for (auto _ : state) {
        resetPeak();
        // Read straight after the reset, this is the memory already in use, not an old peak.
        // Subtracting it leaves the growth caused by the import.
        const long before = peakKb();
        const auto t0 = std::chrono::steady_clock::now();
        auto old = import::OpenJetOldDatabase(source);
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
        QList<import::clsImportPatInfo> chosen;
        for (const import::PatientEntry& p : import::LoadSourcePatients(*old))
            chosen << import::clsImportPatInfo { p.patId, -1, true };
        Quiet list;
        const import::RunEnd end = import::ImportPatients(*old, *db, true, chosen, list);
        const auto t1 = std::chrono::steady_clock::now();
        // A completed run that took fewer patients also counts as a failure, since its time would
        // look better than it is.
        if (end.kind != import::RunEnd::Kind::Completed || end.count != patients) {
            state.SkipWithError("the import did not go through");
            return;
        }
        // Only opening, listing and importing are in this sum. The framework's own time also
        // includes the counting of rows below, so import_ms is the figure to compare.
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Taken before the count queries, so that their memory stays out, and kept as the largest
        // growth of the iterations.
        peak = std::max(peak, peakKb() - before);
        rows = 0;
        for (const char* t : kTakenTables) {
            dao::RecordsetPtr rs
                = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)),
                    dao::dbOpenForwardOnly, dao::dbReadOnly);
            rows += long(rs->value(0).toInt());
        }
    }
    state.counters["import_ms"] = ms / double(state.iterations());
    state.counters["rows_taken"] = double(rows);
    state.counters["peak_growth_MB"] = double(peak) / 1024.0;
}
BENCHMARK(WholeImport)
    ->Arg(tvn::bench::Scaled(250, 5))
    ->Arg(tvn::bench::Scaled(1000, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));

// The kernel adds a child's time here only once it has ended and been waited for, which pclose
// does in exportedInserts. User and system time are summed: 1 s and 250,000 µs give 1,250 ms.
double childCpuMs()
{
    rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3
        + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// What mdb-export writes of one table: INSERT statements for SQLite.
std::string exportedInserts(const QString& source, const char* table)
{
    // The shell runs this line, so the date format, which contains a space, and the path are
    // quoted. QString::arg fills only numbered places and leaves %Y, %m and the others to
    // mdb-export.
    const QByteArray cmd = QStringLiteral("mdb-export -I sqlite -D '%Y-%m-%d %H:%M:%S' '%1' %2")
                               .arg(source, QLatin1String(table))
                               .toLocal8Bit();
    std::string out;
    if (FILE* p = popen(cmd.constData(), "r")) {
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        // A failed export may have written part of its rows. Dropping them gives the caller an
        // empty string, which it treats as a failure, as it does when popen fails.
        if (pclose(p) != 0)
            out.clear();
    }
    return out;
}

void BareImport(benchmark::State& state)
{
    const int patients = int(state.range(0));
    const QString source = sourceFor(patients);
    static QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("bare.tvn"));
    double ms = 0;
    double cpu = 0;
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty database with the tables in place. The export holds
        // only INSERT statements, so the tables must exist, and rows left from the last iteration
        // would be counted again.
        QFile::remove(target);
        db::createNewDatabase(target);
        state.ResumeTiming();
        const double cpu0 = childCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        bool ok
            = sqlite3_open_v2(target.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        // After a first failure ok stays false and no more SQL runs, COMMIT included. The single
        // transaction around all tables spares a commit for each INSERT.
        for (const char* t : kTakenTables) {
            const std::string inserts = exportedInserts(source, t);
            ok = ok && !inserts.empty()
                && sqlite3_exec(db, inserts.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            // The message belongs to the connection, so it has to be passed on before the close.
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            return;
        }
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Covers only the children that ended since cpu0, that is the exports of this iteration;
        // the time SQLite uses in this process is not in it.
        cpu += childCpuMs() - cpu0;
        rows = 0;
        for (const char* t : kTakenTables) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(
                db, QByteArray("SELECT COUNT(*) FROM ").append(t).constData(), -1, &st, nullptr);
            if (sqlite3_step(st) == SQLITE_ROW)
                rows += sqlite3_column_int64(st, 0);
            // The statement has to be finalized before the connection closes, because
            // sqlite3_close refuses while one is still open.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    state.counters["import_ms"] = ms / double(state.iterations());
    state.counters["mdb_export_cpu_ms"] = cpu / double(state.iterations());
    state.counters["rows_taken"] = double(rows);
}
BENCHMARK(BareImport)
    ->Arg(tvn::bench::Scaled(250, 5))
    ->Arg(tvn::bench::Scaled(1000, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));

void MasterRuns(benchmark::State& state)
{
    bench::NewBenchDatabase();
    // The smaller source is enough, as its master tables are as large as those of the bigger one,
    // and WholeImport can share the file.
    const QString source = sourceFor(tvn::bench::Scaled(250, 5));
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto old = import::OpenJetOldDatabase(source);
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
        Quiet list;
        // The runs go in the order offices, insurers, public expenses, and the first that does not
        // complete keeps the rest from starting.
        const bool ok = import::ImportPvdMaster(*old, *db, list).kind == import::RunEnd::Kind::Completed
            && import::ImportInsrMaster(*old, *db, list).kind == import::RunEnd::Kind::Completed
            && import::ImportPubExpMaster(*old, *db, list).kind == import::RunEnd::Kind::Completed;
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("a master run did not go through");
            return;
        }
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    state.counters["three_runs_ms"] = ms / double(state.iterations());
}
BENCHMARK(MasterRuns)->Unit(benchmark::kMillisecond)->Iterations(tvn::bench::Scaled(3, 1));

// Opening the source of 1,000 patients: every table the import reads staged
// whole by the reader process, against the same staging in this process.
// Reports both, the file's size, and the copy's size for each byte of the
// file (the reader bounds the copy to a multiple of it).
void OpenSource(benchmark::State& state)
{
    const QString source = sourceFor(int(state.range(0)));
    double readerMs = 0;
    double inProcessMs = 0;
    double copyPerByte = 0;
    for (auto _ : state) {
        // The opened source is dropped at once, so its closing is part of the measured time, as it
        // is for the copy below.
        auto t0 = std::chrono::steady_clock::now();
        import::OpenJetOldDatabase(source).reset();
        auto t1 = std::chrono::steady_clock::now();
        readerMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // A new folder for each iteration means the staging never finds an earlier copy. It is
        // made between the two measurements and so counts in neither.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.tvn"));
        t0 = std::chrono::steady_clock::now();
        if (import::jetreader::StageJetFile(source, copy, import::SourceTables()).exit != 0) {
            state.SkipWithError("the staging did not go through");
            return;
        }
        import::OpenSqliteOldDatabase(copy).reset();
        t1 = std::chrono::steady_clock::now();
        inProcessMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // A copy of 30 MB from a file of 20 MB gives 1.5. The value of the last iteration is the
        // one reported, not a mean.
        copyPerByte = double(QFileInfo(copy).size()) / double(QFileInfo(source).size());
    }
    state.counters["reader_process_ms"] = readerMs / double(state.iterations());
    state.counters["in_process_ms"] = inProcessMs / double(state.iterations());
    state.counters["file_MB"] = double(QFileInfo(source).size()) / (1024.0 * 1024.0);
    state.counters["copy_per_file_byte"] = copyPerByte;
}
BENCHMARK(OpenSource)
    ->Arg(tvn::bench::Scaled(1000, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));

} // namespace
