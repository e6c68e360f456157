// Values of the earlier version that the current database does not store:
// texts with characters CP932 lacks or control characters (but TAB, and CR
// LF in Memo columns), and numbers that are no date. The patient or master
// row that holds one is refused with its table, column and value named; the
// others are taken.

#include "db/Schema.h"
#include "import/MasterImport.h"
#include "import/PatientImport.h"
#include "platform/types/Sjis.h"
#include "tests/import/ImportFixture.h"
#include "tests/import/PatientSource.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace tvn;
using namespace tvn::test;
using import::clsImportPatInfo;
using import::RunEnd;

namespace {

// é: refused only when the program's own CP932 encoder lacks it.
const bool kEAcuteInCp932 = firstOutsideCp932(u"é").isEmpty();

struct TextCase {
    const char* name;
    QString text;
    bool memo;
    QString refusal; // "" when the text is stored
};

TEST(StoredText, OnlyWhatCp932LacksAndControlCharactersButTabAreRefused)
{
    const QString notInCp932 = QStringLiteral("」はShift-JIS (CP932) にない文字です");
    const TextCase cases[] = {
        { "plain", QStringLiteral("山田 太郎 ①髙～Ⅰ ｱｲ"), false, {} },
        { "surrogate pair", QStringLiteral("𠮷野家"), false, QStringLiteral("「𠮷") + notInCp932 },
        { "emoji in a memo", QStringLiteral("元気😀です"), true, QStringLiteral("「😀") + notInCp932 },
        { "hangul", QStringLiteral("김"), false, QStringLiteral("「김") + notInCp932 },
        { "e acute", QStringLiteral("café"), false,
            kEAcuteInCp932 ? QString() : QStringLiteral("「é") + notInCp932 },
        { "lone surrogate", QString(QChar(0xD842)), false,
            QStringLiteral("「") + QChar(0xD842) + notInCp932 },
        { "tab", QStringLiteral("a\tb"), false, {} },
        { "tab in a memo", QStringLiteral("a\tb"), true, {} },
        { "CR LF in a memo", QStringLiteral("一行目\r\n二行目\r\n"), true, {} },
        { "CR LF in one line", QStringLiteral("一行目\r\n二行目"), false,
            QStringLiteral("改行は1行の欄には保存できません") },
        { "LF alone in a memo", QStringLiteral("一行目\n二行目"), true,
            QStringLiteral("制御文字 <LF> は保存できません") },
        { "CR alone in a memo", QStringLiteral("一行目\r"), true,
            QStringLiteral("制御文字 <CR> は保存できません") },
        { "NUL", QString(QChar(0)), false, QStringLiteral("制御文字 <0x00> は保存できません") },
        { "unit separator", QStringLiteral("a\x1f"), true,
            QStringLiteral("制御文字 <0x1F> は保存できません") },
        { "DEL", QStringLiteral("a\x7f"), false, QStringLiteral("制御文字 <0x7F> は保存できません") },
        { "C1 control", QStringLiteral("a") + QChar(0x85), false,
            QStringLiteral("制御文字 <0x85> は保存できません") },
        { "question mark", QStringLiteral("？?"), false, {} },
    };
    for (const TextCase& c : cases) {
        QString refusal;
        try {
            import::CheckStoredText(QStringLiteral("t"), QStringLiteral("c"), c.text, c.memo);
        } catch (const import::RefusedText& e) {
            refusal = e.message().mid(e.message().indexOf(QStringLiteral("」: ")) + 3);
        }
        EXPECT_EQ(refusal, c.refusal) << c.name;
    }
}

class StoredTextImportTest : public ImportTest { };

// One patient of the source for each case, the value in the given column.
struct PatientCase {
    const char* name;
    const char* table; // m_insd, f08sub, or t_svc_result (of March 2015; of 2014 with year 2014)
    const char* column;
    QString value;
    QString mark; // "結果"
    int year = 2015;
};

TEST_F(StoredTextImportTest, APatientWithATextTheDatabaseDoesNotStoreIsMarkedAndTheOthersAreTaken)
{
    const QString ok = QStringLiteral("○");
    const QList<PatientCase> cases {
        { "name outside CP932", "m_insd", "pat_nm", QStringLiteral("𠮷田花子"),
            QStringLiteral("× m_insd.pat_nm の値「𠮷田花子」: 「𠮷」はShift-JIS (CP932) にない文字です") },
        { "emoji in a memo", "m_insd", "disease", QStringLiteral("経過良好😀"),
            QStringLiteral("× m_insd.disease の値「経過良好😀」: 「😀」はShift-JIS (CP932) にない文字です") },
        { "hangul in a care plan's problem", "f08sub", "t01", QStringLiteral("김"),
            QStringLiteral("× f08sub.t01 の値「김」: 「김」はShift-JIS (CP932) にない文字です") },
        { "e acute in an address", "m_insd", "pat_address", QStringLiteral("Café 1丁目"),
            kEAcuteInCp932
                ? ok
                : QStringLiteral(
                    "× m_insd.pat_address の値「Café 1丁目」: 「é」はShift-JIS (CP932) にない文字です") },
        { "control character in a result", "t_svc_result", "dtl01", QStringLiteral("1\x01"),
            QStringLiteral("× t_svc_result.dtl01 の値「1<0x01>」: 制御文字 <0x01> は保存できません") },
        { "control character in a result not taken", "t_svc_result", "dtl01", QStringLiteral("1\x01"), ok,
            2014 },
        { "CR LF in one line", "m_insd", "pat_address", QStringLiteral("1丁目\r\n2番"),
            QStringLiteral(
                "× m_insd.pat_address の値「1丁目<CR><LF>2番」: 改行は1行の欄には保存できません") },
        { "CR LF in a memo", "m_insd", "disease", QStringLiteral("一行目\r\n二行目"), ok },
        { "LF alone in a memo", "m_insd", "disease", QStringLiteral("一行目\n二行目"),
            QStringLiteral("× m_insd.disease の値「一行目<LF>二行目」: 制御文字 <LF> は保存できません") },
        { "tab in one line", "m_insd", "pat_address", QStringLiteral("1丁目\t2番"), ok },
        { "a long memo is shown around the character", "m_insd", "disease",
            QStringLiteral("あ").repeated(100) + QStringLiteral("\x02") + QStringLiteral("い").repeated(100),
            QStringLiteral("× m_insd.disease の値「…") + QStringLiteral("あ").repeated(20)
                + QStringLiteral("<0x02>") + QStringLiteral("い").repeated(19)
                + QStringLiteral("…」: 制御文字 <0x02> は保存できません") },
    };
    JetTableData insd = OldTable(QStringLiteral("m_insd"));
    JetTableData plans = OldTable(QStringLiteral("f08"));
    JetTableData problems = OldTable(QStringLiteral("f08sub"));
    JetTableData results = OldTable(QStringLiteral("t_svc_result"));
    QList<clsImportPatInfo> chosen;
    for (int i = 0; i < cases.size(); ++i) {
        const PatientCase& c = cases[i];
        const qint64 patId = 100 + i;
        QList<std::pair<QString, Value>> patient { { "pat_id", patId },
            { "pat_cd", QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')) },
            { "pat_nm", QStringLiteral("患者%1").arg(i) } };
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        if (table == QLatin1String("m_insd")) {
            patient.removeIf([&](const auto& v) { return v.first == column; });
            patient << std::pair<QString, Value> { column, c.value };
        } else if (table == QLatin1String("f08sub")) {
            AddOldRow(plans, { { "ID", 1000 + i }, { "key_id", 1000 + i }, { "pat_id", patId } });
            AddOldRow(problems, { { "F8_ID", 1000 + i }, { column, c.value } });
        } else {
            AddOldRow(results,
                { { "pat_id", patId }, { "svc_y", c.year }, { "svc_m", 3 }, { "svc_type_cd", "13" },
                    { column, c.value } });
        }
        AddOldRow(insd, patient);
        chosen << clsImportPatInfo { patId, -1, true };
    }
    auto source
        = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, { insd, plans, problems, results }));
    RecordingList list;
    const RunEnd end = import::ImportPatients(*source, *openCurrent(), true, chosen, list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    ASSERT_EQ(list.rows.size(), cases.size());
    QStringList taken;
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(list.rows[i][3], cases[i].mark) << cases[i].name;
        if (cases[i].mark == ok)
            taken << list.rows[i][0];
    }
    EXPECT_EQ(end.count, taken.size());
    // Nothing of a refused patient is stored.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd FROM m_insd ORDER BY pat_cd")), taken);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM f08sub")), QStringList { "0" });
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), QStringList { "0" });
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT disease FROM m_insd WHERE pat_cd = 'C07'")),
        QStringList { QStringLiteral("一行目\r\n二行目") });
    EXPECT_TRUE(orphans().isEmpty());
}

