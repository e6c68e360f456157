#include "db/Schema.h"

#include "db/ShippedMasters.h"

#include <algorithm>
#include <stdexcept>

namespace tvn::db {

namespace {
using schemaText::s;

// The columns of one schedule item, shared by the plan, results and
// pattern tables: service type, the 30 detail values, times and office.
QList<ColumnSpec> itemColumns()
{
    QList<ColumnSpec> c { Text(s(u"svc_type_cd"), 2) };
    for (int n = 1; n <= 8; ++n)
        c << Text(QStringLiteral("dtl%1").arg(n, 2, 10, QLatin1Char('0')), 255);
    c << Text(s(u"start_time"), 10) << Text(s(u"end_time"), 10) << Text(s(u"pvd_no"), 10);
    for (int n = 9; n <= 30; ++n)
        c << Text(QStringLiteral("dtl%1").arg(n, 2, 10, QLatin1Char('0')), 255);
    return c;
}

// One row: the display name of each service kind of the pick list, in the
// order of the providers' flag columns (svc99 is その他, which has no flag).
TableSpec serviceKindNames()
{
    TableSpec t { s(u"m_svc_master"), {}, {} };
    for (const char16_t* n : { u"svc11", u"svc12", u"svc13", u"svc00", u"svc14", u"svc15", u"svc16", u"svc17",
             u"svc21", u"svc22", u"svc23", u"svc31", u"svc99" })
        t.columns << Text(s(n), 50);
    return t;
}

// One row of ten preset texts of a detail panel (prefix01 .. prefix10),
// read by position, followed by the row's key.
TableSpec presetTexts(const char16_t* table, const char16_t* prefix)
{
    TableSpec t { s(table), {}, { PrimaryKey({ s(u"id") }) } };
    for (int n = 1; n <= 10; ++n)
        t.columns << Text(s(prefix) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), 255);
    t.columns << Long(s(u"id"));
    return t;
}

QList<ColumnSpec> monthColumns()
{
    return { Long(s(u"pat_id")), Integer(s(u"svc_y")), Integer(s(u"svc_m")) };
}
}

// The monthly plan, the results, the weekly plan and the service patterns,
// and the masters of the schedule screen's pick list and preset texts.
QList<TableSpec> scheduleTables()
{
    const IndexSpec byMonth = PlainIndex(s(u"pat_month"), { s(u"pat_id"), s(u"svc_y"), s(u"svc_m") });
    TableSpec monthly { s(u"t_monthly_svc_plan"), monthColumns(), { byMonth } };
    monthly.columns << Date(s(u"plan_date")) << Integer(s(u"view_index")) << Text(s(u"temp_flg"), 1)
                    << itemColumns();

    TableSpec results { s(u"t_svc_result"), monthColumns(), { byMonth } };
    results.columns << Date(s(u"plan_date")) << Integer(s(u"view_index")) << Text(s(u"temp_flg"), 1)
                    << itemColumns() << YesNo(s(u"fixed"));

    TableSpec weekly { s(u"t_weekly_svc_plan"), monthColumns(), { byMonth } };
    weekly.columns << Text(s(u"plan_type"), 1) << Integer(s(u"view_index")) << Text(s(u"plan_date_cd"), 50)
                   << Text(s(u"plan_days"), 10) << Text(s(u"temp_flg"), 1) << itemColumns();

    TableSpec patterns { s(u"t_svc_ptn"),
        { AutoNumber(s(u"rec_id")), Long(s(u"pat_id")), Text(s(u"svc_ptn_nm"), 255) },
        { PrimaryKey({ s(u"rec_id") }) } };
    patterns.columns << itemColumns();

    // The print work tables of the weekly plan sheet: emptied and refilled for every print.
    const TableSpec sheetHeader { s(u"r_wsp_header"),
        { Long(s(u"ID")), Long(s(u"svc_plan_id")), Text(s(u"pat_cd"), 20), Text(s(u"pat_nm"), 64),
            Date(s(u"YM")), Text(s(u"temp_flg"), 1) },
        {} };
    const TableSpec sheetWeek { s(u"r_wsp_week"),
        { AutoNumber(s(u"ID")), Long(s(u"svc_plan_id")), Integer(s(u"day_of_week")), Date(s(u"s_time")),
            Date(s(u"e_time")), Text(s(u"svc_con"), 255) },
        { PrimaryKey({ s(u"ID") }) } };
    const TableSpec sheetNotWeek { s(u"r_wsp_notweek"),
        { Long(s(u"ID")), Long(s(u"svc_plan_id")), Memo(s(u"svc_con")) }, {} };

    return { monthly, results, weekly, patterns, serviceKindNames(), presetTexts(u"m_oth_master", u"oth"),
        presetTexts(u"m_actv_master", u"actv"), sheetHeader, sheetWeek, sheetNotWeek };
}

void seedScheduleMasters(dao::Database& db)
{
    const QList<TableSpec> tables = scheduleTables();
    for (const ShippedTable& shipped : shippedScheduleMasters())
        insertShippedRows(db, tables, shipped);
}

} // namespace tvn::db
