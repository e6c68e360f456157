#include "db/Schema.h"

namespace tvn::db {

namespace {
using schemaText::s;

// The amount columns of an annex line: units as Long, yen as Currency.
QList<ColumnSpec> annexAmountColumns()
{
    return { Long(s(u"svc_pts")), Long(s(u"class_limit_pts")), Cur(s(u"pts_unit_price")), Cur(s(u"ins_cost")),
        Long(s(u"present_rate")), Cur(s(u"ins_present")), Cur(s(u"burden_ins")), Cur(s(u"burden_excess")),
        Long(s(u"pts_rate")), Long(s(u"pts_discounted")) };
}
}

// The usage and provision vouchers: one header per voucher with its
// benefit-limit rows, its service lines and their day counts, and the two
// tables of its annex. Every row belongs to a voucher through svc_use_id;
// the day counts belong to a service line through svc_con_id.
QList<TableSpec> voucherTables()
{
    TableSpec header { s(u"svc_use_header"),
        { AutoNumber(s(u"svc_use_id")), Long(s(u"pat_id")), Date(s(u"svc_use_date")), Text(s(u"temp_flg"), 1),
            Text(s(u"authorized"), 1), Text(s(u"hokensha_no"), 8), Text(s(u"hokensha_nm"), 64),
            Text(s(u"jigyosha_nm"), 128), Text(s(u"pvd_no"), 10), Text(s(u"jigyosha_contact"), 64),
            Text(s(u"tanto_lnm"), 64), Text(s(u"tanto_fnm"), 64), Date(s(u"create_date")),
            Text(s(u"hihokensha_no"), 10), Text(s(u"hihokensha_knm"), 64), Text(s(u"hihokensha_knm2"), 64),
            Text(s(u"hihokensha_lnm"), 64), Text(s(u"hihokensha_fnm"), 64), Date(s(u"report_date")),
            Date(s(u"birthday")), Text(s(u"sex_cd"), 1), Integer(s(u"era_cd")), Long(s(u"stat_level")),
            Long(s(u"stat_level_new")), Date(s(u"stat_changed_date")), Long(s(u"past_short_stay_days")),
            Long(s(u"total_short_stay_days")) },
        { PrimaryKey({ s(u"svc_use_id") }),
            PlainIndex(s(u"pat_month"), { s(u"pat_id"), s(u"svc_use_date") }) } };

    TableSpec limit { s(u"svc_use_limit_of_provision"),
        { Long(s(u"svc_use_id")), Text(s(u"svc_class_cd"), 1), Long(s(u"limit_per_month")),
            Text(s(u"unit_per_month"), 20), Date(s(u"apply_from")), Date(s(u"apply_to")) },
        { PlainIndex(s(u"svc_use_id"), { s(u"svc_use_id") }) } };

    TableSpec contents { s(u"svc_use_contents"),
        { AutoNumber(s(u"svc_con_id")), Long(s(u"svc_use_id")), Text(s(u"svc_con_cd"), 6),
            Text(s(u"svc_con"), 255), Text(s(u"svc_type_cd"), 2), Text(s(u"svc_class_cd"), 1),
            Text(s(u"pvd_cd"), 10), Text(s(u"pvd_nm"), 128), Date(s(u"time_from")), Date(s(u"time_to")),
            Text(s(u"time_flg"), 1) },
        { PrimaryKey({ s(u"svc_con_id") }), PlainIndex(s(u"svc_use_id"), { s(u"svc_use_id") }) } };

    TableSpec days { s(u"svc_use_monthly_plan_result"),
        { Long(s(u"svc_con_id")), Integer(s(u"Day")), Integer(s(u"PL")), Integer(s(u"rs")) },
        { PlainIndex(s(u"con_day"), { s(u"svc_con_id"), s(u"Day") }) } };

    TableSpec dtl1 { s(u"svc_use_dtl_1"),
        { Long(s(u"svc_use_id")), Integer(s(u"line_no")), Text(s(u"pvd_s_nm"), 40), Text(s(u"pvd_cd"), 10),
            Text(s(u"svc_con"), 255), Text(s(u"svc_cd"), 6), Text(s(u"svc_type_cd"), 2),
            Integer(s(u"sum_line")), Text(s(u"special_addition"), 1), Long(s(u"base_pts")),
            Long(s(u"pts_rate")), Long(s(u"pts_discounted")), Long(s(u"svc_times")), Long(s(u"svc_pts")),
            Long(s(u"type_excess_pts")), Long(s(u"type_limit_pts")), Long(s(u"class_excess_pts")),
            Long(s(u"class_limit_pts")), Cur(s(u"pts_unit_price")), Cur(s(u"ins_cost")),
            Long(s(u"present_rate")), Cur(s(u"ins_present")), Cur(s(u"burden_ins")),
            Cur(s(u"burden_excess")) },
        { PlainIndex(s(u"svc_use_line"), { s(u"svc_use_id"), s(u"line_no") }) } };

    TableSpec dtl2 { s(u"svc_use_dtl_2"),
        { Long(s(u"svc_use_id")), Integer(s(u"line_no")), Text(s(u"pvd_cd"), 10), Text(s(u"pvd_nm"), 128),
            Text(s(u"svc_cd"), 6), Text(s(u"svc_con"), 255), Text(s(u"addition_flg"), 1),
            Long(s(u"present_days")), Long(s(u"total_days")), Long(s(u"days_excess")),
            Long(s(u"pts_excess")) },
        { PlainIndex(s(u"svc_use_line"), { s(u"svc_use_id"), s(u"line_no") }) } };
    dtl2.columns << annexAmountColumns();

    // The print copies of the annex: every column of an annex table and the
    // group the line prints in (empty for the user's voucher, the provider
    // number for the providers').
    TableSpec dtl1Work { s(u"svc_use_dtl_1_work"),
        QList<ColumnSpec>(dtl1.columns) << Text(s(u"group_cd"), 10),
        { PlainIndex(s(u"svc_use_group"), { s(u"svc_use_id"), s(u"group_cd"), s(u"line_no") }) } };
    TableSpec dtl2Work { s(u"svc_use_dtl_2_work"),
        QList<ColumnSpec>(dtl2.columns) << Text(s(u"group_cd"), 10),
        { PlainIndex(s(u"svc_use_group"), { s(u"svc_use_id"), s(u"group_cd"), s(u"line_no") }) } };

    return { header, limit, contents, days, dtl1, dtl2, dtl1Work, dtl2Work };
}

} // namespace tvn::db
