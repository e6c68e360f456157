// The temporary folders of the program across processes: the lock that marks
// a folder as in use, the staging folders in the system's temporary folder
// and the removal of folders that a killed program left behind.

#include "db/TempFolders.h"

#include "db/Log.h"
#include "platform/dao/Dao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvn::db {

namespace {

// The lock descriptors of the folders this process is using, by the
// folder's resolved path.
QHash<QString, int>& heldFolders()
{
    static QHash<QString, int> held;
    return held;
}

QString folderLockOf(const QString& dir)
{
    return dir + u'/' + QLatin1String(kFolderLockName);
}

QString folderErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether the descriptor is still the file at path: a lock taken on a file
// that another program removed meanwhile marks nothing.
bool sameLockFile(int fd, const QString& path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The holder a lock file names, for the log ("" when it names none).
QString recordedHolder(int fd)
{
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    return n > 0 ? dao::HolderName(QByteArray(buf, int(n))) : QString();
}

// Deletes the files of a folder, its lock file last (so that it is never
// seen unlocked while other files are still in it), and the folder. A
// folder that holds folders is not the program's and is left alone.
bool removeFolderFiles(const QString& dir, QString* why)
{
    const QDir d(dir);
    if (!d.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
        *why = QStringLiteral("holds folders");
        return false;
    }
    QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QLatin1String(kFolderLockName));
    files.append(QLatin1String(kFolderLockName));
    for (const QString& f : files)
        QFile::remove(d.filePath(f));
    if (!QDir().rmdir(dir)) {
        *why = QStringLiteral("cannot be removed");
        return false;
    }
    return true;
}

const QString kStagingPrefix = QStringLiteral("tvn-");

} // namespace

bool HoldFolder(const QString& dir)
{
    const QString key = QFileInfo(dir).canonicalFilePath();
    if (key.isEmpty())
        return false;
    const QString lock = folderLockOf(key);
    const int fd = ::open(
        QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcDb) << "temporary folder" << dir << "cannot be locked:" << folderErrnoText();
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameLockFile(fd, lock)) {
        // Another program took the fresh folder for a leftover.
        qCWarning(lcDb) << "temporary folder" << dir << "cannot be locked:" << folderErrnoText();
        ::close(fd);
        return false;
    }
    // Who uses the folder, for whoever looks at it.
    const QByteArray owner = dao::HolderRecord();
    if (::write(fd, owner.constData(), size_t(owner.size())) != owner.size())
        qCWarning(lcDb) << "temporary folder" << dir << ": owner not written:" << folderErrnoText();
    heldFolders().insert(key, fd);
    return true;
}

void ReleaseFolder(const QString& dir)
{
    const QString key = QFileInfo(dir).canonicalFilePath();
    const auto it = heldFolders().find(key.isEmpty() ? dir : key);
    if (it == heldFolders().end())
        return;
    ::close(it.value());
    heldFolders().erase(it);
}

QStringList RemoveLeftoverFolders(const LeftoverFolders& which)
{
    QStringList removed;
    const QString parent = QFileInfo(which.parent).canonicalFilePath();
    if (parent.isEmpty())
        return removed;
    const QFileInfoList entries = QDir(parent).entryInfoList(
        { which.glob }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Only the folders of the kind; a link is never followed.
        if (entry.isSymLink() || !which.name.match(entry.fileName()).hasMatch())
            continue;
        if (which.ownOnly && entry.ownerId() != ::geteuid())
            continue;
        const QString dir = entry.absoluteFilePath();
        if (heldFolders().contains(dir))
            continue;
        int fd = ::open(QFile::encodeName(folderLockOf(dir)).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const bool inUse = errno == EWOULDBLOCK;
                if (inUse)
                    qCInfo(lcDb) << "temporary folder" << dir << "is in use by" << recordedHolder(fd)
                                 << "; left alone";
                else
                    qCWarning(lcDb) << "temporary folder" << dir << "cannot be checked:" << folderErrnoText();
                ::close(fd);
                continue;
            }
        } else if (errno == ENOENT) {
            const QDateTime changed = entry.lastModified();
            if (!changed.isValid() || changed.secsTo(QDateTime::currentDateTime()) < which.unlockedAgeSecs) {
                qCInfo(lcDb) << "temporary folder" << dir
                             << "has no lock and was changed recently; left alone";
                continue;
            }
        } else {
            qCWarning(lcDb) << "temporary folder" << dir << "cannot be checked:" << folderErrnoText();
            continue;
        }
        // Nobody uses it: the program that made it has ended.
        QString why;
        const bool ok = removeFolderFiles(dir, &why);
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

StagingFolder::StagingFolder(const QString& kind)
{
    const QByteArray base = QFile::encodeName(QDir(QDir::tempPath()).filePath(kStagingPrefix + kind));
    // A folder that another program's removal of leftovers took between its
    // creation and its lock is given up for a new one.
    for (int attempt = 0; attempt < 3 && path_.isEmpty(); ++attempt) {
        QByteArray name = base + "-XXXXXX";
        if (!::mkdtemp(name.data())) {
            qCWarning(lcDb) << "staging folder" << QFile::decodeName(name)
                            << "cannot be made:" << folderErrnoText();
            return;
        }
        const QString dir = QFile::decodeName(name);
        if (HoldFolder(dir))
            path_ = QFileInfo(dir).canonicalFilePath();
        else
            QDir().rmdir(dir); // whoever took it may have removed it already
    }
}

StagingFolder::~StagingFolder()
{
    if (path_.isEmpty())
        return;
    QString why;
    const bool removed = removeFolderFiles(path_, &why);
    ReleaseFolder(path_);
    if (!removed)
        qCWarning(lcDb) << "staging folder" << path_ << why;
}

QString StagingFolder::filePath(const QString& name) const
{
    return path_ + u'/' + name;
}

QStringList RemoveLeftoverStagingFolders()
{
    static const QRegularExpression name(QStringLiteral("^tvn-[a-z]+-[A-Za-z0-9]{6}$"));
    // Made and locked in one go: one without a lock file is older than the
    // lock, or its program was killed between the two steps.
    constexpr qint64 kStagingUnlockedAgeSecs = 60 * 60;
    return RemoveLeftoverFolders(
        { QDir::tempPath(), kStagingPrefix + u'*', name, kStagingUnlockedAgeSecs, true });
}

} // namespace tvn::db
