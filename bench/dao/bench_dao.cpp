// The cost of the database layer against the bare SQLite API: reading
// 100,000 rows, adding 100,000 rows in one transaction, and opening a
// database to read one row. Run by hand; prints the ratios at the end.

#include "bench/BenchMode.h"
#include "platform/dao/Dao.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::dao;

namespace {

// Measures the database layer and the plain SQLite API on the same file, in pairs: reading t_read
// both ways, and filling t_add through a recordset and t_bare through a prepared statement.
// prepare() creates the three tables from one definition, so the two sides of a pair differ only
// in the access path. A last benchmark opens the database and reads one row. main() runs them all
// through RatioReporter, which keeps the times by benchmark name, and then divides the times of
// each pair.
const int kRows = tvn::bench::Scaled(100000, 1000);

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

Field makeField(const QString& name, int type, int size = 0)
{
    Field f = TableDef::CreateField(name, type, size);
    f.AllowZeroLength = true;
    return f;
}

// The order of the fields matters: prepare() sets values by position, and BM_ReadBare reads the
// columns of SELECT * by position, with id at 0 and n at 5.
void createTable(Database& db, const QString& name)
{
    TableDef t = db.CreateTableDef(name);
    Field id = makeField(QStringLiteral("id"), dbLong);
    id.Attributes |= dbAutoIncrField;
    t.Fields().Append(id);
    t.Fields().Append(makeField(QStringLiteral("code"), dbText, 10));
    t.Fields().Append(makeField(QStringLiteral("name"), dbText, 40));
    t.Fields().Append(makeField(QStringLiteral("amount"), dbCurrency));
    t.Fields().Append(makeField(QStringLiteral("day"), dbDate));
    t.Fields().Append(makeField(QStringLiteral("n"), dbLong));
    Index pk = TableDef::CreateIndex(QStringLiteral("pk"));
    pk.Fields << QStringLiteral("id");
    pk.Primary = true;
    t.Indexes().Append(pk);
    // As in DAO, appending the definition is what creates the table, so the fields and the key
    // have to be in it by now.
    db.TableDefs().Append(t);
}

QString dbPath()
{
    return dir().filePath(QStringLiteral("bench.tvn"));
}

// The database with t_read of kRows rows, made once.
void prepare()
{
    // Google Benchmark calls the functions repeatedly, and each call comes through here; only the
    // first one creates and fills the file.
    static bool done = false;
    if (done)
        return;
    done = true;
    auto db = DBEngine::CreateDatabase(dbPath());
    createTable(*db, QStringLiteral("t_read"));
    createTable(*db, QStringLiteral("t_add"));
    createTable(*db, QStringLiteral("t_bare"));
    db->Execute(QStringLiteral(
        "CREATE TABLE m_db_info (_section TEXT(32) COLLATE NOCASE, _key TEXT(32) COLLATE NOCASE, "
        "_value TEXT(255) COLLATE NOCASE)"));
    // This is the row that BM_OpenAndReadVersionRow looks up.
    db->Execute(QStringLiteral("INSERT INTO m_db_info VALUES ('db', 'version', '5.00.07')"));
    Transaction tx(*db);
    auto rs = db->OpenRecordset(QStringLiteral("t_read"));
    for (int i = 0; i < kRows; ++i) {
        rs->AddNew();
        // Position 0 is skipped because id is an autoincrement field and numbers itself.
        rs->setValue(1, Value(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))));
        rs->setValue(2, Value(QStringLiteral("利用者 %1").arg(i)));
        rs->setValue(3, Value(Currency::fromRaw(qint64(i) * 125)));
        // The dates repeat after 365 rows: row 0 and row 365 both get 1 January, and row 364 gets
        // 30 December, as 2024 is a leap year.
        rs->setValue(4, Value(DateTime::fromDate(QDate(2024, 1, 1).addDays(i % 365))));
        rs->setValue(5, Value(i));
        rs->Update();
    }
    tx.commit();
}

