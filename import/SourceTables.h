#pragma once

#include <QString>
#include <QStringList>

namespace tvn::import {

// The month of the rows a run takes from a table that holds rows of many
// months: the columns that hold a row's year and month, and the values they
// must hold.
struct PickedMonth {
    const char* yearColumn = "";
    const char* monthColumn = "";
    int year = 0;
    int month = 0;
};

// A table of the earlier version's database that the import reads, with
// what each run and check needs to know of its columns. Column lists are
// blank-separated names, compared without regard to case.
struct SourceTable {
    const char* name = "";
    // What it holds, as the station's staff call it.
    const char16_t* contents = u"";
    // Whether the patient run reads it (else a master run does).
    bool patient = false;
    // The column by which a run picks the table's rows: a patient's rows by
    // pat_id, the care plan's problem rows by their plan's id, a master's
    // rows matched by their key. The run sets it itself.
    const char* link = "";
    // The column that names a master's row in the run's list beside its key.
    const char* nameColumn = "";
    // The month whose rows the run takes (the results and weekly plans);
    // none (no columns) when it takes every row of the link.
    PickedMonth month {};
    // "table.column" whose values the link column holds, when the rows hang
    // from another table's rows: that column picks these rows too.
    const char* parent = "";
    // The column whose value the database gives each new row (its
    // AutoNumber); "" when none. The copy passes it over.
    const char* newId = "";
    // The key by which the documents screens find a document: a table with
    // one holds the patient's documents. Each new row's key takes the new
    // row's id; the copy passes it over.
    const char* documentKey = "";
    // The other columns the copy rule passes over: the run leaves them out.
    const char* leftOut = "";
    // The columns the source may lack without loss, when they differ from
    // those the copy passes over (PassedOver): m_insd's kijunkokuji2_1_cd
    // is copied and then built anew, and the care plan's id is not copied
    // but read, to take the plan's problem rows.
    const char* mayLack = nullptr;
    // Columns of the earlier version's files that the current table has
    // no more: dropped by an upgrade step, or read by the run alone.
    const char* earlierOnly = "";
    // A table of the earliest databases alone, whose rows a later table
    // holds since: a source without it lacks nothing. The current schema
    // has no such table; the whole import still clears it where a database
    // kept it.
    bool earliestOnly = false;
    // "column:Type" where the earlier version stored a column as a type
    // that the current table widened (Type as the import's table of column
    // types names it: Byte, Integer, Long, Single, ...).
    const char* earlierTypes = "";
};

// The master tables first, in the order of the screen's master runs
// (Master), then the patient tables, the patient row first.
inline constexpr SourceTable kSourceTables[] = {
    { .name = "m_pvd",
        .contents = u"事業所マスタ",
        .link = "pvd_no",
        .nameColumn = "pvd_nm",
        .leftOut = "area_type_old" },
    { .name = "m_insr", .contents = u"保険者マスタ", .link = "insr_no", .nameColumn = "insr_nm" },
    { .name = "m_pub_exp", .contents = u"公費マスタ", .link = "pub_exp_no", .nameColumn = "pub_exp_nm" },
    { .name = "m_insd",
        .contents = u"利用者の基本情報",
        .patient = true,
        .link = "pat_id",
        .newId = "pat_id",
        .mayLack = "pat_id kijunkokuji2_1_cd",
        .earlierOnly = "ryoushuushofutanritu ryoushuushokubun" },
    // Since their upgrade m_pub_exp_hist holds the public expenses.
    { .name = "m_insd_pub_exp",
        .contents = u"公費（旧形式）",
        .patient = true,
        .link = "pat_id",
        .earliestOnly = true },
    { .name = "m_med_ins_hist",
        .contents = u"医療保険の履歴",
        .patient = true,
        .link = "pat_id",
        .newId = "id",
        .earlierOnly = "mit" },
    { .name = "m_nurs_stat_hist",
        .contents = u"要介護認定の履歴",
        .patient = true,
        .link = "pat_id",
        .newId = "id" },
    { .name = "m_pub_exp_hist",
        .contents = u"公費の適用期間",
        .patient = true,
        .link = "pat_id",
        .newId = "rowid" },
    { .name = "t_svc_result",
        .contents = u"2015年3月の実績",
        .patient = true,
        .link = "pat_id",
        .month = { "svc_y", "svc_m", 2015, 3 },
        .newId = "rec_id" },
    { .name = "t_weekly_svc_plan",
        .contents = u"2015年3月の週間サービス計画",
        .patient = true,
        .link = "pat_id",
        .month = { "svc_y", "svc_m", 2015, 3 },
        .newId = "rec_id" },
    { .name = "t_svc_ptn",
        .contents = u"サービスのパターン",
        .patient = true,
        .link = "pat_id",
        .newId = "rec_id" },
    { .name = "f04b",
        .contents = u"在宅療養生活のポイント・居宅療養管理指導書",
        .patient = true,
        .link = "pat_id",
        .newId = "id",
        .documentKey = "key_id" },
    { .name = "f05",
        .contents = u"訪問看護の情報提供書",
        .patient = true,
        .link = "pat_id",
        .newId = "id",
        .documentKey = "key_id" },
    { .name = "f06",
        .contents = u"訪問看護記録書Ⅰ",
        .patient = true,
        .link = "pat_id",
        .newId = "id",
        .documentKey = "key_id" },
    { .name = "f07",
        .contents = u"訪問看護報告書",
        .patient = true,
        .link = "pat_id",
        .newId = "id",
        .documentKey = "key_id" },
    { .name = "f08",
        .contents = u"訪問看護計画書",
        .patient = true,
        .link = "pat_id",
        .newId = "id",
        .documentKey = "key_id",
        .mayLack = "pat_id key_id" },
    { .name = "f08sub",
        .contents = u"訪問看護計画書の問題点・解決策",
        .patient = true,
        .link = "f8_id",
        .parent = "f08.id",
        .newId = "ID",
        .mayLack = "ID F8_ID key_id" },
    { .name = "m_med_sijisho_hist",
        .contents = u"訪問看護指示書の履歴",
        .patient = true,
        .link = "pat_id",
        .newId = "sh_id",
        .earlierTypes = "pat_id:Integer" },
};

// The entry of the table (names compared without regard to case); null
// when the import reads no such table.
inline const SourceTable* FindSourceTable(const QString& table)
{
    for (const SourceTable& t : kSourceTables)
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// A blank-separated list of names as a list ("" gives none).
inline QStringList NameList(const char* names)
{
    return names ? QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

// The columns that pick the table's rows: its link, and the columns of
// the month it takes.
inline QStringList PickingColumns(const SourceTable& t)
{
    QStringList out { QString::fromLatin1(t.link) };
    for (const char* c : { t.month.yearColumn, t.month.monthColumn })
        if (*c)
            out << QString::fromLatin1(c);
    return out;
}

// The columns the copy rule passes over: the link, the new row's id and the
// document's key, which the run sets itself, and the columns it leaves out.
inline QStringList PassedOver(const SourceTable& t)
{
    QStringList out;
    for (const QString& c : QStringList { QString::fromLatin1(t.link), QString::fromLatin1(t.newId),
                                QString::fromLatin1(t.documentKey) }
            + NameList(t.leftOut))
        if (!c.isEmpty() && !out.contains(c, Qt::CaseInsensitive))
            out << c;
    return out;
}

// The columns the source may lack without loss: mayLack when given, else
// those the copy passes over.
inline QStringList MayLack(const SourceTable& t)
{
    return t.mayLack ? NameList(t.mayLack) : PassedOver(t);
}

// The table of the patient rows themselves, from which the rows of every
// other patient table hang: the first patient table of the list.
inline const SourceTable& PatientRowTable()
{
    for (const SourceTable& t : kSourceTables)
        if (t.patient)
            return t;
    return kSourceTables[0];
}

// The master runs of the import screen, each of which reads one master
// table of the list.
enum class Master { Offices, Insurers, PublicExpenseKinds };

// The table the master run reads: the list's master tables in the order of
// the runs.
inline const SourceTable& MasterTable(Master run)
{
    int index = 0;
    for (const SourceTable& t : kSourceTables)
        if (!t.patient && index++ == int(run))
            return t;
    return kSourceTables[0];
}

// The tables of the earlier version's database that the patient run reads:
// the patient row with its histories, plans, patterns and documents, and the
// instruction history.
inline QStringList PatientSourceTables()
{
    QStringList out;
    for (const SourceTable& t : kSourceTables)
        if (t.patient)
            out << QString::fromLatin1(t.name);
    return out;
}

// Every table of the earlier version's database that the import reads: the
// three master runs' tables and the patient run's. A Jet file is read whole
// at its opening (these tables, each checked against its row count), so that
// every run knows its source can be read before it changes anything.
inline QStringList SourceTables()
{
    QStringList out;
    for (const SourceTable& t : kSourceTables)
        out << QString::fromLatin1(t.name);
    return out;
}

} // namespace tvn::import
