/*
 * Drives the backup button's click handler through one backup, one restore and one abandoned menu,
 * with the menu, message boxes and file dialogs answered by scripts.
 */
#include "tests/db/backup/BackupFixture.h"

#include "db/frmBackup.h"

#include <QApplication>

using namespace tvn;
using namespace tvn::test;

namespace {

TEST_F(BackupTest, ButtonRunsTheChosenKindAndReportsARestore)
{
    const QString backup = media + QStringLiteral("/tv250401.bak");
    QList<bool> menus;
    db::setBackupMenuChooserForTests([&](bool restore) {
        menus << restore;
        // The third menu returns -1, so two queued file answers are enough for three clicks.
        return menus.size() == 3 ? -1 : int(db::BackupPlain);
    });
    RuleMessages messages(&usualAnswer);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(backup).then(backup);
    // The result marks a restore, not success: the backup is written, yet this is false.
    EXPECT_FALSE(db::cmdBackUp_Click(0, nullptr));
    EXPECT_TRUE(QFileInfo::exists(backup));
    exec(dbPath, QStringLiteral("DELETE FROM m_insd"));
    EXPECT_TRUE(db::cmdBackUp_Click(1, nullptr));
    EXPECT_EQ(readAll(dbPath), original);
    EXPECT_FALSE(db::cmdBackUp_Click(1, nullptr)); // no choice in the menu
    EXPECT_EQ(menus, (QList<bool> { false, true, true }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
