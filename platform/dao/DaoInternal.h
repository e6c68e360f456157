#pragma once

// Shared internals of the database layer: the connection state, the cached
// catalogue, value conversion and error mapping. Not for use outside
// platform/dao.

#include "platform/dao/Dao.h"
#include "platform/dao/LockFile.h"

#include <QHash>
#include <memory>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace tvn::dao::detail {

// ---- errors ---------------------------------------------------------------

// The Japanese description of an error number; arg fills the name or path
// the text mentions.
QString describe(int number, const QString& arg = {});
[[noreturn]] void fail(int number, const QString& arg = {});
// A file of the layer's own making (a copy, a snapshot, the file that
// replaces the live one) that could not be made, written or put in place
// at path: the cause the system gave (error, an errno; 0 for none) is told
// in the file layer's words. A full disk, a full quota and the session's
// limit of file sizes are 3026, every other cause 3043.
[[noreturn]] void failWrite(int error, const QString& path);
// A file the layer copies from (a file that is to replace the live one) that
// could not be read at path: 3043, with the cause the system gave (error,
// an errno; 0 for none) in the file layer's words for a file being read.
[[noreturn]] void failRead(int error, const QString& path);
// A file the layer copies from that is there but could not be opened at
// path: 3051 with the cause the system gave (an errno) in the file layer's
// words for a file being read; a file that is missing (ENOENT) stays 3024.
[[noreturn]] void failOpen(int error, const QString& path);
// Maps the connection's last SQLite error (rc) to the engine's number.
Error sqliteError(sqlite3* db, int rc, bool opening = false);
[[noreturn]] void throwSqlite(sqlite3* db, int rc, bool opening = false);
// The last failure of a connection that can make SQLite roll back its open
// transaction on its own (a full disk, an I/O error, no memory, a busy or
// interrupted commit): sqliteError notes it, so that the refusals of the
// lost transaction can name its cause. "" when none was noted since
// forgetRollbackCause.
QString rollbackCause(sqlite3* db);
void forgetRollbackCause(sqlite3* db);
inline void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throwSqlite(db, rc);
}

// ---- small SQLite helpers -------------------------------------------------

// Sets how long the connection's statements wait for another program's lock
// (setBusyTimeoutForTests).
void setBusyTimeout(sqlite3* db);

QString quoteIdent(const QString& name);
QString quoteLiteral(const QString& text);

class StatementCache;

// An owned prepared statement. One taken from a connection's statement cache
// goes back to it (reset, bindings cleared) instead of being finalised.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, const QString& sql); // throws
    ~Stmt() { release(); }
    Stmt(Stmt&& o) noexcept { swap(o); }
    Stmt& operator=(Stmt&& o) noexcept
    {
        swap(o);
        return *this;
    }
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    void reset()
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    friend class StatementCache;
    void release() noexcept;
    void swap(Stmt& o) noexcept
    {
        std::swap(s_, o.s_);
        std::swap(cache_, o.cache_);
        std::swap(key_, o.key_);
        std::swap(generation_, o.generation_);
    }
    sqlite3_stmt* s_ = nullptr;
    StatementCache* cache_ = nullptr;
    QString key_;
    quint64 generation_ = 0;
};

// The prepared statements of one connection, keyed by their SQLite text. A
// statement is handed to one user at a time (a recordset still stepping
// one keeps it; a second user of the same text gets another), and comes
// back reset with its bindings cleared. clear() finalises the idle ones
// and makes those still in use be finalised when they come back (after a
// change of the schema, whose SELECT * statements would change shape).
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }
    // throws like Stmt(db, sql); a text with anything after its statement: 3142.
    Stmt take(sqlite3* db, const QString& sql);
    void clear() noexcept;
    int idleCount() const { return idleCount_; }

private:
    friend class Stmt;
    void give(const QString& key, sqlite3_stmt* st, quint64 generation) noexcept;
    QHash<QString, std::vector<sqlite3_stmt*>> idle_;
    int idleCount_ = 0;
    quint64 generation_ = 1;
};

