/*
 * Builds a new database file from table descriptions held as plain values. The column and index
 * builders fill the specs, currentTables joins the lists of the subsystems, fieldOf and
 * createTables turn them into catalogue objects, and seed writes the first rows. Both functions
 * that make a file follow the same path: refuse an existing file, open a transaction, create the
 * tables, seed, commit, close. The order matters, because the rows and views need their tables.
 */
#include "db/Schema.h"

#include "db/MainDatabase.h"
#include "db/ShippedMasters.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace tvn::db {

namespace {
ColumnSpec column(const QString& name, int type, int size = 0)
{
    ColumnSpec c;
    c.name = name;
    c.type = type;
    c.size = size;
    return c;
}

// Tables whose rows the template carries for the upgrade of old files: the
// template table has the columns of the live one under another name.
TableSpec renamed(TableSpec t, const QString& name)
{
    t.name = name;
    // A secondary index takes the new table name in front: an index pat_ym would become
    // m_svc_cd_200904_pat_ym. The primary index keeps its name.
    for (auto& i : t.indexes)
        if (!i.primary)
            i.name = name + u'_' + i.name;
    return t;
}

// The pointer leads into the caller's list and is good only while that list lives unchanged. Names
// are compared with case, and one that is not there gives nullptr.
const TableSpec* find(const QList<TableSpec>& tables, const QString& name)
{
    for (const auto& t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

void seed(dao::Database& db)
{
    // A new file without its version row would read as of no version.
    if (!SetDBVersion(db, kCurrentSchemaVersion))
        throw dao::Error(dao::errEngine, QStringLiteral("バージョンを書き込めませんでした。"));
    db.Execute(QStringLiteral("INSERT INTO m_user_fac_type (fac_type) VALUES ('1')"));
    createViews(db);
    seedPublicExpenseKinds(db);
    seedScheduleMasters(db);
    seedServiceCodeMasters(db);
}

dao::DatabasePtr createEmpty(const QString& path)
{
    // The check comes before the create call, so a database already at this path is not replaced.
    if (QFile::exists(path))
        throw dao::Error(dao::errTableExists, QStringLiteral("ファイル '%1' は既に存在します。").arg(path));
    return dao::DBEngine::CreateDatabase(path);
}
}

ColumnSpec Text(const QString& name, int size)
{
    return column(name, dao::dbText, size);
}
ColumnSpec Memo(const QString& name)
{
    return column(name, dao::dbMemo);
}
ColumnSpec Byte(const QString& name)
{
    return column(name, dao::dbByte);
}
ColumnSpec Integer(const QString& name)
{
    return column(name, dao::dbInteger);
}
ColumnSpec Long(const QString& name)
{
    return column(name, dao::dbLong);
}
ColumnSpec Cur(const QString& name)
{
    return column(name, dao::dbCurrency);
}
ColumnSpec Dbl(const QString& name)
{
    return column(name, dao::dbDouble);
}
ColumnSpec Date(const QString& name)
{
    return column(name, dao::dbDate);
}
ColumnSpec YesNo(const QString& name)
{
    return column(name, dao::dbBoolean);
}

ColumnSpec AutoNumber(const QString& name)
{
    ColumnSpec c = column(name, dao::dbLong);
    c.autoIncrement = true;
    return c;
}

// The spec comes in by value and goes out changed, so the builders nest:
// required(withDefault(Long(name), value)) sets both on one column.
ColumnSpec withDefault(ColumnSpec c, const QString& value)
{
    c.defaultValue = value;
    return c;
}

ColumnSpec required(ColumnSpec c)
{
    c.required = true;
    return c;
}

IndexSpec PrimaryKey(const QStringList& fields)
{
    // The two flags are primary and then unique, in the field order of IndexSpec.
    return IndexSpec { QStringLiteral("PrimaryKey"), fields, true, true };
}
IndexSpec UniqueIndex(const QString& name, const QStringList& fields)
{
    return IndexSpec { name, fields, false, true };
}
IndexSpec PlainIndex(const QString& name, const QStringList& fields)
{
    return IndexSpec { name, fields, false, false };
}

QList<TableSpec> currentTables()
{
    QList<TableSpec> all;
    all += foundationTables();
    all += masterTables();
    all += scheduleTables();
    all += serviceCodeTables();
    all += medicalTables();
    all += claimTables();
    all += claimOutputTables();
    all += documentTables();
    all += voucherTables();
    return all;
}

dao::Field fieldOf(const ColumnSpec& c)
{
    dao::Field f;
    f.Name = c.name;
    f.Type = c.type;
    // Only text carries a size: Text(name, 10) gives 10, while a memo or a number gives 0 whatever
    // the spec holds.
    f.Size = c.type == dao::dbText ? c.size : 0;
    f.Required = c.required;
    // allowZeroLength is true by default in a spec, number columns included, so it is masked here
    // for types that hold no text.
    f.AllowZeroLength = c.allowZeroLength && (c.type == dao::dbText || c.type == dao::dbMemo);
    f.DefaultValue = c.defaultValue;
    f.Attributes = c.autoIncrement ? dao::dbAutoIncrField : dao::dbVariableField;
    return f;
}

void createTables(dao::Database& db, const QList<TableSpec>& tables)
{
    for (const TableSpec& table : tables) {
        dao::TableDef tdf = db.CreateTableDef(table.name);
        for (const ColumnSpec& c : table.columns)
            tdf.Fields().Append(fieldOf(c));
        for (const IndexSpec& i : table.indexes) {
            dao::Index idx;
            idx.Name = i.name;
            idx.Fields = i.fields;
            idx.Primary = i.primary;
            idx.Unique = i.unique || i.primary;
            tdf.Indexes().Append(idx);
        }
        db.TableDefs().Append(tdf);
    }
}

void insertShippedRows(dao::Database& db, const QList<TableSpec>& tables, const ShippedTable& shipped)
{
    const TableSpec* spec = find(tables, shipped.table);
    if (!spec)
        throw std::runtime_error(QStringLiteral("no table %1").arg(shipped.table).toStdString());
    // Column names cannot be bound as parameters and are joined into the SQL text, so each must
    // match a spec column exactly, case included, before the statement is built.
    for (const QString& column : shipped.columns)
        if (std::none_of(spec->columns.begin(), spec->columns.end(),
                [&](const ColumnSpec& c) { return c.name == column; }))
            throw std::runtime_error(
                QStringLiteral("%1 has no column %2").arg(shipped.table, column).toStdString());
    const QString sql = QStringLiteral("INSERT INTO ") + spec->name + QStringLiteral(" (")
        + shipped.columns.join(u',') + QStringLiteral(") VALUES (")
        + QStringList(shipped.columns.size(), QStringLiteral("?")).join(u',') + QStringLiteral(")");
    // An empty field of a number column is no value.
    QList<bool> numeric;
    for (const QString& column : shipped.columns)
        for (const ColumnSpec& c : spec->columns)
            if (c.name == column)
                numeric << (c.type != dao::dbText && c.type != dao::dbMemo);
    for (const QStringList& row : shipped.rows) {
        QList<tvn::Value> values;
        // numeric runs parallel to the columns, so a row must not have more fields than there are
        // columns. With a number and a text column, two empty fields become a null and an empty
        // text; a filled number is passed as its text.
        for (int i = 0; i < row.size(); ++i)
            values << (numeric[i] && row[i].isEmpty() ? tvn::Value() : tvn::Value(row[i]));
        db.Execute(sql, dao::dbFailOnError, values);
    }
}

void createNewDatabase(const QString& path)
{
    dao::DatabasePtr db = createEmpty(path);
    dao::Transaction tx(*db, "db/createNewDatabase");
    createTables(*db, currentTables());
    seed(*db);
    tx.commit();
    db->Close();
}

void createTemplateDatabase(const QString& path)
{
    const QList<TableSpec> tables = currentTables();
    QList<TableSpec> withTemplates = tables;
    // find looks in tables while withTemplates grows, so the append does not disturb its pointer.
    // A copy takes its columns and indexes from the live spec and so follows any change made
    // there.
    for (const auto& [live, copy] : { std::pair { u"m_svc_cd", u"m_svc_cd_200904" },
             { u"m_pub_exp_matrix", u"m_pub_exp_matrix_200904" } })
        if (const TableSpec* t = find(tables, QString::fromUtf16(live)))
            withTemplates += renamed(*t, QString::fromUtf16(copy));
    dao::DatabasePtr db = createEmpty(path);
    dao::Transaction tx(*db, "db/createTemplateDatabase");
    createTables(*db, withTemplates);
    // seed has to come before the two copies below, which read the live masters: straight after
    // createTables these are still empty.
    seed(*db);
    // The coverage an old file receives in the upgrade to 2.00.00 is the one a new file ships with.
    db->Execute(QStringLiteral("INSERT INTO m_pub_exp_matrix_200904 (ins_type, pub_exp_no, svc_type_cd) "
                               "SELECT ins_type, pub_exp_no, svc_type_cd FROM m_pub_exp_matrix"));
    // So is the service-code master, which holds the key code 136101 the step looks for.
    db->Execute(QStringLiteral("INSERT INTO m_svc_cd_200904 (svc_cd, svc_nm, addition_flg, svc_pts) "
                               "SELECT svc_cd, svc_nm, addition_flg, svc_pts FROM m_svc_cd"));
    tx.commit();
    db->Close();
}

} // namespace tvn::db
