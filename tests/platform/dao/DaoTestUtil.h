#pragma once

#include "platform/dao/Dao.h"
#include "tests/support/TempDir.h"

#include <functional>

namespace tvn::dao::test {

// The engine's error number of what f throws; 0 when it throws nothing.
int errorOf(const std::function<void()>& f);
// The description of what f throws ("" when nothing).
QString descriptionOf(const std::function<void()>& f);

// A new database file in dir.
DatabasePtr newDatabase(const tvn::test::TempDir& dir, const QString& name = QStringLiteral("data.tvn"));
// A new database file at path with one table t_big (id AutoNumber, body Memo)
// of `rows` rows "<tag><n> " padded to fill many pages.
void makeBigDatabase(const QString& path, int rows, const QString& tag = QStringLiteral("row "));

// One value of a scalar query.
tvn::Value scalar(Database& db, const QString& sql, const QList<tvn::Value>& params = {});

// The first column of the first row of SQLite SQL run on the connection itself, as text.
QString rawText(Database& db, const char* sql);

Field field(const QString& name, int type, int size = 0, bool required = false, bool azl = false);
Index index(const QString& name, const QStringList& fields, bool primary = false, bool unique = false);

} // namespace tvn::dao::test
