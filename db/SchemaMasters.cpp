/*
 * Describes the master and history tables as TableSpec values and fills the two public-expense
 * masters from the shipped list. masterTables() only assembles specs: the two widest tables come
 * from providers() and patients(), which append their columns group by group, and the others are
 * written out in place. seedPublicExpenseKinds() works on a database in which m_pub_exp and
 * m_pub_exp_matrix already exist, and names their columns in its SQL, so a renamed column has to
 * be changed in both places.
 */
#include "db/Schema.h"

#include "db/ShippedPubExp.h"

#include <QDate>

namespace tvn::db {

namespace {
using schemaText::s;

// Text columns of one size, one per name.
QList<ColumnSpec> textColumns(std::initializer_list<const char16_t*> names, int size)
{
    QList<ColumnSpec> out;
    // The columns keep the order of the names, since each one is appended in turn.
    for (const char16_t* n : names)
        out << Text(s(n), size);
    return out;
}

// Date counterpart of textColumns(); a date column takes no size, so the names are the only
// argument.
QList<ColumnSpec> dateColumns(std::initializer_list<const char16_t*> names)
{
    QList<ColumnSpec> out;
    for (const char16_t* n : names)
        out << Date(s(n));
    return out;
}

// Starts with an empty column list and a primary key on pvd_no, a column that is appended just
// below. The key refers to it by name, so a rename has to touch both.
TableSpec providers()
{
    TableSpec t { s(u"m_pvd"), {}, { PrimaryKey({ s(u"pvd_no") }) } };
    // pvd_no has 10 characters here and in the claim, statement, invoice and schedule tables that
    // store an office number. A wider number needs the change in all of them. pvd_man_nm is a Memo
    // and so has no size, unlike the other names.
    t.columns << Text(s(u"pvd_no"), 10) << Text(s(u"pvd_nm"), 128) << Text(s(u"pvd_zip_code"), 8)
              << Text(s(u"pvd_address"), 128) << Text(s(u"pvd_tel"), 20) << Text(s(u"pvd_fax"), 20)
              << Memo(s(u"pvd_man_nm")) << Text(s(u"owner_nm"), 32) << Text(s(u"pvd_self_flg"), 1)
              << Text(s(u"designate_type"), 1) << Text(s(u"area_type"), 1) << Text(s(u"area_type_old"), 1)
              << Text(s(u"sp_area_flg"), 1) << Text(s(u"pref_no"), 2);
    // The size after the list applies to every name in it: these are one-character text columns. A
    // column that needs another size has to stay out of the list.
    t.columns << textColumns({ u"svc13_est", u"svc13_emergency", u"svc13_sp_management", u"svc13_terminal",
                                 u"svc13_teikyoutaiseikyouka", u"svc13_chuusankantiiki",
                                 u"svc13_kangotaiseikyouka", u"svc13_douitutatemono" },
        1);
    t.columns << Text(s(u"svc00_station_cd"), 7) << Text(s(u"svc00_24h"), 1)
              << Text(s(u"svc00_serious_disease"), 1) << Text(s(u"svc00_fee_type"), 1)
              << Text(s(u"svc00_satellite"), 1) << Text(s(u"svc00_manager_nm"), 20)
              << Text(s(u"jigyoushashimei"), 64) << Text(s(u"bankname"), 50) << Text(s(u"branchname"), 50)
              << Text(s(u"accounttype"), 20) << Text(s(u"accountnumber"), 20) << Text(s(u"accountname"), 50);
    // One flag per service kind. The thirteen numbers return in the same order in the reduce
    // columns below.
    t.columns << textColumns(
        { u"svc11_flg", u"svc12_flg", u"svc13_flg", u"svc14_flg", u"svc15_flg", u"svc16_flg", u"svc17_flg",
            u"svc21_flg", u"svc22_flg", u"svc23_flg", u"svc31_flg", u"svc43_flg", u"svc00_flg" },
        1);
    // Each number pairs with a flag above, as reduce43 does with svc43_flg, so a new kind needs a
    // column in both lists. These are whole numbers, which is why textColumns() can't make them.
    for (const char16_t* n : { u"reduce11", u"reduce12", u"reduce13", u"reduce14", u"reduce15", u"reduce16",
             u"reduce17", u"reduce21", u"reduce22", u"reduce23", u"reduce31", u"reduce43", u"reduce00" })
        t.columns << Integer(s(n));
    // Details of other service types, kept and never shown.
    t.columns << textColumns(
        { u"svc15_est", u"svc15_training", u"svc15_meal", u"svc15_bath", u"svc15_sp_bath", u"svc15_ws",
            u"svc16_est", u"svc16_meal", u"svc16_bath", u"svc16_sp_bath", u"svc16_ws", u"svc21_est",
            u"svc21_staff", u"svc21_training", u"svc21_nw", u"svc21_ws", u"svc22_staff", u"svc22_reha",
            u"svc22_dementia", u"svc22_ws", u"svc22_nw", u"svc23_rh_flg", u"svc23_rh_staff", u"svc23_rh_env",
            u"svc23_rh_dr", u"svc23_rh_nw", u"svc23_rh_ws", u"svc23_rc_flg", u"svc23_rc_staff",
            u"svc23_rc_env", u"svc23_rc_ws", u"svc23_dh_flg", u"svc23_dh_staff", u"svc23_dh_ws",
            u"svc23_sc_flg", u"svc23_sc_ws", u"svc23_kk_flg", u"svc23_kk_staff", u"svc23_kk_nw",
            u"svc23_kk_ws" },
        1);
    return t;
}

// The patient row carries one set of insurance and care-level values, while m_nurs_stat_hist and
// m_med_ins_hist can hold several per patient. Many columns have the same name and size in both,
// so a change of size belongs in both. The end of the medical insurance is med_valid_thru here but
// valid_thru in its history, because valid_thru in this table belongs to the care level.
TableSpec patients()
{
    TableSpec t { s(u"m_insd"), {}, { PrimaryKey({ s(u"pat_id") }) } };
    // pat_id is an AutoNumber only here, where patient numbers originate; the tables that refer to
    // a patient store it as a Long.
    t.columns << AutoNumber(s(u"pat_id")) << Text(s(u"pat_cd"), 20) << Text(s(u"pat_nm"), 64)
              << Text(s(u"pat_knm"), 64) << Text(s(u"pat_sex"), 1) << Date(s(u"pat_birthday"))
              << Text(s(u"pat_zip_code"), 8) << Text(s(u"pat_address"), 255) << Text(s(u"pat_tel"), 20)
              << Text(s(u"hidden_pat"), 1);
    // Long-term-care insurance, with the care level as the patient row holds it.
    t.columns << Text(s(u"insr_no"), 8) << Text(s(u"insr_nm"), 64) << Text(s(u"insd_no"), 10)
              << Long(s(u"ins_rate")) << Text(s(u"planner"), 1) << Text(s(u"planner_no"), 10)
              << Text(s(u"planner_nm"), 128) << Text(s(u"nurs_stat"), 2) << Date(s(u"valid_from"))
              << Date(s(u"valid_thru")) << Long(s(u"provision_limit1")) << Text(s(u"change_apply"), 1)
              << Text(s(u"apply_type"), 1);
    // Medical insurance.
    t.columns << Text(s(u"ins_self_flg"), 1) << Text(s(u"ins_family"), 1) << Text(s(u"med_insr_no"), 10)
              << Text(s(u"med_insr_nm"), 32) << Text(s(u"med_insd_no"), 20) << Date(s(u"med_valid_thru"))
              << Text(s(u"med_ins_type"), 2) << Long(s(u"med_ins_rate")) << Cur(s(u"kougakuryouyouhi"));
    // Medical statement information.
    t.columns << Text(s(u"med_sp_area"), 1) << Text(s(u"med_how_long"), 255) << Text(s(u"shokumu"), 1)
              << Memo(s(u"bodysoul")) << Memo(s(u"disease"));
    // Three start and end pairs come twice, first plain and then with the suffix _m:
    // sp_command_start2 has its twin in sp_command_start2_m. A further pair needs both forms.
    t.columns << dateColumns({ u"command_start", u"command_end", u"sp_command_start", u"sp_command_end",
        u"sp_command_start2", u"sp_command_end2", u"command_start_m", u"command_end_m", u"sp_command_start_m",
        u"sp_command_end_m", u"sp_command_start2_m", u"sp_command_end2_m", u"visit_start", u"visit_end",
        u"dead_time" });
    t.columns << Text(s(u"visit_end_reason"), 255) << Text(s(u"facility_nm"), 255)
              << Text(s(u"doctor_nm"), 255) << Text(s(u"sp_disease"), 1) << Text(s(u"zaisousin"), 1)
              << Text(s(u"sp_medicine"), 1);
    // The default is an expression, not the bare value: the literal yields two quote characters,
    // an empty text in quotes. The statements table quotes its "1" for the same two columns in the
    // same way, whereas a numeric default such as 0 goes without quotes. Only these two columns
    // have a default, so they stand outside the list.
    t.columns << textColumns(
        { u"kijunkokuji2_1", u"kijunkokuji2_1_1", u"kijunkokuji2_1_2", u"kijunkokuji2_1_3" }, 255)
              << withDefault(Text(s(u"kijunkokuji2_1_4"), 255), QStringLiteral("\"\""))
              << withDefault(Text(s(u"kijunkokuji2_1_5"), 255), QStringLiteral("\"\""))
              << Text(s(u"kijunkokuji2_1_cd"), 255);
    return t;
}
}

// Patients, offices, insurers, public-expense kinds and the history tables
// of care levels, medical insurance, public expenses and doctor's
// instructions.
QList<TableSpec> masterTables()
{
    // A public-expense kind is identified by ins_type and pub_exp_no together, so one number may
    // occur under two insurance types; m_pub_exp_hist stores the number alone. The unique indexes
    // limit the periods of a patient: two medical insurances can't end on the same day, and two
    // rows of one public expense can neither start nor end on the same day. With kind 12, periods
    // from 1 April to 30 June and from 1 April to 30 September collide on unqkey1. These indexes
    // compare single dates, so they don't stop periods that merely overlap.
    return {
        providers(),
        patients(),
        { s(u"m_insr"),
            { Text(s(u"insr_no"), 8), Text(s(u"insr_nm"), 64), Text(s(u"insr_zip_code"), 8),
                Text(s(u"insr_address"), 128), Text(s(u"insr_tel"), 20) },
            { PrimaryKey({ s(u"insr_no") }) } },
        { s(u"m_pub_exp"),
            { Text(s(u"ins_type"), 1), Long(s(u"pub_exp_no")), Text(s(u"pub_exp_kouban"), 2),
                Text(s(u"law_no"), 3), Text(s(u"pub_exp_nm"), 64), Text(s(u"pub_exp_snm"), 32),
                Long(s(u"rate")), Long(s(u"sort_order")), Date(s(u"valid_start")), Date(s(u"valid_end")) },
            { PrimaryKey({ s(u"ins_type"), s(u"pub_exp_no") }) } },
        { s(u"m_pub_exp_matrix"),
            { Text(s(u"ins_type"), 1), Long(s(u"pub_exp_no")), Text(s(u"svc_type_cd"), 2) },
            { PrimaryKey({ s(u"ins_type"), s(u"pub_exp_no"), s(u"svc_type_cd") }) } },
        { s(u"m_nurs_stat_hist"),
            { AutoNumber(s(u"id")), Long(s(u"pat_id")), Text(s(u"nurs_stat"), 2), Date(s(u"valid_from")),
                Date(s(u"valid_thru")), Date(s(u"apply_date")), Text(s(u"apply_type"), 1),
                Text(s(u"change_apply"), 1), Date(s(u"fixed_date")), Date(s(u"reported_date")),
                Date(s(u"broken_off_date")), Text(s(u"broken_off_reason"), 1), Long(s(u"provision_limit1")),
                Long(s(u"provision_limit2")), Text(s(u"planner"), 1), Text(s(u"planner_no"), 10),
                Text(s(u"planner_nm"), 128), Long(s(u"ins_rate")) },
            { PrimaryKey({ s(u"id") }), PlainIndex(s(u"pat_id"), { s(u"pat_id") }) } },
        { s(u"m_med_ins_hist"),
            { AutoNumber(s(u"id")), required(Long(s(u"pat_id"))), Text(s(u"med_insr_no"), 10),
                Text(s(u"med_insr_nm"), 32), Text(s(u"med_insd_no"), 20), Date(s(u"valid_from")),
                Date(s(u"valid_thru")), Text(s(u"med_ins_type"), 2), Long(s(u"med_ins_rate")),
                Text(s(u"ins_self_flg"), 1) },
            { IndexSpec { s(u"primarykey"), { s(u"id") }, true, true },
                UniqueIndex(s(u"unqkey1"), { s(u"pat_id"), s(u"valid_thru") }) } },
        { s(u"m_pub_exp_hist"),
            { AutoNumber(s(u"rowid")), required(Long(s(u"pat_id"))), required(Long(s(u"pub_exp_no"))),
                Text(s(u"pub_j_no"), 8), Text(s(u"pub_f_no"), 8), Cur(s(u"pat_share")),
                Date(s(u"valid_from")), Date(s(u"valid_thru")), Long(s(u"rate")) },
            { IndexSpec { s(u"primarykey"), { s(u"rowid") }, true, true },
                UniqueIndex(s(u"unqkey1"), { s(u"pat_id"), s(u"pub_exp_no"), s(u"valid_from") }),
                UniqueIndex(s(u"unqkey2"), { s(u"pat_id"), s(u"pub_exp_no"), s(u"valid_thru") }) } },
        // pat_id is a Long as in every other table, so that every patient number fits.
        { s(u"m_med_sijisho_hist"),
            { required(AutoNumber(s(u"sh_id"))), required(Long(s(u"pat_id"))),
                required(Integer(s(u"hist_type"))), Date(s(u"valid_from")), Date(s(u"valid_thru")) },
            { IndexSpec { s(u"pk_m_med_sijisho_hist"), { s(u"sh_id") }, true, true } } },
    };
}

// Meant for tables that don't hold these kinds yet: a second run would insert the same primary
// keys again and fail on the first row.
void seedPublicExpenseKinds(dao::Database& db)
{
    for (const PubExpKindRow& k : shippedPubExpKinds()) {
        // The ten values bind to the question marks by position, so a new column needs its name,
        // its mark and its value at the same place in each list. The two dates are turned from a
        // calendar date into tvn::DateTime before they are bound.
        db.Execute(
            QStringLiteral("INSERT INTO m_pub_exp (ins_type, pub_exp_no, pub_exp_kouban, law_no, pub_exp_nm, "
                           "pub_exp_snm, rate, sort_order, valid_start, valid_end) VALUES (?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?)"),
            dao::dbFailOnError,
            { k.insType, k.pubExpNo, k.kouban, k.lawNo, k.name, k.shortName, k.rate, k.sortOrder,
                tvn::DateTime::fromDate(k.validStart), tvn::DateTime::fromDate(k.validEnd) });
        // One row per service type, under the key of the kind just inserted: a kind with three
        // types gives one row in m_pub_exp and three here, and a kind with none gives no row here.
        for (const QString& svcType : k.svcTypes)
            db.Execute(QStringLiteral("INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) "
                                      "VALUES (?, ?, ?)"),
                dao::dbFailOnError, { k.insType, k.pubExpNo, svcType });
    }
}

} // namespace tvn::db
