#pragma once

#include "platform/dao/Dao.h"

namespace tvn::dao {

// For the span of a run that opens a savepoint inside its transaction for
// each of many items (the fixing run's patient-months, the import's
// patients): the connection keeps its temporary files in memory (PRAGMA
// temp_store=MEMORY). Each savepoint's statement journal (the pages the
// savepoint changes, as they were before it) is then no longer written to a
// temporary file on disk once it passes 64 KiB. At the end the connection's
// setting is what it was before.
// Not for every connection: a large sort (the repair rebuilding an index,
// say) would then be held in memory whole rather than in temporary files.
// A connection that cannot take the setting (a temporary table in an open
// transaction) runs as it is.
class StatementJournalsInMemory {
public:
    explicit StatementJournalsInMemory(Database& db);
    StatementJournalsInMemory(const StatementJournalsInMemory&) = delete;
    StatementJournalsInMemory& operator=(const StatementJournalsInMemory&) = delete;
    ~StatementJournalsInMemory();

private:
    sqlite3* db_;
    int before_ = -1; // the setting to restore; -1 when it was not changed
};

} // namespace tvn::dao
