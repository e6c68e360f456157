/*
 * Reads a source database kept in the program's own engine, and holds the name and row helpers
 * that any kind of source can share. A read starts at rows(), which matches the asked names with
 * the cached table and column lists, builds one SELECT from the file's own spellings and hands
 * back a cursor; next() must be called before a value is taken. A table or condition column that
 * cannot be matched gives an empty cursor instead of an error. The lists are filled on first use
 * and kept until refresh() drops them.
 */
#include "import/OldDatabase.h"

#include "import/SqliteOldDatabase.h"

#include <algorithm>

namespace tvn::import {

namespace {

// A read of a table that is missing, or of a condition no row can meet.
class EmptyOldRows : public OldRows {
public:
    bool next() override { return false; }
    int columnCount() const override { return 0; }
    QString columnName(int) const override { return {}; }
    const tvn::Value& value(int) const override { return null_; }

private:
    // value() answers by reference, so its null must live as long as the rows object.
    tvn::Value null_;
};

class RecordsetOldRows : public OldRows {
public:
    explicit RecordsetOldRows(dao::RecordsetPtr rs)
        : rs_(std::move(rs))
    {
    }
    bool next() override
    {
        // An opened recordset already stands on its first row; moving on the first call would skip
        // it. Two rows answer true, true, false.
        if (started_)
            rs_->MoveNext();
        started_ = true;
        return !rs_->Eof();
    }
    int columnCount() const override { return rs_->fieldCount(); }
    QString columnName(int i) const override { return rs_->fieldName(i); }
    const tvn::Value& value(int i) const override { return rs_->valueRef(i); }

private:
    dao::RecordsetPtr rs_;
    bool started_ = false;
};

} // namespace

// Escapes nothing: a "]" inside the name would end the quoting early, so names from a file pass
// UsableName first.
QString Bracketed(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

int OldRows::indexOf(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

tvn::Value OldRows::value(const QString& name) const
{
    const int i = indexOf(name);
    // A missing column and a stored null look alike here; indexOf tells them apart.
    return i < 0 ? tvn::Value() : value(i);
}

bool OldDatabase::hasTable(const QString& table)
{
    return !FindName(tables(), table).isEmpty();
}

bool OldDatabase::hasColumn(const QString& table, const QString& column)
{
    return !FindName(columns(table), column).isEmpty();
}

void OldDatabase::readWhole(const QString& table)
{
    const QString key = table.toLower();
    if (readWhole_.contains(key))
        return;
    auto r = rows(table);
    // The values are fetched only so that a damaged row throws now, before a run depends on it.
    while (r->next())
        for (int i = 0; i < r->columnCount(); ++i)
            r->value(i);
    // Marked only after the last row, so a read that threw is tried again on the next call.
    readWhole_.insert(key);
}

std::unique_ptr<OldRows> NoOldRows()
{
    return std::make_unique<EmptyOldRows>();
}

bool UsableName(const QString& name)
{
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control;
    });
}

// Answers the list's spelling, not the caller's, and the first of two names alike but for case.
QString FindName(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

SqliteOldDatabase::SqliteOldDatabase(dao::DatabasePtr db)
    : db_(std::move(db))
{
}

QStringList SqliteOldDatabase::tables()
{
    if (!tablesRead_) {
        // A read that threw part-way may have left names behind.
        tables_.clear();
        for (const QString& t : db_->TableDefs().names())
            if (UsableName(t))
                tables_ << t;
        tablesRead_ = true;
    }
    return tables_;
}

void SqliteOldDatabase::refresh()
{
    db_->TableDefs().Refresh();
    tablesRead_ = false;
    columns_.clear();
}

QString SqliteOldDatabase::tableName(const QString& table)
{
    return FindName(tables(), table);
}

// Expects the file's own spelling, from tableName. Both callers copy what they need at once, so no
// reference into the cache outlives a later insert or refresh().
const SqliteOldDatabase::Columns& SqliteOldDatabase::columnsOf(const QString& name)
{
    const QString key = name.toLower();
    auto it = columns_.constFind(key);
    if (it == columns_.constEnd()) {
        Columns read;
        const dao::TableDef def = db_->TableDefs()[name];
        for (const QString& c : def.Fields().names())
            if (UsableName(c)) {
                read.names << c;
                // The first of two names alike but for case, as FindName.
                if (!read.types.contains(c.toLower()))
                    read.types.insert(c.toLower(), def.Fields()[c].Type);
            }
        it = columns_.insert(key, read);
    }
    return *it;
}

QStringList SqliteOldDatabase::columns(const QString& table)
{
    const QString name = tableName(table);
    return name.isEmpty() ? QStringList() : columnsOf(name).names;
}

int SqliteOldDatabase::columnType(const QString& table, const QString& column)
{
    const QString name = tableName(table);
    return name.isEmpty() ? 0 : columnsOf(name).types.value(column.toLower(), 0);
}

std::unique_ptr<OldRows> SqliteOldDatabase::rows(
    const QString& table, const QList<OldCondition>& where, const QStringList& orderBy)
{
    const QString name = tableName(table);
    if (name.isEmpty())
        return NoOldRows();
    const QStringList cols = columns(name);
    if (cols.isEmpty())
        return NoOldRows();
    // Every name that reaches the statement is one the file itself gives;
    // the values are bound.
    QStringList selected;
    // Named columns instead of * keep the unusable ones out and make positions follow columns().
    for (const QString& c : cols)
        selected << Bracketed(c);
    // One arg() call fills both places, so a "%2" within a column name is not replaced in turn.
    QString sql
        = QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), Bracketed(name));
    QList<tvn::Value> params;
    QStringList conds;
    for (const OldCondition& c : where) {
        const QString col = FindName(cols, c.first);
        // Dropping the condition instead would widen the read to rows nobody asked for.
        if (col.isEmpty())
            return NoOldRows();
        // Conditions and params grow together, as the marks are bound by position. A null value
        // meets no row, since = is never true of null.
        conds << Bracketed(col) + QStringLiteral(" = ?");
        params << c.second;
    }
    if (!conds.isEmpty())
        sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    QStringList order;
    for (const QString& o : orderBy) {
        const QString col = FindName(cols, o);
        if (!col.isEmpty())
            order << Bracketed(col);
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return std::make_unique<RecordsetOldRows>(
        db_->OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params));
}

std::unique_ptr<OldDatabase> OpenSqliteOldDatabase(const QString& path)
{
    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(path, false, true);
    return std::make_unique<SqliteOldDatabase>(std::move(db));
}

} // namespace tvn::import
