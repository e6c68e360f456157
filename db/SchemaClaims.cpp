#include "db/Schema.h"

namespace tvn::db {

namespace {
using schemaText::s;

QString slot(int k, const char16_t* rest)
{
    return QStringLiteral("pub%1_").arg(k) + s(rest);
}

ColumnSpec zero(ColumnSpec c)
{
    return withDefault(std::move(c), QStringLiteral("0"));
}

QList<ColumnSpec> claimKey(const char16_t* month = u"ym")
{
    return { Long(s(u"pat_id")), Text(s(u"pvd_no"), 10), Date(s(month)) };
}

// One header per claim form of a patient, own office and month. A slot that
// no public expense takes reads 0 in its flag, number and rate.
TableSpec claimHeaders()
{
    TableSpec t { s(u"npb_base"), claimKey(),
        { PrimaryKey({ s(u"pat_id"), s(u"pvd_no"), s(u"ym"), s(u"form_id") }) } };
    QList<ColumnSpec>& c = t.columns;
    c << Text(s(u"form_id"), 1) << Text(s(u"planner"), 1) << Text(s(u"planner_no"), 10)
      << Text(s(u"planner_nm"), 128) << Text(s(u"nurs_stat"), 2) << Date(s(u"valid_from"))
      << Date(s(u"valid_thru")) << Integer(s(u"ins_rate"));
    for (int k = 1; k <= 3; ++k)
        c << zero(Integer(slot(k, u"flg"))) << zero(Long(slot(k, u"type_cd"))) << Text(slot(k, u"f_no"), 8)
          << Text(slot(k, u"j_no"), 8) << zero(Integer(slot(k, u"rate")));
    c << Date(s(u"start_date")) << Date(s(u"end_date")) << Integer(s(u"end_reason")) << Date(s(u"enter_date"))
      << Date(s(u"exit_date")) << Integer(s(u"plan_days")) << Integer(s(u"pvd_days"));
    return t;
}

// The service lines of a claim; the id lets an editor change one line.
TableSpec claimLines()
{
    TableSpec t { s(u"npb_dtl"), { AutoNumber(s(u"id")) },
        { PrimaryKey({ s(u"id") }), PlainIndex(s(u"claim"), { s(u"pat_id"), s(u"pvd_no"), s(u"ym") }) } };
    QList<ColumnSpec>& c = t.columns;
    c << claimKey() << Text(s(u"svc_type_cd"), 2) << Text(s(u"svc_cd"), 6) << Long(s(u"pts"))
      << Long(s(u"times")) << Long(s(u"svc_pts"));
    for (int k = 1; k <= 3; ++k)
        c << Long(slot(k, u"times")) << Long(slot(k, u"pts"));
    c << Text(s(u"comment"), 255) << Text(s(u"pvd_day_list"), 31) << Text(s(u"lm_flg"), 1)
      << Text(s(u"form_id"), 1) << Text(s(u"rec_type_id"), 4);
    return t;
}

// The totals of a claim per service type; units, prices and yen as Currency.
TableSpec claimTotals()
{
    TableSpec t { s(u"npb_sum"), claimKey(),
        { PrimaryKey({ s(u"pat_id"), s(u"pvd_no"), s(u"ym"), s(u"svc_type_cd") }) } };
    QList<ColumnSpec>& c = t.columns;
    c << Text(s(u"svc_type_cd"), 2) << Text(s(u"form_id"), 1) << Integer(s(u"svc_days"))
      << Cur(s(u"plan_pts")) << Cur(s(u"wi_lm_pts")) << Cur(s(u"wo_lm_pts")) << Cur(s(u"ins_pts"))
      << Cur(s(u"ins_unit_price")) << Cur(s(u"ins_claim")) << Cur(s(u"pat_share"));
    for (int k = 1; k <= 3; ++k)
        c << Cur(slot(k, u"pts")) << Cur(slot(k, u"claim")) << Cur(slot(k, u"share"));
    c << Integer(s(u"ss_plan_days")) << Integer(s(u"ss_days")) << Cur(s(u"ins_d_pts"))
      << Cur(s(u"ins_d_claim")) << Cur(s(u"ins_d_share"));
    for (int k = 1; k <= 3; ++k)
        c << Cur(slot(k, u"d_pts")) << Cur(slot(k, u"d_claim")) << Cur(slot(k, u"d_share"));
    return t;
}

QList<ColumnSpec> remarks()
{
    QList<ColumnSpec> c;
    for (int i = 1; i <= 20; ++i)
        c << Text(QStringLiteral("comment%1").arg(i, 2, 10, QLatin1Char('0')), 64);
    return c;
}

// Special treatment of the short-stay forms (one row per claim, rec_no 99):
// units per treatment kind 1 to 6, in all and under each public-expense slot.
TableSpec specialTreatment()
{
    TableSpec t { s(u"npb_sp_tr"), claimKey(),
        { PrimaryKey({ s(u"pat_id"), s(u"pvd_no"), s(u"ym"), s(u"rec_no") }) } };
    QList<ColumnSpec>& c = t.columns;
    c << Integer(s(u"rec_no")) << Text(s(u"disease"), 64);
    for (int i = 1; i <= 6; ++i)
        c << Long(QStringLiteral("tr%1_pts").arg(i));
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 6; ++i)
            c << Long(QStringLiteral("pub%1_tr%2_pts").arg(k).arg(i));
    c << remarks();
    return t;
}

// Emergency treatment of the short-stay forms (one row per claim, rec_no 99).
TableSpec emergencyTreatment()
{
    TableSpec t { s(u"npb_em_tr"), claimKey(),
        { PrimaryKey({ s(u"pat_id"), s(u"pvd_no"), s(u"ym"), s(u"rec_no") }) } };
    QList<ColumnSpec>& c = t.columns;
    c << Integer(s(u"rec_no"));
    for (int i = 1; i <= 3; ++i)
        c << Text(QStringLiteral("em_disease%1").arg(i), 64) << Date(QStringLiteral("em_date%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        c << Long(QStringLiteral("tr%1_pts").arg(i));
    c << Integer(s(u"visit_days")) << Text(s(u"visit_fac"), 64) << Integer(s(u"attend_days"))
      << Text(s(u"attend_fac"), 64) << remarks() << Long(s(u"em_tr_pts")) << Integer(s(u"em_tr_days"))
      << Long(s(u"em_tr_sum"));
    return t;
}

// The care-plan-support claim of a patient and month (居宅介護支援費).
TableSpec carePlanClaim()
{
    TableSpec t { s(u"npb_nah"), { Long(s(u"pat_id")), Date(s(u"svc_ym")) },
        { PrimaryKey({ s(u"pat_id"), s(u"svc_ym") }) } };
    t.columns << Text(s(u"pvd_no"), 10) << Text(s(u"pvd_type"), 1) << Text(s(u"insr_no"), 8)
              << Text(s(u"insd_no"), 10) << Date(s(u"pat_birthday")) << Text(s(u"pat_sex"), 1)
              << Text(s(u"nurs_stat"), 2) << Date(s(u"valid_from")) << Date(s(u"valid_thru"))
              << Date(s(u"apply_date")) << Text(s(u"svc_cd"), 6) << Long(s(u"svc_pts"))
              << Cur(s(u"unit_price")) << Cur(s(u"ins_claim")) << Text(s(u"pub_f_no"), 8)
              << Text(s(u"pub_j_no"), 8);
    return t;
}

// The extra lines of a patient's bill: items paid in full with the three
// special rows (-1 tax, -2 deduction, -3 care-management office), and other
// charges.
TableSpec billLines(const char16_t* name)
{
    return { s(name),
        { Long(s(u"pat_id")), Text(s(u"pvd_no"), 10), Date(s(u"ym")), Integer(s(u"line_no")),
            Text(s(u"item_name"), 128), Cur(s(u"amount")) },
        { PrimaryKey({ s(u"pat_id"), s(u"pvd_no"), s(u"ym"), s(u"line_no") }) } };
}
} // namespace

QList<TableSpec> claimTables()
{
    return { claimHeaders(), claimLines(), claimTotals(), specialTreatment(), emergencyTreatment(),
        carePlanClaim(),
        // Special-treatment items of short-stay medical care; the program
        // ships no rows.
        { s(u"m_tr_svc23"),
            { Long(s(u"tr_id")), Integer(s(u"tr_type_id")), Long(s(u"tr_pts")), Text(s(u"tr_nm"), 64),
                Text(s(u"calc_term"), 1), Integer(s(u"calc_limit")) },
            { PrimaryKey({ s(u"tr_id") }) } },
        billLines(u"t_bill_cover_all"), billLines(u"t_bill_for_pat") };
}

} // namespace tvn::db
