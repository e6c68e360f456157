/*
 * Helpers shared by the DAO tests. They turn a thrown engine Error into a number or text to
 * compare, build database files, read single values back, and make Field and Index definitions
 * that fit inside one call. scalar reads through the engine's own recordsets, while rawText goes
 * to the SQLite handle beneath them.
 */
#include "DaoTestUtil.h"

#include <sqlite3.h>

namespace tvn::dao::test {

int errorOf(const std::function<void()>& f)
{
    // Only the engine's Error is turned into a number; an exception of another type passes on to
    // the test.
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

QString descriptionOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.description();
    }
    return {};
}

DatabasePtr newDatabase(const tvn::test::TempDir& dir, const QString& name)
{
    return DBEngine::CreateDatabase(dir.file(name));
}

void makeBigDatabase(const QString& path, int rows, const QString& tag)
{
    auto db = DBEngine::CreateDatabase(path);
    TableDef t = db->CreateTableDef(QStringLiteral("t_big"));
    Field id = field(QStringLiteral("id"), dbLong);
    id.Attributes |= dbAutoIncrField;
    t.Fields().Append(id);
    t.Fields().Append(field(QStringLiteral("body"), dbMemo));
    db->TableDefs().Append(t);
    // One transaction spans the whole loop, because otherwise SQLite would commit each row
    // separately.
    Transaction tx(*db);
    for (int i = 0; i < rows; ++i)
        db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES (?)"), dbFailOnError,
            { tvn::Value(tag + QString::number(i) + QLatin1Char(' ') + QString(300, QLatin1Char('x'))) });
    tx.commit();
}

tvn::Value scalar(Database& db, const QString& sql, const QList<tvn::Value>& params)
{
    auto rs = db.OpenRecordset(sql, dbOpenSnapshot, 0, params);
    return rs->Eof() ? tvn::Value() : rs->value(0);
}

QString rawText(Database& db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    QString text;
    // A failed prepare, no row and a NULL column all give an empty string. The text is copied
    // before sqlite3_finalize, which ends the life of SQLite's buffer.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return text;
}

Field field(const QString& name, int type, int size, bool required, bool azl)
{
    Field f = TableDef::CreateField(name, type, size);
    f.Required = required;
    f.AllowZeroLength = azl;
    return f;
}

Index index(const QString& name, const QStringList& fields, bool primary, bool unique)
{
    Index i = TableDef::CreateIndex(name);
    i.Fields = fields;
    i.Primary = primary;
    i.Unique = unique;
    return i;
}

} // namespace tvn::dao::test
