/*
 * Builds a stock set of earlier-version tables about two patients, kOldA and kOldB, and variants
 * of it with a table left out or a column renamed, removed, retyped or added. TwoPatients makes
 * the set afresh on each call through OldTable and AddOldRow. The column helpers take a list by
 * value, change that copy and return it, so calls can be nested and the caller's list stays as it
 * was. They match names exactly, whereas OldTable and AddOldRow ignore case.
 */
#include "tests/import/PatientSource.h"

#include "platform/dao/Dao.h"

#include <stdexcept>
#include <utility>

namespace tvn::test {

namespace {

Value day(int y, int m, int d)
{
    return Value(DateTime::fromDate(QDate(y, m, d)));
}

} // namespace

QList<JetTableData> TwoPatients()
{
    const QString flag = QStringLiteral("kijunkokuji2_1_");
    // No extra columns are passed, so the five flags set below, kijunkokuji2_1_1 to
    // kijunkokuji2_1_5, have to come from the schema; AddOldRow would throw otherwise.
    JetTableData insd = OldTable(QStringLiteral("m_insd"), { QStringLiteral("kijunkokuji2_1_cd") });
    // The disease text is 8 characters repeated 300 times, 2,400 in all or 4,800 bytes in UCS-2.
    // That is more than a 4,096-byte Jet 4 page holds, so as a memo it needs a chain of long-value
    // pages.
    AddOldRow(insd,
        { { "pat_id", kOldA }, { "pat_cd", "0001" }, { "pat_nm", QStringLiteral("山田太郎") },
            { "pat_knm", QStringLiteral("ヤマダタロウ") }, { "hidden_pat", "2" }, { "insr_no", "131011" },
            { "insd_no", "0000012345" }, { "planner", "1" }, { "planner_no", "1370000002" },
            { "ins_rate", 90 }, { "pat_birthday", day(1930, 4, 1) },
            { "kougakuryouyouhi", Currency::fromRaw(44400'0000) },
            { "disease", QStringLiteral("脳梗塞後遺症\r\n").repeated(300) }, { flag + "1", "1" },
            { flag + "2", "2" }, { flag + "3", "1" }, { flag + "4", "0" }, { flag + "5", "2" } });
    // B sets only the first flag, to 0, and leaves the other four null, so the data holds both a
    // zero flag and an absent one.
    AddOldRow(insd,
        { { "pat_id", kOldB }, { "pat_cd", "0002" }, { "pat_nm", QStringLiteral("鈴木花子") },
            { "hidden_pat", "1" }, { "insr_no", "131029" }, { "insd_no", "0000067890" }, { "planner", "2" },
            { flag + "1", "0" } });

    // The columns are spelled out here instead of taken through OldTable, so this table does not
    // depend on the current schema.
    JetTableData oldPubExp { QStringLiteral("m_insd_pub_exp"),
        { { QStringLiteral("pat_id"), JetType::Long }, { QStringLiteral("pub_exp_no"), JetType::Long },
            { QStringLiteral("pub_j_no"), JetType::Text, 8 } },
        {} };
    AddOldRow(oldPubExp, { { "pat_id", kOldA }, { "pub_exp_no", 5401 }, { "pub_j_no", "54136014" } });

    // A's two periods meet without gap or overlap, the first ending on 2015-03-31 and the second
    // starting on 2015-04-01. B's row has no dates at all.
    JetTableData medIns = OldTable(QStringLiteral("m_med_ins_hist"));
    AddOldRow(medIns,
        { { "id", 1 }, { "pat_id", kOldA }, { "med_insr_no", "39131011" }, { "valid_from", day(2014, 4, 1) },
            { "valid_thru", day(2015, 3, 31) }, { "med_ins_rate", 10 } });
    AddOldRow(medIns,
        { { "id", 2 }, { "pat_id", kOldA }, { "med_insr_no", "39131011" }, { "valid_from", day(2015, 4, 1) },
            { "valid_thru", day(2099, 12, 31) }, { "med_ins_rate", 10 } });
    AddOldRow(medIns, { { "id", 3 }, { "pat_id", kOldB }, { "med_insr_no", "06130011" } });

    JetTableData nurs = OldTable(QStringLiteral("m_nurs_stat_hist"));
    // The three rows cover a planner that is null, filled and empty, in that order. None has a
    // valid_thru, so only the next row's valid_from shows where a period stops.
    AddOldRow(nurs,
        { { "id", 1 }, { "pat_id", kOldA }, { "nurs_stat", "23" }, { "valid_from", day(2014, 4, 1) },
            { "planner_no", "" } });
    AddOldRow(nurs,
        { { "id", 2 }, { "pat_id", kOldA }, { "nurs_stat", "24" }, { "valid_from", day(2015, 4, 1) },
            { "planner", "2" }, { "planner_no", "X" }, { "ins_rate", 80 } });
    AddOldRow(nurs,
        { { "id", 3 }, { "pat_id", kOldA }, { "nurs_stat", "25" }, { "valid_from", day(2016, 4, 1) },
            { "planner", "" }, { "planner_no", "Y" }, { "ins_rate", 70 } });

    JetTableData pubHist = OldTable(QStringLiteral("m_pub_exp_hist"));
    AddOldRow(pubHist,
        { { "rowid", 1 }, { "pat_id", kOldA }, { "pub_exp_no", 5401 },
            { "pat_share", Currency::fromInt(2500) }, { "valid_from", day(2014, 4, 1) },
            { "valid_thru", day(2099, 12, 31) } });

    const QList<JetColumn> recId { { QStringLiteral("rec_id"), JetType::Long } };
    JetTableData results = OldTable(QStringLiteral("t_svc_result"), {}, recId);
    int rec = 0;
    // Takes svc_y and svc_m from the same numbers as plan_date, so they cannot disagree, and
    // numbers the rows from 1 in the order of the calls.
    const auto result = [&](qint64 pat, int y, int m, int d) {
        AddOldRow(results,
            { { "rec_id", ++rec }, { "pat_id", pat }, { "svc_y", y }, { "svc_m", m },
                { "plan_date", day(y, m, d) }, { "svc_type_cd", "13" }, { "dtl01", "1" },
                { "start_time", "10:00" }, { "pvd_no", "1310000001" } });
    };
    // Choosing A, 2015 and March keeps rec_id 2 and 3 alone. Dropping the month would add 1 and 4,
    // dropping the year 5, and dropping the patient 6.
    result(kOldA, 2015, 2, 10);
    result(kOldA, 2015, 3, 3);
    result(kOldA, 2015, 3, 17);
    result(kOldA, 2015, 4, 7);
    result(kOldA, 2014, 3, 4);
    result(kOldB, 2015, 3, 5);

    JetTableData weekly = OldTable(QStringLiteral("t_weekly_svc_plan"), {}, recId);
    AddOldRow(weekly,
        { { "rec_id", 1 }, { "pat_id", kOldA }, { "svc_y", 2015 }, { "svc_m", 2 }, { "plan_days", "1" } });
    AddOldRow(weekly,
        { { "rec_id", 2 }, { "pat_id", kOldA }, { "svc_y", 2015 }, { "svc_m", 3 }, { "plan_days", "2" } });

    // Unlike the two tables before it, this one gets its rec_id from the current schema.
    JetTableData patterns = OldTable(QStringLiteral("t_svc_ptn"));
    AddOldRow(patterns, { { "rec_id", 1 }, { "pat_id", kOldA }, { "svc_ptn_nm", QStringLiteral("通常") } });
    AddOldRow(patterns, { { "rec_id", 2 }, { "pat_id", kOldA }, { "svc_ptn_nm", QStringLiteral("緊急") } });

    QList<JetTableData> docs;
    for (const char* name : { "f04b", "f05", "f06", "f07" }) {
        JetTableData t = OldTable(QString::fromLatin1(name));
        AddOldRow(t, { { "ID", 11 }, { "key_id", 11 }, { "pat_id", kOldA }, { "d01", day(2015, 3, 1) } });
        docs << t;
    }
    // Index 1 is f05, by the order of the names in the loop above; the other three forms have no
    // row for B.
    AddOldRow(docs[1], { { "ID", 12 }, { "key_id", 12 }, { "pat_id", kOldB }, { "n01", 3 } });
    JetTableData plans = OldTable(QStringLiteral("f08"));
    // This plan's ID and key_id differ on purpose of the data below: its three problems carry 5 in
    // F8_ID, which matches the ID 5 and not the key_id 4. B's plan has 6 in both.
    AddOldRow(plans,
        { { "ID", 5 }, { "key_id", 4 }, { "pat_id", kOldA }, { "d01", day(2015, 3, 1) },
            { "t07", QStringLiteral("在宅での生活を続ける。") } });
    AddOldRow(
        plans, { { "ID", 6 }, { "key_id", 6 }, { "pat_id", kOldB }, { "t07", QStringLiteral("服薬管理") } });
    JetTableData problems = OldTable(QStringLiteral("f08sub"));
    for (int i = 1; i <= 3; ++i)
        AddOldRow(problems,
            { { "ID", i }, { "F8_ID", 5 }, { "key_id", 5 }, { "t01", QStringLiteral("問題%1").arg(i) } });
    AddOldRow(problems, { { "ID", 4 }, { "F8_ID", 6 }, { "key_id", 6 }, { "t01", QStringLiteral("服薬") } });

    // A's instructions stand beyond the 16 bits the earlier version gave the
    // table's pat_id, as in a file whose column was widened: the run carries
    // such a patient's instructions whole.
    JetTableData sijisho = OldTable(QStringLiteral("m_med_sijisho_hist"), { QStringLiteral("pat_id") },
        { { QStringLiteral("pat_id"), JetType::Long } });
    AddOldRow(sijisho,
        { { "sh_id", 1 }, { "pat_id", kOldA }, { "hist_type", 1 }, { "valid_from", day(2015, 1, 1) },
            { "valid_thru", day(2015, 6, 30) } });
    // This period lies wholly inside the one of the row before, under another hist_type, so a day
    // such as 2015-03-10 falls in both.
    AddOldRow(sijisho,
        { { "sh_id", 2 }, { "pat_id", kOldA }, { "hist_type", 2 }, { "valid_from", day(2015, 3, 1) },
            { "valid_thru", day(2015, 3, 14) } });
    AddOldRow(sijisho,
        { { "sh_id", 3 }, { "pat_id", kOldB }, { "hist_type", 1 }, { "valid_from", day(2015, 2, 1) } });

    return QList<JetTableData> { insd, oldPubExp, medIns, nurs, pubHist, results, weekly, patterns } + docs
        + QList<JetTableData> { plans, problems, sijisho };
}

// A name that is not in the set is passed over silently, so a misspelt one returns all the tables.
QList<JetTableData> TwoPatientsWithout(const QStringList& names)
{
    QList<JetTableData> out = TwoPatients();
    out.removeIf([&names](const JetTableData& t) { return names.contains(t.name); });
    return out;
}

namespace {

// The table's column of that name; throws when there is none.
std::pair<JetTableData*, qsizetype> findColumn(
    QList<JetTableData>& tables, const QString& table, const QString& column)
{
    // The pointer returned leads into the caller's list, so it holds only while that list lives
    // and its tables are neither added to nor removed.
    for (JetTableData& t : tables)
        if (t.name == table)
            for (qsizetype i = 0; i < t.columns.size(); ++i)
                if (t.columns[i].name == column)
                    return { &t, i };
    throw std::logic_error(("no column " + column + " in " + table).toStdString());
}

} // namespace

// Rows hold their values by position, so a new name needs no change in them.
QList<JetTableData> WithColumnRenamed(
    QList<JetTableData> tables, const QString& table, const QString& from, const QString& to)
{
    const auto [t, i] = findColumn(tables, table, from);
    t->columns[i].name = to;
    return tables;
}

QList<JetTableData> WithoutColumn(QList<JetTableData> tables, const QString& table, const QString& column)
{
    const auto [t, i] = findColumn(tables, table, column);
    t->columns.removeAt(i);
    // Each row loses the value at the same position; otherwise the later values would slide under
    // the wrong columns.
    for (QList<Value>& row : t->rows)
        row.removeAt(i);
    return tables;
}

// Puts the one value in every row that had any, whichever patient it belongs to, and leaves nulls
// null.
QList<JetTableData> WithColumnType(
    QList<JetTableData> tables, const QString& table, const QString& column, JetType type, const Value& value)
{
    const auto [t, i] = findColumn(tables, table, column);
    t->columns[i].type = type;
    for (QList<Value>& row : t->rows)
        if (!row[i].isNull())
            row[i] = value;
    return tables;
}

// Keeps the stored values as they are, so the new type has to be one that can take them.
QList<JetTableData> WithColumnType(
    QList<JetTableData> tables, const QString& table, const QString& column, JetType type)
{
    const auto [t, i] = findColumn(tables, table, column);
    t->columns[i].type = type;
    return tables;
}

// A table that is not in the list leaves the result unchanged, where the other column helpers
// throw. Existing rows get a null so that they stay as long as the column list.
QList<JetTableData> WithColumnAdded(QList<JetTableData> tables, const QString& table, const JetColumn& column)
{
    for (JetTableData& t : tables)
        if (t.name == table) {
            t.columns << column;
            for (QList<Value>& row : t.rows)
                row << Value();
        }
    return tables;
}

} // namespace tvn::test
