// The engine-level operations: workspaces, creating, compacting and
// repairing database files. A file is never written over: each result is
// built in a temporary file beside it, synced and then linked or renamed
// into place, so a failure leaves the original as it was.

#include "platform/dao/DaoInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tvn::dao {

namespace detail {
// Names a scratch file in the same directory as path, because link cannot cross file systems. In
// process 812 the first call for /d/a.db with "new" gives /d/a.db.new-812-1.tmp: the process id
// separates programs, and the atomic counter separates calls and threads within one.
QString tempNameBeside(const QString& path, const char* what)
{
    static std::atomic<int> counter { 0 };
    return QStringLiteral("%1.%2-%3-%4.tmp")
        .arg(path, QLatin1String(what))
        .arg(qint64(getpid()))
        .arg(++counter);
}

// Errors name shownAs, the path the caller knows, not the temporary one being synced.
void syncFile(const QString& path, const QString& shownAs)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        failWrite(err, shownAs);
    }
    const int r = ::fsync(fd);
    // Read before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (r != 0)
        failWrite(err, shownAs);
}

// Syncing a file does not make its directory entry durable, so the parent directory is synced too.
// This is best effort: by now the file is already in place, so a failure here is not reported.
void syncDir(const QString& filePath)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Takes the SQLite rollback journal along with the file. Results are ignored, so a file that was
// never created does no harm, but errno may change: callers that need it save it first.
void removeFile(const QString& path) noexcept
{
    ::unlink(QFile::encodeName(path).constData());
    ::unlink(QFile::encodeName(path + QStringLiteral("-journal")).constData());
}

void checkNewPath(const QString& path)
{
    // A NUL character would cut the path short once it reaches the C calls.
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        fail(errInvalidPath, path);
    const QFileInfo fi(path);
    if (fi.fileName().isEmpty())
        fail(errBadFileName, path);
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists() || !dir.isDir())
        fail(errInvalidPath, path);
    // exists() follows links and is false for a dangling one, so links are tested separately. This
    // is the early answer; a file that appears later is caught by linkNew.
    if (fi.exists() || fi.isSymLink())
        fail(errDatabaseExists, path);
}

// Unlike checkNewPath, accepts a path whether or not a file is there; only its form and its
// directory are checked.
void checkFilePath(const QString& path)
{
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        fail(errInvalidPath, path);
    const QFileInfo fi(path);
    if (fi.fileName().isEmpty() || fi.isDir())
        fail(errBadFileName, path);
    if (!QFileInfo(fi.absolutePath()).isDir())
        fail(errInvalidPath, path);
}

void checkExistingPath(const QString& path)
{
    checkFilePath(path);
    const QFileInfo fi(path);
    if (!fi.exists())
        fail(errFileNotFound, path);
    // SQLite opens a zero-length file as a valid empty database, so probe would not reject it.
    if (fi.size() == 0)
        fail(errUnrecognizedFormat, path);
}

RawDb::RawDb(const QString& path, int flags)
{
    const int rc = sqlite3_open_v2(
        QFile::encodeName(path).constData(), &core.db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    // SQLite usually hands back a handle even when opening fails. The error is built from it
    // first, then it is closed, and the pointer is cleared so that core is not left with a
    // dangling one.
    if (rc != SQLITE_OK) {
        const Error e = sqliteError(core.db, rc, true);
        sqlite3_close_v2(core.db);
        core.db = nullptr;
        throw e;
    }
    core.path = path;
    setBusyTimeout(core.db);
}

// Opening does not read the file's contents, so a foreign or damaged file first shows up at a
// query. This one forces the header and schema to be read. Errors name the path argument, which
// may be spelled differently from the one opened.
void RawDb::probe(const QString& path)
{
    const int rc = sqlite3_exec(core.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // The low byte of an extended code is the primary code: SQLITE_CORRUPT_INDEX, 779, becomes
        // 11, SQLITE_CORRUPT.
        const int code = sqlite3_extended_errcode(core.db) & 0xff;
        if (code == SQLITE_NOTADB)
            fail(errUnrecognizedFormat, path);
        if (code == SQLITE_CORRUPT)
            fail(errCorrupt, path);
        throwSqlite(core.db, rc, true);
    }
}

// Returns an empty string for a sound database, otherwise the first problem found; the argument 1
// stops the check there. Throws when the check gives no row at all.
QString integrityProblem(sqlite3* db)
{
    Stmt check(db, QStringLiteral("PRAGMA integrity_check(1)"));
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW)
        throwSqlite(db, rc);
    const QString result = columnText(check.get(), 0);
    return result == QLatin1String("ok") ? QString() : result;
}

