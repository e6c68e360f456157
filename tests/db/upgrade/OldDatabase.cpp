/*
 * Builds a database file as an earlier version of the program would have left it. It starts from
 * the description of the current tables and applies, newest first, the undo of each upgrade step
 * later than the wanted version. The undos edit the description in memory and queue SQL for rows
 * that a step brought. Only then is the file created, filled with the shipped rows, stripped of
 * the queued ones and stamped with the version, all in one transaction.
 */
#include "tests/db/upgrade/OldDatabase.h"

#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"

#include <functional>

namespace tvn::test {

using namespace tvn::db;

using db::schemaText::s;

namespace {

// The description of a database: its tables, and statements that run once
// the tables and the shipped rows are written.
struct Schema {
    QList<TableSpec> tables;
    QStringList statements;

    // Names match without regard to case, and an unknown table gives null. The pointer leads into
    // the list, so do not keep it across a call that adds or removes tables.
    TableSpec* table(const QString& name)
    {
        for (auto& t : tables)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }
};

// An unknown table or field is passed over quietly, so an undo may name a field that another undo
// has already taken out.
void dropField(Schema& db, const QString& table, const QString& field)
{
    if (TableSpec* t = db.table(table))
        t->columns.removeIf(
            [&](const ColumnSpec& c) { return c.name.compare(field, Qt::CaseInsensitive) == 0; });
}

void dropFields(Schema& db, const QString& table, const QStringList& fields)
{
    for (const QString& f : fields)
        dropField(db, table, f);
}

// Removing the field first means an existing one is replaced, not doubled, and the new column goes
// to the end. The size counts only for text and is stored as 0 for other types. The table must be
// in the description.
void addField(Schema& db, const QString& table, const QString& name, int type, int size = 0)
{
    dropField(db, table, name);
    ColumnSpec c;
    c.name = name;
    c.type = type;
    c.size = type == dao::dbText ? size : 0;
    c.allowZeroLength = false;
    db.table(table)->columns << c;
}

void dropTable(Schema& db, const QString& table)
{
    db.tables.removeIf([&](const TableSpec& t) { return t.name.compare(table, Qt::CaseInsensitive) == 0; });
}

// Both ends are included, and the width is only a minimum: "t" from 7 to 9 gives t07, t08, t09,
// while "n" up to 100 ends in n100. With width 1 the numbers are not padded, as in tokki1.
QStringList numbered(const QString& prefix, int from, int to, int width = 2)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    return out;
}

// What each step brings; undone for every step newer than the version.
struct Undo {
    // The version that brought the change. A database of exactly this version keeps it.
    const char* version;
    std::function<void(Schema&)> apply;
};

// Kept in ascending order, because the caller walks it backwards and each undo counts on the newer
// ones having run. A new step therefore goes at the end. A field the step added is dropped here,
// and one it removed is added back.
const QList<Undo>& undos()
{
    static const QList<Undo> list = {
        { "1.00.02",
            [](Schema& db) {
                for (const char16_t* t : { u"f09", u"f09kouki" })
                    dropFields(db, s(t), { s(u"insr_no"), s(u"insr_nm") });
                dropField(db, s(u"print_work01"), s(u"med_insr_nm"));
                for (const char16_t* t : { u"f10", u"f09", u"f09kouki", u"m_pvd" })
                    dropField(db, s(t), s(u"jigyoushashimei"));
            } },
        { "1.00.03",
            [](Schema& db) {
                dropFields(db, s(u"f05"), { s(u"n01"), s(u"t15") });
            } },
        { "1.00.04", [](Schema& db) { dropField(db, s(u"print_work01"), s(u"pubrate")); } },
        { "2.00.00",
            [](Schema& db) {
                dropFields(db, s(u"m_pvd"),
                    { s(u"bankname"), s(u"branchname"), s(u"accounttype"), s(u"accountnumber"),
                        s(u"accountname"), s(u"svc13_teikyoutaiseikyouka"), s(u"svc13_chuusankantiiki") });
                // Rows cannot be taken out of the description, so the deletes are queued and run
                // once the tables have been filled.
                db.statements << (s(u"DELETE FROM m_svc_cd WHERE svc_cd='136101'"));
                db.statements << (s(u"DELETE FROM m_svc_type_cd WHERE svc_type_cd='34'"));
                db.statements << (s(u"DELETE FROM m_pub_exp_matrix WHERE svc_type_cd='34'"));
            } },
        { "2.00.09",
            [](Schema& db) {
                for (const char16_t* t :
                    { u"t_monthly_svc_plan", u"t_svc_ptn", u"t_svc_result", u"t_weekly_svc_plan" })
                    dropFields(db, s(t), numbered(s(u"dtl"), 21, 30));
            } },
        { "2.00.10",
            [](Schema& db) {
                // These names go from two tables. The second call below extends the same list with
                // fields that only print_work01 has.
                QStringList texts { s(u"kijunkokuji2_1"), s(u"kijunkokuji2_1_1"), s(u"kijunkokuji2_1_2"),
                    s(u"kijunkokuji2_1_3") };
                dropFields(db, s(u"m_insd"), texts);
                dropFields(
                    db, s(u"print_work01"), texts << s(u"placedead") << numbered(s(u"tokki"), 1, 6, 1));
                // The statement items that 2.00.10 drops, long before 3.02.01 brings f95 back as text.
                dropField(db, s(u"print_work01"), s(u"f95"));
                // Sixteen fields, f95 to f110, come back as numbers after the text f95 is gone.
                for (const QString& f : numbered(s(u"f"), 95, 110))
                    addField(db, s(u"print_work01"), f, dao::dbLong);
            } },
        { "2.01.00",
            [](Schema& db) {
                dropFields(db, s(u"print_work01"), { s(u"f125"), s(u"f126") });
            } },
        { "2.01.03b",
            [](Schema& db) {
                // The step removed these two fields, so its undo puts them back, while the bill
                // header field it brought is dropped.
                addField(db, s(u"m_insd"), s(u"ryoushuushofutanritu"), dao::dbInteger);
                addField(db, s(u"m_insd"), s(u"ryoushuushokubun"), dao::dbText, 10);
                dropField(db, s(u"t_med_bill_header"), s(u"kubunhikitugimode"));
            } },
        { "2.01.04",
            [](Schema& db) {
                dropField(db, s(u"t_med_bill_header"), s(u"jikofutan"));
                dropTable(db, s(u"m_med_ins_hist"));
                dropTable(db, s(u"m_pub_exp_hist"));
                // The step swapped this table for the two history tables dropped above, so an
                // older database has it and not them.
                db.tables << TableSpec { s(u"m_insd_pub_exp"),
                    { Long(s(u"pat_id")), Long(s(u"pub_exp_no")), Text(s(u"pub_j_no"), 8),
                        Text(s(u"pub_f_no"), 8), Cur(s(u"pat_share")), Text(s(u"pub_exp_flg"), 1) },
                    {} };
            } },
        { "3.00.00",
            [](Schema& db) {
                dropFields(db, s(u"m_pvd"), { s(u"area_type_old"), s(u"svc13_douitutatemono") });
                dropTable(db, s(u"med_meisai"));
                db.statements << (s(u"DELETE FROM m_pub_exp WHERE pub_exp_no=6201"));
                db.statements << (s(u"DELETE FROM m_pub_exp_matrix WHERE pub_exp_no=6201"));
            } },
        { "3.01.00",
            [](Schema& db) {
                dropField(db, s(u"f08sub"), s(u"t01"));
                dropField(db, s(u"m_insd"), s(u"kougakuryouyouhi"));
                dropField(db, s(u"t_med_bill_header"), s(u"meisaishoid"));
                dropTable(db, s(u"f10meisai"));
            } },
        { "3.02.01",
            [](Schema& db) {
                dropFields(db, s(u"print_work01"), { s(u"tokki7"), s(u"f95") });
                // Eight fields, f127 to f134, exist before and after the step. The undo gives them
                // back as text of 20 characters.
                for (const QString& f : numbered(s(u"f"), 127, 134)) {
                    dropField(db, s(u"print_work01"), f);
                    addField(db, s(u"print_work01"), f, dao::dbText, 20);
                }
                for (const QString& f : numbered(s(u"f"), 31, 70))
                    addField(db, s(u"print_work01"), f, dao::dbLong);
                // The loops build four names: f31001, f31002, f32001 and f32002.
                for (int item : { 310, 320 })
                    for (const char* suffix : { "01", "02" })
                        addField(db, s(u"print_work01"),
                            QStringLiteral("f%1%2").arg(item).arg(QLatin1String(suffix)), dao::dbLong);
                // Padding gives t07 to t09 here and t09 to t12 below, and o20 is appended to each
                // list.
                dropFields(db, s(u"f08"), numbered(s(u"t"), 7, 9) << s(u"o20"));
                dropFields(db, s(u"f07"), numbered(s(u"t"), 9, 12) << s(u"o20"));
            } },
        { "3.02.05",
            [](Schema& db) {
                dropFields(db, s(u"m_insd"),
                    { s(u"command_start_m"), s(u"command_end_m"), s(u"sp_command_start_m"),
                        s(u"sp_command_end_m"), s(u"sp_command_start2_m"), s(u"sp_command_end2_m") });
            } },
        { "3.02.10",
            [](Schema& db) {
                db.statements << (s(u"DELETE FROM m_pub_exp WHERE pub_exp_no IN (5401, 5402)"));
                db.statements << (s(u"DELETE FROM m_pub_exp_matrix WHERE pub_exp_no IN (5401, 5402)"));
            } },
        { "4.00.00",
            [](Schema& db) {
                dropFields(db, s(u"m_pvd"), { s(u"pref_no"), s(u"svc13_kangotaiseikyouka") });
                dropFields(db, s(u"m_nurs_stat_hist"),
                    { s(u"planner"), s(u"planner_no"), s(u"planner_nm"), s(u"ins_rate") });
            } },
        { "4.00.02",
            [](Schema& db) {
                dropTable(db, s(u"m_med_sijisho_hist"));
                // The width of 2 does not cut longer numbers, so these are f135 to f138.
                dropFields(db, s(u"print_work01"), numbered(s(u"f"), 135, 138));
            } },
        { "4.01.00",
            [](Schema& db) {
                dropFields(
                    db, s(u"print_work01"), { s(u"kijunkokuji2_1_4"), s(u"kijunkokuji2_1_5"), s(u"tokki8") });
                dropFields(db, s(u"m_insd"), { s(u"kijunkokuji2_1_4"), s(u"kijunkokuji2_1_5") });
            } },
        { "4.09.07",
            [](Schema& db) {
                dropField(db, s(u"m_insd"), s(u"kijunkokuji2_1_cd"));
                dropField(db, s(u"print_work01"), s(u"kijunkokuji2_1_cd"));
            } },
        { "4.09.12",
            [](Schema& db) {
                dropFields(db, s(u"print_work01"), { s(u"f3001"), s(u"f3002"), s(u"f3003") });
                for (const char16_t* f : { u"jouhouteikyousaki", u"jouhouteikyousaki1", u"jouhouteikyousaki2",
                         u"jououteikyousaki3" })
                    addField(db, s(u"print_work01"), s(f), dao::dbText, 255);
            } },
        { "4.09.15",
            [](Schema& db) {
                dropFields(db, s(u"print_work01"), { s(u"tokki9"), s(u"tokki10") });
            } },
        { "4.09.20",
            [](Schema& db) {
                dropFields(db, s(u"f07"), QStringList { s(u"t13"), s(u"d04") } << numbered(s(u"t"), 14, 17));
            } },
        { "5.00.00", [](Schema& db) { dropFields(db, s(u"f08"), numbered(s(u"t"), 10, 13)); } },
        { "5.00.04", [](Schema& db) { dropField(db, s(u"f05"), s(u"t16")); } },
        { "5.00.07",
            [](Schema& db) {
                // Each table is given 75 names: fifteen t fields and sixty n fields. The n ranges
                // differ, 41 to 100 here and 21 to 80 for f09kouki.
                dropFields(db, s(u"f09"), numbered(s(u"t"), 6, 20) << numbered(s(u"n"), 41, 100));
                dropFields(db, s(u"f09kouki"), numbered(s(u"t"), 6, 20) << numbered(s(u"n"), 21, 80));
            } },
    };
    return list;
}
}

