#pragma once

#include "platform/dao/Dao.h"

#include <sqlite3.h>

namespace tvn::test {

// Where the connection keeps its temporary files and statement journals
// (PRAGMA temp_store: 0 as SQLite was built, 1 files, 2 memory); -1 when it
// cannot be read.
inline int TempStoreOf(dao::Database& db)
{
    sqlite3_stmt* st = nullptr;
    int store = -1;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA temp_store", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        store = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return store;
}

} // namespace tvn::test
