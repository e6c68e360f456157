// Replacing the live database file (compaction in place, restore of a copy),
// the consistent snapshot of a database file, and the checks of a file that
// no connection has open: its integrity, and its length against its header.
//
// A process that opened the old file keeps reading and writing the old inode
// after a rename, and everything it writes there is lost. So a replacement is
// refused unless the lock file proves that no other process has the file open,
// and that proof is held until the new file is in place.

#include "platform/dao/DaoInternal.h"
#include "platform/dao/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tvn::dao {

namespace detail {

namespace {
// The size of the header at the start of every database file.
constexpr qint64 kHeaderSize = 100;

bool isLockRefusal(const Error& e)
{
    return e.number() == errDatabaseLocked || e.number() == errTableLocked || e.number() == errTableInUse;
}

// The canonical path of a file that may not exist (its folder must).
QString canonicalOf(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return fi.canonicalFilePath();
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        fail(errInvalidPath, path);
    return dir + QLatin1Char('/') + fi.fileName();
}

// Copies a file that nobody has open into a new file at dst, synced. A
// failure to make or write it names shownAs, the file dst is to replace; a
// failure to read src names src. Qt's read leaves the errno of the system
// call that failed, so errno is cleared before it and kept right after it.
void copyInto(const QString& src, const QString& dst, const QString& shownAs)
{
    QFile in(src);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) {
        const int openErr = errno;
        failOpen(openErr, src);
    }
    const int fd = ::open(QFile::encodeName(dst).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        failWrite(err, shownAs);
    }
    bool ok = true;
    int err = 0;
    while (ok && !in.atEnd()) {
        errno = 0;
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            const int readErr = errno;
            ::close(fd);
            failRead(readErr, src);
        }
        for (qsizetype done = 0; ok && done < chunk.size();) {
            const ssize_t n = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                err = errno;
                ok = false;
            } else {
                done += n;
            }
        }
    }
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    ::close(fd);
    if (!ok)
        failWrite(err, shownAs);
}
} // namespace

Replacement::Replacement(const QString& path, bool mustBeDatabase)
{
    if (mustBeDatabase)
        checkExistingPath(path);
    else
        checkFilePath(path);
    canonical_ = canonicalOf(path);
    dropKeptConnections(canonical_); // they would keep reading the old file
    if (openedInProcess(canonical_))
        // Replacing it would cut off this program's own connection.
        throw Error(errFileInUse,
            QStringLiteral("データベース '%1' はこのプログラムで開いているため、置き換えられません。")
                .arg(path));
    lock_ = LockHandle::acquireForReplacement(canonical_);
    if (!QFileInfo::exists(canonical_)) {
        if (mustBeDatabase)
            fail(errFileNotFound, path);
        return;
    }
    try {
        live_ = std::make_unique<RawDb>(canonical_, SQLITE_OPEN_READWRITE);
        // The first read rolls back and removes a journal left by a
        // killed writer. Then the lock, once taken, is kept until the
        // connection closes; BEGIN EXCLUSIVE waits (busy timeout) for
        // readers and refuses while a writer is inside a transaction.
        live_->probe(path);
        exec(live_->db(), QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        exec(live_->db(), QStringLiteral("BEGIN EXCLUSIVE"));
        exec(live_->db(), QStringLiteral("COMMIT"));
    } catch (const Error& e) {
        live_.reset();
        if (mustBeDatabase || isLockRefusal(e))
            throw;
        // No database to lock: the lock file alone keeps others out.
    }
}

void Replacement::commit(const QString& tmp, const QString& keepOldAs)
{
    // Each call's errno is kept before anything else runs (building the path
    // the error names allocates). Journals beside the old file would be
    // taken for the new file's.
    for (const char* suffix : { "-journal", "-wal", "-shm" }) {
        const QByteArray side = QFile::encodeName(canonical_ + QLatin1String(suffix));
        if (::unlink(side.constData()) != 0) {
            const int err = errno;
            if (err != ENOENT)
                failWrite(err, canonical_ + QLatin1String(suffix));
        }
    }
    if (!keepOldAs.isEmpty()) {
        const QByteArray live = QFile::encodeName(canonical_), kept = QFile::encodeName(keepOldAs);
        if (::link(live.constData(), kept.constData()) != 0) {
            const int linkErr = errno;
            if (linkErr == EEXIST)
                fail(errDatabaseExists, keepOldAs);
            // A file system without links: the old file moves aside; no
            // opening can come between while the file is held.
            if (QFileInfo::exists(keepOldAs))
                fail(errDiskIo, keepOldAs);
            if (::rename(live.constData(), kept.constData()) != 0) {
                const int err = errno;
                failWrite(err, keepOldAs);
            }
        }
        syncDir(keepOldAs);
    }
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(canonical_);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        failWrite(err, canonical_);
    }
    syncDir(canonical_);
    live_.reset();
    lock_.release();
}

} // namespace detail

