#include "db/Schema.h"

namespace tvn::db {

namespace {
using schemaText::s;

// The amounts every form table of a statement holds per service type: units
// and yen as Currency, as the claim totals keep them.
QList<ColumnSpec> formAmounts()
{
    return { Long(s(u"rpt_id")), Cur(s(u"plan_pts")), Cur(s(u"wi_lm_pts")), Cur(s(u"wo_lm_pts")),
        Cur(s(u"pub_pts")), Cur(s(u"pub_claim")), Cur(s(u"pub_share")), Cur(s(u"ins_claim")),
        Cur(s(u"pat_share")) };
}

// One header per printed statement: a claim form of a patient, office and
// month under one public-expense slot.
TableSpec statementHeaders()
{
    TableSpec t { s(u"r_nib_header"), { AutoNumber(s(u"rpt_id")) }, { PrimaryKey({ s(u"rpt_id") }) } };
    t.columns << Long(s(u"pat_id")) << Text(s(u"pvd_no"), 10) << Date(s(u"ym")) << Text(s(u"rpt_type"), 2)
              << Long(s(u"pub_no")) << Text(s(u"pub_f_no"), 8) << Text(s(u"pub_j_no"), 8)
              << Integer(s(u"pub_rate")) << Text(s(u"insr_no"), 8) << Text(s(u"insd_no"), 10)
              << Text(s(u"pat_knm"), 64) << Text(s(u"pat_nm"), 64) << Date(s(u"pat_birthday"))
              << Text(s(u"pat_sex"), 1) << Text(s(u"nurs_stat"), 2) << Date(s(u"term_start"))
              << Date(s(u"term_end")) << Text(s(u"pvd_nm"), 128) << Text(s(u"pvd_zip_code"), 8)
              << Text(s(u"pvd_address"), 128) << Text(s(u"pvd_tel"), 20) << Text(s(u"planner"), 1)
              << Text(s(u"planner_no"), 10) << Text(s(u"planner_nm"), 128) << Date(s(u"start_date"))
              << Date(s(u"stop_date")) << Integer(s(u"stop_reason")) << Date(s(u"enter_date"))
              << Date(s(u"exit_date")) << Integer(s(u"ins_rate"));
    return t;
}

// The service lines of a statement, numbered from 1 in code order.
TableSpec statementLines()
{
    return { s(u"r_nib_svc_detail"),
        { Long(s(u"rpt_id")), Integer(s(u"line_no")), Text(s(u"svc_cd"), 6), Text(s(u"svc_nm"), 255),
            Long(s(u"pts")), Long(s(u"times")), Long(s(u"svc_pts")), Long(s(u"pub_times")),
            Long(s(u"pub_pts")), Text(s(u"comment"), 255) },
        { PrimaryKey({ s(u"rpt_id"), s(u"line_no") }) } };
}

// The per-type rows of the home-service forms (様式第二, 様式第二の二).
TableSpec homeServiceForm(const char16_t* name)
{
    TableSpec t { s(name), formAmounts(), { PrimaryKey({ s(u"rpt_id"), s(u"svc_type_cd") }) } };
    t.columns << Text(s(u"svc_type_cd"), 2) << Integer(s(u"svc_days")) << Cur(s(u"unit_price"));
    return t;
}

// The per-type rows of the short-stay forms (様式第三 to 様式第五), with the
// statement's merged day list.
TableSpec shortStayForm(const char16_t* name)
{
    TableSpec t { s(name), formAmounts(), { PlainIndex(s(u"rpt_id"), { s(u"rpt_id") }) } };
    t.columns << Integer(s(u"pvd_days")) << Text(s(u"pvd_day_list"), 31) << Cur(s(u"ins_unit"));
    return t;
}

// The treatment totals of the insurance and of the slot's public expense.
QList<ColumnSpec> treatmentTotals()
{
    return { Cur(s(u"tr_ins_pts")), Cur(s(u"tr_ins_claim")), Cur(s(u"tr_pat_share")), Cur(s(u"tr_pub_pts")),
        Cur(s(u"tr_pub_claim")), Cur(s(u"tr_pub_share")) };
}
// The invoice totals of an own office and month (様式第一): the row's key,
// the office's name and address as printed and the totals f00 .. f91.
TableSpec invoiceTotals()
{
    TableSpec t { s(u"r_nib_form011"), { AutoNumber(s(u"ID")) }, { PrimaryKey({ s(u"ID") }) } };
    t.columns << Long(s(u"key_id")) << Date(s(u"YM")) << Text(s(u"pvd_no"), 10) << Date(s(u"create_date"))
              << Text(s(u"insr_nm"), 64) << Text(s(u"pvd_nm"), 128) << Text(s(u"pvd_zip"), 8)
              << Text(s(u"pvd_address"), 128) << Text(s(u"pvd_tel"), 20);
    for (int i = 0; i <= 91; ++i)
        t.columns << Cur(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')));
    t.columns << Integer(s(u"kbn_add1_no")) << Text(s(u"kbn_add1_txt"), 64) << Integer(s(u"kbn_add2_no"))
              << Text(s(u"kbn_add2_txt"), 64);
    t.indexes << PlainIndex(s(u"pvd_ym"), { s(u"pvd_no"), s(u"YM") });
    return t;
}
// The benefit-management sheet of a usage voucher: its header (the care-plan
// office, the insured person, the care level and the limit of the month)
// and its lines per office and service type, both keyed by the voucher's id.
// nurs_stat_new is read by the sheet's CSV lines and written by nothing: it
// reads empty, and the lines fall back to nurs_stat.
TableSpec benefitSheetHeaders()
{
    return { s(u"present_mng_header"),
        { Long(s(u"svc_use_id")), Long(s(u"pat_id")), Date(s(u"YM")), Date(s(u"create_date")),
            Text(s(u"creator"), 1), Text(s(u"creator_no"), 10), Text(s(u"creator_nm"), 128),
            Text(s(u"creator_type"), 1), Text(s(u"pvd_address"), 128), Text(s(u"pvd_contact"), 20),
            Text(s(u"pref_type"), 1), Text(s(u"insr_no"), 8), Text(s(u"insd_no"), 10),
            Date(s(u"pat_birthday")), Text(s(u"pat_sex"), 1), Text(s(u"nurs_stat"), 2),
            Text(s(u"nurs_stat_new"), 2), Date(s(u"valid_from")), Date(s(u"valid_thru")),
            Long(s(u"provision_limit1")), Long(s(u"past_days")) },
        { PrimaryKey({ s(u"svc_use_id") }), PlainIndex(s(u"pat_ym"), { s(u"pat_id"), s(u"YM") }) } };
}

TableSpec benefitSheetLines()
{
    return { s(u"present_mng"),
        { Long(s(u"svc_use_id")), Integer(s(u"line_no")), Text(s(u"svc_class_cd"), 1), Text(s(u"pvd_no"), 10),
            Text(s(u"pvd_nm"), 128), Text(s(u"pvd_type"), 1), Text(s(u"svc_type_cd"), 2),
            Text(s(u"svc_con"), 255), Long(s(u"plan_pts")), Text(s(u"addition_flg"), 1) },
        { PrimaryKey({ s(u"svc_use_id"), s(u"svc_class_cd"), s(u"line_no") }) } };
}

// The print work rows of the care-management statement (様式第七): one per
// patient, office and month of a print run, without a key.
TableSpec careMgmtStatementRows()
{
    return { s(u"form_07"),
        { Date(s(u"svc_use_date")), Text(s(u"hokensha_no"), 8), Text(s(u"futansha_no"), 8),
            Text(s(u"pvd_cd"), 10), Text(s(u"unit_price"), 10), Text(s(u"hihokensha_no"), 10),
            Text(s(u"jukyusha_no"), 8), Date(s(u"birthday")), Integer(s(u"stat_level")),
            Text(s(u"hihokensha_nm"), 64), Text(s(u"hihokensha_knm"), 64), Text(s(u"sex"), 2),
            Date(s(u"auth_valid_from")), Date(s(u"auth_valid_thru")), Text(s(u"svc_cd"), 6),
            Date(s(u"todokede_date")) },
        {} };
}
} // namespace

// The print work tables of the benefit statements: filled for each print run
// and read by the statement pages (and by a separate statement program);
// the invoice totals, written by the invoice print and the claim CSV; the
// benefit-management sheets and the care-management statement rows.
QList<TableSpec> claimOutputTables()
{
    TableSpec form04 = shortStayForm(u"r_nib_form04");
    form04.columns << Long(s(u"em_pts")) << Long(s(u"em_days"));
    for (int i = 1; i <= 3; ++i)
        form04.columns << Text(QStringLiteral("dis_%1").arg(i), 64)
                       << Date(QStringLiteral("dis_date_%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        form04.columns << Long(QStringLiteral("tr_pts_%1").arg(i));
    form04.columns << Memo(s(u"tr_comment")) << Integer(s(u"visit_days")) << Text(s(u"visit_facility"), 64)
                   << Integer(s(u"attend_days")) << Text(s(u"attend_facility"), 64) << treatmentTotals();

    TableSpec form05 = shortStayForm(u"r_nib_form05");
    for (int i = 1; i <= 4; ++i)
        form05.columns << Long(QStringLiteral("tr_ins_pts_%1").arg(i));
    for (int i = 1; i <= 4; ++i)
        form05.columns << Long(QStringLiteral("tr_pub_pts_%1").arg(i));
    form05.columns << Memo(s(u"tr_comment")) << Text(s(u"dis_nm"), 64) << treatmentTotals();

    return { statementHeaders(), statementLines(), homeServiceForm(u"r_nib_form02"),
        shortStayForm(u"r_nib_form03"), form04, form05, homeServiceForm(u"r_nib_form07"), invoiceTotals(),
        benefitSheetHeaders(), benefitSheetLines(), careMgmtStatementRows() };
}

} // namespace tvn::db
