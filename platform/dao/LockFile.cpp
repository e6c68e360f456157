#include "platform/dao/LockFile.h"

#include "platform/dao/DaoInternal.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvn::dao::detail {

namespace {

// The lock file's layout. Locks lie far beyond the records, so that a
// lock never covers text another process reads or writes:
//  - the use byte: every opening holds a read lock on it, an exclusive
//    opening (and the replacement of the file) a write lock;
//  - one slot byte for each process that has the file open: the process
//    holds a write lock on its slot and keeps its record (host, user,
//    process id, time) at the slot's place in the file, so that a refused
//    process can name every other process that has the file open. A slot
//    whose lock is free holds nothing valid (its owner closed or died).
constexpr off_t kUseByte = 0x10000000;
constexpr off_t kFirstSlotByte = kUseByte + 1;
constexpr int kSlots = 255;
constexpr off_t kRecordSize = 512;

struct Entry {
    int fd = -1; // -1: no lock file could be made (read-only folder, read-only opening)
    int slot = -1; // -1: no record (a read-only lock file, or every slot taken)
    int shared = 0;
    int exclusive = 0;
    bool replacing = false; // the file is being replaced: no opening of this process
};

// Never destroyed: a database held by a static object closes after the
// program's other statics are gone.
std::mutex& registryMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
QHash<QString, Entry>& registry()
{
    static auto* r = new QHash<QString, Entry>;
    return *r;
}

struct flock lockRange(short type, off_t start, off_t len)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len; // 0: to the end of all possible data
    fl.l_pid = 0;
    return fl;
}

bool setLock(int fd, short type, off_t start = kUseByte, off_t len = 1)
{
    struct flock fl = lockRange(type, start, len);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The type of lock another open file description holds on the range
// (F_UNLCK: none).
short conflictingLock(int fd, short wanted, off_t start = kUseByte)
{
    struct flock fl = lockRange(wanted, start, 1);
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

void writeRecord(int fd, int slot, const QByteArray& text)
{
    QByteArray record = text.left(kRecordSize - 1);
    record.append(QByteArray(kRecordSize - record.size(), '\0'));
    const ssize_t n = pwrite(fd, record.constData(), size_t(record.size()), off_t(slot) * kRecordSize);
    (void)n; // a missing record only leaves the holder unnamed
}

// Takes a free slot and writes this process's record into it; -1 when
// none can be taken (a read-only lock file, all slots in use).
int claimSlot(int fd)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!setLock(fd, F_WRLCK, kFirstSlotByte + i)) {
            if (errno == EBADF)
                return -1; // a lock file opened for reading only
            continue;
        }
        writeRecord(fd, i, HolderRecord());
        return i;
    }
    return -1;
}

// Files whose last session of some process ended without closing them,
// seen by this process (see takeUncleanEnd). Never destroyed, like the registry.
QSet<QString>& uncleanEnds()
{
    static auto* s = new QSet<QString>;
    return *s;
}

// Looks for the records of processes that had the file open and ended
// without closing it (killed, or their computer stopped): a slot whose
// record is there while nobody holds its lock. Clears those records, so the
// next start finds them no more. liveOthers: another process holds a slot.
struct SlotScan {
    bool stale = false;
    bool liveOthers = false;
};
SlotScan scanSlots(int fd)
{
    SlotScan scan;
    // Only what the file holds is read: it is as long as the furthest
    // record ever written, seldom more than a few of the 255 (every
    // opening of a process that holds no other scans it).
    const off_t whole = off_t(kSlots) * kRecordSize;
    struct stat st = {};
    const off_t size = fstat(fd, &st) == 0 ? std::min<off_t>(st.st_size, whole) : whole;
    QByteArray area(qsizetype(size), Qt::Uninitialized);
    const ssize_t n = pread(fd, area.data(), size_t(area.size()), 0);
    for (int i = 0; i < kSlots && off_t(i) * kRecordSize < n; ++i) {
        if (area[int(i * kRecordSize)] == '\0')
            continue; // no record
        if (!setLock(fd, F_WRLCK, kFirstSlotByte + i)) {
            scan.liveOthers = true; // held: its process is at work
            continue;
        }
        scan.stale = true;
        writeRecord(fd, i, {});
        setLock(fd, F_UNLCK, kFirstSlotByte + i);
    }
    return scan;
}

