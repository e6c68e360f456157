#include "db/frmBackup.h"

#include "common/WindowUi.h"
#include "db/Backup.h"
#include "platform/types/Seams.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <optional>

namespace tvn::db {

namespace {

std::function<int(bool)>& menuChooser()
{
    static std::function<int(bool)> chooser;
    return chooser;
}
const SeamReset resetMenuChooser([] { menuChooser() = nullptr; });

} // namespace

void setBackupMenuChooserForTests(std::function<int(bool restore)> chooser)
{
    menuChooser() = std::move(chooser);
}

int PopupBackupMenu(bool restore, QWidget* anchor)
{
    if (menuChooser())
        return menuChooser()(restore);
    QMenu mnuBackup(anchor);
    mnuBackup.setObjectName(QStringLiteral("mnuBackup"));
    for (const BackupMenuItem& item : BackupMenuItems(restore)) {
        if (item.caption == QLatin1String("-")) {
            mnuBackup.addSeparator();
            continue;
        }
        QAction* action = mnuBackup.addAction(item.caption);
        action->setObjectName(item.kind == BackupSecret ? QStringLiteral("mnuBackupSecret")
                                                        : QStringLiteral("mnuBackupType(%1)").arg(item.kind));
        action->setData(item.kind);
        action->setEnabled(item.enabled);
        action->setVisible(item.visible);
    }
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    QAction* chosen = mnuBackup.exec(at);
    return chosen ? chosen->data().toInt() : -1;
}

bool cmdBackUp_Click(int index, QWidget* anchor)
{
    const bool restore = index == 1;
    const int kind = PopupBackupMenu(restore, anchor);
    if (kind < 0)
        return false;
    // The wait cursor of the backup and restore: shown at most once, and only
    // the one shown here is taken back, at the latest when this returns.
    std::optional<WaitCursor> wait;
    setWaitCursorHandler([&wait](bool busy) {
        if (!busy)
            wait.reset();
        else if (!wait)
            wait.emplace();
    });
    // The handler goes before the cursor it refers to, on every way out.
    const struct HandlerReset {
        ~HandlerReset() { setWaitCursorHandler({}); }
    } handlerReset;
    // A backup tells its own end, done or failed; only a restore changes the file.
    return restore ? RestoreDataBase(kind) : (static_cast<void>(BackupDataBase(kind)), false);
}

} // namespace tvn::db
