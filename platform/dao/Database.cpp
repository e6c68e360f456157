#include "platform/dao/DaoInternal.h"
#include "platform/dao/JetFunctions.h"
#include "platform/dao/JetSql.h"
#include "platform/dao/Log.h"
#include "platform/dao/StatementJournals.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <climits>

namespace tvn::dao {

namespace detail {

namespace {
// Data definition is SQLite's own (Jet's DDL is not translated).
// Whether the statement begins with CREATE, ALTER or DROP (after blanks, a
// whole word, any case). Every statement run passes here: a look at its
// first word, without a regular expression.
bool isDataDefinition(const QString& sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QStringView rest = QStringView(sql).mid(i);
    for (const QLatin1StringView word :
        { QLatin1StringView("CREATE"), QLatin1StringView("ALTER"), QLatin1StringView("DROP") }) {
        if (!rest.startsWith(word, Qt::CaseInsensitive))
            continue;
        if (rest.size() == word.size())
            return true;
        const QChar next = rest.at(word.size());
        return !(next.isLetterOrNumber() || next == u'_' || next.isMark());
    }
    return false;
}

// The table an ALTER TABLE statement changes, or "".
QString alteredTable(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(?:\"((?:[^\"]|\"\")+)\"|\\[([^\\]]+)\\]|([^\\s\"\\[]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    if (!m.captured(1).isEmpty())
        return m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
    return !m.captured(2).isEmpty() ? m.captured(2) : m.captured(3);
}
std::atomic<quint64> g_rollbacks { 0 };

// SQLite's rollback hook: every rollback of a whole transaction, also one
// SQLite makes on its own after an I/O error or at a close.
void countRollback(void*)
{
    ++g_rollbacks;
}
} // namespace

// ---- DbCore -----------------------------------------------------------

DbCore::~DbCore()
{
    close();
}

void DbCore::close()
{
    if (!db)
        return;
    const auto open = recordsets;
    for (RecordsetCore* rs : open)
        detachRecordset(rs);
    recordsets.clear();
    conn->db = db;
    if (transLevel > 0 && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    transLevel = 0;
    unitNames.clear();
    lostUnit.clear();
    // A connection outside any transaction, holding no lock and with no
    // statement stepping, is kept with its catalogue and statements for the
    // next opening of the file.
    bool keep = keepOnClose && !conn->settingsChanged && sqlite3_get_autocommit(db);
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); keep && st; st = sqlite3_next_stmt(db, st))
        keep = !sqlite3_stmt_busy(st);
    db = nullptr;
    if (keep) {
        // Taken while the lock keeps others from replacing the file: the
        // file at the path is the one this connection has.
        const FileIdentity file = fileIdentity(canonicalPath);
        auto kept = std::move(conn);
        conn = std::make_unique<Connection>();
        lock.release();
        const bool sqliteReadOnly = kept->readOnly;
        keepConnection(canonicalPath, sqliteReadOnly, file, std::move(kept));
        return;
    }
    conn->closeDb();
    lock.release();
}
void DbCore::checkOpen() const
{
    if (!db)
        fail(errObjectInvalid);
}

void DbCore::checkWritable() const
{
    checkOpen();
    if (readOnly)
        fail(errReadOnly);
    checkTransaction();
}

QString DbCore::innermostUnit() const
{
    for (auto it = unitNames.rbegin(); it != unitNames.rend(); ++it)
        if (!it->isEmpty())
            return *it;
    return {};
}

void DbCore::noteLoss() const
{
    if (lostUnit.isEmpty() && transactionLost()) {
        lostUnit = innermostUnit();
        qCWarning(lcDao) << "the transaction of"
                         << (lostUnit.isEmpty() ? QStringLiteral("(no unit)") : lostUnit) << "on" << path
                         << "was rolled back by the engine";
    }
}

void DbCore::checkTransaction() const
{
    if (!transactionLost())
        return;
    noteLoss();
    // The failure that made SQLite roll back (a full disk) is what the
    // user must hear of; the refusal only says that nothing was kept.
    const QString cause = rollbackCause(db);
    qCWarning(lcDao) << "refused (3034): the transaction of" << lostUnit << "is lost";
    throw Error(errNoTransaction,
        (cause.isEmpty() ? QStringLiteral("ディスクまたはネットワークのエラーで、") : cause)
            + QStringLiteral(
                "トランザクションは取り消されました。トランザクション内の変更は保存されていません。"),
        lostUnit);
}

void DbCore::beforeWrite()
{
    guardReadOnly();
    for (RecordsetCore* rs : std::as_const(recordsets))
        drainRecordset(rs);
}

void DbCore::begin(const char* name)
{
    exec(db, QStringLiteral("SAVEPOINT %1").arg(QLatin1String(name)));
}

void DbCore::commit(const char* name)
{
    exec(db, QStringLiteral("RELEASE %1").arg(QLatin1String(name)));
}

void DbCore::rollback(const char* name) noexcept
{
    const QByteArray sql = QByteArray("ROLLBACK TO ") + name + "; RELEASE " + name;
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

void DbCore::guardReadOnly()
{
    if (!readOnly || !db || conn->readOnly || conn->queryOnly)
        return;
    if (sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(errReadOnly);
    conn->queryOnly = true;
}

Stmt DbCore::cachedStmt(const QString& sqliteSql)
{
    Stmt st = conn->stmts.take(db, sqliteSql);
    if (readOnly && st && !sqlite3_stmt_readonly(st.get()))
        guardReadOnly();
    return st;
}

QString DbCore::translated(const QString& jetSql)
{
    auto it = conn->translated.constFind(jetSql);
    if (it != conn->translated.constEnd())
        return *it;
    const QString sql = isDataDefinition(jetSql) ? jetSql : translateJetSql(jetSql).sql;
    if (conn->translated.size() >= 512)
        conn->translated.clear();
    conn->translated.insert(jetSql, sql);
    return sql;
}

void DbCore::checkSchemaVersion()
{
    Connection& c = *conn;
    if (!c.schemaVersionStmt)
        c.schemaVersionStmt = Stmt(db, QStringLiteral("PRAGMA schema_version"));
    sqlite3_stmt* st = c.schemaVersionStmt.get();
    int v = -1;
    if (sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    if (v != c.schemaVersion) {
        c.forgetSchema();
        c.schemaVersion = v;
    }
}

void DbCore::schemaChanged()
{
    conn->forgetSchema();
    conn->schemaVersion = -1;
}

TableInfoPtr DbCore::table(const QString& name)
{
    checkOpen();
    checkSchemaVersion();
    const QString key = name.toLower();
    if (auto it = conn->tables.constFind(key); it != conn->tables.constEnd())
        return *it;
    TableInfoPtr t = loadTable(name);
    if (t)
        conn->tables.insert(key, t);
    return t;
}

TableInfoPtr DbCore::tableOrThrow(const QString& name)
{
    TableInfoPtr t = table(name);
    if (!t)
        fail(errItemNotFound, name);
    return t;
}

bool DbCore::viewExists(const QString& name)
{
    Stmt st(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='view' AND name=? COLLATE NOCASE"));
    bindValue(db, st.get(), 1, tvn::Value(name));
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

QStringList DbCore::tableNames()
{
    checkOpen();
    Stmt st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const QString n = columnText(st.get(), 0);
        if (!isSystemTable(n))
            names << n;
    }
    if (rc != SQLITE_DONE)
        throwSqlite(db, rc);
    return names;
}

// ---- opening ----------------------------------------------------------

namespace {
void checkPath(const QString& path)
{
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        fail(errInvalidPath, path);
    const QFileInfo fi(path);
    if (fi.fileName().isEmpty() || fi.fileName().toLocal8Bit().size() > NAME_MAX)
        fail(errBadFileName, path);
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists() || !dir.isDir())
        fail(errInvalidPath, path);
    if (!fi.exists())
        fail(errFileNotFound, path);
    if (fi.isDir())
        fail(errBadFileName, path);
}
}

DatabasePtr openDatabase(const QString& path, bool exclusive, bool readOnly)
{
    checkPath(path);
    const QFileInfo fi(path);
    if (!fi.isReadable() || (!readOnly && !fi.isWritable()))
        fail(errCannotOpenFile, path);
    if (fi.size() == 0)
        fail(errUnrecognizedFormat, path); // SQLite would take an empty file for a new database
    auto core = std::make_shared<DbCore>();
    core->path = path;
    core->canonicalPath = fi.canonicalFilePath();
    core->exclusive = exclusive;
    core->readOnly = readOnly;
    core->lock = LockHandle::acquire(core->canonicalPath, exclusive, readOnly);
    // A read-only opening may take a kept read-write connection, refusing
    // writes by query_only (DbCore::guardReadOnly), unless a journal stands beside the file: a
    // read-only connection cannot play back a hot journal and refuses the
    // file, where a read-write one would write it back.
    const bool readWriteServes
        = readOnly && !QFileInfo::exists(core->canonicalPath + QStringLiteral("-journal"));
    if (auto kept = takeKeptConnection(
            core->canonicalPath, readOnly, fileIdentity(core->canonicalPath), readWriteServes)) {
        core->conn = std::move(kept);
        core->db = core->conn->db;
        setBusyTimeout(core->db);
        // The file's header read as it is now; a file no longer readable as
        // a database gets a new connection, which says why. The question is
        // the connection's kept statement of the schema version, prepared
        // once rather than at every opening.
        Connection& c = *core->conn;
        int rc = SQLITE_OK;
        if (!c.schemaVersionStmt) {
            try {
                c.schemaVersionStmt = Stmt(core->db, QStringLiteral("PRAGMA schema_version"));
            } catch (const Error&) {
                rc = SQLITE_ERROR;
            }
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(c.schemaVersionStmt.get());
            sqlite3_reset(c.schemaVersionStmt.get());
        }
        // A read-write opening takes the connection back from query_only;
        // a read-only one switches it only when it is about to write
        // (DbCore::guardReadOnly).
        if (rc == SQLITE_ROW && !readOnly && core->conn->queryOnly) {
            rc = sqlite3_exec(core->db, "PRAGMA query_only=0", nullptr, nullptr, nullptr) == SQLITE_OK
                ? SQLITE_ROW
                : SQLITE_ERROR;
            core->conn->queryOnly = rc != SQLITE_ROW;
        }
        if (rc == SQLITE_ROW) {
            core->keepOnClose = true;
            return std::make_shared<Database>(std::move(core));
        }
        core->conn = std::make_unique<Connection>();
        core->db = nullptr;
    }

    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX
        | SQLITE_OPEN_EXRESCODE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(core->canonicalPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const Error e = sqliteError(db, rc, true);
        sqlite3_close_v2(db);
        throw e;
    }
    core->db = db;
    core->conn->db = db;
    core->conn->readOnly = readOnly;
    sqlite3_rollback_hook(db, &countRollback, nullptr);
    setBusyTimeout(db);
    sqlite3_extended_result_codes(db, 1);
    // Reading the schema tells a database from any other file.
    {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
        if (r == SQLITE_OK)
            r = sqlite3_step(st);
        const QString mode = r == SQLITE_ROW ? columnText(st, 0) : QString();
        sqlite3_finalize(st);
        // A file that is no database, or a damaged one, says so by Jet's numbers.
        const auto refuse = [&](int result) {
            const int code = sqlite3_extended_errcode(db) & 0xff;
            if (code == SQLITE_NOTADB)
                fail(errUnrecognizedFormat, path);
            if (code == SQLITE_CORRUPT)
                fail(errCorrupt, path);
            throwSqlite(db, result, true);
        };
        if (r != SQLITE_ROW && r != SQLITE_DONE)
            refuse(r);
        if (!readOnly && mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        r = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (r != SQLITE_OK)
            refuse(r);
    }
    if (!readOnly && sqlite3_db_readonly(db, "main") == 1)
        fail(errCannotOpenFile, path);
    registerJetFunctions(db);
    core->keepOnClose = true; // a connection that opened the file as a database
    return std::make_shared<Database>(std::move(core));
}

bool isSystemTable(const QString& name)
{
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("tvn_sys_"), Qt::CaseInsensitive);
}

QString sqliteIndexName(const QString& table, const QString& index)
{
    return table + QLatin1Char(':') + index;
}

std::shared_ptr<DbCore> TableBinding::core() const
{
    auto c = db.lock();
    if (!c || !c->db)
        fail(errObjectInvalid);
    return c;
}

} // namespace detail

using namespace detail;

namespace {
// Runs a statement of the transaction control through the connection's
// cache: a run that nests a transaction for each of its items begins and
// ends the same few texts again and again.
void runKept(DbCore& c, const QString& sql)
{
    Stmt statement = c.cachedStmt(sql);
    sqlite3_stmt* st = statement.get();
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const Error e = sqliteError(c.db, rc);
        sqlite3_reset(st);
        throw e;
    }
    sqlite3_reset(st);
}
} // namespace

// ---- Database ---------------------------------------------------------------

Database::Database(std::shared_ptr<DbCore> core)
    : core_(std::move(core))
    , tableDefs_(this)
{
}

Database::~Database()
{
    Close();
}

QString Database::Name() const
{
    return core_->path;
}

bool Database::isOpen() const
{
    return core_->db != nullptr;
}

void Database::Close()
{
    core_->close();
}

bool Database::exclusive() const
{
    return core_->exclusive;
}

bool Database::readOnly() const
{
    return core_->readOnly;
}

sqlite3* Database::handle() const
{
    // What is run on the raw handle is not the layer's to check.
    core_->guardReadOnly();
    return core_->db;
}

qint64 Database::RecordsAffected() const
{
    return core_->recordsAffected;
}

qint64 Database::LastInsertedRowId() const
{
    core_->checkOpen();
    return sqlite3_last_insert_rowid(core_->db);
}

quint32 Database::FileChangeCounter()
{
    DbCore& c = *core_;
    c.checkOpen();
    // SQLite's own handle: a second descriptor of the file, once closed,
    // would drop this process's locks on it.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(c.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        fail(errDiskIo, c.path);
    unsigned char bytes[4] = {};
    // Bytes 24 to 27 of the header, big-endian. A short read (a file without
    // a first page yet) fills zeros.
    const int rc = file->pMethods->xRead(file, bytes, 4, 24);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        fail(errDiskIo, c.path);
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8)
        | quint32(bytes[3]);
}

int Database::transactionLevel() const
{
    return core_->transLevel;
}

bool Database::transactionLost() const
{
    return core_->db && core_->transactionLost();
}

QString Database::unitName() const
{
    return core_->innermostUnit();
}

QString Database::lostUnit() const
{
    if (!transactionLost())
        return {};
    core_->noteLoss();
    return core_->lostUnit;
}

void Database::Execute(const QString& sql, int options, const QList<tvn::Value>& params)
{
    Q_UNUSED(options); // a failing statement changes nothing and always throws
    DbCore& c = *core_;
    c.checkOpen();
    const bool definition = isDataDefinition(sql);
    // Made first so that it ends last, after the statement has let go of
    // the texts bound in place.
    BoundTexts texts;
    Stmt statement = c.cachedStmt(c.translated(sql));
    sqlite3_stmt* st = statement.get();
    if (!st)
        fail(errSyntax, sql);
    if (sqlite3_stmt_readonly(st)) {
        if (sqlite3_column_count(st) > 0)
            fail(errCannotExecuteSelect);
    } else {
        if (c.readOnly)
            fail(errReadOnly);
        c.checkTransaction();
    }
    const int wanted = sqlite3_bind_parameter_count(st);
    if (params.size() < wanted)
        fail(errTooFewParameters, QStringLiteral("%1 個必要です。").arg(wanted));
    for (int i = 0; i < wanted; ++i)
        bindValue(c.db, st, i + 1, params[i], &texts);
    c.beforeWrite();
    if (definition) {
        // Rule triggers name the columns; ALTER TABLE must not meet them.
        c.begin("tvn_ddl");
        try {
            const QString table = alteredTable(sql);
            if (!table.isEmpty())
                dropRules(c, table);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                throwSqlite(c.db, rc);
            sqlite3_reset(st);
            c.commit("tvn_ddl");
        } catch (...) {
            sqlite3_reset(st);
            c.rollback("tvn_ddl");
            c.schemaChanged();
            throw;
        }
        c.recordsAffected = 0;
        statement = Stmt();
        c.schemaChanged();
        c.syncAllRules();
        return;
    }
    const qint64 before = sqlite3_total_changes64(c.db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE) {
        const Error e = sqliteError(c.db, rc);
        sqlite3_reset(st);
        c.recordsAffected = 0;
        throw e;
    }
    sqlite3_reset(st);
    c.recordsAffected = sqlite3_total_changes64(c.db) - before;
}

void Database::BeginTrans()
{
    DbCore& c = *core_;
    c.checkOpen();
    // A savepoint outside a transaction would begin a new one.
    c.checkTransaction();
    if (c.transLevel == 0) {
        forgetRollbackCause(c.db);
        runKept(c, c.readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        runKept(c, QStringLiteral("SAVEPOINT tvn_trans_%1").arg(c.transLevel));
    }
    ++c.transLevel;
    c.unitNames.resize(std::size_t(c.transLevel));
    c.unitNames.back().clear();
}

void Database::CommitTrans()
{
    DbCore& c = *core_;
    c.checkOpen();
    if (c.transLevel == 0)
        fail(errNoTransaction);
    // Stays open for the caller's Rollback.
    c.checkTransaction();
    if (c.transLevel == 1)
        runKept(c, QStringLiteral("COMMIT"));
    else
        runKept(c, QStringLiteral("RELEASE tvn_trans_%1").arg(c.transLevel - 1));
    --c.transLevel;
    c.unitNames.resize(std::size_t(c.transLevel));
}

void Database::Rollback()
{
    DbCore& c = *core_;
    c.checkOpen();
    if (c.transLevel == 0)
        fail(errNoTransaction);
    c.beforeWrite();
    // A transaction SQLite has rolled back already just ends, level by level.
    const bool lost = c.transactionLost();
    c.noteLoss();
    --c.transLevel;
    c.unitNames.resize(std::size_t(c.transLevel));
    if (c.transLevel == 0)
        c.lostUnit.clear();
    if (c.transLevel == 0) {
        if (!sqlite3_get_autocommit(c.db))
            exec(c.db, QStringLiteral("ROLLBACK"));
    } else if (!lost) {
        exec(c.db, QStringLiteral("ROLLBACK TO tvn_trans_%1; RELEASE tvn_trans_%1").arg(c.transLevel));
        ++g_rollbacks; // the hook counts whole transactions only
    }
    // Data definition rolled back changes the schema version back.
    c.checkSchemaVersion();
}

TableDef Database::CreateTableDef(const QString& name)
{
    return TableDef(name);
}

quint64 RollbacksInProcess()
{
    return g_rollbacks;
}

// ---- Transaction --------------------------------------------------------------

Transaction::Transaction(Database& db, const char* unit)
    : db_(db)
    , unit_(unit ? QString::fromLatin1(unit) : QString())
{
    db_.BeginTrans();
    db_.core()->unitNames.back() = unit_;
}

void Transaction::commit()
{
    db_.CommitTrans();
    done_ = true;
}

Transaction::~Transaction()
{
    if (!done_ && db_.isOpen()) {
        if (!unit_.isEmpty())
            qCInfo(lcDao) << "rolling back" << unit_
                          << (db_.transactionLost() ? "(its transaction is lost)" : "");
        try {
            db_.Rollback();
        } catch (...) {
        }
    }
}

StatementJournalsInMemory::StatementJournalsInMemory(Database& db)
    : db_(db.isOpen() ? db.core()->db : nullptr)
{
    if (!db_)
        return;
    sqlite3_stmt* st = nullptr;
    int before = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA temp_store", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        before = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (before == 2)
        return; // already in memory
    if (before >= 0 && sqlite3_exec(db_, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr) == SQLITE_OK)
        before_ = before;
    else
        qCInfo(lcDao) << "statement journals stay in temporary files:" << sqlite3_errmsg(db_);
}

StatementJournalsInMemory::~StatementJournalsInMemory()
{
    if (before_ < 0)
        return;
    const QByteArray sql = "PRAGMA temp_store=" + QByteArray::number(before_);
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qCInfo(lcDao) << "temp_store stays in memory:" << sqlite3_errmsg(db_);
}

} // namespace tvn::dao
