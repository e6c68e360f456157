#pragma once

#include "import/OldDatabase.h"
#include "platform/dao/Dao.h"

#include <QHash>

namespace tvn::import {

// The earlier version's tables in a database file of the program's own
// engine: the tests' sources, and the copy of a Jet file's tables that the
// Jet reader queries.
class SqliteOldDatabase : public OldDatabase {
public:
    explicit SqliteOldDatabase(dao::DatabasePtr db);

    QStringList tables() override;
    QStringList columns(const QString& table) override;
    int columnType(const QString& table, const QString& column) override;
    std::unique_ptr<OldRows> rows(const QString& table, const QList<OldCondition>& where = {},
        const QStringList& orderBy = {}) override;

    dao::Database& database() { return *db_; }
    // Reads the list of tables again (after tables were added).
    void refresh();

private:
    // A table's usable columns in its own order, with their types by the
    // column's name in lower case: read once, as every check asks for them
    // column by column.
    struct Columns {
        QStringList names;
        QHash<QString, int> types;
    };
    // The table's name as the file holds it; "" when it is missing.
    QString tableName(const QString& table);
    // The columns of the table of that name (as tableName gives it).
    const Columns& columnsOf(const QString& name);

    dao::DatabasePtr db_;
    QStringList tables_;
    bool tablesRead_ = false;
    QHash<QString, Columns> columns_; // by the table's name in lower case
};

// A read that gives no rows.
std::unique_ptr<OldRows> NoOldRows();

// Whether a table or column name of the file can stand between brackets in
// a statement: not empty, no bracket and no control character (Jet allows
// none of these). Names that cannot are not read.
bool UsableName(const QString& name);

// The name in names equal to name without regard to case; "" when none.
QString FindName(const QStringList& names, const QString& name);

} // namespace tvn::import
