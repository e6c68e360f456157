#include "db/LiveDatabase.h"

#include "db/MainDatabase.h"
#include "platform/dao/Dao.h"

#include <QString>

namespace tvn::db {

namespace {
struct Generation {
    quint64 number = 1;
    QString path; // DbFilePath when the number was last taken
};
Generation& generation()
{
    static Generation g;
    return g;
}
}

quint64 LiveDatabaseGeneration()
{
    // DbFilePath is assigned in several places (the start, the settings
    // screen's restart, tests); comparing here catches every one of them.
    Generation& g = generation();
    if (g.path != DbFilePath) {
        g.path = DbFilePath;
        ++g.number;
    }
    return g.number;
}

void NoteLiveDatabaseReplaced()
{
    LiveDatabaseGeneration();
    ++generation().number;
}

LiveFileState LiveFileStateOf(dao::Database& db)
{
    // The rollbacks first: a rollback between them and the counter shows as
    // a change at the next look, never the other way round.
    LiveFileState s;
    s.rollbacks = dao::RollbacksInProcess();
    s.generation = LiveDatabaseGeneration();
    s.changeCounter = db.FileChangeCounter();
    return s;
}

} // namespace tvn::db
