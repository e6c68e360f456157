// The cost of noticing a transaction that SQLite has rolled back on its own:
// every write asks SQLite once whether it is still inside the transaction
// the layer holds (sqlite3_get_autocommit). Measures that question alone and
// one write inside a transaction (an Execute and a recordset Update), so the
// share of the question in a write can be read off. Run by hand.

#include "bench/BenchMode.h"
#include "platform/dao/Dao.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;
using namespace tvn::dao;

namespace {

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

DatabasePtr database()
{
    static bool made = false;
    const QString path = dir().filePath(QStringLiteral("bench.tvn"));
    if (!made) {
        auto db = DBEngine::CreateDatabase(path);
        TableDef t = db->CreateTableDef(QStringLiteral("t_row"));
        Field id = TableDef::CreateField(QStringLiteral("id"), dbLong);
        id.Attributes |= dbAutoIncrField;
        t.Fields().Append(id);
        Field name = TableDef::CreateField(QStringLiteral("name"), dbText, 40);
        name.AllowZeroLength = true;
        t.Fields().Append(name);
        db->TableDefs().Append(t);
        db->Close();
        made = true;
    }
    return DBEngine::defaultWorkspace().OpenDatabase(path);
}

// The question every write asks, inside an open transaction.
void BM_LostTransactionCheck(benchmark::State& state)
{
    auto db = database();
    Transaction tx(*db);
    for (auto _ : state)
        benchmark::DoNotOptimize(db->transactionLost());
}

// One INSERT through Execute inside a transaction (which asks the question once).
void BM_ExecuteInTransaction(benchmark::State& state)
{
    auto db = database();
    db->Execute(QStringLiteral("DELETE FROM t_row"));
    Transaction tx(*db);
    const QString sql = QStringLiteral("INSERT INTO t_row (name) VALUES (?)");
    const QList<Value> params { Value(QStringLiteral("利用者")) };
    for (auto _ : state)
        db->Execute(sql, dbFailOnError, params);
}

// One AddNew and Update of a recordset inside a transaction.
void BM_RecordsetUpdateInTransaction(benchmark::State& state)
{
    auto db = database();
    db->Execute(QStringLiteral("DELETE FROM t_row"));
    Transaction tx(*db);
    auto rs = db->OpenRecordset(QStringLiteral("t_row"), dbOpenTable, dbAppendOnly);
    for (auto _ : state) {
        rs->AddNew();
        rs->setValue(QStringLiteral("name"), Value(QStringLiteral("利用者")));
        rs->Update();
    }
}

} // namespace

BENCHMARK(BM_LostTransactionCheck);
BENCHMARK(BM_ExecuteInTransaction)->MinTime(tvn::bench::MinTime(1.0));
BENCHMARK(BM_RecordsetUpdateInTransaction)->MinTime(tvn::bench::MinTime(1.0));