using namespace detail;

void DBEngine::CompactDatabaseInPlace(const QString& path, const QString& tempPath)
{
    checkExistingPath(path);
    if (!QFileInfo(path).isWritable())
        fail(errCannotOpenFile, path);
    if (!tempPath.isEmpty())
        checkNewPath(tempPath);
    Replacement file(path, true);
    const QString tmp = tempPath.isEmpty() ? tempNameBeside(file.canonicalPath(), "compact") : tempPath;
    try {
        Stmt st(file.live()->db(), QStringLiteral("VACUUM INTO ?"));
        bindValue(file.live()->db(), st.get(), 1, tvn::Value(tmp));
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_DONE)
            throwSqlite(file.live()->db(), rc);
        st = Stmt();
        syncFile(tmp, path);
        file.commit(tmp);
    } catch (...) {
        removeFile(tmp);
        throw;
    }
}

void DBEngine::ReplaceDatabase(const QString& path, const QString& newFile)
{
    checkExistingPath(newFile);
    Replacement file(path, false);
    const QString tmp = tempNameBeside(file.canonicalPath(), "replace");
    try {
        copyInto(newFile, tmp, path);
        RawDb(tmp, SQLITE_OPEN_READONLY).probe(newFile); // never a file that is no database
        const QFileInfo old(file.canonicalPath());
        QFileDevice::Permissions perms = old.exists()
            ? old.permissions()
            : (QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        perms |= QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QFile::setPermissions(tmp, perms);
        file.commit(tmp);
    } catch (...) {
        removeFile(tmp);
        throw;
    }
}

QStringList DBEngine::RemoveLeftoverCopies(const QString& path, const QStringList& ownSuffixes)
{
    QStringList removed;
    const QFileInfo given(path);
    if (!given.exists())
        return removed;
    const QString canonical = given.canonicalFilePath();
    LockHandle lock;
    try {
        if (openedInProcess(canonical))
            return removed;
        lock = LockHandle::acquireForReplacement(canonical);
    } catch (const Error& e) {
        qCInfo(lcDao) << "copies beside" << path << "left alone while the file is in use:" << e.description();
        return removed;
    }
    QStringList suffixes { QStringLiteral("\\.(?:new|compact|repair|replace)-[0-9]+-[0-9]+\\.tmp") };
    suffixes << ownSuffixes;
    // Beside the name the caller uses and beside the file it leads to.
    QList<QFileInfo> places { given };
    if (QFileInfo(canonical) != given)
        places << QFileInfo(canonical);
    for (const QFileInfo& file : places) {
        const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(file.fileName())
            + QStringLiteral("(?:") + suffixes.join(u'|') + QStringLiteral(")(?:-journal)?$"));
        const QFileInfoList entries
            = file.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            if (!name.match(entry.fileName()).hasMatch())
                continue;
            const QString leftover = entry.absoluteFilePath();
            if (::unlink(QFile::encodeName(leftover).constData()) == 0) {
                qCInfo(lcDao) << "removed" << leftover << "left behind by an earlier run";
                removed << leftover;
            } else {
                qCWarning(lcDao) << leftover << "left behind by an earlier run cannot be removed:"
                                 << QString::fromLocal8Bit(std::strerror(errno));
            }
        }
    }
    return removed;
}

QString DBEngine::IntegrityProblem(const QString& path)
{
    try {
        checkExistingPath(path);
        RawDb db(path, SQLITE_OPEN_READONLY);
        db.probe(path);
        // A check that cannot run through (a page it needs is damaged) is
        // the engine's error, told below like a failed opening.
        QString finding = integrityProblem(db.db());
        if (finding.isEmpty())
            return {};
        static const QRegularExpression schemaLine(
            QStringLiteral("^\\*\\*\\* in database \\S+ \\*\\*\\*\\n"));
        finding.remove(schemaLine);
        return QStringLiteral("ファイルが壊れています。（データベースの検査結果：%1）").arg(finding);
    } catch (const Error& e) {
        switch (e.number()) {
        case errUnrecognizedFormat:
            return QStringLiteral("データベースのファイルではありません。");
        case errCorrupt:
            return QStringLiteral("ファイルが壊れています。");
        default:
            return e.description();
        }
    }
}

