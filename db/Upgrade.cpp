#include "db/Upgrade.h"

#include "db/Log.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"
#include "platform/types/Seams.h"
#include "platform/win/MsgBox.h"

#include <QDate>
#include <sqlite3.h>

namespace tvn::db {

namespace {
UpgradeHooks g_hooks;
const SeamReset resetUpgrade([] { g_hooks = UpgradeHooks(); });
// The step the driver is running, for the log ("" outside a run).
const char* g_step = "";

// The stored version as the steps compare it: the trimmed value of the
// version row ("" for a null value), or "ﾊﾞｰｼﾞｮﾝ不明" when there is no
// readable row. That text begins with a half-width katakana letter, whose
// code lies above every digit, so it compares above every version.
QString storedVersion(dao::Database& db)
{
    QString display;
    GetDBVersion(db, &display);
    return display;
}

QString describe(const std::exception& e)
{
    return QString::number(upgrade::errorNumber(e)) + u':' + upgrade::errorDescription(e);
}

// "upgrade <step>", or "upgrade" outside a run.
QString logPrefix()
{
    return *g_step ? QStringLiteral("upgrade ") + QLatin1String(g_step) : QStringLiteral("upgrade");
}

// Writes what went wrong to the log, with the error when there is one.
void warn(const QString& what, const std::exception* e = nullptr)
{
    QString text = logPrefix() + QStringLiteral(": ") + what;
    if (e)
        text += QStringLiteral(": ") + describe(*e);
    qCWarning(lcDb).noquote() << text;
}

void checkpoint(const QString& point)
{
    if (g_hooks.checkpoint)
        g_hooks.checkpoint(point);
}

// The transaction that holds the work of the running step together with its
// version row, from the step's start until its end or until the step commits
// it early (before a compaction or a dialog). A process killed on the way
// leaves the step not begun, so the next start does all of it again.
class StepTransaction {
public:
    StepTransaction(const DatabasePtr& db, const char* step)
        : step_(step)
    {
        try {
            db->BeginTrans();
        } catch (const std::exception& e) {
            warn(QStringLiteral("its transaction cannot begin, the run ends"), &e);
            return;
        }
        db_ = db;
        current_ = this;
    }
    // Still open only when the step was left by something the driver does
    // not catch (a crash simulated by a test): nothing of it stays.
    ~StepTransaction()
    {
        if (current_ == this)
            current_ = nullptr;
        if (db_ && db_->isOpen() && db_->transactionLevel() > 0) {
            try {
                db_->Rollback();
            } catch (const std::exception& e) {
                warn(QStringLiteral("its rollback failed"), &e);
            }
        }
    }
    StepTransaction(const StepTransaction&) = delete;
    StepTransaction& operator=(const StepTransaction&) = delete;

    bool open() const { return db_ != nullptr; }
    dao::Database* database() const { return db_.get(); }
    const DatabasePtr& databasePtr() const { return db_; }

    // Commits; false when the commit failed (the work is then rolled back).
    bool commit()
    {
        const DatabasePtr db = std::move(db_);
        db_.reset();
        if (current_ == this)
            current_ = nullptr;
        try {
            db->CommitTrans();
        } catch (const std::exception& e) {
            warn(QStringLiteral("its work could not be saved, the run ends"), &e);
            try {
                if (db->isOpen() && db->transactionLevel() > 0)
                    db->Rollback();
            } catch (const std::exception&) {
            }
            return false;
        }
        checkpoint(QStringLiteral("commit ") + QLatin1String(step_));
        return true;
    }