// Arg: the recordset type (dynaset: the default for SQL).
void BM_ReadRecordset(benchmark::State& state)
{
    prepare();
    auto db = DBEngine::defaultWorkspace().OpenDatabase(dbPath());
    for (auto _ : state) {
        // Opening the recordset belongs to the measured work, just as BM_ReadBare prepares its
        // statement inside the loop.
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM t_read"), int(state.range(0)));
        qint64 sum = 0;
        while (!rs->Eof()) {
            // Fields are fetched by name here, so the lookup of the name is part of the cost
            // compared with the bare reading by column number.
            sum += rs->value(QStringLiteral("id")).toInt();
            Value code = rs->value(QStringLiteral("code"));
            Value name = rs->value(QStringLiteral("name"));
            sum += rs->value(QStringLiteral("amount")).toCurrency().raw();
            Value day = rs->value(QStringLiteral("day"));
            sum += rs->value(QStringLiteral("n")).toInt();
            // The texts and the date do not enter the sum, so they are marked as used to keep the
            // compiler from dropping the work.
            benchmark::DoNotOptimize(code);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(day);
            rs->MoveNext();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same reading with the SQLite API, each value turned into the type the
// program works with (QString, integer, Currency, DateTime).
void BM_ReadBare(benchmark::State& state)
{
    prepare();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the call does not make a missing file, so prepare() must have run
    // before.
    sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM t_read", -1, &st, nullptr);
        qint64 sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int64(st, 0);
            // The pointer from SQLite is valid only until the next step or finalize, so the text
            // is copied into a QString at once.
            QString code = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
            QString name = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
            // The amount is read as a floating-point number and converted, matching the double
            // that BM_InsertBare binds for the same column.
            sum += Currency::fromDouble(sqlite3_column_double(st, 3)).raw();
            auto day = DateTime::parse(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4)));
            sum += sqlite3_column_int64(st, 5);
            benchmark::DoNotOptimize(code);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(day);
        }
        // The statement has to be finalized in each iteration; sqlite3_close refuses to close a
        // connection that still has open statements.
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}

void BM_AddNewRecordset(benchmark::State& state)
{
    prepare();
    auto db = DBEngine::defaultWorkspace().OpenDatabase(dbPath());
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the table with the clock stopped, so each iteration adds the same number of rows
        // to an empty table and the deletion is not measured.
        db->Execute(QStringLiteral("DELETE FROM t_add"));
        state.ResumeTiming();
        // Begun after the clock resumes and committed before the iteration ends, so the cost of
        // the commit counts, as it does in BM_InsertBare.
        Transaction tx(*db);
        auto rs = db->OpenRecordset(QStringLiteral("t_add"), dbOpenTable, dbAppendOnly);
        for (int i = 0; i < kRows; ++i) {
            rs->AddNew();
            rs->setValue(QStringLiteral("code"), Value(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))));
            rs->setValue(QStringLiteral("name"), Value(QStringLiteral("利用者 %1").arg(i)));
            rs->setValue(QStringLiteral("amount"), Value(Currency::fromRaw(qint64(i) * 125)));
            rs->setValue(
                QStringLiteral("day"), Value(DateTime::fromDate(QDate(2024, 1, 1).addDays(i % 365))));
            rs->setValue(QStringLiteral("n"), Value(i));
            rs->Update();
        }
        tx.commit();
    }
}

