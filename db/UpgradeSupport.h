#pragma once

// Shared pieces of the upgrade steps: catalogue look-ups, field builders, the
// error boxes and the compaction that ends a run when it fails.

#include "platform/dao/Dao.h"

#include <QString>
#include <exception>
#include <optional>

namespace tvn::db::upgrade {

// Thrown by compact() when the compaction failed. Not a std::exception, so
// the statement-by-statement error skipping of the steps lets it through to
// the driver, which ends the run.
struct CompactionFailed { };

// Compacts the file through the installed compaction (CompactMainDataBase by
// default); db is the reopened connection afterwards. Throws CompactionFailed.
void compact(dao::DatabasePtr& db);

// The table's live definition, or nullopt when the table does not exist or
// the catalogue cannot be read.
std::optional<dao::TableDef> findTable(dao::Database& db, const QString& name);
bool hasTable(dao::Database& db, const QString& name);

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

// Runs f; false (and nothing else) when it throws a std::exception. A
// CompactionFailed passes through.
template <class F> bool attempt(F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception&) {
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