namespace {
// Puts a finished temporary file at dst, refusing to replace a file there.
void linkNew(const QString& tmp, const QString& dst)
{
    // link fails with EEXIST if dst exists, where rename would silently replace it; this closes
    // the gap since checkNewPath. On success both names refer to one file, and dropping tmp leaves
    // dst. On failure tmp is removed here, so callers need no cleanup of their own.
    if (::link(QFile::encodeName(tmp).constData(), QFile::encodeName(dst).constData()) != 0) {
        const int err = errno;
        removeFile(tmp);
        if (err == EEXIST)
            fail(errDatabaseExists, dst);
        failWrite(err, dst);
    }
    ::unlink(QFile::encodeName(tmp).constData());
    syncDir(dst);
}

bool integrityOk(sqlite3* db)
{
    try {
        return integrityProblem(db).isEmpty();
    } catch (const Error&) {
        return false; // a check that cannot run through finds no sound file
    }
}

struct SchemaItem {
    QString type, name, table, sql;
};

// Copies the rows of one table that can be read, in row id order;
// past a damaged page it seeks further on. False when a part could not be read.
bool salvageRows(DbCore& src, sqlite3* dst, const TableInfo& t)
{
    QStringList cols;
    for (const Field& f : t.fields)
        cols << quoteIdent(f.Name);
    // The row id is copied as an extra leading column only when no field of the table already
    // carries it; otherwise it would be inserted twice.
    const bool separateRowid = !t.rowidName.isEmpty() && t.autoField < 0;
    QStringList insertCols = cols;
    if (separateRowid)
        insertCols.prepend(quoteIdent(t.rowidName));
    QStringList marks;
    for (int i = 0; i < insertCols.size(); ++i)
        marks << QStringLiteral("?");
    Stmt ins(dst,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdent(t.name), insertCols.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    // Without a row id there is nothing to seek by, so this is a single pass that ends at the
    // first read error.
    if (t.rowidName.isEmpty()) {
        Stmt sel(src.db,
            QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), quoteIdent(t.name)));
        int rc;
        while ((rc = sqlite3_step(sel.get())) == SQLITE_ROW) {
            for (int i = 0; i < cols.size(); ++i)
                sqlite3_bind_value(ins.get(), i + 1, sqlite3_column_value(sel.get(), i));
            sqlite3_step(ins.get());
            sqlite3_reset(ins.get());
        }
        return rc == SQLITE_DONE;
    }
    bool whole = true;
    const QString rowid = quoteIdent(t.rowidName);
    Stmt sel(src.db,
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ? ORDER BY %1")
            .arg(rowid, cols.join(QLatin1String(", ")), quoteIdent(t.name)));
    // Row ids may be negative, so the scan starts at the lowest possible value.
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 jump = 1;
    for (;;) {
        // SQLite refuses to bind to a statement that is still in progress, so the reset comes
        // first.
        sqlite3_reset(sel.get());
        sqlite3_bind_int64(sel.get(), 1, from);
        int rc;
        bool progressed = false;
        while ((rc = sqlite3_step(sel.get())) == SQLITE_ROW) {
            progressed = true;
            const qint64 id = sqlite3_column_int64(sel.get(), 0);
            // Column 0 of the select is the row id. With a separate row id it goes to the first
            // parameter; otherwise it serves only for seeking, and column 1 goes there instead.
            const int first = separateRowid ? 0 : 1;
            for (int i = first; i < cols.size() + 1; ++i)
                sqlite3_bind_value(ins.get(), i - first + 1, sqlite3_column_value(sel.get(), i));
            sqlite3_step(ins.get());
            sqlite3_reset(ins.get());
            // No id can follow this one, and id + 1 would overflow.
            if (id == std::numeric_limits<qint64>::max())
                return whole;
            from = id + 1;
        }
        if (rc == SQLITE_DONE)
            return whole;
        // A damaged page: try further on, ever farther.
        whole = false;
        // Rows were read since the last error, so the next damaged spot is again probed in small
        // steps.
        if (progressed)
            jump = 1;
        // The steps grow by powers of 16 from 1, so 2^48 is the last one taken; at 2^52 the rest
        // of the table is given up.
        if (jump > (qint64(1) << 50))
            return false;
        // If id 40 was the last row read, from is 41 and the retries start at 42, 58 and 314, for
        // steps of 1, 16 and 256. An error before any row was read moves to 1, where SQLite
        // normally starts numbering.
        from = from == std::numeric_limits<qint64>::min() ? 1 : from + jump;
        jump *= 16;
    }
}

