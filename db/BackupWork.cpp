// The temporary folders of backup and restore: the removal of folders left
// behind by a program that was killed, and the test seam at the steps of the
// work.

#include "db/Backup.h"
#include "db/BackupInternal.h"

#include "db/MainDatabase.h"
#include "db/TempFolders.h"

#include <QRegularExpression>

namespace tvn::db {

using namespace backup_detail;

namespace {

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

// A folder without a lock file (made before folders were locked, or left
// between its creation and its lock) is taken as left behind only when
// nothing has changed in it for this long.
constexpr qint64 kUnlockedAgeSecs = 24 * 60 * 60;

} // namespace

namespace backup_detail {

void backupStep()
{
    if (stepHook())
        stepHook()();
}

} // namespace backup_detail

void setBackupStepHookForTests(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

QStringList RemoveLeftoverTempDirs()
{
    static const QRegularExpression name(QStringLiteral("^\\$temp_[0-9]{14}$"));
    const LeftoverFolders backups { AppPath(), QStringLiteral("$temp_*"), name, kUnlockedAgeSecs };
    return RemoveLeftoverFolders(backups);
}

} // namespace tvn::db