// A birthday column that the earlier version's file gives a number type (a
// changed type byte, another program's write) is of another kind than the
// date column it would fill: none of its values is taken, whether a day,
// a number beyond every date or none at all, so no date is made up, and
// every patient is taken without it.
TEST_F(StoredTextImportTest, ABirthdayColumnOfANumberTypeIsNotTakenAndItsPatientsAre)
{
    const double birthday = DateTime::fromDate(QDate(1930, 4, 1)).serial();
    const struct {
        JetType type;
        QList<Value> stored;
    } sources[] = {
        { JetType::Double,
            { Value(1e300), Value(birthday), Value(-1e300), Value(std::numeric_limits<double>::infinity()),
                Value(2958466.0), Value(2958465.0) } },
        { JetType::Currency,
            { Value(Currency::fromDouble(birthday)), Value(Currency::fromInt(900'000'000'000'000)) } },
    };
    for (const auto& source : sources) {
        JetTableData insd = OldTable(QStringLiteral("m_insd"), { QStringLiteral("pat_birthday") },
            { { QStringLiteral("pat_birthday"), source.type } });
        QList<clsImportPatInfo> chosen;
        QStringList taken;
        for (int i = 0; i < source.stored.size(); ++i) {
            const QString patCd = QStringLiteral("B%1").arg(i);
            AddOldRow(
                insd, { { "pat_id", 100 + i }, { "pat_cd", patCd }, { "pat_birthday", source.stored[i] } });
            chosen << clsImportPatInfo { 100 + i, -1, true };
            taken << patCd + u'|';
        }
        auto file = openSource(OldForm::Jet, writeSource(OldForm::Jet, { insd }));
        RecordingList list;
        const RunEnd end = import::ImportPatients(*file, *openCurrent(), true, chosen, list);
        ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
        EXPECT_EQ(end.count, taken.size());
        for (const QStringList& row : list.rows)
            EXPECT_EQ(row[3], QStringLiteral("○"));
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd, pat_birthday FROM m_insd ORDER BY pat_cd")), taken);
    }
}