// Writes what can be read of src into tmp; false when rows were left behind.
bool rebuild(DbCore& src, const QString& tmp)
{
    bool whole = true;
    QList<SchemaItem> items;
    {
        // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no SQL text; they come
        // back with their tables.
        Stmt st(src.db,
            QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL"));
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            items << SchemaItem { columnText(st.get(), 0), columnText(st.get(), 1), columnText(st.get(), 2),
                columnText(st.get(), 3) };
        if (rc != SQLITE_DONE)
            throwSqlite(src.db, rc);
    }
    RawDb out(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    exec(out.db(), QStringLiteral("PRAGMA journal_mode=OFF"));
    exec(out.db(), QStringLiteral("BEGIN"));
    // Names starting with sqlite_ are reserved, and SQLite creates those tables itself when
    // needed.
    for (const SchemaItem& i : std::as_const(items))
        if (i.type == QLatin1String("table") && !i.name.startsWith(QLatin1String("sqlite_")))
            exec(out.db(), i.sql);
    for (const SchemaItem& i : std::as_const(items)) {
        if (i.type != QLatin1String("table") || i.name.startsWith(QLatin1String("sqlite_")))
            continue;
        try {
            if (const TableInfoPtr t = src.table(i.name))
                whole = salvageRows(src, out.db(), *t) && whole;
            else
                whole = false;
        } catch (const Error&) {
            whole = false; // nothing of this table can be read; its definition stays
        }
    }
    // Indexes after the rows; a unique index that the salvaged rows break is left out.
    for (const SchemaItem& i : std::as_const(items)) {
        // Triggers also wait until now, so they do not fire while rows are copied.
        if (i.type == QLatin1String("table"))
            continue;
        exec(out.db(), QStringLiteral("SAVEPOINT item"));
        if (sqlite3_exec(out.db(), i.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            exec(out.db(), QStringLiteral("ROLLBACK TO item"));
        exec(out.db(), QStringLiteral("RELEASE item"));
    }
    // The AutoNumber counters.
    sqlite3_stmt* seq = nullptr;
    if (sqlite3_prepare_v2(src.db, "SELECT name, seq FROM sqlite_sequence", -1, &seq, nullptr) == SQLITE_OK) {
        // Counters are only ever raised. If the source stands at 120 and the highest salvaged id
        // is 97, the inserts left 97 and this sets 120, so numbers of lost rows are not given out
        // again.
        Stmt up(out.db(), QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2"));
        while (sqlite3_step(seq) == SQLITE_ROW) {
            sqlite3_bind_value(up.get(), 1, sqlite3_column_value(seq, 0));
            sqlite3_bind_value(up.get(), 2, sqlite3_column_value(seq, 1));
            sqlite3_step(up.get());
            sqlite3_reset(up.get());
        }
    }
    sqlite3_finalize(seq);
    exec(out.db(), QStringLiteral("COMMIT"));
    // The rebuilt file must pass the same check that the damaged one failed; the caller then drops
    // it before anything is replaced.
    if (!integrityOk(out.db()))
        fail(errCorrupt, src.path);
    exec(out.db(), QStringLiteral("PRAGMA journal_mode=DELETE"));
    return whole;
}
} // namespace
} // namespace detail

using namespace detail;

// ---- Workspace --------------------------------------------------------------

DatabasePtr Workspace::OpenDatabase(
    const QString& path, bool exclusive, bool readOnly, const QString& connect)
{
    Q_UNUSED(connect);
    DatabasePtr db = openDatabase(path, exclusive, readOnly);
    // The list holds weak pointers, so a database lives only as long as its users keep it. Entries
    // of databases that are gone are dropped at each open, which keeps the list from growing.
    opened_.removeIf([](const std::weak_ptr<Database>& w) { return w.expired(); });
    opened_.append(db);
    return db;
}

void Workspace::BeginTrans()
{
    for (const auto& w : std::as_const(opened_))
        if (auto db = w.lock(); db && db->isOpen())
            db->BeginTrans();
}

void Workspace::CommitTrans()
{
    // A database opened after BeginTrans is at level 0 and is skipped, as there is nothing to
    // commit in it.
    for (const auto& w : std::as_const(opened_))
        if (auto db = w.lock(); db && db->isOpen() && db->transactionLevel() > 0)
            db->CommitTrans();
}

void Workspace::Rollback()
{
    for (const auto& w : std::as_const(opened_))
        if (auto db = w.lock(); db && db->isOpen() && db->transactionLevel() > 0)
            db->Rollback();
}

// ---- DBEngine ---------------------------------------------------------------

Workspace& DBEngine::defaultWorkspace()
{
    // Created at the first call and shared by all callers, so databases opened through it take
    // part in the same workspace transactions.
    static Workspace ws;
    return ws;
}

DatabasePtr DBEngine::CreateDatabase(const QString& path)
{
    checkNewPath(path);
    const QString tmp = tempNameBeside(path, "new");
    try {
        {
            // The inner scope closes the connection before the file is synced and linked.
            RawDb db(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            exec(db.db(), QStringLiteral("PRAGMA journal_mode=DELETE"));
            db.core.ensureMetaTables(); // also gives the file its header
        }
        syncFile(tmp, path);
    } catch (...) {
        removeFile(tmp);
        throw;
    }
    linkNew(tmp, path);
    return defaultWorkspace().OpenDatabase(path);
}

void DBEngine::CompactDatabase(const QString& src, const QString& dst)
{
    checkExistingPath(src);
    checkNewPath(dst);
    const QFileInfo fi(src);
    // The canonical path gives one name to a file reached through different links or spellings.
    // The handle stays in scope until the result is in place.
    LockHandle lock = LockHandle::acquire(fi.canonicalFilePath(), true, !fi.isWritable());
    const QString tmp = tempNameBeside(QFileInfo(dst).absoluteFilePath(), "compact");
    try {
        {
            RawDb db(fi.canonicalFilePath(), fi.isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
            db.probe(src);
            // VACUUM INTO writes a compacted copy and leaves the source unchanged. The target is
            // bound as a parameter, so quotes in the path need no escaping.
            Stmt st(db.db(), QStringLiteral("VACUUM INTO ?"));
            bindValue(db.db(), st.get(), 1, tvn::Value(tmp));
            const int rc = sqlite3_step(st.get());
            // VACUUM returns no rows, so any result other than SQLITE_DONE is a failure.
            if (rc != SQLITE_DONE)
                throwSqlite(db.db(), rc);
        }
        syncFile(tmp, dst);
    } catch (...) {
        removeFile(tmp);
        throw;
    }
    linkNew(tmp, dst);
}

DBEngine::RepairOutcome DBEngine::RepairDatabase(const QString& path, const QString& keepDamagedAs)
{
    checkExistingPath(path);
    if (!QFileInfo(path).isWritable())
        fail(errCannotOpenFile, path);
    // Checked up front, so an unusable name fails before the long work of checking and rebuilding.
    if (!keepDamagedAs.isEmpty())
        checkNewPath(keepDamagedAs);
    Replacement file(path, true);
    RepairOutcome outcome;
    if (integrityOk(file.live()->db()))
        return outcome; // sound: left as it is
    // Built beside the real file, not beside a symbolic link to it, which may be on another file
    // system.
    const QString tmp = tempNameBeside(file.canonicalPath(), "repair");
    try {
        outcome.rowsLost = !rebuild(file.live()->core, tmp);
        syncFile(tmp, path);
        file.commit(tmp, keepDamagedAs);
    } catch (...) {
        removeFile(tmp);
        throw;
    }
    // Set only after the commit has returned, so an outcome marked rebuilt means the new file was
    // put in place.
    outcome.rebuilt = true;
    outcome.keptAs = keepDamagedAs;
    return outcome;
}

bool DBEngine::TakeUncleanEnd(const QString& path)
{
    // canonicalFilePath is empty when the file does not exist; the answer is then false.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && takeUncleanEnd(canonical);
}

} // namespace tvn::dao
