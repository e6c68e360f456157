#include "DaoTestUtil.h"

namespace tvn::dao::test {

int errorOf(const std::function<void()>& f)
{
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

tvn::Value scalar(Database& db, const QString& sql, const QList<tvn::Value>& params)
{
    auto rs = db.OpenRecordset(sql, dbOpenSnapshot, 0, params);
    return rs->Eof() ? tvn::Value() : rs->value(0);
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
