// A transaction that SQLite rolls back on its own (a write meets a disk or
// network error): the layer refuses every later write and the commit until
// the caller rolls back, so that nothing lands outside the transaction.

#include "DaoTestUtil.h"
#include "tests/support/FaultVfs.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::dao;
using namespace tvn::dao::test;
using tvn::test::FaultVfs;

namespace {

// A row large enough to spill the tiny page cache: every insert writes.
Value bigNote(int n)
{
    return Value(QStringLiteral("row %1 ").arg(n) + QString(2000, QChar(u'看')));
}

void insertRow(Database& db, int id)
{
    db.Execute(QStringLiteral("INSERT INTO t_row (id, note) VALUES (?, ?)"), dbFailOnError,
        { Value(id), bigNote(id) });
}

class LostTransaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file(QStringLiteral("data.tvn"));
        auto created = DBEngine::CreateDatabase(path);
        TableDef t = created->CreateTableDef(QStringLiteral("t_row"));
        t.Fields().Append(field(QStringLiteral("id"), dbLong, 0, true));
        t.Fields().Append(field(QStringLiteral("note"), dbMemo));
        t.Indexes().Append(index(QStringLiteral("PrimaryKey"), { QStringLiteral("id") }, true));
        created->TableDefs().Append(t);
        insertRow(*created, 100);
        created->Close();
        db = DBEngine::defaultWorkspace().OpenDatabase(path);
        sqlite3_exec(db->handle(), "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
    }

    // Row 1 written, row 2 fails with an I/O error (caught), which makes
    // SQLite roll the whole transaction back.
    void loseTransaction()
    {
        insertRow(*db, 1);
        vfs.failWrites(1, SQLITE_IOERR_WRITE, FaultVfs::Target::Any, true);
        ASSERT_EQ(errorOf([&] { insertRow(*db, 2); }), errDiskIo);
        ASSERT_GT(vfs.refused(), 0);
        ASSERT_TRUE(db->transactionLost());
    }

    qint64 rows() { return scalar(*db, QStringLiteral("SELECT COUNT(*) FROM t_row")).toInt(); }

    tvn::test::TempDir dir;
    QString path;
    FaultVfs vfs;
    DatabasePtr db;
};

// The reproduction: row 1, row 2 fails and is caught, row 3, commit. The
// file must not hold row 3 alone: row 3 and the commit are refused.
TEST_F(LostTransaction, WritesAfterTheLossAndTheCommitAreRefused)
{
    {
        Transaction tx(*db);
        loseTransaction();
        EXPECT_EQ(errorOf([&] { insertRow(*db, 3); }), errNoTransaction);
        EXPECT_EQ(errorOf([&] { tx.commit(); }), errNoTransaction);
        EXPECT_TRUE(descriptionOf([&] { tx.commit(); }).contains(QStringLiteral("取り消されました")));
        EXPECT_EQ(db->transactionLevel(), 1); // still the caller's to roll back
    }
    // The guard's rollback ended it without an error.
    EXPECT_EQ(db->transactionLevel(), 0);
    EXPECT_FALSE(db->transactionLost());
    EXPECT_EQ(rows(), 1); // row 100 from before, none of rows 1 to 3
    db->Close();
    db = DBEngine::defaultWorkspace().OpenDatabase(path);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM t_row WHERE id < 100")).toInt(), 0);
    EXPECT_EQ(rawText(*db, "PRAGMA integrity_check"), QStringLiteral("ok"));
    // The connection writes again once the lost transaction has ended.
    insertRow(*db, 3);
    EXPECT_EQ(rows(), 2);
}

