#include "db/Schema.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"

namespace tvn::db {

using namespace upgrade;

bool AddVoucherTables(DatabasePtr& db, const QString&)
{
    bool added = false;
    for (const TableSpec& table : voucherTables()) {
        if (hasTable(*db, table.name))
            continue;
        // A table that cannot be made is logged; the vouchers then fail with
        // their own message, and the next start tries again.
        attempt([&] {
            createTables(*db, { table });
            added = true;
        });
    }
    return added;
}

} // namespace tvn::db
