/*
 * Checks that a value read from the database is held until a commit, a rollback or a change of
 * file makes it stale. rows() asks KeptRows for the row count and hands it a reader that raises
 * reads, so comparing that counter tells a held answer from a new read. Changes come from the
 * reading connection, from another connection in the process and from another PC. The last test
 * applies the same rule to the run values of the claim connection.
 */
#include "tests/support/DbTest.h"

#include "db/DbSession.h"
#include "db/LiveDatabase.h"
#include "platform/dao/Dao.h"

#include "tests/support/OtherPc.h"
#include "tests/support/OtherProcess.h"

#include <functional>
#include <stdexcept>

using namespace tvn;
using namespace tvn::db;

namespace {

// Rows held in memory against the changes that must make them be read again,
// and those that must not.
class KeptRowsTest : public test::DbTest {
protected:
    // The base class provides the database file first. One row is added here, so a test's first
    // look gives 1.
    void SetUp() override
    {
        DbTest::SetUp();
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        conn->Execute(QStringLiteral("CREATE TABLE t_kept (n INTEGER)"));
        add(*conn);
    }
    void TearDown() override
    {
        conn.reset();
        DbTest::TearDown();
    }

    // The rows held: how many rows t_kept has, counting the reads.
    int rows()
    {
        // The lambda runs when no valid value is held; otherwise get answers without touching
        // reads.
        return kept.get(*conn, [this](dao::Database& db) { return countRows(db); });
    }
    int countRows(dao::Database& db)
    {
        // Direct calls are counted too, so a test making one has to take its baseline of reads
        // afterwards.
        ++reads;
        return int(db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM t_kept"))->value(0).toInt());
    }
    static void add(dao::Database& db) { db.Execute(QStringLiteral("INSERT INTO t_kept (n) VALUES (1)")); }

    dao::DatabasePtr conn;
    KeptRows<int> kept;
    int reads = 0;
};

} // namespace

TEST_F(KeptRowsTest, EveryCommitToTheFileIsSeenAtTheNextLook)
{
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "a commit of the connection that reads", [this] { add(*conn); } },
        { "a transaction of the connection that reads",
            [this] {
                dao::Transaction t(*conn);
                add(*conn);
                t.commit();
            } },
        { "a commit of another connection of this process",
            [this] {
                dao::DatabasePtr other = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
                add(*other);
            } },
        { "a commit of another PC",
            [this] {
                // A failed assertion leaves just this lambda; the checks that follow change() in
                // the loop still run.
                ASSERT_EQ(
                    test::ChangeOnOtherPc(dbPath, QStringLiteral("INSERT INTO t_kept (n) VALUES (2)")), 1);
            } },
    };
    // Each change adds exactly one row, so expected goes from 1 to 5 over the four entries.
    int expected = rows();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const int before = reads;
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(reads, before) << "nothing changed: the rows held answer";
        change();
        EXPECT_EQ(rows(), ++expected);
        EXPECT_EQ(reads, before + 1);
    }
}

// Rows first read inside a transaction hold its change; once it is rolled
// back they are read again.
TEST_F(KeptRowsTest, RowsReadInsideATransactionThatIsRolledBackAreReadAgain)
{
    {
        dao::Transaction t(*conn);
        add(*conn);
        EXPECT_EQ(rows(), 2) << "the connection reads its own change";
    }
    EXPECT_EQ(rows(), 1) << "a transaction rolled back";
    // Drops the held 1, so that the next look is again a first one and falls inside the open
    // transactions.
    kept.forget();
    {
        dao::Transaction outer(*conn);
        {
            dao::Transaction inner(*conn);
            add(*conn);
            EXPECT_EQ(rows(), 2);
        }
        // outer is still open, so the held 2 has to go stale through the savepoint's rollback
        // alone.
        EXPECT_EQ(rows(), 1) << "a savepoint rolled back";
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(KeptRowsTest, AnotherOrAReplacedFileIsReadAgain)
{
    EXPECT_EQ(rows(), 1);
    NoteLiveDatabaseReplaced();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(reads, 2);
    // conn still reads the first file, so the count stays 1; the changed path alone causes the
    // third read.
    DbFilePath = dir.file(QStringLiteral("other.tvn"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(reads, 3);
}

TEST_F(KeptRowsTest, ReadsAndReadTransactionsChangeNothing)
{
    EXPECT_EQ(rows(), 1);
    dao::DatabasePtr reader = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath, false, true);
    reader->BeginTrans();
    EXPECT_EQ(countRows(*reader), 1);
    reader->CommitTrans();
    EXPECT_EQ(test::OtherProcess::tryOpen(dbPath, "try-shared"), QStringLiteral("ok"));
    const int before = reads;
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(reads, before);
}

TEST_F(KeptRowsTest, AReadThatFailsHoldsNothing)
{
    EXPECT_EQ(rows(), 1);
    // Makes the held 1 stale, so that get really calls the throwing reader below.
    add(*conn);
    EXPECT_THROW(kept.get(*conn, [](dao::Database&) -> int { throw std::runtime_error("refused"); }),
        std::runtime_error);
    EXPECT_EQ(rows(), 2);
    // The throwing reader does not count itself: the two reads are the first look and the one
    // after the failure.
    EXPECT_EQ(reads, 2);
}

// The claim work's run values follow the same rule.
TEST_F(KeptRowsTest, TheRunValuesOfTheClaimConnectionFollowEveryCommit)
{
    // Claimed without a name to keep the file shared; an exclusive hold would shut out the other
    // PC's change.
    DbSession run = DbSession::Claim(QString());
    ASSERT_TRUE(run.ok());
    run.runValues().insert(QStringLiteral("discount"), 10);
    EXPECT_EQ(run.runValues().value(QStringLiteral("discount")), 10);
    // t_kept has nothing to do with the run values: the commit itself empties them.
    add(run.db());
    EXPECT_TRUE(run.runValues().isEmpty()) << "a commit of the run itself";
    run.runValues().insert(QStringLiteral("discount"), 10);
    ASSERT_EQ(test::ChangeOnOtherPc(dbPath, QStringLiteral("INSERT INTO t_kept (n) VALUES (2)")), 1);
    EXPECT_TRUE(run.runValues().isEmpty()) << "a commit of another PC";
}