// A journal beside the file that no live process is writing and that SQLite
// will play back: a writer ended inside a transaction after it had begun to
// change the file. (A journal is headed by its magic number only once it is
// synced, before the file itself is written; one without it changed nothing.)
bool hotJournal(const QString& dbPath, const SlotScan& scan)
{
    if (scan.liveOthers)
        return false;
    static const unsigned char magic[8] = { 0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7 };
    const int fd
        = ::open(QFile::encodeName(dbPath + QStringLiteral("-journal")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char head[8] = {};
    const ssize_t n = pread(fd, head, sizeof head, 0);
    struct stat st = {};
    const bool known = fstat(fd, &st) == 0;
    ::close(fd); // SQLite holds no lock on a journal
    if (n != sizeof head || std::memcmp(head, magic, sizeof head) != 0)
        return false;
    // The same journal is one unclean end, however often it is looked at
    // before it is played back.
    if (!known)
        return true;
    static auto* seen = new QSet<QString>;
    const QString key = QStringLiteral("%1:%2:%3:%4")
                            .arg(dbPath)
                            .arg(quint64(st.st_ino))
                            .arg(qint64(st.st_mtim.tv_sec))
                            .arg(qint64(st.st_mtim.tv_nsec));
    if (seen->contains(key))
        return false;
    seen->insert(key);
    return true;
}

// Clears the record, drops every lock of this description and closes it.
void closeLockFile(int fd, int slot) noexcept
{
    if (slot >= 0)
        writeRecord(fd, slot, {});
    setLock(fd, F_UNLCK, 0, 0);
    ::close(fd);
}

const QString kOtherUsers = QStringLiteral("ほかのユーザー");

// Every other process that has the file open, by the records of the
// slots they hold, with a space either side (" PC1 の tanaka（…） "), so
// that they stand between は and が; "ほかのユーザー" when none has left a
// record.
QString readHolders(int fd)
{
    QStringList names;
    for (int i = 0; i < kSlots; ++i) {
        if (conflictingLock(fd, F_WRLCK, kFirstSlotByte + i) == F_UNLCK)
            continue;
        char buf[kRecordSize];
        const ssize_t n = pread(fd, buf, sizeof buf, off_t(i) * kRecordSize);
        const QByteArray record = n > 0 ? QByteArray(buf, int(qstrnlen(buf, size_t(n)))) : QByteArray();
        if (const QString name = HolderName(record); !name.isEmpty())
            names << name;
    }
    return names.isEmpty() ? kOtherUsers : u' ' + names.join(QStringLiteral("、")) + u' ';
}

[[noreturn]] void failHeldExclusively(int fd, const QString& dbPath)
{
    const QString holder = readHolders(fd);
    throw Error(errDatabaseLocked,
        QStringLiteral("データベース '%1' は%2が排他的に使用中です。").arg(dbPath, holder));
}

// An exclusive opening refused while other processes have the file open:
// 3045, naming them as the other refusals do.
Error inUseByOthers(int fd, const QString& dbPath)
{
    return Error(errFileInUse,
        QStringLiteral("ファイル '%1' は%2が使用中のため、排他的に開けません。")
            .arg(dbPath, readHolders(fd)));
}

int openLockFile(const QString& dbPath, bool writable, bool readOnlyOpening)
{
    const QByteArray name = QFile::encodeName(lockFilePath(dbPath));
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

bool takeUncleanEnd(const QString& canonicalDbPath)
{
    std::lock_guard g(registryMutex());
    bool unclean = uncleanEnds().remove(canonicalDbPath);
    if (!registry().contains(canonicalDbPath)) {
        const int fd
            = ::open(QFile::encodeName(lockFilePath(canonicalDbPath)).constData(), O_RDWR | O_CLOEXEC);
        SlotScan scan;
        if (fd >= 0) {
            scan = scanSlots(fd);
            ::close(fd); // drops only the locks of this description
        }
        const bool hot = hotJournal(canonicalDbPath, scan); // looked at whatever the slots say: seen once
        unclean = unclean || scan.stale || hot;
    }
    return unclean;
}

bool openedInProcess(const QString& canonicalDbPath)
{
    std::lock_guard g(registryMutex());
    return registry().contains(canonicalDbPath);
}

QString holdersOf(const QString& canonicalDbPath)
{
    {
        // This process's own description: its slot does not count as another.
        std::lock_guard g(registryMutex());
        const auto it = registry().constFind(canonicalDbPath);
        if (it != registry().constEnd() && it->fd >= 0)
            return readHolders(it->fd);
    }
    const int fd = ::open(QFile::encodeName(lockFilePath(canonicalDbPath)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kOtherUsers;
    const QString holders = readHolders(fd);
    ::close(fd); // held no lock
    return holders;
}

LockHandle::LockHandle(LockHandle&& o) noexcept
    : path_(std::move(o.path_))
    , exclusive_(o.exclusive_)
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
            const SlotScan scan = scanSlots(e.fd);
            const bool hot = hotJournal(dbPath, scan); // looked at whatever the slots say: seen once
            if (scan.stale || hot)
                uncleanEnds().insert(dbPath);
            e.slot = claimSlot(e.fd);
            for (int attempt = 1; !setLock(e.fd, exclusive ? F_WRLCK : F_RDLCK); ++attempt) {
                const int err = errno;
                if (err != EAGAIN && err != EACCES) {
                    closeLockFile(e.fd, e.slot);
                    fail(errCannotLockFile, dbPath);
                }
                const short other = conflictingLock(e.fd, F_WRLCK);
                if (other == F_WRLCK) {
                    try {
                        failHeldExclusively(e.fd, dbPath);
                    } catch (...) {
                        closeLockFile(e.fd, e.slot);
                        throw;
                    }
                }
                // Only a write lock keeps a shared opening out: the holder
                // let go between the two looks, so the lock is tried again.
                if (!exclusive && other == F_UNLCK && attempt < 3)
                    continue;
                const Error refused = inUseByOthers(e.fd, dbPath);
                closeLockFile(e.fd, e.slot);
                throw refused;
            }
        } else if (exclusive) {
            fail(errCannotOpenFile, dbPath);
        }
        (exclusive ? e.exclusive : e.shared) = 1;
        reg.insert(dbPath, e);
    } else {
        Entry& e = *it;
        if (e.replacing)
            fail(errFileInUse, dbPath);
        if (exclusive && e.exclusive == 0) {
            if (e.fd < 0)
                fail(errCannotOpenFile, dbPath);
            if (!setLock(e.fd, F_WRLCK)) {
                // Another process has it open (it cannot hold it exclusively
                // while this process holds a read lock).
                throw inUseByOthers(e.fd, dbPath);
            }
        }
        ++(exclusive ? e.exclusive : e.shared);
    }
    LockHandle h;
    h.path_ = dbPath;
    h.exclusive_ = exclusive;
    return h;
}

LockHandle LockHandle::acquireForReplacement(const QString& dbPath)
{
    std::lock_guard g(registryMutex());
    auto& reg = registry();
    if (reg.contains(dbPath))
        fail(errFileInUse, dbPath);
    Entry e;
    e.fd = openLockFile(dbPath, true, false);
    // What a session left behind is seen before this record may take its slot.
    const SlotScan scan = scanSlots(e.fd);
    const bool hot = hotJournal(dbPath, scan);
    if (scan.stale || hot)
        uncleanEnds().insert(dbPath);
    e.slot = claimSlot(e.fd);
    if (!setLock(e.fd, F_WRLCK)) {
        const int err = errno;
        if (err != EAGAIN && err != EACCES) {
            closeLockFile(e.fd, e.slot);
            fail(errCannotLockFile, dbPath);
        }
        const QString holders = readHolders(e.fd);
        closeLockFile(e.fd, e.slot);
        throw Error(errDatabaseLocked,
            QStringLiteral(
                "データベース '%1' は%2が使用中です。使用が終わってから、もう一度実行してください。")
                .arg(dbPath, holders));
    }
    e.exclusive = 1;
    e.replacing = true;
    reg.insert(dbPath, e);
    LockHandle h;
    h.path_ = dbPath;
    h.exclusive_ = true;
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
            if (--e.exclusive == 0 && e.fd >= 0 && e.shared > 0)
                setLock(e.fd, F_RDLCK); // back to a shared lock, atomically
        } else {
            --e.shared;
        }
        if (e.shared <= 0 && e.exclusive <= 0) {
            if (e.fd >= 0)
                closeLockFile(e.fd, e.slot);
            reg.erase(it);
        }
    }
    path_.clear();
}

} // namespace tvn::dao::detail

namespace tvn::dao {

QByteArray HolderRecord()
{
    return QStringLiteral("host=%1\nuser=%2\npid=%3\nsince=%4\n")
        .arg(QSysInfo::machineHostName(), detail::userName())
        .arg(qint64(getpid()))
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .toUtf8();
}

QString HolderName(const QByteArray& record)
{
    QHash<QString, QString> kv;
    for (const QString& line : QString::fromUtf8(record).split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            kv.insert(line.left(eq), line.mid(eq + 1));
    }
    if (kv.isEmpty())
        return {};
    return QStringLiteral("%1 の %2（プロセス %3、%4 から）")
        .arg(kv.value(QStringLiteral("host")), kv.value(QStringLiteral("user")),
            kv.value(QStringLiteral("pid")), kv.value(QStringLiteral("since")));
}

} // namespace tvn::dao
