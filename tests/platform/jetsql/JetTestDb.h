#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

struct sqlite3;

namespace tvn::test {

// An in-memory database with the Jet functions registered. Results are
// written "null", "int:3", "real:3.25", "text:abc" or "error:<message>" so
// that a failing comparison shows both type and value.
class JetTestDb {
public:
    JetTestDb();
    ~JetTestDb();
    JetTestDb(const JetTestDb&) = delete;
    JetTestDb& operator=(const JetTestDb&) = delete;

    // Runs plain SQLite SQL (set-up); fails the test on an error.
    void exec(const QString& sqliteSql);
    // Translates a Jet expression and evaluates it alone.
    QString eval(const QString& jetExpr);
    // Translates and runs a Jet statement with its parameters; the rows, each
    // row's values joined by "|". An error gives one row "error:<message>".
    QStringList query(const QString& jetSql, const QVariantList& params = {});
    // Runs SQLite SQL as it is, without translation.
    QStringList rawQuery(const QString& sqliteSql);
    // Rows changed by the last statement.
    int changes() const;

private:
    QStringList run(const QString& sql, const QVariantList& params);
    sqlite3* db_ = nullptr;
};

} // namespace tvn::test
