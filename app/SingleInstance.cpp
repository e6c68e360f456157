/*
 * Lets one copy of the program run per computer by holding an exclusive flock on a shared file.
 * AcquireSingleInstance creates the program's guard on first use and asks it for the lock. The
 * descriptor kept in the guard carries the lock, so releasing or destroying the guard gives it up.
 * Trouble with the file itself is logged and reported as Undecided, which lets the start go on.
 */
#include "app/SingleInstance.h"

#include "app/Log.h"
#include "platform/types/Seams.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvn::app {

namespace {
constexpr char kLockName[] = "tavenna.lock";

int openExisting(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}
}

SingleInstanceGuard::SingleInstanceGuard(QString lockPath)
    : path_(std::move(lockPath))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::defaultLockPath()
{
    const QFileInfo runLock(QStringLiteral("/run/lock"));
    const QString dir
        = runLock.isDir() && runLock.isWritable() ? QStringLiteral("/run/lock") : QStringLiteral("/tmp");
    return dir + u'/' + QLatin1String(kLockName);
}

SingleInstanceGuard::Result SingleInstanceGuard::tryAcquire()
{
    // A second open of the same file would count as another flock owner and find the lock held by
    // this very process, so a repeated call answers from the descriptor already kept.
    if (fd_ >= 0)
        return Result::Acquired;
    const QByteArray path = QFile::encodeName(path_);
    int fd = openExisting(path);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes the creation fail with EEXIST when another start made the file after the
        // first open; that file is then opened like any existing one, and flock decides which
        // start wins.
        fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::fchmod(fd, 0644); // readable by every user whatever the umask
        else if (errno == EEXIST)
            fd = openExisting(path); // another start created it just now
    }
    if (fd < 0) {
        const int err = errno;
        qCWarning(lcApp) << "the instance lock" << path_ << "cannot be opened:" << strerror(err);
        return Result::Undecided;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may overwrite errno before it is tested.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Result::HeldElsewhere;
        qCWarning(lcApp) << "the instance lock" << path_ << "cannot be taken:" << strerror(err);
        return Result::Undecided;
    }
    fd_ = fd;
    return Result::Acquired;
}

void SingleInstanceGuard::release()
{
    if (fd_ >= 0) {
        ::close(fd_); // drops the lock; the file stays for the next start
        fd_ = -1;
    }
}

namespace {
QString g_lockPathForTests;
std::unique_ptr<SingleInstanceGuard>& programGuard()
{
    static std::unique_ptr<SingleInstanceGuard> guard;
    return guard;
}
const SeamReset resetGuard([] {
    programGuard().reset();
    g_lockPathForTests.clear();
});
}

bool AcquireSingleInstance()
{
    auto& guard = programGuard();
    if (!guard)
        guard = std::make_unique<SingleInstanceGuard>(
            g_lockPathForTests.isEmpty() ? SingleInstanceGuard::defaultLockPath() : g_lockPathForTests);
    // A lock file that cannot be used says nothing about another program;
    // refusing the start then would lock every user out.
    return guard->tryAcquire() != SingleInstanceGuard::Result::HeldElsewhere;
}

void setInstanceLockPathForTests(const QString& path)
{
    // Drops the old guard and its lock; the path is read only when AcquireSingleInstance builds
    // the next guard.
    programGuard().reset();
    g_lockPathForTests = path;
}

} // namespace tvn::app
