#pragma once

// Shared pieces of the upgrade steps: catalogue look-ups, field builders, the
// error boxes, the commit of a step's work and the compaction that ends a run
// when it fails.

#include "platform/dao/Dao.h"

#include <QString>
#include <exception>
#include <optional>

namespace tvn::db::upgrade {

// Thrown when the work of a step cannot be kept: its commit or the
// compaction after it failed. Not a std::exception, so the statement-by-
// statement error skipping of the steps lets it through to the driver, which
// ends the run there: no later step runs and no later version is written, so
// the next start tries again.
struct RunEnds { };

// Commits the work of the running step so far, its version row included: the
// driver runs each step in one transaction. What the step does afterwards
// runs outside it (a compaction, a dialog, another subsystem's work). Does
// nothing when no step transaction is open on db (a step called on its own).
// Throws RunEnds when the commit failed; the work is then rolled back.
void commitStepWork(dao::Database& db);

// Commits the step's work (commitStepWork), then compacts the file through
// the installed compaction (CompactMainDataBase by default); db is the
// reopened connection afterwards. A compaction cannot run inside a
// transaction, so a step calls it last, after writing its version. Throws
// RunEnds.
void compact(dao::DatabasePtr& db);

// Whether the file has the table, and the table the field, answered from the
// schema SQLite keeps for the connection: no statement runs and no table
// definition is loaded, so the tests that run at every start stay cheap.
// Names compare without regard to case, as the catalogue's do. Throw
// dao::Error when the schema cannot be read.
bool tableExists(dao::Database& db, const QString& table);
bool fieldExists(dao::Database& db, const QString& table, const QString& field);
// True when the table exists and lacks at least one of the fields: only then
// has a step that adds missing fields anything to do with the table. True
// also when the schema cannot be read, so that the step's own look-up meets
// the failure and reports it as before.
bool lacksAnyField(dao::Database& db, const QString& table, const QStringList& fields);

// The table's live definition, or nullopt when the table does not exist or
// the catalogue cannot be read.
std::optional<dao::TableDef> findTable(dao::Database& db, const QString& name);
bool hasTable(dao::Database& db, const QString& name);
// True when the query finds at least one row.
bool hasRow(dao::Database& db, const QString& sql, const QList<tvn::Value>& params = {});

// New field objects (Required off, appended at the end of the table).
dao::Field textField(const QString& name, int size, bool allowZeroLength);
dao::Field memoField(const QString& name, bool allowZeroLength);
dao::Field integerField(const QString& name);
dao::Field longField(const QString& name);
dao::Field currencyField(const QString& name);
dao::Field dateField(const QString& name);
dao::Field autoNumberField(const QString& name);
dao::Field required(dao::Field f);
dao::Field withDefault(dao::Field f, const QString& value);
// The name-prefix rule: "t..." Text 255 with the empty text allowed, "d..."
// Date, "n..." Long.
dao::Field fieldByPrefix(const QString& name);

// Appends the field when the table has none of that name; true when added.
// Throws dao::Error when the append fails.
bool addIfMissing(dao::TableDef& table, const dao::Field& field);

// Writes a failure that a step passes over to the log (lcDb), with the
// running step's name and what is given.
void logSkipped(const std::exception& e, const QString& what = {});

// The part of the running step that one attempt() runs: a savepoint in the
// step's transaction, so that a failure passed over takes back only what
// the part wrote. Outside a step transaction it does nothing.
class StepPart {
public:
    // Throws RunEnds when the step's transaction is lost already.
    StepPart();
    // Rolls the part back unless keep() or undo() ran (something the step
    // does not catch is on its way).
    ~StepPart();
    StepPart(const StepPart&) = delete;
    StepPart& operator=(const StepPart&) = delete;
    void keep();
    // Rolls the part back. Throws RunEnds when the failure made SQLite roll
    // back the whole step transaction (a disk or network error): the step's
    // work is gone, so nothing more of it, its version least of all, may be
    // written.
    void undo();

private:
    dao::DatabasePtr db_;
    int level_ = 0;
};

// Runs f in a part of its own (StepPart); false when it throws a
// std::exception, which is logged and otherwise passed over, the part's
// writes rolled back. A RunEnds passes through. f must not commit the
// step's work (commitStepWork, compact).
template <class F> bool attempt(F&& f)
{
    StepPart part;
    try {
        f();
        part.keep();
        return true;
    } catch (const std::exception& e) {
        logSkipped(e);
        part.undo();
        return false;
    }
}

// The error's number, ":" and its description (critical icon, OK, the
// program's title), preceded by firstLine and a line break when given.
void showError(const std::exception& e, const QString& firstLine = {});
int errorNumber(const std::exception& e);
QString errorDescription(const std::exception& e);

// The version a step writes; the write reports its own errors.
void writeVersion(dao::Database& db, const QString& version);

// The far-future end date (H99/12/31) that old rows used for an open end.
tvn::DateTime farFutureEnd();

} // namespace tvn::db::upgrade