void exec(sqlite3* db, const QString& sql); // throws
// The bytes of the texts bound to a statement that SQLite reads in place
// (SQLITE_STATIC) instead of copying them: they must outlive the
// statement's run and its bindings, so the holder is made before the
// statement is taken and ends after it has gone back reset and cleared.
class BoundTexts {
public:
    char* take(std::size_t n);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t cap_ = 0;
};
// Binds a value in its storage form (dates as ISO text, yes/no as -1/0,
// currency as REAL); texts: where a text's bytes are kept instead of copied.
void bindValue(sqlite3* db, sqlite3_stmt* st, int index, const tvn::Value& v, BoundTexts* texts = nullptr);
QString columnText(sqlite3_stmt* st, int col);

// ---- types and values -----------------------------------------------------

struct ColumnType {
    int type = 0; // 0: none (an expression)
    int size = 0;
};
ColumnType parseDeclaredType(const QString& declared);
QString declaredType(const Field& f); // the declared type the layer writes
int fixedSize(int type);

// The REALs of whole-number columns that readValue read rounded: each its
// column of the statement and the number as stored.
using HeldReals = std::vector<std::pair<int, double>>;
// Reads a column in the form of its Jet type; type 0 by storage class, where
// a text in the canonical date form ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS")
// reads as a date. A REAL in a whole-number column (Byte, Integer, Long)
// reads rounded half to even, as Jet stored it; `held`, when given, gets
// that REAL as it is, and is left alone for every other value.
tvn::Value readValue(sqlite3_stmt* st, int col, int type, HeldReals* held = nullptr);
// Converts a value to a field's type (3421 type mismatch, 3349 overflow).
tvn::Value toFieldType(const tvn::Value& v, const Field& f);
// A DefaultValue text as the value it gives the field (null when none).
tvn::Value defaultAsValue(const Field& f);
// The SQL literal of a DefaultValue text for the field's type ("" when none).
QString defaultLiteral(const Field& f);

// ---- catalogue ------------------------------------------------------------

struct TableInfo {
    QString name;
    QList<Field> fields;
    QList<Index> indexes;
    QStringList indexSqlNames; // the SQLite name of each index ("" for the row id key)
    QString rowidName; // how to address the row id; empty for a table without one
    int autoField = -1; // the AutoNumber field (the row id alias), or -1
    bool sequence = false; // AUTOINCREMENT: numbers are never used twice (sqlite_sequence)
    // The fields by case-folded name (the first field of a name), made when
    // the table is loaded, so that a wide table is not searched field by
    // field for every name a recordset or the catalogue looks up.
    QHash<QString, int> byFoldedName;
    int fieldIndex(const QString& name) const;
};
using TableInfoPtr = std::shared_ptr<const TableInfo>;

inline const char* const kRowidAlias = "tvn$rowid";
inline const char* const kFieldsMeta = "tvn_sys_fields";
inline const char* const kIndexesMeta = "tvn_sys_indexes";

bool isSystemTable(const QString& name);
// The SQLite name of a table's index (index names are per table in Jet).
QString sqliteIndexName(const QString& table, const QString& index);

// The columns of a recordset's rows as the layer reads them.
struct ColumnSetup {
    int n = 0;
    QList<Field> fields;
    std::vector<int> colType;
    std::vector<int> baseColumn;
    QHash<QString, int> names;
    bool keyset = false;
    std::vector<int> slotOf;
    int m = 0;
};

// What OpenRecordset made of a source text: kept per connection while the
// schema stays as it is.
struct RecordsetPlan {
    int type = 0;
    QString sql; // the SQLite text of the rows
    int valueOffset = 0;
    TableInfoPtr table;
    bool updatable = false;
    std::shared_ptr<const ColumnSetup> columns; // after the first opening
};

// Which file stands at a path, to tell whether a kept connection still has
// the file that is at the path now (a replaced file is a new one).
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool exists = false;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity fileIdentity(const QString& path);