// The caller may pass an empty version, which undoes each step in the list and stores a default
// Value in place of a version text. The adjust function may be empty too.
void makeOldDatabase(
    const QString& path, const QString& version, const std::function<void(QList<TableSpec>& tables)>& adjust)
{
    Schema schema { currentTables(), {} };
    // Newest first, so that each undo sees the table as its step left it.
    const auto& list = undos();
    // Plain string comparison is enough because the parts have a fixed width with leading zeros.
    // Asking for "4.01.00" undoes 4.09.07 and later but keeps 4.01.00 itself, and "2.01.03b" sorts
    // between "2.01.03" and "2.01.04".
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (QString::fromLatin1(it->version) > version)
            it->apply(schema);
    // Runs after the undos, so the caller has the last word on the tables, and before anything is
    // created from them.
    if (adjust)
        adjust(schema.tables);

    dao::DatabasePtr db = dao::DBEngine::CreateDatabase(path);
    dao::Transaction tx(*db);
    createTables(*db, schema.tables);
    db->Execute(s(u"INSERT INTO m_user_fac_type (fac_type) VALUES ('1')"));
    // The shipped rows go in before the queued deletes. The other way round, the deletes would
    // find nothing and rows from later versions would stay.
    seedPublicExpenseKinds(*db);
    for (const QString& sql : schema.statements)
        db->Execute(sql);
    db->Execute(s(u"INSERT INTO m_db_info ([_section], [_key], [_value]) VALUES ('db', 'version', ?)"),
        dao::dbFailOnError, { version.isEmpty() ? tvn::Value() : tvn::Value(version) });
    // The commit has to come before the close, since tables, rows and version all hang on this one
    // transaction.
    tx.commit();
    db->Close();
}

} // namespace tvn::test
