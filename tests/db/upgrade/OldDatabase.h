#pragma once

#include "platform/dao/Dao.h"

#include <QString>

namespace tvn::test {

// Turns a database made at the current schema into one of an earlier
// version: everything a schema step newer than version adds is taken away
// again (fields, tables, reference rows), the fields and tables that newer
// steps remove are put back, and the version row is set to version. An empty
// version gives a version row whose value is null.
void makeOldDatabase(dao::Database& db, const QString& version);

// Removes the version row altogether.
void removeVersionRow(dao::Database& db);

} // namespace tvn::test
