/*
 * Describes the shell's tables as plain values and fills the service-code masters with their
 * shipped rows. foundationTables() touches no database and builds a new list on every call.
 * seedServiceCodeMasters() passes that list to insertShippedRows() along with each shipped table,
 * so the tables have to exist in db before it runs.
 */
#include "db/Schema.h"

#include "db/ShippedMasters.h"

namespace tvn::db {

// Tables of the application shell: the version row, the kind of user, the
// report states, the service-code masters that the shared connection opens,
// and the print queue that the lists fill before they print.
QList<TableSpec> foundationTables()
{
    // m_db_info and m_user_fac_type declare no index, so nothing in their specs keeps a second
    // equal row out. t_report_printed holds one row per patient, month and report type; a changed
    // state therefore has to update that row, not add another.
    return {
        { QStringLiteral("m_db_info"),
            { Text(QStringLiteral("_section"), 50), Text(QStringLiteral("_key"), 50),
                Text(QStringLiteral("_value"), 255) },
            {} },
        { QStringLiteral("m_user_fac_type"), { Text(QStringLiteral("fac_type"), 2) }, {} },
        { QStringLiteral("t_report_printed"),
            { Long(QStringLiteral("pat_id")), Date(QStringLiteral("ym")),
                Text(QStringLiteral("report_type"), 10), Text(QStringLiteral("reported_stat"), 1),
                Text(QStringLiteral("old_reported_stat"), 1) },
            { PrimaryKey(
                { QStringLiteral("pat_id"), QStringLiteral("ym"), QStringLiteral("report_type") }) } },
        { QStringLiteral("m_svc_cd"),
            { Text(QStringLiteral("svc_cd"), 6), Text(QStringLiteral("svc_nm"), 255),
                Text(QStringLiteral("addition_flg"), 1), Long(QStringLiteral("svc_pts")) },
            { PrimaryKey({ QStringLiteral("svc_cd") }) } },
        { QStringLiteral("m_svc_type_cd"),
            { Text(QStringLiteral("svc_type_cd"), 2), Text(QStringLiteral("svc_type"), 50),
                Text(QStringLiteral("svc_class_cd"), 1), Integer(QStringLiteral("sort_order")) },
            { PrimaryKey({ QStringLiteral("svc_type_cd") }) } },
        { QStringLiteral("w_print_queue"),
            { AutoNumber(QStringLiteral("id")), Long(QStringLiteral("pat_id")), Date(QStringLiteral("ym")),
                Text(QStringLiteral("pvd_no"), 10), Text(QStringLiteral("opt_flg1"), 1) },
            { PrimaryKey({ QStringLiteral("id") }) } },
    };
}

void seedServiceCodeMasters(dao::Database& db)
{
    // Built once before the loop, as each call would construct all the specs again.
    const QList<TableSpec> tables = foundationTables();
    for (const ShippedTable& shipped : shippedServiceCodeMasters())
        insertShippedRows(db, tables, shipped);
}

} // namespace tvn::db
