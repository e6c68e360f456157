#pragma once

#include "db/Schema.h"

#include <QString>
#include <functional>

namespace tvn::test {

// Writes a new database file of an earlier schema version at path. It is
// described from the current schema: everything a schema step newer than
// version adds is taken away again (fields, tables, reference rows) and the
// fields and tables that newer steps remove are put back. The version row
// holds version; an empty version gives a row whose value is null. adjust,
// when given, changes the tables before they are written.
void makeOldDatabase(const QString& path, const QString& version,
    const std::function<void(QList<db::TableSpec>& tables)>& adjust = {});

} // namespace tvn::test
