#pragma once

// A DAO-shaped database API over the SQLite C API: workspaces and databases
// (shared, exclusive, read-only), recordsets (table, dynaset, snapshot,
// forward-only), Execute, transactions and the catalogue (TableDefs with
// Fields and Indexes). Every failure is a tvn::dao::Error carrying the
// engine's error number and a Japanese description.

#include "platform/dao/Error.h"
#include "platform/types/Value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace tvn::dao {

enum RecordsetType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4, dbOpenForwardOnly = 8 };
enum RecordsetOption { dbReadOnly = 4, dbAppendOnly = 8, dbFailOnError = 128, dbSeeChanges = 512 };
// AutoNumber is dbLong with dbAutoIncrField. Expression columns of a query
// (no declared type) report Type 0.
enum DataType {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12
};
enum FieldAttribute { dbFixedField = 1, dbVariableField = 2, dbAutoIncrField = 16 };
enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

class Database;
class Recordset;
class Workspace;
class TableDef;
using DatabasePtr = std::shared_ptr<Database>;
using RecordsetPtr = std::unique_ptr<Recordset>;

namespace detail {
struct DbCore;
struct TableBinding;
struct RecordsetCore;
}

// A field of a table or a column of a recordset. Size is in characters for
// Text (1..255; 0 on creation means 255) and the byte size for the others.
// DefaultValue is the literal default ("1", "abc", "" for none); a quoted
// literal ("\"abc\"" or "'abc'") is taken without its quotes.
struct Field {
    QString Name;
    int Type = dbText;
    int Size = 0;
    bool Required = false;
    bool AllowZeroLength = false;
    QString DefaultValue;
    int Attributes = dbVariableField;
    // Where a recordset column comes from (empty for an expression).
    QString SourceTable;
    QString SourceField;

    bool autoIncrement() const { return (Attributes & dbAutoIncrField) != 0; }
};

// A field name in Fields may carry a leading '-' for a descending key.
struct Index {
    QString Name;
    QStringList Fields;
    bool Primary = false;
    bool Unique = false;
};

// The fields of a table definition. While the definition belongs to an open
// database, Append adds the column to the live table, Delete drops it, and the
// property setters change the live field.
class FieldList {
public:
    int count() const { return int(items_.size()); }
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    const Field& operator[](const QString& name) const; // 3265 when missing
    const Field& operator[](int i) const;
    QStringList names() const;
    void Append(const Field& f);
    void Delete(const QString& name);
    // The properties a live field can change in place.
    void setRequired(const QString& name, bool on);
    void setAllowZeroLength(const QString& name, bool on);

    QList<Field>::const_iterator begin() const { return items_.cbegin(); }
    QList<Field>::const_iterator end() const { return items_.cend(); }
    int indexOf(const QString& name) const;

private:
    friend class TableDef;
    friend class TableDefList;
    QList<Field> items_;
    std::shared_ptr<detail::TableBinding> bind_;
};

// The indexes of a table definition; live like FieldList.
class IndexList {
public:
    int count() const { return int(items_.size()); }
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    const Index& operator[](const QString& name) const; // 3265 when missing
    const Index& operator[](int i) const;
    QStringList names() const;
    void Append(const Index& idx);
    void Delete(const QString& name);
    // The primary index, or nullptr.
    const Index* primary() const;

    QList<Index>::const_iterator begin() const { return items_.cbegin(); }
    QList<Index>::const_iterator end() const { return items_.cend(); }
    int indexOf(const QString& name) const;

private:
    friend class TableDef;
    friend class TableDefList;
    QList<Index> items_;
    std::shared_ptr<detail::TableBinding> bind_;
};

class TableDef {
public:
    TableDef();
    explicit TableDef(const QString& name);

    QString Name;
    FieldList& Fields() { return fields_; }
    const FieldList& Fields() const { return fields_; }
    IndexList& Indexes() { return indexes_; }
    const IndexList& Indexes() const { return indexes_; }

    // A new field or index object, not yet appended.
    static Field CreateField(const QString& name, int type, int size = 0);
    static Index CreateIndex(const QString& name);

    // True when this definition belongs to a table of an open database.
    bool isLive() const;

private:
    friend class TableDefList;
    FieldList fields_;
    IndexList indexes_;
    std::shared_ptr<detail::TableBinding> bind_;
};

