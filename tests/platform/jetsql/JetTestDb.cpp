/*
 * Turns Jet SQL or plain SQLite SQL into tagged result strings, so that a test can compare a whole
 * answer as text. Jet text goes through the translator first, and a dao::Error from it is caught
 * and returned as an error string. The SQL then runs on the object's own connection and cell
 * writes the values. eval reads a single value, while query and rawQuery share run for whole
 * result sets.
 */
#include "JetTestDb.h"

#include "platform/dao/Error.h"
#include "platform/dao/JetFunctions.h"
#include "platform/dao/JetSql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tvn::test {

namespace {
// The tag follows the type SQLite reports, not the value: 3 gives "int:3" and 3.0 gives "real:3".
// Fifteen significant digits keep binary noise out, so 0.1 + 0.2 reads "real:0.3".
QString cell(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QStringLiteral("int:") + QString::number(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return QStringLiteral("real:") + QString::number(sqlite3_column_double(st, i), 'g', 15);
    default:
        return QStringLiteral("text:")
            + QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    }
}
}

JetTestDb::JetTestDb()
{
    sqlite3_open(":memory:", &db_);
    // SQLite keeps functions per connection, so each new database needs its own registration.
    dao::registerJetFunctions(db_);
}

JetTestDb::~JetTestDb()
{
    sqlite3_close(db_);
}

void JetTestDb::exec(const QString& sqliteSql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sqliteSql.toUtf8().constData(), nullptr, nullptr, &err);
    // ASSERT_EQ returns from exec alone; the calling test goes on.
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sqliteSql.toStdString();
}

QString JetTestDb::eval(const QString& jetExpr)
{
    QString sql;
    try {
        sql = QStringLiteral("SELECT ") + dao::translateJetExpression(jetExpr);
    } catch (const dao::Error& e) {
        return QStringLiteral("error:") + e.description();
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in ")
            + sql;
    QString out;
    // Errors of evaluation, such as 1 / 0, appear at this step and not when the statement is
    // prepared.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        out = cell(st, 0);
    else
        out = QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(st);
    return out;
}

QStringList JetTestDb::query(const QString& jetSql, const QVariantList& params)
{
    dao::JetSqlStatement t;
    try {
        t = dao::translateJetSql(jetSql);
    } catch (const dao::Error& e) {
        return { QStringLiteral("error:%1:").arg(e.number()) + e.description() };
    }
    // SQLite reads an unbound parameter as NULL, so a wrong count would otherwise give wrong rows
    // and no error.
    if (t.parameterCount != params.size())
        return { QStringLiteral("error:parameters %1").arg(t.parameterCount) };
    return run(t.sql, params);
}

QStringList JetTestDb::rawQuery(const QString& sqliteSql)
{
    return run(sqliteSql, {});
}

QStringList JetTestDb::run(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return { QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in ")
            + sql };
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        // Null is tested first because a null QVariant can still have a type and would be bound as
        // 0 or an empty text. SQLite numbers parameters from 1, hence i + 1.
        if (p.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, i + 1, p.toLongLong());
        else if (p.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, p.toDouble());
        else
            sqlite3_bind_text(st, i + 1, p.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << cell(st, i);
        rows << row.join(u'|');
    }
    // A failure midway replaces the rows already read.
    if (rc != SQLITE_DONE)
        rows = QStringList { QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db_)) };
    sqlite3_finalize(st);
    return rows;
}

int JetTestDb::changes() const
{
    // A SELECT leaves this count as it was, so rows can be queried before it is read.
    return sqlite3_changes(db_);
}

} // namespace tvn::test
