#include "db/Schema.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"

namespace tvn::db {

using namespace upgrade;

bool AddMissingTables(DatabasePtr& db, const QString&)
{
    bool added = false;
    // One look at the catalogue for all of them: this runs at every start.
    QStringList present;
    if (!attempt([&] { present = db->TableDefs().names(); }))
        return false;
    for (const TableSpec& table : currentTables()) {
        if (present.contains(table.name, Qt::CaseInsensitive))
            continue;
        // A table that cannot be made is logged; its users then fail with
        // their own message, and the next start tries again.
        attempt([&] {
            createTables(*db, { table });
            added = true;
        });
    }
    return added;
}

} // namespace tvn::db
