#pragma once

#include "db/MainDatabase.h"
#include "db/Schema.h"

#include <QTemporaryDir>

namespace tvn::bench {

// Points DbFilePath at a new database of the current schema in a temporary
// folder that lives as long as the program. True on the first call, when the
// caller fills it; false afterwards, when it is already filled.
inline bool NewBenchDatabase()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return false;
    done = true;
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    return true;
}

} // namespace tvn::bench
