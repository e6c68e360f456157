// The import screen while another program writes to the current database:
// the run is refused with the file named busy and who has it open, and
// nothing is taken.

#include "import/frmTavennaV3Import.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/OtherProcess.h"

#include <QPointer>
#include <QTest>

using namespace tvn;
using namespace tvn::test;

namespace {

class ImportBusyScreen : public ImportTest { };

TEST_F(ImportBusyScreen, ARunRefusedByAnotherProgramsWriteNamesItAndTakesNothing)
{
    JetTableData pvd = OldTable(QStringLiteral("m_pvd"));
    AddOldRow(
        pvd, { { "pvd_no", "1310000001" }, { "pvd_nm", QStringLiteral("さくら") }, { "pvd_self_flg", 1 } });
    const QString file = writeSource(OldForm::Jet, { pvd });
    openCurrent()->Execute(QStringLiteral("CREATE TABLE t_big (body MEMO)"));

    win::ScriptedMessages msgs;
    win::ScriptedFileDialogs dialogs;
    dialogs.then(file);
    QPointer<import::frmTavennaV3Import> w = new import::frmTavennaV3Import;
    w->show();
    QTest::qWait(0);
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

} // namespace