    // The transaction of the running step, or null.
    static StepTransaction* current() { return current_; }

private:
    DatabasePtr db_;
    const char* step_;
    static inline StepTransaction* current_ = nullptr;
};

using Step = bool (*)(DatabasePtr&, const QString&);
struct NamedStep {
    const char* name;
    Step run;
};

bool setPvdSvc43Flag(DatabasePtr& db, const QString&)
{
    return SetPvdSvc43Flag(db);
}
bool setPvdSvc31Flag(DatabasePtr& db, const QString&)
{
    return SetPvdSvc31Flag(db);
}

// Run only while the stored version is below "3.".
constexpr NamedStep kOldSteps[] = {
    { "UpdateDB_1_00_02a", UpdateDB_1_00_02a },
    { "UpdateDB_1_00_02b", UpdateDB_1_00_02b },
    { "FixWeeklyPlanViewIndex", FixWeeklyPlanViewIndex },
    { "UpdateDB_1_00_03", UpdateDB_1_00_03 },
    { "UpdateDB_1_00_04", UpdateDB_1_00_04 },
    { "SetPvdSvc43Flag", setPvdSvc43Flag },
    { "SetPvdSvc31Flag", setPvdSvc31Flag },
    { "UpdateDB_2_00_00", UpdateDB_2_00_00 },
    { "UpdateDB_2_00_09", UpdateDB_2_00_09 },
    { "UpdateDB_2_00_10", UpdateDB_2_00_10 },
    { "UpdateDB_2_01_00", UpdateDB_2_01_00 },
    { "UpdateDB_2_01_03b", UpdateDB_2_01_03b },
    { "UpdateDB_2_01_04", UpdateDB_2_01_04 },
};

// Run whatever the stored version; each has its own test.
constexpr NamedStep kSteps[] = {
    { "UpdateDB_3_00_00", UpdateDB_3_00_00 },
    { "UpdateDB_3_01_00", UpdateDB_3_01_00 },
    { "UpdateDB_3_02_01", UpdateDB_3_02_01 },
    { "UpdateDB_3_02_05", UpdateDB_3_02_05 },
    { "UpdateDB_3_02_10", UpdateDB_3_02_10 },
    { "UpdateDB_3_02_11", UpdateDB_3_02_11 },
    { "UpdateDB_4_00_00", UpdateDB_4_00_00 },
    { "UpdateDB_4_00_01a", UpdateDB_4_00_01a },
    { "UpdateDB_4_00_02", UpdateDB_4_00_02 },
    { "UpdateDB_4_00_07", UpdateDB_4_00_07 },
    { "UpdateDB_4_01_00", UpdateDB_4_01_00 },
    { "UpdateDB_4_01_06", UpdateDB_4_01_06 },
    { "UpdateDB_5_00_00", UpdateDB_5_00_00 },
    { "UpdateDB_5_00_04", UpdateDB_5_00_04 },
    { "UpdateDB_5_00_07", UpdateDB_5_00_07 },
};

// Names the running step for the log while it runs.
class RunningStep {
public:
    explicit RunningStep(const char* name) { g_step = name; }
    ~RunningStep() { g_step = ""; }
    RunningStep(const RunningStep&) = delete;
    RunningStep& operator=(const RunningStep&) = delete;
};

// Runs one step in its transaction; false when the run must end there (its
// work could not be begun, saved or compacted).
bool runStep(const NamedStep& step, DatabasePtr& db, const QString& stored)
{
    if (!db)
        return false;
    RunningStep naming(step.name);
    StepTransaction tx(db, step.name);
    if (!tx.open())
        return false;
    try {
        step.run(db, stored);
    } catch (const upgrade::RunEnds&) {
        return false;
    } catch (const std::exception& e) {
        // An error the step does not handle ends that step only; what it did
        // before stays.
        warn(QStringLiteral("ended by an error"), &e);
    }
    if (tx.open() && !tx.commit())
        return false;
    return db != nullptr;
}

// After a failed compaction the connection is gone; the file itself is
// whole. Reopen it quietly so that the caller and the version read go on.
void reopenAfterFailure(DatabasePtr& db)
{
    if (db)
        return;
    try {
        db = dao::DBEngine::defaultWorkspace().OpenDatabase(DbFilePath, false, false);
    } catch (const std::exception& e) {
        warn(QStringLiteral("the database cannot be opened again"), &e);
        db.reset();
    }
}
}

UpgradeHooks setUpgradeHooks(UpgradeHooks hooks)
{
    UpgradeHooks old = std::move(g_hooks);
    g_hooks = std::move(hooks);
    return old;
}

const UpgradeHooks& upgradeHooks()
{
    return g_hooks;
}

QString UpgradeDataBase(DatabasePtr& db)
{
    QString result;
    if (db) {
        const QString stored = storedVersion(*db);
        bool going = true;
        if (versionBelow(stored, QStringLiteral("3."))) {
            for (const NamedStep& step : kOldSteps)
                if (!(going = runStep(step, db, stored)))
                    break;
        }
        if (going) {
            for (const NamedStep& step : kSteps)
                if (!(going = runStep(step, db, stored)))
                    break;
        }
        reopenAfterFailure(db);
        result = db ? storedVersion(*db) : QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明");
        // Tables newer than the last version step join a file that has come
        // all the way; a file stopped short of it waits for its steps.
        if (going && db && result == kCurrentSchemaVersion)
            runStep({ "AddMissingTables", AddMissingTables }, db, stored);
    } else {
        result = QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明");
    }
    if (g_hooks.showVersion)
        g_hooks.showVersion(result);
    return result;
}

namespace upgrade {

void commitStepWork(dao::Database& db)
{
    StepTransaction* tx = StepTransaction::current();
    if (tx && tx->database() == &db && !tx->commit())
        throw RunEnds {};
}

void compact(dao::DatabasePtr& db)
{
    commitStepWork(*db);
    try {
        if (g_hooks.compact)
            g_hooks.compact(db);
        else
            CompactMainDataBase(db);
    } catch (const dao::Error& e) {
        // Refused while another user has the file open: say who; the next
        // start tries again.
        if (e.number() == dao::errDatabaseLocked || e.number() == dao::errTableLocked)
            showError(e);
        warn(QStringLiteral("the compaction failed, the run ends"), &e);
        throw RunEnds {};
    } catch (const std::exception& e) {
        warn(QStringLiteral("the compaction failed, the run ends"), &e);
        throw RunEnds {};
    }
    if (!db) {
        warn(QStringLiteral("the compacted file was not opened again, the run ends"));
        throw RunEnds {};
    }
}

StepPart::StepPart()
{
    StepTransaction* tx = StepTransaction::current();
    if (!tx || !tx->open() || !tx->database()->isOpen())
        return;
    if (tx->database()->transactionLost()) {
        warn(QStringLiteral("its transaction was lost, the run ends"));
        throw RunEnds {};
    }
    try {
        tx->database()->BeginTrans();
    } catch (const std::exception& e) {
        logSkipped(e, QStringLiteral("beginning a part of the step"));
        return;
    }
    db_ = tx->databasePtr();
    level_ = db_->transactionLevel();
}

StepPart::~StepPart()
{
    if (!db_)
        return;
    try {
        while (db_->isOpen() && db_->transactionLevel() >= level_)
            db_->Rollback();
    } catch (const std::exception& e) {
        warn(QStringLiteral("a part of the step could not be rolled back"), &e);
    }
}

void StepPart::keep()
{
    if (!db_)
        return;
    // On a failure the part stays for undo().
    if (db_->isOpen() && db_->transactionLevel() == level_)
        db_->CommitTrans();
    db_.reset();
}

void StepPart::undo()
{
    if (!db_)
        return;
    const DatabasePtr db = std::move(db_);
    db_.reset();
    try {
        while (db->isOpen() && db->transactionLevel() >= level_)
            db->Rollback();
    } catch (const std::exception& e) {
        warn(QStringLiteral("a part of the step could not be rolled back, the run ends"), &e);
        throw RunEnds {};
    }
    if (db->isOpen() && db->transactionLost()) {
        warn(QStringLiteral("its transaction was lost, the run ends"));
        throw RunEnds {};
    }
}

void logSkipped(const std::exception& e, const QString& what)
{
    warn(what.isEmpty() ? QStringLiteral("passed over a failure")
                        : QStringLiteral("passed over a failure (") + what + u')',
        &e);
}

std::optional<dao::TableDef> findTable(dao::Database& db, const QString& name)
{
    try {
        auto& defs = db.TableDefs();
        if (!defs.contains(name))
            return std::nullopt;
        return defs[name];
    } catch (const std::exception& e) {
        logSkipped(e, QStringLiteral("reading the definition of ") + name);
        return std::nullopt;
    }
}

namespace {
// True when SQLite finds the table (and the column, when one is named);
// false when either does not exist.
bool findInSchema(dao::Database& db, const QString& table, const QString* column)
{
    const QByteArray t = table.toUtf8();
    const QByteArray c = column ? column->toUtf8() : QByteArray();
    const int rc = sqlite3_table_column_metadata(db.handle(), "main", t.constData(),
        column ? c.constData() : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    if (rc == SQLITE_ERROR)
        return false; // no such table or column
    throw dao::Error(dao::errSyntax, QString::fromUtf8(sqlite3_errmsg(db.handle())));
}

bool isRowIdName(const QString& name)
{
    for (const char* n : { "rowid", "oid", "_rowid_" })
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

bool tableExists(dao::Database& db, const QString& table)
{
    return findInSchema(db, table, nullptr);
}

bool fieldExists(dao::Database& db, const QString& table, const QString& field)
{
    // SQLite finds the row id's own names on a table that does not declare
    // them; those are looked for among the declared fields.
    if (isRowIdName(field)) {
        const auto def = findTable(db, table);
        return def && def->Fields().contains(field);
    }
    return findInSchema(db, table, &field);
}

bool lacksAnyField(dao::Database& db, const QString& table, const QStringList& fields)
{
    try {
        if (!tableExists(db, table))
            return false;
        for (const QString& f : fields)
            if (!fieldExists(db, table, f))
                return true;
        return false;
    } catch (const std::exception&) {
        return true; // the step's own look-up meets the failure and reports it
    }
}

bool hasTable(dao::Database& db, const QString& name)
{
    try {
        return tableExists(db, name);
    } catch (const std::exception& e) {
        logSkipped(e, QStringLiteral("looking for the table ") + name);
        return false;
    }
}

bool hasRow(dao::Database& db, const QString& sql, const QList<tvn::Value>& params)
{
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, params);
    return !rs->Eof();
}

dao::Field textField(const QString& name, int size, bool allowZeroLength)
{
    dao::Field f = dao::TableDef::CreateField(name, dao::dbText, size);
    f.Required = false;
    f.AllowZeroLength = allowZeroLength;
    return f;
}

dao::Field memoField(const QString& name, bool allowZeroLength)
{
    dao::Field f = dao::TableDef::CreateField(name, dao::dbMemo);
    f.Required = false;
    f.AllowZeroLength = allowZeroLength;
    return f;
}

static dao::Field plainField(const QString& name, int type)
{
    dao::Field f = dao::TableDef::CreateField(name, type);
    f.Required = false;
    f.AllowZeroLength = false;
    return f;
}

dao::Field integerField(const QString& name)
{
    return plainField(name, dao::dbInteger);
}
dao::Field longField(const QString& name)
{
    return plainField(name, dao::dbLong);
}
dao::Field currencyField(const QString& name)
{
    return plainField(name, dao::dbCurrency);
}
dao::Field dateField(const QString& name)
{
    return plainField(name, dao::dbDate);
}

dao::Field autoNumberField(const QString& name)
{
    dao::Field f = plainField(name, dao::dbLong);
    f.Attributes = dao::dbAutoIncrField;
    return f;
}

dao::Field required(dao::Field f)
{
    f.Required = true;
    return f;
}

dao::Field withDefault(dao::Field f, const QString& value)
{
    f.DefaultValue = value;
    return f;
}

dao::Field fieldByPrefix(const QString& name)
{
    const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
    if (first == u'D')
        return dateField(name);
    if (first == u'N')
        return longField(name);
    return textField(name, 255, true);
}

bool addIfMissing(dao::TableDef& table, const dao::Field& field)
{
    if (table.Fields().contains(field.Name))
        return false;
    table.Fields().Append(field);
    return true;
}

int errorNumber(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        return d->number();
    return 0;
}

QString errorDescription(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        return d->description();
    return QString::fromLocal8Bit(e.what());
}

void showError(const std::exception& e, const QString& firstLine)
{
    QString text = QString::number(errorNumber(e)) + u':' + errorDescription(e);
    if (!firstLine.isEmpty())
        text = firstLine + u'\n' + text;
    win::MsgBox(text, win::vbCritical | win::vbOKOnly);
}

void writeVersion(dao::Database& db, const QString& version)
{
    // False also when the stored version is that or later already; a failed
    // write has been shown, and inside a lost transaction the commit is
    // refused.
    static_cast<void>(SetDBVersion(db, version));
    checkpoint(QStringLiteral("version ") + version);
}

tvn::DateTime farFutureEnd()
{
    return tvn::DateTime::fromDate(QDate(2087, 12, 31));
}

} // namespace upgrade

} // namespace tvn::db