QString DBEngine::LengthProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const QByteArray header = file.read(kHeaderSize);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const auto bytes = [&](qint64 n) { return japanese.toString(n); };
    if (size < kHeaderSize || header.size() < kHeaderSize)
        return QStringLiteral(
            "ファイルの大きさ（%1 バイト）が、データベースのヘッダー（%2 バイト）に足りません。")
            .arg(bytes(size), bytes(kHeaderSize));
    if (!header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return {};
    // Big-endian whole numbers of the header.
    const auto number = [&](int offset, int width) {
        quint32 n = 0;
        for (int i = 0; i < width; ++i)
            n = n << 8 | quint8(header[offset + i]);
        return n;
    };
    const quint32 stored = number(16, 2);
    const qint64 pageSize = stored == 1 ? 65536 : stored;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("ヘッダーにあるページの大きさ（%1）が正しくありません。").arg(stored);
    if (size % pageSize != 0)
        return QStringLiteral(
            "ファイルの大きさ（%1 バイト）が、ページの大きさ（%2 バイト）の倍数ではありません。")
            .arg(bytes(size), bytes(pageSize));
    // The header's page count holds only while the "version-valid-for"
    // number matches the change counter (an older program may have written
    // the file without updating it).
    const quint32 changeCounter = number(24, 4), validFor = number(92, 4), pages = number(28, 4);
    if (validFor != 0 && validFor == changeCounter && size / pageSize < pages)
        return QStringLiteral(
            "ファイルの大きさ（%1 バイト）が、ヘッダーにあるページ数（%2 ページ、%3 バイト）に足りません。")
            .arg(bytes(size), bytes(pages), bytes(qint64(pages) * pageSize));
    return {};
}

void DBEngine::SnapshotDatabase(const QString& source, const QString& target)
{
    checkExistingPath(source);
    const QString canonical = QFileInfo(source).canonicalFilePath();
    // Held like any opening, so the file is not replaced under the copy.
    LockHandle lock = LockHandle::acquire(canonical, false, true);
    std::unique_ptr<RawDb> db;
    try {
        // Read-write so that a journal left by a killed writer can be rolled
        // back; read-only when the file cannot be written.
        db = std::make_unique<RawDb>(canonical, SQLITE_OPEN_READWRITE);
    } catch (const Error&) {
        db = std::make_unique<RawDb>(canonical, SQLITE_OPEN_READONLY);
    }
    sqlite3_busy_timeout(db->db(), 10'000);
    exec(db->db(), QStringLiteral("BEGIN"));
    db->probe(source); // takes the shared lock for the rest of the transaction
    const QString tmp = tempNameBeside(QFileInfo(target).absoluteFilePath(), "snapshot");
    try {
        Stmt mode(db->db(), QStringLiteral("PRAGMA journal_mode"));
        const bool wal = sqlite3_step(mode.get()) == SQLITE_ROW
            && columnText(mode.get(), 0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode = Stmt();
        if (wal) {
            // The main file alone is not the whole database: the backup API.
            RawDb out(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup* b = sqlite3_backup_init(out.db(), "main", db->db(), "main");
            if (!b)
                throwSqlite(out.db(), sqlite3_errcode(out.db()));
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                throwSqlite(out.db(), rc);
        } else {
            // The file byte for byte through SQLite's own handle: no second
            // descriptor of it is opened.
            sqlite3_file* file = nullptr;
            if (sqlite3_file_control(db->db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
                || !file->pMethods)
                fail(errDiskIo, source);
            sqlite3_int64 size = 0;
            if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
                fail(errDiskIo, source);
            const int fd
                = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                failWrite(errno, target);
            QByteArray buffer;
            int err = 0;
            for (sqlite3_int64 offset = 0; offset < size && err == 0;) {
                const int n = int(std::min<sqlite3_int64>(1 << 20, size - offset));
                buffer.resize(n);
                if (file->pMethods->xRead(file, buffer.data(), n, offset) != SQLITE_OK) {
                    err = -1;
                    break;
                }
                for (int done = 0; done < n;) {
                    const ssize_t w = ::write(fd, buffer.constData() + done, size_t(n - done));
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        err = errno ? errno : EIO;
                        break;
                    }
                    done += int(w);
                }
                offset += n;
            }
            if (err == 0 && ::fsync(fd) != 0)
                err = errno;
            ::close(fd);
            if (err == -1)
                fail(errDiskIo, source);
            if (err != 0)
                failWrite(err, target);
        }
        sqlite3_exec(db->db(), "COMMIT", nullptr, nullptr, nullptr);
        db.reset();
        lock.release();
        syncFile(tmp, target);
        const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(target);
        if (::rename(from.constData(), to.constData()) != 0) {
            const int err = errno;
            failWrite(err, target);
        }
        syncDir(target);
    } catch (...) {
        removeFile(tmp);
        throw;
    }
}

// ---- connection helpers -------------------------------------------------------

void SetSecureDelete(Database& db, bool on)
{
    db.core()->checkOpen();
    db.core()->conn->settingsChanged = true;
    exec(db.handle(),
        on ? QStringLiteral("PRAGMA secure_delete=ON") : QStringLiteral("PRAGMA secure_delete=OFF"));
}

void Vacuum(Database& db)
{
    db.core()->checkWritable();
    db.core()->beforeWrite();
    exec(db.handle(), QStringLiteral("VACUUM"));
    db.core()->schemaChanged();
}

} // namespace tvn::dao