// A SQLite connection and what is kept with it: the catalogue read through
// it, translated SQL, prepared statements and recordset plans. Its address
// never changes while statements of its cache are in use.
struct Connection {
    sqlite3* db = nullptr;
    QHash<QString, TableInfoPtr> tables;
    int schemaVersion = -1;
    Stmt schemaVersionStmt;
    StatementCache stmts;
    QHash<QString, QString> translated; // Jet SQL -> SQLite SQL
    QHash<QString, RecordsetPlan> plans; // key: type, options and source
    // Settings of the SQLite connection changed beyond what opening sets:
    // it is not kept for a later opening.
    bool settingsChanged = false;
    // SQLite opened the file read-only.
    bool readOnly = false;
    // Whether the layer's field and index tables exist (-1: not yet read);
    // forgotten with the schema.
    int metaTables = -1;
    // PRAGMA query_only is on: SQLite refuses every write on this
    // read-write connection, as on a read-only one (DbCore::guardReadOnly).
    bool queryOnly = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { closeDb(); }
    // Drops what the schema decides (the catalogue, plans and statements).
    void forgetSchema() noexcept;
    // Finalises every statement and closes the SQLite connection.
    void closeDb() noexcept;
};

struct DbCore {
    sqlite3* db = nullptr;
    QString path;
    QString canonicalPath;
    bool exclusive = false;
    bool readOnly = false;
    qint64 recordsAffected = 0;
    int transLevel = 0;
    // The name of each open level's unit of work ("" for none), outermost
    // first, and the unit that was innermost when a lost transaction was
    // first met.
    std::vector<QString> unitNames;
    mutable QString lostUnit;
    QString innermostUnit() const;
    // Records lostUnit (once) while the transaction is lost.
    void noteLoss() const;
    LockHandle lock;
    QList<RecordsetCore*> recordsets;
    std::unique_ptr<Connection> conn = std::make_unique<Connection>();
    // An opening of the program (not the engine's own work): its connection
    // is kept for the next opening of the same file when it closes cleanly.
    bool keepOnClose = false;

    ~DbCore();
    void close();
    void checkOpen() const;
    // Before any write on this connection: open recordsets read the rest of
    // their rows, so that no statement is stepping over rows that change.
    void beforeWrite();
    // A read-only opening served by a kept read-write connection switches
    // it to query_only only when something could write on it: a statement
    // of the layer that is not read-only, any write path (beforeWrite), the
    // raw handle given out. Switching is a flag pragma, and SQLite expires
    // every prepared statement of the connection at each one; an opening
    // that only reads keeps them. SQLite then refuses the write as on a
    // read-only connection; the layer's own writes are refused before (3027).
    void guardReadOnly();
    // Open and not read-only, and no lost transaction (checkTransaction).
    void checkWritable() const;
    // True while the layer holds a transaction that SQLite has rolled back
    // on its own (an I/O error or a full disk inside it): SQLite is back in
    // autocommit, so a write would land outside the transaction.
    bool transactionLost() const { return transLevel > 0 && sqlite3_get_autocommit(db); }
    // Refuses (3034) while transactionLost().
    void checkTransaction() const;

    // The catalogue, cached while the schema does not change.
    TableInfoPtr table(const QString& name); // nullptr when missing
    TableInfoPtr tableOrThrow(const QString& name);
    bool viewExists(const QString& name);
    QStringList tableNames();
    void schemaChanged();
    void ensureMetaTables();
    // Recreates the triggers that keep Jet's field rules on one table.
    void syncRules(const QString& table);
    // After SQL data definition: rules of every table, metadata of dropped tables.
    void syncAllRules();

    // A savepoint around catalogue changes.
    void begin(const char* name);
    void commit(const char* name);
    void rollback(const char* name) noexcept;

    // A statement of the connection's cache (see StatementCache).
    Stmt cachedStmt(const QString& sqliteSql);
    // The SQLite text of a Jet SQL text, translated once per connection.
    QString translated(const QString& jetSql);
    // Reads the schema version and forgets what an older schema decided.
    void checkSchemaVersion();

private:
    TableInfoPtr loadTable(const QString& name);
    // Whether the layer's field and index tables exist, read once per schema
    // version of the connection.
    bool metaTablesPresent();
};
struct TableBinding {
    std::weak_ptr<DbCore> db;
    QString table;
    bool live = false;
    std::shared_ptr<DbCore> core() const; // throws 3420 when gone
};

// Appending a whole table and changes to a live table.
void createTable(DbCore& core, const TableDef& def);
void addField(DbCore& core, const QString& table, const Field& f);
void dropField(DbCore& core, const QString& table, const QString& field);
void setFieldFlags(DbCore& core, const QString& table, const QString& field, int required, int azl);
void addIndex(DbCore& core, const QString& table, const Index& idx);
void dropIndex(DbCore& core, const QString& table, const QString& index);
void dropTable(DbCore& core, const QString& table);
// Drops the field-rule triggers of a table (before SQL that changes it).
void dropRules(DbCore& core, const QString& table);

