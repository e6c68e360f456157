#pragma once

#include "import/SourceTables.h"
#include "platform/dao/Error.h"
#include "platform/types/Value.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace tvn::import {

// The rows one read of the earlier version's database gives, one at a time.
class OldRows {
public:
    virtual ~OldRows() = default;
    // Moves to the next row (the first on the first call); false after the
    // last. Throws dao::Error when the file cannot be read.
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    // The current row's value; valid until next().
    virtual const tvn::Value& value(int i) const = 0;

    // The column's position (names compared without regard to case); -1
    // when the table has no such column.
    int indexOf(const QString& name) const;
    // The current row's value of the named column; null when there is none.
    tvn::Value value(const QString& name) const;
};

// A condition of a read: the column equals the value.
using OldCondition = std::pair<QString, tvn::Value>;

// The database file of the earlier version (Tavenna Ver.4), opened read-only.
// Its tables and columns carry the names the current database uses for what
// is taken over; an early file may lack tables and columns, so every read
// tells a missing table or column apart instead of failing. Table and column
// names are compared without regard to case. Failures to read the file throw
// dao::Error.
class OldDatabase {
public:
    virtual ~OldDatabase() = default;
    // The user tables, as the file names them.
    virtual QStringList tables() = 0;
    // The table's columns in the table's own order; empty when the table is
    // missing.
    virtual QStringList columns(const QString& table) = 0;
    // The column's type as the file stores it (a dao::DataType: dbText for
    // text and memo alike where the file does not tell them apart); 0 when
    // the table or the column is missing.
    virtual int columnType(const QString& table, const QString& column) = 0;
    // The rows of the table that meet every condition, ordered by the
    // columns of orderBy (ascending, texts as the current database orders
    // them), else in the order the file holds them. A missing table, or a
    // condition on a column the table lacks, gives no rows; an order column
    // it lacks is passed over.
    virtual std::unique_ptr<OldRows> rows(
        const QString& table, const QList<OldCondition>& where = {}, const QStringList& orderBy = {})
        = 0;

    bool hasTable(const QString& table);
    // Whether the table exists and has the column.
    bool hasColumn(const QString& table, const QString& column);

    // Reads every row and value of the table through to its end, once for
    // each opening: a table read whole before is not read again. A missing
    // table reads as empty. Throws dao::Error when the file cannot be read.
    virtual void readWhole(const QString& table);

private:
    QSet<QString> readWhole_; // the tables read whole, by name in lower case
};

// A source that was found but cannot be read: a table of it is damaged or
// it is cut short, its reader crashed or ran out of time, or the program
// failed on its own (the temporary folder is full or cannot be written, the
// session's limit of file sizes stops the copy, the reader is missing or was
// called wrongly). The description names the cause (the table, the file, the
// folder, the limit or the reader).
class UnreadableSource : public dao::Error {
public:
    using dao::Error::Error;
};

// The name between brackets, as a statement names a table or column.
QString Bracketed(const QString& name);

// Opens a Jet database file (Access 2000 or 97 format; a relative path is
// taken from the current folder), read-only: the reader program copies the
// tables (SourceTables() unless named) into a staging folder, each whole,
// before anything is answered, so a damaged file is refused here and never
// reaches a run. The reader ends with the program, the folder goes when the
// source is closed, and the folders that killed programs left go first.
// tables() answers the tables copied (those the file has). How the reader
// ended is logged ("tvn.import"). Throws dao::Error: errFileNotFound when
// there is no file, errUnrecognizedFormat when it is no Jet database, and
// UnreadableSource when it cannot be read whole.
std::unique_ptr<OldDatabase> OpenJetOldDatabase(
    const QString& path, const QStringList& tables = SourceTables());

// Test seam: the reader program to start (when not empty; else
// tvn-jet-reader beside the running program) and its time limit in
// milliseconds (when above 0; else one that grows with the file's size).
struct JetReaderForTests {
    QString program;
    int timeLimitMs = 0;
};
void SetJetReaderForTests(const JetReaderForTests& reader);
// Test seam for the kill tests: what is called when the staging folder is
// held, before the reader starts, and when the reader has started, with its
// process id (either may be empty).
struct JetReaderStepsForTests {
    std::function<void(const QString& folder)> folderHeld;
    std::function<void(qint64 pid)> readerStarted;
};
void SetJetReaderStepsForTests(const JetReaderStepsForTests& steps);

// Opens a database file of the program's own engine that holds the earlier
// version's tables (with their Jet types), read-only: the form in which the
// tests keep most of their sources. Throws dao::Error.
std::unique_ptr<OldDatabase> OpenSqliteOldDatabase(const QString& path);

} // namespace tvn::import
