// The import screen while another program writes to the current database:
// the run, or the opening of the database, is refused with the file named
// busy and who has it open, and nothing is taken.

#include "import/frmTavennaV3Import.h"
#include "platform/dao/Dao.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/OtherProcess.h"

#include <QPointer>
#include <QTest>

using namespace tvn;
using namespace tvn::test;

namespace {

class ImportBusyScreen : public ImportTest {
protected:
    void SetUp() override
    {
        // Another program's hold refuses each statement after a short wait
        // rather than the program's 3 s.
        dao::setBusyTimeoutForTests(200);
        ImportTest::SetUp();
    }

    // The screen, shown, with a Jet source of one provider picked in its
    // file dialog, over a current database with a table t_big for the other
    // program to write: rows enough that its change of every row spills into
    // the file before its commit.
    QPointer<import::frmTavennaV3Import> open(win::ScriptedFileDialogs& dialogs)
    {
        JetTableData pvd = OldTable(QStringLiteral("m_pvd"));
        AddOldRow(pvd,
            { { "pvd_no", "1310000001" }, { "pvd_nm", QStringLiteral("さくら") }, { "pvd_self_flg", 1 } });
        dialogs.then(writeSource(OldForm::Jet, { pvd }));
        auto db = openCurrent();
        db->Execute(QStringLiteral("CREATE TABLE t_big (body MEMO)"));
        dao::Transaction tx(*db);
        for (int i = 0; i < 300; ++i)
            db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES (?)"), dao::dbFailOnError,
                { QString(1000, u'x') });
        tx.commit();
        QPointer<import::frmTavennaV3Import> w = new import::frmTavennaV3Import;
        w->show();
        QTest::qWait(0);
        return w;
    }
};

TEST_F(ImportBusyScreen, ARunRefusedByAnotherProgramsWriteNamesItAndTakesNothing)
{
    win::ScriptedMessages msgs;
    win::ScriptedFileDialogs dialogs;
    QPointer<import::frmTavennaV3Import> w = open(dialogs);
    {
        OtherProcess other(dbPath, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        msgs.then(win::vbOK);
        w->cmdImport[0]->click();
        ASSERT_FALSE(msgs.prompts().isEmpty());
        const QString refusal = msgs.prompts().last();
        EXPECT_TRUE(refusal.contains(QStringLiteral("使用中"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("（プロセス %1、").arg(other.pid())))
            << refusal.toStdString();
        other.finish();
    }
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_pvd")), QStringList { "0" });
    w->close();
    delete w.data();
}

// Another program writes to the current database (its change already in
// the file) at the moment the import opens it: the box says the file is
// locked and names that program.
TEST_F(ImportBusyScreen, AnOpeningRefusedByAnotherProgramsWriteNamesIt)
{
    win::ScriptedMessages msgs;
    win::ScriptedFileDialogs dialogs;
    QPointer<import::frmTavennaV3Import> w = open(dialogs);
    {
        OtherProcess other(dbPath, "hold-spilled-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        msgs.then(win::vbCancel).then(win::vbOK).then(win::vbOK);
        w->cmdImport[0]->click();
        ASSERT_EQ(msgs.prompts().size(), 3) << msgs.prompts().join(u'|').toStdString();
        const QString refusal = msgs.prompts()[0];
        EXPECT_TRUE(
            refusal.startsWith(QStringLiteral("ほかのユーザによって排他ロックされているようです。\r\n")))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("（プロセス %1、").arg(other.pid())))
            << refusal.toStdString();
        EXPECT_EQ(msgs.prompts()[1], QStringLiteral("データベースが開けません。"));
        EXPECT_EQ(msgs.prompts()[2], QStringLiteral("データベースが開けませんでした。"));
        other.finish();
    }
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_pvd")), QStringList { "0" });
    w->close();
    delete w.data();
}

} // namespace