// The tables of a database (system tables of the layer are not listed).
class TableDefList {
public:
    int count() const { return int(names().size()); }
    bool contains(const QString& name) const;
    TableDef operator[](const QString& name) const; // 3265 when missing
    QStringList names() const;
    // Creates the table with its fields and indexes; the definition is live afterwards.
    void Append(TableDef& def);
    void Append(TableDef&& def);
    void Delete(const QString& name);
    void Refresh();

private:
    friend class Database;
    explicit TableDefList(Database* db)
        : db_(db)
    {
    }
    Database* db_;
};

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString Name() const; // the file path as given
    bool isOpen() const;
    void Close();
    bool exclusive() const;
    bool readOnly() const;

    // source: a table name (default type: table), a view name or Jet SQL
    // (default type: dynaset). params bind the '?' parameters in order.
    RecordsetPtr OpenRecordset(
        const QString& source, int type = 0, int options = 0, const QList<tvn::Value>& params = {});
    // Runs one Jet SQL action statement. A failing statement changes nothing
    // and always throws, with or without dbFailOnError.
    void Execute(const QString& sql, int options = dbFailOnError, const QList<tvn::Value>& params = {});
    qint64 RecordsAffected() const;
    // The row id SQLite gave the last row inserted through this connection
    // (by any statement; 0 before the first).
    qint64 LastInsertedRowId() const;
    // The change counter of the file's header: it moves with every
    // transaction that commits a change to the file, on any connection of
    // this process or another. Read through this connection's own handle of
    // the file and without a lock, so a value taken before rows are read is
    // never newer than those rows. Throws dao::Error.
    quint32 FileChangeCounter();

    // Nestable: the outer level is a transaction, inner levels are savepoints.
    // When SQLite rolls the whole transaction back on its own (a disk or
    // network error, a full disk), every later write, BeginTrans and
    // CommitTrans is refused with errNoTransaction until Rollback has ended
    // each open level; Rollback then only counts the levels down.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int transactionLevel() const;
    // True while a transaction is open that SQLite has rolled back.
    bool transactionLost() const;
    // The name of the innermost named unit of work open (Transaction); ""
    // when none is.
    QString unitName() const;
    // While transactionLost(): the unit of work that was innermost when the
    // loss was first met (by a refusal or a rollback), else the innermost
    // now; "" when no transaction is lost or no unit has a name.
    QString lostUnit() const;

    TableDefList& TableDefs() { return tableDefs_; }
    TableDef CreateTableDef(const QString& name);

    sqlite3* handle() const;

    // Internal: the state shared with recordsets and table definitions.
    const std::shared_ptr<detail::DbCore>& core() const { return core_; }
    explicit Database(std::shared_ptr<detail::DbCore> core);

private:
    std::shared_ptr<detail::DbCore> core_;
    TableDefList tableDefs_;
};

// How many transactions, or levels of one, have been rolled back in this
// process on any connection (also by SQLite on its own, and at a close inside
// a transaction): rows read inside one may be gone although the file's change
// counter has not moved.
quint64 RollbacksInProcess();

// Begins a transaction; rolls it back on destruction unless commit() ran.
// A unit of work may have a name ("fixing/month"): the log names it with each
// rollback, and a refusal of its lost transaction (3034) names it in the
// error, so that a transaction lost on a shared folder says which unit lost
// it.
class Transaction {
public:
    explicit Transaction(Database& db, const char* unit = nullptr);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    ~Transaction();

private:
    Database& db_;
    QString unit_;
    bool done_ = false;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    int type() const;
    bool updatable() const;

    bool Eof() const; // EOF is a C macro, hence the spelling
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long n);
    // Exact count of the records (reads the rest of the result when needed);
    // a forward-only recordset counts the records read so far.
    long RecordCount() const;

    int fieldCount() const;
    QString fieldName(int i) const;
    const Field& fieldInfo(int i) const;
    int fieldIndex(const QString& field) const; // -1 when missing (case-insensitive)
    tvn::Value value(const QString& field) const;
    tvn::Value value(int i) const;
    // The same value without a copy: valid until the recordset moves,
    // changes its record or closes. For readers that take many values of
    // every row.
    const tvn::Value& valueRef(int i) const;
    // A whole-number field (Byte, Integer, Long) as SQLite holds it: a REAL
    // as that number, where value() reads it rounded half to even as Jet
    // stored it (7.5 as 8); a whole number, a text or null as value() reads
    // it. A field of another type reads as value() reads it. For a stored
    // value that must be shown, kept or judged as it is, never as the
    // whole number it is near.
    tvn::Value storedValue(const QString& field) const;
    // Between Edit()/AddNew() and Update(); converts to the field's type.
    void setValue(const QString& field, const tvn::Value& v);
    void setValue(int i, const tvn::Value& v);

    void Edit();
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    int editMode() const;

    void setIndex(const QString& indexName);
    QString index() const;
    void Seek(const QString& comparison, const QList<tvn::Value>& keys); // "=", ">=", ">", "<=", "<"
    bool NoMatch() const;

    void FindFirst(const QString& criteria);
    void FindNext(const QString& criteria);
    void FindLast(const QString& criteria);
    void FindPrevious(const QString& criteria);

    QByteArray bookmark() const;
    void setBookmark(const QByteArray& bm);
    QByteArray lastModified() const;

    void Requery();
    void Close();
    bool isOpen() const;

    // Internal: recordsets are made by Database::OpenRecordset.
    explicit Recordset(std::unique_ptr<detail::RecordsetCore> core);

private:
    std::unique_ptr<detail::RecordsetCore> d_;
};

