#include "tests/support/DbTest.h"

#include "db/SvcCdConnection.h"

#include "tests/support/OtherProcess.h"

using namespace tvn;
using namespace tvn::db;

namespace {
class SvcCdConnection : public test::DbTest {
protected:
    void TearDown() override
    {
        SvcCdDBHolders.clear();
        CloseSvcCdDB({});
        DbTest::TearDown();
    }
    static bool open() { return SvcCdDB && SvcCdDB->isOpen(); }
};
}

TEST_F(SvcCdConnection, NamedHolderOpensExclusivelyAndAnonymousUseRidesAlong)
{
    ASSERT_EQ(OpenSvcCdDB(QStringLiteral("A")), 0);
    ASSERT_TRUE(open());
    EXPECT_TRUE(SvcCdDB->exclusive());
    EXPECT_TRUE(RsSvcCd);
    EXPECT_EQ(SvcCdDBHolders, "\tA\t");
    EXPECT_EQ(OpenSvcCdDB({}), 0);
    CloseSvcCdDB({});
    EXPECT_TRUE(open());
    EXPECT_TRUE(SvcCdDBOpened);
    CloseSvcCdDB(QStringLiteral("A"));
    EXPECT_FALSE(open());
    EXPECT_FALSE(SvcCdDBOpened);
    EXPECT_FALSE(RsSvcCd);
}

TEST_F(SvcCdConnection, ClosesWhenTheLastHolderLeaves)
{
    OpenSvcCdDB(QStringLiteral("A"));
    OpenSvcCdDB(QStringLiteral("B"));
    EXPECT_EQ(SvcCdDBHolders, "\tA\t\tB\t");
    CloseSvcCdDB(QStringLiteral("A"));
    EXPECT_TRUE(open());
    EXPECT_EQ(SvcCdDBHolders, "\tB\t");
    CloseSvcCdDB(QStringLiteral("never registered"));
    EXPECT_TRUE(open());
    CloseSvcCdDB(QStringLiteral("B"));
    EXPECT_FALSE(open());

    // A name is registered once: one close ends it.
    OpenSvcCdDB(QStringLiteral("A"));
    OpenSvcCdDB(QStringLiteral("A"));
    CloseSvcCdDB(QStringLiteral("A"));
    EXPECT_FALSE(open());
}

TEST_F(SvcCdConnection, AnonymousOpenIsSharedAndKeepsItsMode)
{
    OpenSvcCdDB({});
    ASSERT_TRUE(open());
    EXPECT_FALSE(SvcCdDB->exclusive());
    CloseSvcCdDB({});
    EXPECT_FALSE(open());
    OpenSvcCdDB(QStringLiteral("CalCResult"));
    EXPECT_TRUE(SvcCdDB->exclusive());
    CloseSvcCdDB(QStringLiteral("CalCResult"));

    // Opened anonymously first, a named holder keeps the shared connection.
    OpenSvcCdDB({});
    OpenSvcCdDB(QStringLiteral("A"));
    EXPECT_FALSE(SvcCdDB->exclusive());
    CloseSvcCdDB({});
    EXPECT_TRUE(open());
}

TEST_F(SvcCdConnection, FailureRegistersNothing)
{
    win::ScriptedMessages msgs;
    msgs.then(win::vbNo).then(win::vbOK);
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    EXPECT_EQ(OpenSvcCdDB(QStringLiteral("CalCResult")), -1);
    EXPECT_FALSE(SvcCdDB);
    EXPECT_FALSE(SvcCdDBOpened);
    EXPECT_EQ(SvcCdDBHolders, "");
}

using tvn::test::OtherProcess;

TEST_F(SvcCdConnection, AFileUsedElsewhereKeepsTheRunFromStarting)
{
    {
        // Someone else has the file open: the run cannot take it for itself.
        OtherProcess other(dbPath, "hold-shared");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        win::ScriptedMessages msgs;
        msgs.then(win::vbCancel).then(win::vbOK);
        EXPECT_EQ(OpenSvcCdDB(QStringLiteral("CalCResult")), -1);
        EXPECT_EQ(SvcCdDBHolders, "");
        ASSERT_EQ(msgs.asked().size(), 2);
        EXPECT_EQ(msgs.asked()[0].style, win::vbRetryCancel);
        EXPECT_EQ(msgs.asked()[1].prompt, QStringLiteral("データベースが開けません。"));
    }
    {
        // Someone else runs a fixing: even a lookup is told the file is locked.
        OtherProcess other(dbPath, "hold-exclusive");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        win::ScriptedMessages msgs;
        msgs.then(win::vbCancel).then(win::vbOK);
        EXPECT_EQ(OpenSvcCdDB({}), -1);
        ASSERT_EQ(msgs.asked().size(), 2);
        EXPECT_EQ(
            msgs.asked()[0].prompt, QStringLiteral("ほかのユーザによって排他ロックされているようです。"));
    }
}