// A prepared INSERT into a table of the same definition (its rule triggers
// included), values bound in their stored form.
void BM_InsertBare(benchmark::State& state)
{
    prepare();
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM t_bare", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at the start, not at the first insert. One transaction
        // covers all rows, as on the recordset side.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Prepared once per iteration and used again for each row, so parsing the SQL hardly
        // weighs on the time per row.
        sqlite3_prepare_v2(
            db, "INSERT INTO t_bare (code, name, amount, day, n) VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray code = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
            const QByteArray name = QStringLiteral("利用者 %1").arg(i).toUtf8();
            const QByteArray day = DateTime::fromDate(QDate(2024, 1, 1).addDays(i % 365)).toIso().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind, so the statement does
            // not depend on how long these byte arrays live.
            sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, Currency::fromRaw(qint64(i) * 125).toDouble());
            sqlite3_bind_text(st, 4, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 5, i);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound;
            // otherwise the binds of the next row fail with SQLITE_MISUSE.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// Opening the database and reading the version row, as every operation does.
void BM_OpenAndReadVersionRow(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        auto db = DBEngine::defaultWorkspace().OpenDatabase(dbPath());
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT [_value] FROM m_db_info WHERE [_section]='db' AND [_key]='version'"),
            dbOpenSnapshot);
        // Reads the first row without asking for Eof, relying on the version row that prepare()
        // inserted.
        Value v = rs->value(0);
        benchmark::DoNotOptimize(v);
        rs->Close();
        db->Close();
    }
}

// The argument and the minimum time become part of the benchmark name, and main() looks the
// results up by that name. A change here needs the same change there.
BENCHMARK(BM_ReadRecordset)
    ->Arg(dbOpenDynaset)
    ->Arg(dbOpenSnapshot)
    ->Arg(dbOpenForwardOnly)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(tvn::bench::MinTime(2.0));
BENCHMARK(BM_ReadBare)->Unit(benchmark::kMillisecond)->MinTime(tvn::bench::MinTime(2.0));
BENCHMARK(BM_AddNewRecordset)->Unit(benchmark::kMillisecond)->MinTime(tvn::bench::MinTime(2.0));
BENCHMARK(BM_InsertBare)->Unit(benchmark::kMillisecond)->MinTime(tvn::bench::MinTime(2.0));
BENCHMARK(BM_OpenAndReadVersionRow)->Unit(benchmark::kMillisecond);

// Keeps the time of each finished run for the ratios while the base class goes on reporting as
// usual. The map is keyed by the full benchmark name, so a later run of the same name replaces the
// earlier time.
class RatioReporter : public bench::ErrorCountingReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ErrorCountingReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    const int status = bench::RunBenchmarks(argc, argv, &reporter);
    auto& m = reporter.ms;
    // The first entries are the numeric values of dbOpenDynaset, dbOpenSnapshot and
    // dbOpenForwardOnly, as they appear in the benchmark names.
    const char* kinds[][2] = { { "2", "dynaset" }, { "4", "snapshot" }, { "8", "forward-only" } };
    for (auto& k : kinds) {
        // For the dynaset this gives BM_ReadRecordset/2/min_time:2.000, which matches only when
        // the benchmarks ran with a minimum time of 2 seconds.
        const std::string name = std::string("BM_ReadRecordset/") + k[0] + "/min_time:2.000";
        // Both names are checked first, because operator[] would add a missing one with the time
        // 0. If a filter left one of the pair out, the line is simply not printed.
        if (m.count(name) && m.count("BM_ReadBare/min_time:2.000"))
            std::printf("read 100000 rows:   %s recordset / bare = %.2f (limit 2.00)\n", k[1],
                m[name] / m["BM_ReadBare/min_time:2.000"]);
    }
    if (m.count("BM_AddNewRecordset/min_time:2.000") && m.count("BM_InsertBare/min_time:2.000"))
        std::printf("add 100000 rows:    AddNew/Update / prepared insert = %.2f (limit 2.00)\n",
            m["BM_AddNewRecordset/min_time:2.000"] / m["BM_InsertBare/min_time:2.000"]);
    // This benchmark is registered without a minimum time, so its name has no suffix.
    if (m.count("BM_OpenAndReadVersionRow"))
        std::printf("open + version row: %.3f ms (limit 20 ms)\n", m["BM_OpenAndReadVersionRow"]);
    // The limits are only printed; a ratio above its limit does not change the exit status.
    return status;
}
