#include "tests/import/ImportFixture.h"

#include "db/Schema.h"

#include <stdexcept>

namespace tvn::test {

namespace {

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

} // namespace

JetTableData OldTable(const QString& name, const QStringList& without, const QList<JetColumn>& extra)
{
    for (const db::TableSpec& t : db::currentTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        JetTableData out { t.name, {}, {} };
        for (const db::ColumnSpec& c : t.columns)
            if (!without.contains(c.name, Qt::CaseInsensitive))
                out.columns << JetColumn { c.name, jetTypeOf(c), c.size > 0 ? c.size : 255 };
        out.columns << extra;
        return out;
    }
    // A table the current database lacks: only its extra columns.
    return { name, extra, {} };
}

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

QString ImportTest::writeSource(OldForm form, const QList<JetTableData>& tables)
{
    const QString path = dir.file(QStringLiteral("v4_%1.tvn").arg(++sources_));
    WriteOldFile(form, path, tables);
    return path;
}

std::unique_ptr<import::OldDatabase> ImportTest::openSource(OldForm form, const QString& path)
{
    return form == OldForm::Jet ? import::OpenJetOldDatabase(path) : import::OpenSqliteOldDatabase(path);
}

dao::DatabasePtr ImportTest::openCurrent()
{
    return dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

QStringList ImportTest::rowsOf(const QString& sql, const QList<Value>& params)
{
    dao::DatabasePtr db = openCurrent();
    dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values << rs->value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace tvn::test
