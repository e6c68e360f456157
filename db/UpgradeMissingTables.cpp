#include "db/Schema.h"
#include "db/ShippedMasters.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"

namespace tvn::db {

using namespace upgrade;

namespace {
// The units of the service-code master came after the current version: a
// file without them gets the column, the units of the shipped codes and the
// shipped codes it lacks (the care-plan-support codes).
bool addServiceCodeUnits(dao::Database& db)
{
    std::optional<dao::TableDef> table = findTable(db, QStringLiteral("m_svc_cd"));
    if (!table || !addIfMissing(*table, longField(QStringLiteral("svc_pts"))))
        return false;
    for (const ShippedTable& shipped : shippedServiceCodeMasters()) {
        if (shipped.table != u"m_svc_cd")
            continue;
        const int code = int(shipped.columns.indexOf(QStringLiteral("svc_cd")));
        const int name = int(shipped.columns.indexOf(QStringLiteral("svc_nm")));
        const int addition = int(shipped.columns.indexOf(QStringLiteral("addition_flg")));
        const int units = int(shipped.columns.indexOf(QStringLiteral("svc_pts")));
        for (const QStringList& row : shipped.rows) {
            const tvn::Value pts = row[units].isEmpty() ? tvn::Value() : tvn::Value(row[units].toLongLong());
            db.Execute(QStringLiteral("UPDATE m_svc_cd SET svc_pts=? WHERE svc_cd=?"), dao::dbFailOnError,
                { pts, row[code] });
            if (db.RecordsAffected() == 0)
                db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm, addition_flg, svc_pts) "
                                          "VALUES (?, ?, ?, ?)"),
                    dao::dbFailOnError,
                    { row[code], row[name],
                        row[addition].isEmpty() ? tvn::Value() : tvn::Value(row[addition]), pts });
        }
    }
    return true;
}
} // namespace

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
    attempt([&] {
        if (addServiceCodeUnits(*db))
            added = true;
    });
    return added;
}

} // namespace tvn::db
