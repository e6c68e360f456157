#include "db/Schema.h"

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

QList<ColumnSpec> monthColumns()
{
    return { Long(s(u"pat_id")), Integer(s(u"svc_y")), Integer(s(u"svc_m")) };
}
}

// The monthly plan, the results, the weekly plan and the service patterns.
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

    return { monthly, results, weekly, patterns };
}

} // namespace tvn::db
