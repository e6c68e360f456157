#include "platform/dao/LockFile.h"

#include "platform/dao/DaoInternal.h"

#include <QDateTime>
#include <QHash>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace tvn::dao::detail {

namespace {

    struct Entry {
        int fd = -1; // -1: no lock file could be made (read-only folder, read-only opening)
        int shared = 0;
        int exclusive = 0;
    };

    std::mutex& registryMutex()
    {
        static std::mutex m;
        return m;
    }
    QHash<QString, Entry>& registry()
    {
        static QHash<QString, Entry> r;
        return r;
    }

    bool setLock(int fd, short type)
    {
        struct flock fl = {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0; // the whole file
        fl.l_pid = 0;
        return fcntl(fd, F_OFD_SETLK, &fl) == 0;
    }

    // The type of lock another open file description holds (F_UNLCK: none).
    short conflictingLock(int fd, short wanted)
    {
        struct flock fl = {};
        fl.l_type = wanted;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        fl.l_pid = 0;
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
            return F_WRLCK;
        return fl.l_type;
    }

    QString userName()
    {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return QString::fromLocal8Bit(qgetenv("USER"));
    }

    void writeHolder(int fd)
    {
        const QByteArray text = QStringLiteral("host=%1\nuser=%2\npid=%3\nsince=%4\n")
                                    .arg(QSysInfo::machineHostName(), userName())
                                    .arg(qint64(getpid()))
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                    .toUtf8();
        if (ftruncate(fd, 0) == 0) {
            const ssize_t n = pwrite(fd, text.constData(), size_t(text.size()), 0);
            (void)n;
        }
    }

    void clearHolder(int fd)
    {
        const int r = ftruncate(fd, 0);
        (void)r;
    }

    // "PC1 の tanaka（プロセス 123、2024-01-05 10:00:00 から）"
    QString readHolder(int fd)
    {
        char buf[1024];
        const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        if (n <= 0)
            return QStringLiteral("ほかのユーザー");
        QHash<QString, QString> kv;
        for (const QString& line : QString::fromUtf8(buf, int(n)).split(QLatin1Char('\n'))) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                kv.insert(line.left(eq), line.mid(eq + 1));
        }
        return QStringLiteral("%1 の %2（プロセス %3、%4 から）")
            .arg(kv.value(QStringLiteral("host")), kv.value(QStringLiteral("user")), kv.value(QStringLiteral("pid")),
                 kv.value(QStringLiteral("since")));
    }

    [[noreturn]] void failHeldExclusively(int fd, const QString& dbPath)
    {
        const QString holder = readHolder(fd);
        throw Error(errDatabaseLocked, QStringLiteral("データベース '%1' は %2 が排他的に使用中です。").arg(dbPath, holder));
    }

    int openLockFile(const QString& dbPath, bool writable, bool readOnlyOpening)
    {
        const QByteArray name = lockFilePath(dbPath).toLocal8Bit();
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (!writable && readOnlyOpening) {
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 || errno == ENOENT)
                return fd; // -1: a read-only folder without a lock file; nobody can hold it there
        }
        fail(errCannotOpenFile, dbPath);
    }

} // namespace

QString lockFilePath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".lck");
}

bool openedInProcess(const QString& canonicalDbPath)
{
    std::lock_guard g(registryMutex());
    return registry().contains(canonicalDbPath);
}

LockHandle::LockHandle(LockHandle&& o) noexcept : path_(std::move(o.path_)), exclusive_(o.exclusive_)
{
    o.path_.clear();
}

LockHandle& LockHandle::operator=(LockHandle&& o) noexcept
{
    if (this != &o) {
        release();
        path_ = std::move(o.path_);
        exclusive_ = o.exclusive_;
        o.path_.clear();
    }
    return *this;
}

LockHandle LockHandle::acquire(const QString& dbPath, bool exclusive, bool readOnly)
{
    std::lock_guard g(registryMutex());
    auto& reg = registry();
    auto it = reg.find(dbPath);
    if (it == reg.end()) {
        Entry e;
        e.fd = openLockFile(dbPath, exclusive, readOnly);
        if (e.fd >= 0) {
            if (!setLock(e.fd, exclusive ? F_WRLCK : F_RDLCK)) {
                const int err = errno;
                if (err != EAGAIN && err != EACCES) {
                    ::close(e.fd);
                    fail(errCannotLockFile, dbPath);
                }
                const short other = conflictingLock(e.fd, F_WRLCK);
                if (other == F_WRLCK) {
                    try {
                        failHeldExclusively(e.fd, dbPath);
                    } catch (...) {
                        ::close(e.fd);
                        throw;
                    }
                }
                ::close(e.fd);
                fail(errFileInUse, dbPath);
            }
            if (exclusive)
                writeHolder(e.fd);
        } else if (exclusive) {
            fail(errCannotOpenFile, dbPath);
        }
        (exclusive ? e.exclusive : e.shared) = 1;
        reg.insert(dbPath, e);
    } else {
        Entry& e = *it;
        if (exclusive && e.exclusive == 0) {
            if (e.fd < 0)
                fail(errCannotOpenFile, dbPath);
            if (!setLock(e.fd, F_WRLCK)) {
                // Another process has it open (it cannot hold it exclusively
                // while this process holds a read lock).
                fail(errFileInUse, dbPath);
            }
            writeHolder(e.fd);
        }
        ++(exclusive ? e.exclusive : e.shared);
    }
    LockHandle h;
    h.path_ = dbPath;
    h.exclusive_ = exclusive;
    return h;
}

void LockHandle::release() noexcept
{
    if (path_.isEmpty())
        return;
    std::lock_guard g(registryMutex());
    auto& reg = registry();
    auto it = reg.find(path_);
    if (it != reg.end()) {
        Entry& e = *it;
        if (exclusive_) {
            if (--e.exclusive == 0 && e.fd >= 0) {
                clearHolder(e.fd);
                if (e.shared > 0)
                    setLock(e.fd, F_RDLCK); // back to a shared lock, atomically
            }
        } else {
            --e.shared;
        }
        if (e.shared <= 0 && e.exclusive <= 0) {
            if (e.fd >= 0) {
                setLock(e.fd, F_UNLCK);
                ::close(e.fd);
            }
            reg.erase(it);
        }
    }
    path_.clear();
}

} // namespace tvn::dao::detail
