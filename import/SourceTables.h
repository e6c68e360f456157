#pragma once

#include <QString>
#include <QStringList>

namespace tvn::import {

// A table of the earlier version's database that the import reads, with
// what each run and check needs to know of its columns. Column lists are
// blank-separated names, compared without regard to case.
struct SourceTable {
    const char* name;
    // What it holds, as the station's staff call it.
    const char16_t* contents;
    // Whether the patient run reads it (else a master run does).
    bool patient;
    // The column by which a run picks the table's rows: a patient's rows by
    // pat_id, the care plan's problem rows by their plan's id, a master's
    // rows matched by their key.
    const char* link;
    // The other columns that pick the rows a run takes (the month of the
    // results and weekly plans).
    const char* picks;
    // "table.column" whose values the link column holds, when the rows hang
    // from another table's rows: that column picks these rows too.
    const char* parent;
    // The columns the copy rule passes over: the run sets them itself or
    // leaves them out.
    const char* passedOver;
    // The columns the source may lack without loss, when they differ from
    // passedOver: m_insd's kijunkokuji2_1_cd is copied and then built
    // anew, and the care plan's id is not copied but read, to take the
    // plan's problem rows.
    const char* mayLack;
    // Columns of the earlier version's files that the current table has
    // no more: dropped by an upgrade step, or read by the run alone.
    const char* earlierOnly;
    // "column:Type" where the earlier version stored a column as a type
    // that the current table widened (Type a name of dao::DataType: Byte,
    // Integer, Long, ...).
    const char* earlierTypes;
};

inline constexpr SourceTable kSourceTables[] = {
    { "m_pvd", u"事業所マスタ", false, "pvd_no", "", "", "pvd_no area_type_old", nullptr, "", "" },
    { "m_insr", u"保険者マスタ", false, "insr_no", "", "", "insr_no", nullptr, "", "" },
    { "m_pub_exp", u"公費マスタ", false, "pub_exp_no", "", "", "pub_exp_no", nullptr, "", "" },
    { "m_insd", u"利用者の基本情報", true, "pat_id", "", "", "pat_id", "pat_id kijunkokuji2_1_cd",
        "ryoushuushofutanritu ryoushuushokubun", "" },
    { "m_insd_pub_exp", u"公費（旧形式）", true, "pat_id", "", "", "pat_id", nullptr, "", "" },
    { "m_med_ins_hist", u"医療保険の履歴", true, "pat_id", "", "", "pat_id id", nullptr, "mit", "" },
    { "m_nurs_stat_hist", u"要介護認定の履歴", true, "pat_id", "", "", "pat_id id", nullptr, "", "" },
    { "m_pub_exp_hist", u"公費の適用期間", true, "pat_id", "", "", "pat_id rowid", nullptr, "", "" },
    { "t_svc_result", u"2015年3月の実績", true, "pat_id", "svc_y svc_m", "", "pat_id rec_id", nullptr, "",
        "" },
    { "t_weekly_svc_plan", u"2015年3月の週間サービス計画", true, "pat_id", "svc_y svc_m", "", "pat_id rec_id",
        nullptr, "", "" },
    { "t_svc_ptn", u"サービスのパターン", true, "pat_id", "", "", "pat_id rec_id", nullptr, "", "" },
    { "f04b", u"在宅療養生活のポイント・居宅療養管理指導書", true, "pat_id", "", "", "pat_id id key_id",
        nullptr, "", "" },
    { "f05", u"訪問看護の情報提供書", true, "pat_id", "", "", "pat_id id key_id", nullptr, "", "" },
    { "f06", u"訪問看護記録書Ⅰ", true, "pat_id", "", "", "pat_id id key_id", nullptr, "", "" },
    { "f07", u"訪問看護報告書", true, "pat_id", "", "", "pat_id id key_id", nullptr, "", "" },
    { "f08", u"訪問看護計画書", true, "pat_id", "", "", "pat_id id key_id", "pat_id key_id", "", "" },
    { "f08sub", u"訪問看護計画書の問題点・解決策", true, "f8_id", "", "f08.id", "ID F8_ID", "ID F8_ID key_id",
        "", "" },
    { "m_med_sijisho_hist", u"訪問看護指示書の履歴", true, "pat_id", "", "", "pat_id sh_id", nullptr, "",
        "pat_id:Integer" },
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