TEST_F(LostTransaction, EveryKindOfWriteIsRefused)
{
    using Write = std::function<void(Database&)>;
    const std::pair<const char*, Write> writes[] = {
        { "Execute", [](Database& d) { insertRow(d, 3); } },
        { "Execute of data definition",
            [](Database& d) { d.Execute(QStringLiteral("CREATE TABLE t_new (x INTEGER)")); } },
        { "AddNew and Update",
            [](Database& d) {
                auto rs = d.OpenRecordset(QStringLiteral("t_row"), dbOpenTable);
                rs->AddNew();
                rs->setValue(QStringLiteral("id"), Value(3));
                rs->Update();
            } },
        { "Edit and Update",
            [](Database& d) {
                auto rs = d.OpenRecordset(QStringLiteral("SELECT * FROM t_row WHERE id = 100"));
                rs->Edit();
                rs->setValue(QStringLiteral("note"), Value(QStringLiteral("changed")));
                rs->Update();
            } },
        { "Delete",
            [](Database& d) {
                auto rs = d.OpenRecordset(QStringLiteral("SELECT * FROM t_row WHERE id = 100"));
                rs->Delete();
            } },
        { "a new field",
            [](Database& d) {
                TableDef t = d.TableDefs()[QStringLiteral("t_row")];
                t.Fields().Append(field(QStringLiteral("extra"), dbLong));
            } },
        { "a new table",
            [](Database& d) {
                TableDef t = d.CreateTableDef(QStringLiteral("t_other"));
                t.Fields().Append(field(QStringLiteral("x"), dbLong));
                d.TableDefs().Append(t);
            } },
        { "a nested BeginTrans", [](Database& d) { d.BeginTrans(); } },
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        vfs.heal();
        {
            Transaction tx(*db);
            loseTransaction();
            EXPECT_EQ(errorOf([&, &write = write] { write(*db); }), errNoTransaction);
            EXPECT_EQ(db->transactionLevel(), 1);
        }
        EXPECT_EQ(db->transactionLevel(), 0);
        EXPECT_EQ(rows(), 1);
        EXPECT_TRUE(db->TableDefs().contains(QStringLiteral("t_row")));
        EXPECT_FALSE(db->TableDefs()[QStringLiteral("t_row")].Fields().contains(QStringLiteral("extra")));
        EXPECT_FALSE(db->TableDefs().contains(QStringLiteral("t_other")));
        EXPECT_FALSE(db->TableDefs().contains(QStringLiteral("t_new")));
    }
}

// A savepoint around the failed part does not save the transaction: the
// error rolled all of it back. The inner Rollback ends its level without an
// error, the outer level still refuses the commit, and its Rollback ends it.
TEST_F(LostTransaction, NestedLevelsRollBackCleanly)
{
    db->BeginTrans();
    insertRow(*db, 5);
    db->BeginTrans();
    loseTransaction();
    EXPECT_EQ(errorOf([&] { db->Rollback(); }), 0);
    EXPECT_EQ(db->transactionLevel(), 1);
    EXPECT_TRUE(db->transactionLost());
    EXPECT_EQ(errorOf([&] { insertRow(*db, 4); }), errNoTransaction);
    EXPECT_EQ(errorOf([&] { db->CommitTrans(); }), errNoTransaction);
    EXPECT_EQ(errorOf([&] { db->Rollback(); }), 0);
    EXPECT_EQ(db->transactionLevel(), 0);
    EXPECT_EQ(rows(), 1);
}

// The refusals of a lost transaction name the unit of work that was at work
// when the loss was met (the innermost named one), until the whole
// transaction has ended; an unnamed inner level leaves the name to its outer.
TEST_F(LostTransaction, TheRefusalNamesTheUnitThatLostIt)
{
    {
        Transaction outer(*db, "outer");
        Transaction inner(*db, "inner");
        Transaction anonymous(*db);
        EXPECT_EQ(db->unitName(), QStringLiteral("inner"));
        loseTransaction();
        try {
            insertRow(*db, 3);
            ADD_FAILURE() << "the write after the loss was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errNoTransaction);
            EXPECT_EQ(e.unit(), QStringLiteral("inner"));
        }
        EXPECT_EQ(db->lostUnit(), QStringLiteral("inner"));
    }
    EXPECT_EQ(db->transactionLevel(), 0);
    EXPECT_EQ(db->lostUnit(), QString());
    EXPECT_EQ(db->unitName(), QString());
    // Once ended, the connection's next loss is named afresh.
    Transaction next(*db, "next");
    loseTransaction();
    EXPECT_EQ(db->lostUnit(), QStringLiteral("next"));
}

// The refusals of a lost transaction name what lost it: a full disk is told
// as the full disk.
TEST_F(LostTransaction, TheRefusalNamesTheFailureThatLostTheTransaction)
{
    Transaction tx(*db);
    insertRow(*db, 1);
    vfs.failWrites(1, SQLITE_FULL, FaultVfs::Target::Any, true);
    for (int id = 2; id < 40 && !db->transactionLost(); ++id)
        errorOf([&] { insertRow(*db, id); });
    ASSERT_TRUE(db->transactionLost());
    const QString refused = descriptionOf([&] { insertRow(*db, 99); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("ディスクの空き容量が不足しています。")))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("取り消されました")));
    EXPECT_EQ(errorOf([&] { tx.commit(); }), errNoTransaction);
}

// A statement that fails alone (a duplicate key) leaves the transaction
// open: nothing is refused, and the rows before and after it commit.
TEST_F(LostTransaction, AFailedStatementThatKeepsTheTransactionDoesNotCount)
{
    Transaction tx(*db);
    insertRow(*db, 1);
    EXPECT_EQ(errorOf([&] { insertRow(*db, 1); }), errDuplicateKey);
    EXPECT_FALSE(db->transactionLost());
    insertRow(*db, 3);
    tx.commit();
    EXPECT_EQ(rows(), 3);
}

} // namespace
