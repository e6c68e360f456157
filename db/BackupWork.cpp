// The temporary folders of backup and restore across processes: the lock that
// marks a folder as in use, the removal of folders left behind by a program
// that was killed, and the test seam at the steps of the work.

#include "db/Backup.h"
#include "db/BackupInternal.h"

#include "db/Log.h"
#include "db/MainDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tvn::db {

using namespace backup_detail;

namespace {

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

// The lock descriptors of the folders this process is using, by the
// folder's resolved path. The kernel drops the locks when the process
// ends, however it ends.
QHash<QString, int>& heldDirs()
{
    static QHash<QString, int> held;
    return held;
}

// A folder without a lock file (made before folders were locked, or left
// between its creation and its lock) is taken as left behind only when
// nothing has changed in it for this long.
constexpr qint64 kUnlockedAgeSecs = 24 * 60 * 60;

QString lockFileOf(const QString& dir)
{
    return dir + u'/' + QLatin1String(kTempDirLockName);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Deletes the files of a leftover folder and the folder; a folder that
// holds other folders is not the program's and is left alone.
bool removeLeftover(const QString& dir, QString* why)
{
    const QDir d(dir);
    if (!d.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
        *why = QStringLiteral("holds folders");
        return false;
    }
    // The lock file last, so the folder is never seen unlocked while
    // other files are still in it.
    QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QLatin1String(kTempDirLockName));
    files.append(QLatin1String(kTempDirLockName));
    for (const QString& f : files)
        QFile::remove(d.filePath(f));
    if (!QDir().rmdir(dir)) {
        *why = QStringLiteral("cannot be removed");
        return false;
    }
    return true;
}

} // namespace

namespace backup_detail {

void backupStep()
{
    if (stepHook())
        stepHook()();
}

bool holdTempDir(const QString& dir)
{
    const QString key = QFileInfo(dir).canonicalFilePath();
    if (key.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(lockFileOf(key)).constData(),
        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcDb) << "temporary folder" << dir << "cannot be locked:" << errnoText();
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        qCWarning(lcDb) << "temporary folder" << dir << "cannot be locked:" << errnoText();
        ::close(fd);
        return false;
    }
    // Who uses the folder, for whoever looks at a leftover.
    const QByteArray owner
        = QByteArray::number(::getpid()) + ' ' + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::write(fd, owner.constData(), owner.size()) != owner.size())
        qCWarning(lcDb) << "temporary folder" << dir << ": owner not written:" << errnoText();
    heldDirs().insert(key, fd);
    return true;
}

void releaseTempDir(const QString& dir)
{
    const QString key = QFileInfo(dir).canonicalFilePath();
    const auto it = heldDirs().find(key.isEmpty() ? dir : key);
    if (it == heldDirs().end())
        return;
    ::close(it.value());
    heldDirs().erase(it);
}

} // namespace backup_detail

void setBackupStepHookForTests(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

QStringList RemoveLeftoverTempDirs()
{
    QStringList removed;
    const QString app = QFileInfo(AppPath()).canonicalFilePath();
    if (app.isEmpty())
        return removed;
    static const QRegularExpression name(QStringLiteral("^\\$temp_[0-9]{14}$"));
    const QFileInfoList entries = QDir(app).entryInfoList({ QStringLiteral("$temp_*") },
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Only the folders MakeTempDir makes; a link is never followed.
        if (entry.isSymLink() || !name.match(entry.fileName()).hasMatch())
            continue;
        const QString dir = entry.absoluteFilePath();
        if (heldDirs().contains(dir))
            continue;
        int fd = ::open(QFile::encodeName(lockFileOf(dir)).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const bool inUse = errno == EWOULDBLOCK;
                ::close(fd);
                if (inUse)
                    qCInfo(lcDb) << "temporary folder" << dir << "is in use by another program; left alone";
                else
                    qCWarning(lcDb) << "temporary folder" << dir << "cannot be checked:" << errnoText();
                continue;
            }
        } else if (errno == ENOENT) {
            const QDateTime changed = entry.lastModified();
            if (!changed.isValid() || changed.secsTo(QDateTime::currentDateTime()) < kUnlockedAgeSecs) {
                qCInfo(lcDb) << "temporary folder" << dir
                             << "has no lock and was changed recently; left alone";
                continue;
            }
        } else {
            qCWarning(lcDb) << "temporary folder" << dir << "cannot be checked:" << errnoText();
            continue;
        }
        // Nobody uses it: the program that made it has ended.
        QString why;
        const bool ok = removeLeftover(dir, &why);
        if (fd >= 0)
            ::close(fd);
        if (ok) {
            qCInfo(lcDb) << "removed the temporary folder" << dir << "left behind by an earlier run";
            removed.append(dir);
        } else {
            qCWarning(lcDb) << "temporary folder" << dir << "left behind by an earlier run" << why;
        }
    }
    return removed;
}

} // namespace tvn::db
