/*
 * Builds tables of the earlier version in memory and writes them in either form of the test
 * database. OldTable takes the columns from the current schema, AddOldRow fills rows by column
 * name, and WriteOldFile passes the finished tables to the Jet writer or to writeSqlite. JetType
 * is the common ground: jetTypeOf maps the schema's dao codes to it, and daoType maps it back for
 * the program's own engine. Columns have to be settled before rows are added, because a row gets
 * its length from the column list of that moment.
 */
#include "tests/import/OldSource.h"

#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/dao/ForeignTypes.h"

#include <stdexcept>

namespace tvn::test {

namespace {

int daoType(JetType t)
{
    switch (t) {
    case JetType::Bool:
        return dao::dbBoolean;
    case JetType::Byte:
        return dao::dbByte;
    case JetType::Integer:
        return dao::dbInteger;
    case JetType::Long:
        return dao::dbLong;
    case JetType::Currency:
        return dao::dbCurrency;
    case JetType::Single:
        return dao::dbSingle;
    case JetType::Double:
        return dao::dbDouble;
    case JetType::Date:
        return dao::dbDate;
    case JetType::Text:
        return dao::dbText;
    case JetType::Memo:
        return dao::dbMemo;
    case JetType::Guid:
        return dao::dbGUID;
    case JetType::Decimal:
        return dao::dbDecimal;
    }
    return dao::dbText;
}

// One transaction spans the tables and their rows, so commit has to come before Close, and an
// exception on the way skips it.
void writeSqlite(const QString& path, const QList<JetTableData>& tables)
{
    dao::DBEngine::CreateDatabase(path);
    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    dao::Transaction tx(*db);
    for (const JetTableData& t : tables) {
        dao::TableDef def = db->CreateTableDef(t.name);
        QStringList names;
        for (const JetColumn& c : t.columns) {
            dao::Field f
                = dao::TableDef::CreateField(c.name, daoType(c.type), c.type == JetType::Text ? c.size : 0);
            // The rows may hold empty strings beside nulls, and a DAO text field without this flag
            // refuses an empty string.
            f.AllowZeroLength = true;
            def.Fields().Append(f);
            names << QLatin1Char('[') + c.name + QLatin1Char(']');
        }
        db->TableDefs().Append(def);
        // Columns a and b of table t give INSERT INTO [t] ([a], [b]) VALUES (?, ?), with the
        // values bound in column order.
        const QString insert
            = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                  .arg(t.name, names.join(QStringLiteral(", ")),
                      QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        for (const QList<tvn::Value>& row : t.rows) {
            // Works on a copy, as the caller's tables are const. A row must not be longer than the
            // column list, since i indexes both.
            QList<tvn::Value> values = row;
            // Jet has no null yes/no value: it reads as No.
            for (qsizetype i = 0; i < values.size(); ++i)
                if (t.columns[i].type == JetType::Bool && values[i].isNull())
                    values[i] = false;
            db->Execute(insert, dao::dbFailOnError, values);
        }
    }
    tx.commit();
    db->Close();
}

} // namespace

namespace {

// Never answers Guid or Decimal: a column gets those only when a caller asks for them.
JetType jetTypeOf(const db::ColumnSpec& c)
{
    switch (c.type) {
    case dao::dbBoolean:
        return JetType::Bool;
    case dao::dbByte:
        return JetType::Byte;
    case dao::dbInteger:
        return JetType::Integer;
    case dao::dbLong:
        return JetType::Long;
    case dao::dbCurrency:
        return JetType::Currency;
    case dao::dbSingle:
        return JetType::Single;
    case dao::dbDouble:
        return JetType::Double;
    case dao::dbDate:
        return JetType::Date;
    case dao::dbMemo:
        return JetType::Memo;
    default:
        return JetType::Text;
    }
}

// The columns to which the earlier version gave another type than the
// current schema does: the instruction history kept its patient in a
// 16-bit Integer.
struct EarlierType {
    const char* table;
    const char* column;
    JetType type;
};
constexpr EarlierType kEarlierTypes[] = { { "m_med_sijisho_hist", "pat_id", JetType::Integer } };

JetType earlierTypeOf(const QString& table, const db::ColumnSpec& c)
{
    for (const EarlierType& e : kEarlierTypes)
        if (table.compare(QLatin1String(e.table), Qt::CaseInsensitive) == 0
            && c.name.compare(QLatin1String(e.column), Qt::CaseInsensitive) == 0)
            return e.type;
    return jetTypeOf(c);
}

} // namespace

// The table takes the schema's spelling of its name, and the extra columns come last. Naming a
// column in both without and extra therefore replaces its type and moves it to the end.
JetTableData OldTable(const QString& name, const QStringList& without, const QList<JetColumn>& extra)
{
    for (const db::TableSpec& t : db::currentTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        JetTableData out { t.name, {}, {} };
        for (const db::ColumnSpec& c : t.columns)
            if (!without.contains(c.name, Qt::CaseInsensitive))
                out.columns << JetColumn { c.name, earlierTypeOf(t.name, c), c.size > 0 ? c.size : 255 };
        out.columns << extra;
        return out;
    }
    // A table the current database lacks: only its extra columns.
    return { name, extra, {} };
}

// Starts from a row of nulls, so the order of the pairs does not matter, and a name given twice
// keeps its last value. An unknown name throws before the row is appended, which leaves the table
// as it was.
void AddOldRow(JetTableData& t, const QList<std::pair<QString, Value>>& values)
{
    QList<Value> row(t.columns.size());
    for (const auto& [name, value] : values) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0)
            throw std::logic_error(("no column " + name + " in " + t.name).toStdString());
        row[at] = value;
    }
    t.rows << row;
}

void WriteOldFile(OldForm form, const QString& path, const QList<JetTableData>& tables)
{
    if (form == OldForm::Jet)
        WriteJetFile(path, tables);
    else
        writeSqlite(path, tables);
}

} // namespace tvn::test
