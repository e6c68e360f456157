// Connections kept after their database closed. Opening a SQLite connection
// reads and parses the whole schema (every table, index and rule trigger),
// and the layer then reads its catalogue and prepares its statements; an
// opening that takes a kept connection of the same file skips all of it.
// A kept connection holds no lock and no statement in progress; it is taken
// only while the file at the path is the same file (device and inode: a
// file replaced or put there by a rename is another), and its page cache is
// dropped, so that it reads every page from the file as a new connection
// would. Changes other processes made meanwhile are read as they are: SQLite
// checks the file's change counter and schema cookie on every read, and the
// layer its catalogue against the schema version. A read-only opening may
// take a kept read-write connection (Database.cpp says when), so that a
// program that opens its file both ways parses the schema once.

#include "platform/dao/DaoInternal.h"

#include <QFile>
#include <deque>
#include <mutex>
#include <sys/stat.h>

namespace tvn::dao::detail {

namespace {

// A few files at a time (the database, its shared service-code opening, a
// backup being checked); each kept connection holds its parsed schema.
constexpr std::size_t kMaxKept = 4;

struct Kept {
    QString path;
    bool readOnly = false;
    sqlite3_vfs* vfs = nullptr; // the default VFS when it was opened
    FileIdentity file;
    std::unique_ptr<Connection> conn;
};

struct Pool {
    std::mutex mutex;
    std::deque<Kept> kept; // oldest first
};

// Never destroyed: connections of static objects close after the program's
// other statics are gone.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

// Moves into gone the kept connections whose file is no longer the one at
// their path (deleted, such as a restore's checked copy with its temporary
// folder, or replaced): nobody can take them, and each holds its old file
// open, whose space the disk would not get back until the program ends.
void dropConnectionsOfGoneFiles(Pool& p, std::vector<std::unique_ptr<Connection>>& gone);

} // namespace

FileIdentity fileIdentity(const QString& path)
{
    FileIdentity id;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.exists = true;
    return id;
}

namespace {
void dropConnectionsOfGoneFiles(Pool& p, std::vector<std::unique_ptr<Connection>>& gone)
{
    for (auto it = p.kept.begin(); it != p.kept.end();) {
        if (fileIdentity(it->path) != it->file) {
            gone.push_back(std::move(it->conn));
            it = p.kept.erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace

std::unique_ptr<Connection> takeKeptConnection(
    const QString& canonicalPath, bool readOnly, const FileIdentity& now, bool readWriteServes)
{
    std::unique_ptr<Connection> found;
    std::vector<std::unique_ptr<Connection>> stale;
    {
        Pool& p = pool();
        std::lock_guard g(p.mutex);
        dropConnectionsOfGoneFiles(p, stale);
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        for (auto it = p.kept.begin(); it != p.kept.end();) {
            if (it->path != canonicalPath) {
                ++it;
                continue;
            }
            if (it->file != now || !now.exists) {
                stale.push_back(std::move(it->conn));
                it = p.kept.erase(it);
                continue;
            }
            if (!found && it->readOnly == readOnly && it->vfs == vfs) {
                found = std::move(it->conn);
                it = p.kept.erase(it);
                continue;
            }
            ++it;
        }
        // Else a read-write connection for a read-only opening.
        for (auto it = p.kept.begin(); !found && readOnly && readWriteServes && it != p.kept.end(); ++it) {
            if (it->path == canonicalPath && !it->readOnly && it->vfs == vfs) {
                found = std::move(it->conn);
                p.kept.erase(it);
                break;
            }
        }
    }
    if (found)
        sqlite3_db_release_memory(found->db); // pages are read from the file again
    return found; // stale connections close here, outside the lock
}

void keepConnection(
    const QString& canonicalPath, bool readOnly, const FileIdentity& file, std::unique_ptr<Connection> c)
{
    if (!file.exists)
        return;
    std::vector<std::unique_ptr<Connection>> dropped; // closed outside the lock
    Pool& p = pool();
    std::lock_guard g(p.mutex);
    dropConnectionsOfGoneFiles(p, dropped);
    if (p.kept.size() >= kMaxKept) {
        dropped.push_back(std::move(p.kept.front().conn));
        p.kept.pop_front();
    }
    p.kept.push_back(Kept { canonicalPath, readOnly, sqlite3_vfs_find(nullptr), file, std::move(c) });
}

void dropKeptConnections(const QString& canonicalPath) noexcept
{
    std::vector<std::unique_ptr<Connection>> dropped;
    {
        Pool& p = pool();
        std::lock_guard g(p.mutex);
        for (auto it = p.kept.begin(); it != p.kept.end();) {
            if (canonicalPath.isEmpty() || it->path == canonicalPath) {
                dropped.push_back(std::move(it->conn));
                it = p.kept.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace tvn::dao::detail