// The next AutoNumber of a table, handed out before its row is written (as
// Jet does after AddNew): above the highest stored and every number handed
// out before. The table's counter moves on at once, so the number stays used
// even when the new record is cancelled, and rows added meanwhile by SQL get
// later numbers.
qint64 reserveAutoNumber(DbCore& core, const TableInfo& t);
// True when this process handed out numbers of a table without a counter of
// its own; the next row then needs an explicit number.
bool autoNumbersReserved(const DbCore& core, const TableInfo& t);

// Recordsets as the connection sees them (defined with Recordset).
void drainRecordset(RecordsetCore* rs);
void detachRecordset(RecordsetCore* rs) noexcept;

// Opening.
DatabasePtr openDatabase(const QString& path, bool exclusive, bool readOnly);

// Connections kept after their database closed, for the next opening of the
// same file in the same mode (ConnectionPool.cpp); with readWriteServes a
// read-only opening takes a read-write connection when no read-only one is
// kept. take() answers nullptr when none is kept or the file at the path is
// no longer the one it had.
std::unique_ptr<Connection> takeKeptConnection(
    const QString& canonicalPath, bool readOnly, const FileIdentity& now, bool readWriteServes = false);
void keepConnection(
    const QString& canonicalPath, bool readOnly, const FileIdentity& file, std::unique_ptr<Connection> c);
// Closes the kept connections of a file (before it is replaced), or of every file.
void dropKeptConnections(const QString& canonicalPath = {}) noexcept;

// ---- files ----------------------------------------------------------------

// "<path>.<what>-<pid>-<n>.tmp": a new name beside path.
QString tempNameBeside(const QString& path, const char* what);
// Forces the data of path to disk. A failure is told as failWrite tells it,
// naming shownAs: the file the user knows, which path is made to become.
void syncFile(const QString& path, const QString& shownAs);
void syncDir(const QString& filePath);
// Removes the file and a journal beside it.
void removeFile(const QString& path) noexcept;
// A path where a new file may be made (3044, 52, 3204 when a file is there).
void checkNewPath(const QString& path);
// A path a file may stand at, in an existing folder (3044, 52).
void checkFilePath(const QString& path);
// The path of an existing, non-empty file (3044, 52, 3024, 3343).
void checkExistingPath(const QString& path);

// A plain connection (no lock file, no Jet functions) for the engine's own
// work; closed on destruction.
struct RawDb {
    DbCore core;
    RawDb(const QString& path, int flags); // throws
    sqlite3* db() const { return core.db; }
    // Reads the schema: 3343 for a file that is no database, 3049 for a damaged one.
    void probe(const QString& path);
};

// "" when PRAGMA integrity_check finds the database sound, else its first
// finding; throws Error when the check cannot run through (a page it needs
// cannot be read).
QString integrityProblem(sqlite3* db);

// The live database file held for replacing it, from the check until the new
// file is in place: refused while any connection has it open (see
// LockHandle::acquireForReplacement); then no other process can open it, and
// a connection of its own holds SQLite's EXCLUSIVE lock on the old file, so
// that no writer outside the lock file's rules is inside a transaction
// either. The old file is never opened or closed with plain file calls.
class Replacement {
public:
    // mustBeDatabase: the file must exist and be a database (3024, 3343,
    // 3049); otherwise a missing or unreadable file is replaced as well.
    Replacement(const QString& path, bool mustBeDatabase);
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // The connection on the live file; nullptr when it is missing or no database.
    RawDb* live() const { return live_.get(); }
    const QString& canonicalPath() const { return canonical_; }
    // Renames the finished, synced file tmp over the live file (removing the
    // journals of the old file first, which cannot be hot while the lock is
    // held) and lets the file go. Throws 3043; tmp is then left to the caller.
    // keepOldAs: a new path where the old file stays (a link to it, made
    // before the rename; the journals are gone by then).
    void commit(const QString& tmp, const QString& keepOldAs = {});

private:
    QString canonical_;
    LockHandle lock_;
    std::unique_ptr<RawDb> live_;
};

} // namespace tvn::dao::detail
