/*
 * Exercises the sessions through which code reaches the database file. Claim sessions in one
 * process share a single connection: the first decides whether it is opened exclusively (a name is
 * given) or shared (no name), later ones join it, and it closes when the last ends. ClaimHolders
 * and ClaimConnectionOpen expose that process-wide state, while a second process shows how the
 * file's lock looks from outside. A failed opening is kept in the session as a fault, and a
 * message box appears when ShowDbFault is called.
 */
#include "tests/support/DbTest.h"

#include "db/DbSession.h"

#include "tests/support/OtherProcess.h"

#include <optional>
#include <stdexcept>

using namespace tvn;
using namespace tvn::db;
using tvn::test::OtherProcess;

namespace {
class DbSessionTest : public test::DbTest {
protected:
    // The claim connection outlives a single test object, so a leaked hold would change how the
    // next test's first Claim opens the file. Sessions local to a test body have ended by the time
    // this runs.
    void TearDown() override
    {
        EXPECT_FALSE(ClaimConnectionOpen()) << "a session left the claim connection open";
        DbTest::TearDown();
    }
    // What another process is told when it tries to open the file now.
    QString otherOpening(const char* mode) const { return OtherProcess::tryOpen(dbPath, mode); }
};
}

TEST_F(DbSessionTest, ANamedHolderOpensExclusivelyAndAnonymousLookupsRideAlong)
{
    {
        const DbSession run = DbSession::Claim(QStringLiteral("CalCResult"));
        ASSERT_TRUE(run.ok());
        EXPECT_TRUE(run.db().exclusive());
        EXPECT_EQ(ClaimHolders(), QStringList { QStringLiteral("CalCResult") });
        // Another process is kept out, told who holds the file.
        EXPECT_TRUE(otherOpening("try-shared").startsWith(QStringLiteral("error 3006")));
        {
            DbSession lookup = DbSession::Claim(QString());
            ASSERT_TRUE(lookup.ok());
            // The addresses are compared: the anonymous session joins the open connection and does
            // not open a second one.
            EXPECT_EQ(&lookup.db(), &run.db());
            EXPECT_NO_THROW(lookup.svcCdTable());
        }
        // The lookup's end leaves the run's connection open and its own.
        EXPECT_TRUE(ClaimConnectionOpen());
        EXPECT_TRUE(run.db().isOpen());
        // This process's own other connections go on working.
        const DbSession own = DbSession::Main();
        ASSERT_TRUE(own.ok());
        EXPECT_NO_THROW(own.db().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM m_svc_cd")));
    }
    EXPECT_FALSE(ClaimConnectionOpen());
    // The probe that got 3006 inside the block now succeeds, so the exclusive lock went with the
    // last claim.
    EXPECT_EQ(otherOpening("try-shared"), QStringLiteral("ok"));
}

TEST_F(DbSessionTest, TheConnectionClosesWithTheLastSessionWhateverTheOrder)
{
    // std::optional lets each session be ended at a chosen point, not in reverse order of
    // declaration.
    std::optional<DbSession> a(DbSession::Claim(QStringLiteral("A")));
    std::optional<DbSession> b(DbSession::Claim(QStringLiteral("B")));
    std::optional<DbSession> again(DbSession::Claim(QStringLiteral("A")));
    EXPECT_EQ(ClaimHolders(), (QStringList { "A", "B", "A" }));
    a.reset();
    // The first session ended, yet the list is A, B and not B, A: of two equal names the later
    // entry is removed.
    EXPECT_EQ(ClaimHolders(), (QStringList { "A", "B" }));
    again.reset();
    EXPECT_EQ(ClaimHolders(), QStringList { "B" });
    EXPECT_TRUE(ClaimConnectionOpen());
    // A moved session holds once: the moved-from one ends nothing.
    DbSession moved(std::move(*b));
    // b still contains the moved-from session, so reset() runs its destructor, which must not take
    // B off the list.
    b.reset();
    EXPECT_TRUE(ClaimConnectionOpen());
    EXPECT_TRUE(moved.ok());
    EXPECT_EQ(ClaimHolders(), QStringList { "B" });
}

TEST_F(DbSessionTest, AnAnonymousFirstOpeningKeepsTheFileShared)
{
    const DbSession lookup = DbSession::Claim(QString());
    ASSERT_TRUE(lookup.ok());
    EXPECT_FALSE(lookup.db().exclusive());
    // A later named claim takes the connection in the mode it already has; nothing raises it to
    // exclusive.
    const DbSession run = DbSession::Claim(QStringLiteral("A"));
    EXPECT_FALSE(run.db().exclusive());
    EXPECT_EQ(otherOpening("try-shared"), QStringLiteral("ok"));
}

TEST_F(DbSessionTest, AnExceptionEndsTheHoldAndClosesTheRecordsetsFirst)
{
    try {
        DbSession run = DbSession::Claim(QStringLiteral("Conv2SvcDtl"));
        ASSERT_TRUE(run.ok());
        // Declared after run, so it is destroyed first and rolls back while the connection is
        // still open.
        dao::Transaction tx(run.db());
        dao::Recordset& kept = run.keep(QStringLiteral("SELECT * FROM m_svc_cd"), dao::dbOpenSnapshot);
        EXPECT_TRUE(kept.isOpen());
        run.db().Execute(QStringLiteral("DELETE FROM m_svc_cd"));
        throw std::runtime_error("the run fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ClaimConnectionOpen());
    EXPECT_TRUE(ClaimHolders().isEmpty());
    // Opening exclusively fails while anyone else has the file, so this would also catch a
    // connection left open here.
    EXPECT_EQ(otherOpening("try-exclusive"), QStringLiteral("ok"));
    // The transaction rolled back: nothing of the run is left.
    const DbSession check = DbSession::Main(true);
    EXPECT_GT(check.db().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM m_svc_cd"))->value(0).toInt(), 0);
}

TEST_F(DbSessionTest, AFailureToOpenIsAFaultShownByNobodyAndRegistersNothing)
{
    win::ScriptedMessages msgs;
    const QString missing = dir.file(QStringLiteral("missing.tvn"));
    db::DbFilePath = missing;
    for (const bool claim : { true, false }) {
        DbSession s = claim ? DbSession::Claim(QStringLiteral("CalCResult")) : DbSession::Main();
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.fault().number, dao::errFileNotFound);
        EXPECT_EQ(s.fault().message,
            QStringLiteral("ファイル '") + missing + QStringLiteral("' が見つかりませんでした。"));
        // A session that did not open has no database to work on, so its use throws instead of
        // going on.
        EXPECT_THROW(s.svcCdTable(), dao::Error);
    }
    EXPECT_TRUE(msgs.asked().isEmpty());
    EXPECT_TRUE(ClaimHolders().isEmpty());
    EXPECT_FALSE(ClaimConnectionOpen());
}

TEST_F(DbSessionTest, AFileUsedElsewhereKeepsTheRunFromStartingWithTheReason)
{
    win::ScriptedMessages msgs;
    {
        // Someone else has the file open: the run cannot take it for itself.
        OtherProcess other(dbPath, "hold-shared");
        // Waiting for this line makes sure the other process already has the file; otherwise the
        // claim could get in first.
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        const DbSession run = DbSession::Claim(QStringLiteral("CalCResult"));
        EXPECT_FALSE(run.ok());
        EXPECT_TRUE(run.fault().isFault());
        EXPECT_FALSE(run.fault().message.isEmpty());
        EXPECT_TRUE(ClaimHolders().isEmpty());
        // A lookup shares the file with it.
        EXPECT_TRUE(DbSession::Claim(QString()).ok());
    }
    {
        // Someone else runs a fixing: even a lookup is told the file is
        // locked, and by whom.
        OtherProcess other(dbPath, "hold-exclusive");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        for (const bool claim : { true, false }) {
            const DbSession s = claim ? DbSession::Claim(QString()) : DbSession::Main();
            EXPECT_FALSE(s.ok());
            EXPECT_TRUE(s.fault().message.startsWith(
                QStringLiteral("ほかのユーザによって排他ロックされているようです。\r\n")))
                << s.fault().message.toStdString();
            EXPECT_TRUE(s.fault().message.contains(QStringLiteral("（プロセス %1、").arg(other.pid())))
                << s.fault().message.toStdString();
        }
    }
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(DbSessionTest, ShowDbFaultShowsTheMessageAsAnError)
{
    win::ScriptedMessages msgs;
    // The number is not shown: the box carries just the fault's message and the given title.
    ShowDbFault({ dao::errDiskIo, QStringLiteral("ディスクに書き込めません。") }, QStringLiteral("題"));
    ASSERT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(msgs.asked()[0].prompt, QStringLiteral("ディスクに書き込めません。"));
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("題"));
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbCritical);
}
