#include "db/LiveDatabase.h"

#include "db/MainDatabase.h"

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

} // namespace tvn::db