class Workspace {
public:
    // connect is accepted for the DAO signature and not used.
    DatabasePtr OpenDatabase(
        const QString& path, bool exclusive = false, bool readOnly = false, const QString& connect = {});
    // Act on every database this workspace opened that is still open.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

private:
    QList<std::weak_ptr<Database>> opened_;
};

namespace DBEngine {
Workspace& defaultWorkspace();
DatabasePtr CreateDatabase(const QString& path); // new empty file (refuses to overwrite: 3204)
void CompactDatabase(const QString& src, const QString& dst); // VACUUM INTO (refuses an existing dst: 3204)

// The operations below replace the database file at path with a new file
// renamed over it. Each is refused while the file is open: 3045 while a
// connection of this process has it open, 3006 naming every holder
// (host, user, process) while another process has it open. From that
// check until the new file is in place no other process can open it. A
// failure at any point leaves the old file whole.

// Compacts the file in place: VACUUM INTO tempPath (a new name beside
// path; "" for one of the engine's own), which is then renamed over path.
void CompactDatabaseInPlace(const QString& path, const QString& tempPath = {});
// What a repair did.
struct RepairOutcome {
    bool rebuilt = false; // the file was damaged and has been rebuilt
    bool rowsLost = false; // rows on damaged pages could not be read back
    QString keptAs; // where the damaged file was kept ("" when not kept)
};
// Rebuilds a damaged file from what can be read; a sound one stays as it is.
// keepDamagedAs: a new path beside it where the damaged file is kept (by a
// link to it, taken before the rebuilt file replaces it).
RepairOutcome RepairDatabase(const QString& path, const QString& keepDamagedAs = {});
// True when a session that had the file open ended without closing it (its
// process was killed or its computer stopped): its record left in the lock
// file, or a journal beside the file that no live process writes. Seen at
// the first opening of the file by this process or now; answered once.
bool TakeUncleanEnd(const QString& path);
// Puts a copy of newFile (a database file no connection has open) in the
// place of path, which may be missing, damaged or sound. The copy gets the
// old file's permissions, writable by the owner.
void ReplaceDatabase(const QString& path, const QString& newFile);

// Writes a consistent copy of the database file source into target (a
// temporary file beside target, synced and renamed over it), read under
// SQLite's shared lock through its own file handle, so that no descriptor
// of a file this process has open is ever closed by the copy.
void SnapshotDatabase(const QString& source, const QString& target);
// Opens a database file that no connection has open, read-only, and
// answers "" when PRAGMA integrity_check finds it sound, else what is
// wrong, in Japanese and without naming the file (the caller names the
// file its user knows): no database file, a damaged file (with the
// engine's first finding after it for a technician), or why it cannot be
// read.
QString IntegrityProblem(const QString& path);
// Answers "" when the size of a database file fits its header: a whole
// number of its pages, and no fewer pages than the header names (where the
// header's count is valid). Else why not, in Japanese and without naming
// the file: a file cut short, whose missing pages SQLite would read as
// zeros and so pass its integrity check with values cut. A file too short
// for the 100-byte header, or whose page size is no power of two from 512
// to 65536, is damaged. A file that is no SQLite file by its first bytes,
// or that cannot be read, is left to the opening, which tells it.
QString LengthProblem(const QString& path);
// Removes the full copies of the database file at path that a run killed
// while it compacted, repaired or replaced the file left beside it
// ("<file>.<step>-<pid>-<n>.tmp", and the caller's own temporary names:
// ownSuffixes are regular expressions of what follows the file's name),
// with their journals. Only while no process has the file open: under the
// lock a replacement takes, so no copy that is still being written goes.
// Answers the files removed; nothing when the file is missing or in use.
QStringList RemoveLeftoverCopies(const QString& path, const QStringList& ownSuffixes = {});
}

// Who this process is, as a lock file records the one who holds it
// ("host=PC1\nuser=tanaka\npid=123\nsince=2024-01-05 10:00:00\n", the time
// being now), and the name such a record gives the holder in a refusal
// ("PC1 の tanaka（プロセス 123、2024-01-05 10:00:00 から）"; "" for a record
// that names nobody). Other lock files of the program record their holders
// so as well.
QByteArray HolderRecord();
QString HolderName(const QByteArray& record);

// How long the statements of a database opened from now on wait for a lock
// another program holds before they are refused: 3 s, or milliseconds (> 0)
// set for tests that hold the file from another program (0: the 3 s again).
void setBusyTimeoutForTests(int milliseconds);

// Overwrites freed space with zeros from now on (SQLite's secure_delete), so
// that erased texts do not linger in unused parts of the file.
void SetSecureDelete(Database& db, bool on);
// Rebuilds the file of the connection (SQLite's VACUUM); outside a transaction.
void Vacuum(Database& db);

// The placeholders "?, ?, ..." of an IN list, one for each id, with the ids
// appended to params in that order: a list of ids never enters SQL text.
QString InListMarks(const QList<qint32>& ids, QList<tvn::Value>& params);

} // namespace tvn::dao