TEST_F(StoredTextImportTest, AMasterRowWithATextTheDatabaseDoesNotStoreIsNamedAndNotStored)
{
    JetTableData insr = OldTable(QStringLiteral("m_insr"));
    AddOldRow(insr, { { "insr_no", "131011" }, { "insr_nm", QStringLiteral("千代田区") } });
    AddOldRow(insr, { { "insr_no", "131029" }, { "insr_nm", QStringLiteral("中央区😀") } });
    AddOldRow(insr, { { "insr_no", QStringLiteral("1310\t37") }, { "insr_nm", QStringLiteral("港区") } });
    AddOldRow(insr, { { "insr_no", QStringLiteral("1310\x0b") }, { "insr_nm", QStringLiteral("新宿区") } });
    AddOldRow(insr, { { "insr_no", "131045" }, { "insr_nm", QStringLiteral("新宿区") } });
    JetTableData pvd = OldTable(QStringLiteral("m_pvd"));
    AddOldRow(pvd,
        { { "pvd_no", "1310000001" }, { "pvd_nm", QStringLiteral("さくら") },
            { "pvd_address", QStringLiteral("1丁目\r\n2番") } });
    AddOldRow(pvd, { { "pvd_no", "1310000002" }, { "pvd_nm", QStringLiteral("ひまわり") } });
    auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, { insr, pvd }));
    RecordingList list;
    RunEnd end = import::ImportInsrMaster(*source, *openCurrent(), list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 3);
    EXPECT_EQ(list.rows,
        (QList<QStringList> {
            { "131011", QStringLiteral("千代田区"), QStringLiteral("新規"), QStringLiteral("○") },
            { "131029", QStringLiteral("中央区😀"), QString(),
                QStringLiteral("× m_insr.insr_nm の値「中央区😀」: 「😀」はShift-JIS (CP932) にない文字です") },
            { QStringLiteral("1310\t37"), QStringLiteral("港区"), QStringLiteral("新規"),
                QStringLiteral("○") },
            { QStringLiteral("1310\x0b"), QStringLiteral("新宿区"), QString(),
                QStringLiteral("× m_insr.insr_no の値「1310<0x0B>」: 制御文字 <0x0B> は保存できません") },
            { "131045", QStringLiteral("新宿区"), QStringLiteral("新規"), QStringLiteral("○") } }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT insr_no FROM m_insr ORDER BY insr_no")),
        (QStringList { QStringLiteral("1310\t37"), "131011", "131045" }));

    RecordingList offices;
    end = import::ImportPvdMaster(*source, *openCurrent(), offices);
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(offices.rows[0][5],
        QStringLiteral("× m_pvd.pvd_address の値「1丁目<CR><LF>2番」: 改行は1行の欄には保存できません"));
    EXPECT_EQ(offices.rows[1][5], QStringLiteral("○"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pvd_no FROM m_pvd")), QStringList { "1310000002" });
}

// The current schema's table of the name.
const db::TableSpec& schemaTable(const QString& name)
{
    static const QList<db::TableSpec> tables = db::currentTables();
    for (const db::TableSpec& t : tables)
        if (t.name == name)
            return t;
    throw std::logic_error("no table " + name.toStdString());
}

// A text of the length in characters, of a character CP932 holds in two
// bytes (so that no byte count passes for a character count).
QString textOf(int length)
{
    return QStringLiteral("あ").repeated(length);
}

using RowValues = QList<std::pair<QString, Value>>;

// The tables the patient run writes, each with a text column.
const QStringList kPatientTables { "m_insd", "m_med_ins_hist", "m_nurs_stat_hist", "m_pub_exp_hist",
    "t_svc_result", "t_weekly_svc_plan", "t_svc_ptn", "f04b", "f05", "f06", "f07", "f08", "f08sub" };

// The columns a row of the patient's must have: its patient (a problem row:
// its care plan, whose ID is the patient's), the month taken, a required
// number.
RowValues patientRow(const QString& table, qint64 patId)
{
    RowValues v { { table == QLatin1String("f08sub") ? "F8_ID" : "pat_id", patId } };
    if (table == QLatin1String("t_svc_result") || table == QLatin1String("t_weekly_svc_plan"))
        v << RowValues { { "svc_y", 2015 }, { "svc_m", 3 } };
    if (table == QLatin1String("m_pub_exp_hist"))
        v << RowValues { { "pub_exp_no", 5401 } };
    if (table == QLatin1String("f08"))
        v << RowValues { { "ID", patId } };
    return v;
}

// The text columns of the table that a run copies (the offices'
// area_type_old never is).
QList<db::ColumnSpec> copiedTexts(const QString& table)
{
    QList<db::ColumnSpec> out;
    for (const db::ColumnSpec& c : schemaTable(table).columns)
        if (c.type == dao::dbText
            && !(table == QLatin1String("m_pvd") && c.name == QLatin1String("area_type_old")))
            out << c;
    return out;
}

// The given values, then every text column the run copies at the length
// that length() gives (none for -1).
RowValues withTexts(
    const QString& table, RowValues given, const std::function<int(const db::ColumnSpec&)>& length)
{
    for (const db::ColumnSpec& c : copiedTexts(table))
        if (length(c) >= 0)
            given << std::pair<QString, Value> { c.name, textOf(length(c)) };
    return given;
}

// The master runs by table, with the key each matches by.
struct MasterRun {
    QString table;
    QString key;
    std::function<RunEnd(import::OldDatabase&, dao::Database&, import::ImportList&)> run;
};
const QList<MasterRun> kMasterRuns { { "m_pvd", "pvd_no", &import::ImportPvdMaster },
    { "m_insr", "insr_no", &import::ImportInsrMaster },
    { "m_pub_exp", "pub_exp_no", &import::ImportPubExpMaster } };

// A key of the table for its i-th row.
Value masterKey(const MasterRun& m, int i)
{
    return m.table == QLatin1String("m_pub_exp") ? Value(90000 + i) : Value(QStringLiteral("K%1").arg(i));
}

// A station's file (its tables as the current schema has them) whose every
// text stands at its column's full length arrives whole, each text as it
// was.
TEST_F(StoredTextImportTest, ASoundFileWithEveryTextAtItsColumnsFullLengthArrivesWhole)
{
    const auto full = [](const db::ColumnSpec& c) { return c.size; };
    QList<JetTableData> tables;
    for (const QString& t : kPatientTables) {
        tables << OldTable(t);
        AddOldRow(tables.last(), withTexts(t, patientRow(t, 1), full));
    }
    for (const MasterRun& m : kMasterRuns) {
        tables << OldTable(m.table);
        AddOldRow(tables.last(),
            withTexts(m.table,
                m.key == QLatin1String("pub_exp_no") ? RowValues { { m.key, masterKey(m, 0) } }
                                                     : RowValues {},
                full));
    }
    auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, tables));
    RecordingList list;
    const RunEnd end = import::ImportPatients(*source, *openCurrent(), true, { { 1, -1, true } }, list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(list.rows.value(0).value(3), QStringLiteral("○"));
    for (const MasterRun& m : kMasterRuns) {
        RecordingList masters;
        EXPECT_EQ(m.run(*source, *openCurrent(), masters).count, 1) << m.table.toStdString();
        EXPECT_EQ(masters.rows.value(0).last(), QStringLiteral("○")) << m.table.toStdString();
    }
    // kijunkokuji2_1_cd is built from the earlier version's flags.
    const Value patId = rowsOf(QStringLiteral("SELECT pat_id FROM m_insd")).value(0);
    const auto keyOf = [](const QString& table) {
        for (const MasterRun& m : kMasterRuns)
            if (m.table == table)
                return m.key == QLatin1String("pub_exp_no") ? QStringLiteral("pub_exp_no = 90000")
                                                            : QStringLiteral("LENGTH(%1) > 2").arg(m.key);
        return table == QLatin1String("f08sub")
            ? QStringLiteral("F8_ID IN (SELECT ID FROM f08 WHERE pat_id = ?)")
            : QStringLiteral("pat_id = ?");
    };
    for (const JetTableData& t : tables)
        for (const db::ColumnSpec& c : copiedTexts(t.name)) {
            if (c.name == QLatin1String("kijunkokuji2_1_cd"))
                continue;
            const QString where = keyOf(t.name);
            EXPECT_EQ(rowsOf(QStringLiteral("SELECT [%1] FROM [%2] WHERE %3").arg(c.name, t.name, where),
                          where.contains(u'?') ? QList<Value> { patId } : QList<Value> {}),
                QStringList { textOf(c.size) })
                << t.name.toStdString() << "." << c.name.toStdString();
        }
}

// The table with its text columns as Memo: a file that holds texts longer
// than the current columns.
JetTableData widened(JetTableData t)
{
    for (JetColumn& c : t.columns)
        if (c.type == JetType::Text)
            c.type = JetType::Memo;
    return t;
}

// What "結果" says of a text one character longer than its column: the
// value from 20 characters before the first one too many.
QString tooLongMark(const QString& table, const db::ColumnSpec& c)
{
    const int from = std::max(0, c.size - 20);
    return QStringLiteral("× %1.%2 の値「%3%4」: この欄は%5文字までです（%6文字あります）")
        .arg(table, c.name, from > 0 ? QStringLiteral("…") : QString(), textOf(c.size + 1 - from))
        .arg(c.size)
        .arg(c.size + 1);
}

// A value the current column does not take is never cut or dropped: the
// patient or master row that holds it is refused, naming the table, the
// column and the value, and nothing of it is stored. A text one character
// too long in each text column, a number the column's type cannot hold.
TEST_F(StoredTextImportTest, AValueItsColumnDoesNotTakeIsNamedAndItsRowIsNotStored)
{
    QHash<QString, JetTableData> source;
    for (const QString& t : kPatientTables)
        source.insert(t, widened(OldTable(t)));
    // A result's row number kept in a wider whole number than the current
    // column's.
    source["t_svc_result"] = widened(OldTable(QStringLiteral("t_svc_result"),
        { QStringLiteral("view_index") }, { { QStringLiteral("view_index"), JetType::Long } }));
    QList<clsImportPatInfo> chosen;
    QStringList marks;
    const auto addPatient = [&](const QString& table, const RowValues& values, const QString& mark) {
        const qint64 patId = 100 + chosen.size();
        if (table != QLatin1String("m_insd"))
            AddOldRow(source["m_insd"], { { "pat_id", patId } });
        if (table == QLatin1String("f08sub"))
            AddOldRow(source["f08"], patientRow("f08", patId));
        AddOldRow(source[table], patientRow(table, patId) + values);
        chosen << clsImportPatInfo { patId, -1, true };
        marks << mark;
    };
    for (const QString& t : kPatientTables)
        for (const db::ColumnSpec& c : copiedTexts(t))
            addPatient(t, { { c.name, textOf(c.size + 1) } }, tooLongMark(t, c));
    addPatient("t_svc_result", { { "view_index", 99999 } },
        QStringLiteral("× t_svc_result.view_index の値「99999」: 整数の欄に保存できる範囲を超えています"));
    QList<JetTableData> tables;
    for (const QString& t : kPatientTables)
        tables << source[t];
    auto file = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, tables));
    addCurrentPatient();
    RecordingList list;
    const RunEnd end = import::ImportPatients(*file, *openCurrent(), true, chosen, list);
    // No patient taken: the clearing goes back as well.
    ASSERT_EQ(end.kind, RunEnd::Kind::NothingTaken);
    QStringList shown;
    for (const QStringList& row : list.rows)
        shown << row[3];
    EXPECT_EQ(shown, marks);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd")), QStringList { "50000" });
    for (const QString& t : ClearedPatientTables())
        EXPECT_EQ(perPatient(t), QStringList { "50000|1" }) << t.toStdString();

    for (const MasterRun& m : kMasterRuns) {
        SCOPED_TRACE(m.table.toStdString());
        JetTableData masters = widened(OldTable(m.table));
        QStringList masterMarks;
        int i = 0;
        for (const db::ColumnSpec& c : copiedTexts(m.table)) {
            AddOldRow(masters,
                c.name == m.key ? RowValues { { c.name, textOf(c.size + 1) } }
                                : RowValues { { m.key, masterKey(m, ++i) }, { c.name, textOf(c.size + 1) } });
            masterMarks << tooLongMark(m.table, c);
        }
        const QStringList before = rowsOf(QStringLiteral("SELECT * FROM [%1]").arg(m.table));
        auto masterFile = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, { masters }));
        RecordingList rows;
        EXPECT_EQ(m.run(*masterFile, *openCurrent(), rows).count, 0);
        QStringList masterShown;
        for (const QStringList& row : rows.rows)
            masterShown << row.last();
        EXPECT_EQ(masterShown, masterMarks);
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM [%1]").arg(m.table)), before);
    }
}

} // namespace
