// The patient run: the whole import and the re-import of the doctor's
// instructions, on a current database that already holds a patient.

#include "db/Schema.h"
#include "import/PatientImport.h"
#include "import/PatientTables.h"
#include "platform/dao/Error.h"
#include "platform/dao/ForeignTypes.h"
#include "tests/import/ImportFixture.h"
#include "tests/import/JetLayout.h"
#include "tests/import/PatientSource.h"
#include "tests/support/TempStore.h"

#include <QFile>
#include <QRegularExpression>
#include <tuple>

using namespace tvn;
using namespace tvn::test;
using import::clsImportPatInfo;
using import::RunEnd;

namespace {

class PatientImportTest : public ImportTest {
protected:
    RunEnd run(OldForm form, const QList<JetTableData>& tables, bool whole,
        const QList<clsImportPatInfo>& patients, RecordingList& list)
    {
        auto source = openSource(form, writeSource(form, tables));
        return import::ImportPatients(*source, *openCurrent(), whole, patients, list);
    }

    static QList<clsImportPatInfo> newPatients(std::initializer_list<qint64> ids)
    {
        QList<clsImportPatInfo> out;
        for (qint64 id : ids)
            out << clsImportPatInfo { id, -1, true };
        return out;
    }
};

// A source whose reads of one table for a patient fail from the given read
// on, as a source that fails during a run does; the reading of whole tables
// before the run reads it as it is.
class SourceFailingLater : public ForwardingSource {
public:
    SourceFailingLater(std::unique_ptr<import::OldDatabase> inner, QString table, int failingRead)
        : ForwardingSource(std::move(inner))
        , table_(std::move(table))
        , failingRead_(failingRead)
    {
    }
    std::unique_ptr<import::OldRows> rows(
        const QString& table, const QList<import::OldCondition>& where, const QStringList& orderBy) override
    {
        if (!where.isEmpty() && table == table_ && ++reads_ >= failingRead_)
            throw dao::Error(dao::errDiskIo, QStringLiteral("ディスクまたはネットワークのエラーです。"));
        return inner_->rows(table, where, orderBy);
    }

private:
    QString table_;
    int failingRead_;
    int reads_ = 0;
};

class WholeImportTest : public PatientImportTest, public ::testing::WithParamInterface<OldForm> { };

TEST_P(WholeImportTest, EachPatientArrivesWithWhatBelongsToItAndNothingOfThePatientsBefore)
{
    addCurrentPatient();
    RecordingList list;
    const RunEnd end = run(GetParam(), TwoPatients(), true, newPatients({ kOldA, kOldB }), list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(list.rows,
        (QList<QStringList> {
            { "0001", QStringLiteral("山田太郎"), QStringLiteral("新規"), QStringLiteral("○") },
            { "0002", QStringLiteral("鈴木花子"), QStringLiteral("新規"), QStringLiteral("○") } }));
    EXPECT_EQ(list.states.last(), QStringLiteral("取込完了"));
    EXPECT_EQ(list.progress, QStringLiteral("2件"));

    // New pat_ids, above the highest ever given (never reused), above 16 bits.
    const QStringList patients
        = rowsOf(QStringLiteral("SELECT pat_id, pat_cd, hidden_pat, ins_rate, kijunkokuji2_1_cd, "
                                "kougakuryouyouhi FROM m_insd ORDER BY pat_id"));
    EXPECT_EQ(patients, (QStringList { "50001|0001|2|90|43 92|44400", "50002|0002|1|||" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT disease FROM m_insd WHERE pat_id = 50001")),
        QStringList { QStringLiteral("脳梗塞後遺症\r\n").repeated(300) });
    EXPECT_EQ(perPatient("m_med_ins_hist"), (QStringList { "50001|2", "50002|1" }));
    EXPECT_EQ(perPatient("m_pub_exp_hist"), (QStringList { "50001|1" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_share FROM m_pub_exp_hist")), QStringList { "2500" });
    // Only March 2015 of the results and weekly plans; the patterns whole.
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT pat_id, svc_y, svc_m, plan_date FROM t_svc_result ORDER BY plan_date")),
        (QStringList { "50001|2015|3|2015/03/03", "50002|2015|3|2015/03/05", "50001|2015|3|2015/03/17" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id, svc_m, plan_days FROM t_weekly_svc_plan")),
        QStringList { "50001|3|2" });
    EXPECT_EQ(perPatient("t_svc_ptn"), (QStringList { "50001|2" }));
    // Gaps of the care-level history come from the patient row.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id, nurs_stat, planner, planner_no, ins_rate FROM "
                                    "m_nurs_stat_hist ORDER BY nurs_stat")),
        (QStringList { "50001|23|1|1370000002|90", "50001|24|2|X|80", "50001|25|1|Y|70" }));
    // Each document a new row whose key_id is its id; the plan's three
    // problem rows on the new plan.
    for (const char* t : { "f04b", "f05", "f06", "f07", "f08" }) {
        SCOPED_TRACE(t);
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE key_id = ID").arg(QLatin1String(t))),
            rowsOf(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))));
    }
    EXPECT_EQ(perPatient("f05"), (QStringList { "50001|1", "50002|1" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT f08.pat_id, f08.t07, f08sub.t01 FROM f08 INNER JOIN f08sub "
                                    "ON f08sub.F8_ID = f08.ID ORDER BY f08sub.ID")),
        (QStringList { QStringLiteral("50001|在宅での生活を続ける。|問題1"),
            QStringLiteral("50001|在宅での生活を続ける。|問題2"),
            QStringLiteral("50001|在宅での生活を続ける。|問題3"), QStringLiteral("50002|服薬管理|服薬") }));
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT COUNT(*) FROM f08 WHERE ID IN (5, 6, 900)")), QStringList { "0" });
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT pat_id, hist_type, valid_thru FROM m_med_sijisho_hist ORDER BY sh_id")),
        (QStringList { "50001|1|2015/06/30", "50001|2|2015/03/14", "50002|1|" }));
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothForms, WholeImportTest, ::testing::Values(OldForm::Sqlite, OldForm::Jet),
    [](const ::testing::TestParamInfo<OldForm>& i) {
        return std::string(i.param == OldForm::Jet ? "Jet" : "Sqlite");
    });

// Each patient has a savepoint; their statement journals stay in memory
// while the run lasts, rather than in temporary files on disk, and
// afterwards the connection is back to its own setting.
TEST_F(PatientImportTest, TheRunKeepsItsSavepointJournalsInMemoryWhileItLasts)
{
    struct Watching : RecordingList {
        dao::Database* db = nullptr;
        QList<int> stores;
        int addRow(const QStringList& texts) override
        {
            stores << TempStoreOf(*db);
            return RecordingList::addRow(texts);
        }
    } list;
    auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, TwoPatients()));
    const dao::DatabasePtr current = openCurrent();
    list.db = current.get();
    EXPECT_EQ(TempStoreOf(*current), 0);
    const RunEnd end = import::ImportPatients(*source, *current, true, newPatients({ kOldA, kOldB }), list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(list.stores, (QList<int> { 2, 2 }));
    EXPECT_EQ(TempStoreOf(*current), 0);
}

TEST_F(PatientImportTest, APatientThatFailsIsRolledBackAndTheOtherArrives)
{
    QList<JetTableData> tables = TwoPatients();
    // A second medical-insurance row of A ending on the same day: the
    // current table keeps one row per patient and end.
    JetTableData& medIns = tables[2];
    ASSERT_EQ(medIns.name, QStringLiteral("m_med_ins_hist"));
    medIns.rows << medIns.rows[0];
    RecordingList list;
    const RunEnd end = run(OldForm::Sqlite, tables, true, newPatients({ kOldA, kOldB }), list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 1);
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_TRUE(list.rows[0][3].startsWith(QStringLiteral("× 3022:"))) << list.rows[0][3].toStdString();
    EXPECT_EQ(list.rows[1][3], QStringLiteral("○"));
    // Nothing of A stays; B is whole.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd FROM m_insd")), QStringList { "0002" });
    for (const QString& t : ClearedPatientTables())
        EXPECT_EQ(
            rowsOf(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id <> (SELECT pat_id FROM m_insd)").arg(t)),
            QStringList { "0" })
            << t.toStdString();
    EXPECT_EQ(perPatient("m_med_sijisho_hist").size(), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM f08sub")), QStringList { "1" });
    EXPECT_TRUE(orphans().isEmpty());
}

TEST_F(PatientImportTest, TheReimportReplacesOnlyTheInstructionHistoryOfAMappedPatient)
{
    const qint64 current = addCurrentPatient(QStringLiteral("0001"), "2");
    const QStringList kept
        = ClearedPatientTables().filter(QRegularExpression(QStringLiteral("^(?!m_med_sijisho_hist)")))
        + QStringList { "m_insd" };
    const auto rowsOfCurrent = [&] {
        QStringList out;
        for (const QString& t : kept)
            out << t << rowsOf(QStringLiteral("SELECT * FROM %1 WHERE pat_id = ?").arg(t), { current });
        return out;
    };
    const QStringList before = rowsOfCurrent();
    RecordingList list;
    const RunEnd end = run(OldForm::Sqlite, TwoPatients(), false,
        { clsImportPatInfo { kOldA, current, false }, clsImportPatInfo { kOldB, -1, true } }, list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(list.rows,
        (QList<QStringList> {
            { "0001", QStringLiteral("山田太郎"), QStringLiteral("帳票"), QStringLiteral("○") },
            { "0002", QStringLiteral("鈴木花子"), QStringLiteral("新規"), QStringLiteral("○") } }));
    // The mapped patient: its instructions are A's, everything else as it was.
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT hist_type FROM m_med_sijisho_hist WHERE pat_id = ? ORDER BY sh_id"),
            { current }),
        (QStringList { "1", "2" }));
    EXPECT_EQ(rowsOfCurrent(), before);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_nm, insr_no FROM m_insd WHERE pat_id = 50000")),
        QStringList { QStringLiteral("山田太郎|131011") });
    // B beside it, whole.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id, pat_cd FROM m_insd ORDER BY pat_id")),
        (QStringList { "50000|0001", "50001|0002" }));
    EXPECT_EQ(perPatient("m_med_ins_hist"), (QStringList { "50000|1", "50001|1" }));
    EXPECT_TRUE(orphans().isEmpty());
}

// Documents the current database holds under the pat_id a new patient is
// given (left without their patient) go before the new patient's own are
// copied, with the problem rows of such a care plan: the new patient shows
// only the documents of its source.
TEST_F(PatientImportTest, ANewPatientGetsOnlyItsOwnDocumentsThoughRowsAlreadyCarriedItsNewPatID)
{
    addCurrentPatient();
    const qint64 newId = 50001;
    {
        dao::DatabasePtr db = openCurrent();
        for (const char* t : { "f04b", "f05", "f06", "f07" })
            db->Execute(QStringLiteral("INSERT INTO %1 (key_id, pat_id) VALUES (0, ?)").arg(QLatin1String(t)),
                dao::dbFailOnError, { newId });
        db->Execute(
            QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id, t07) VALUES (950, 950, ?, '前の計画')"),
            dao::dbFailOnError, { newId });
        db->Execute(QStringLiteral("INSERT INTO f08sub (F8_ID, t01) VALUES (950, '前の問題')"));
    }
    RecordingList list;
    const RunEnd end = run(OldForm::Sqlite, TwoPatients(), false, newPatients({ kOldB }), list);
    ASSERT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd WHERE pat_cd = '0002'")),
        QStringList { QString::number(newId) });
    const struct {
        const char* table;
        QStringList rows;
    } cases[] = { { "f04b", {} }, { "f05", { "1" } }, { "f06", {} }, { "f07", {} } };
    for (const auto& c : cases)
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id = ? GROUP BY pat_id")
                             .arg(QLatin1String(c.table)),
                      { newId }),
            c.rows)
            << c.table;
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT f08.t07, f08sub.t01 FROM f08 LEFT JOIN f08sub ON f08sub.F8_ID = "
                                    "f08.ID WHERE f08.pat_id = ?"),
                  { newId }),
        QStringList { QStringLiteral("服薬管理|服薬") });
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM f08sub WHERE F8_ID = 950")), QStringList { "0" });
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(' ').toStdString();
}

TEST_F(PatientImportTest, AnEarlyFileWithoutMostTablesAndColumnsIsTaken)
{
    const QString flag = QStringLiteral("kijunkokuji2_1_");
    JetTableData insd { QStringLiteral("m_insd"),
        { { "pat_id", JetType::Long }, { "pat_cd", JetType::Text, 20 }, { "pat_nm", JetType::Text, 64 } },
        {} };
    AddOldRow(insd, { { "pat_id", 1 }, { "pat_cd", "A" }, { "pat_nm", QStringLiteral("早期") } });
    JetTableData flags = insd;
    flags.rows.clear();
    for (int n = 1; n <= 5; ++n)
        flags.columns << JetColumn { flag + QString::number(n), JetType::Integer };
    AddOldRow(flags,
        { { "pat_id", 2 }, { "pat_cd", "B" }, { flag + "1", 2 }, { flag + "2", 3 }, { flag + "3", 2 },
            { flag + "4", 9 }, { flag + "5", 2 } });
    AddOldRow(flags, { { "pat_id", 3 }, { "pat_cd", "C" }, { flag + "1", 1 }, { flag + "2", -1 } });
    RecordingList list;
    EXPECT_EQ(run(OldForm::Jet, { insd }, true, newPatients({ 1 }), list).count, 1);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd, pat_nm, kijunkokuji2_1_cd FROM m_insd")),
        QStringList { QStringLiteral("A|早期|") });
    RecordingList again;
    EXPECT_EQ(run(OldForm::Sqlite, { flags }, true, newPatients({ 2, 3 }), again).count, 2);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd, kijunkokuji2_1_cd FROM m_insd ORDER BY pat_cd")),
        (QStringList { "B|20 43 56 91 92", "C|" }));
}

TEST(PatientTables, EveryTableOfTheSchemaWithAPatientColumnIsInOneOfTheTwoGroups)
{
    QStringList schemaTables;
    QStringList withPatient;
    for (const db::TableSpec& t : db::currentTables()) {
        schemaTables << t.name.toLower();
        for (const db::ColumnSpec& c : t.columns)
            if (c.name.compare(QLatin1String("pat_id"), Qt::CaseInsensitive) == 0)
                withPatient << t.name;
    }
    EXPECT_EQ(import::SchemaPatientTables(), withPatient);
    QStringList kept;
    for (const QString& t : withPatient) {
        const import::PatientTableGroup g = import::GroupOfPatientTable(t);
        EXPECT_NE(g, import::PatientTableGroup::Unsorted) << t.toStdString() << " is in neither group";
        if (g == import::PatientTableGroup::Kept)
            kept << t;
    }
    // The claim and bill history stays; what the warning announces goes.
    kept.sort();
    EXPECT_EQ(kept,
        (QStringList { "npb_base", "npb_dtl", "npb_em_tr", "npb_nah", "npb_sp_tr", "npb_sum",
            "present_mng_header", "print_work01", "r_nib_header", "svc_dtl", "svc_dtl_temp_p",
            "svc_dtl_temp_r", "t_bill_cover_all", "t_bill_for_pat", "t_med_bill_detail",
            "t_med_bill_header" }));
    // The tables that hang from a cleared table are in the schema, each
    // under a cleared table or under one that hangs from a cleared table.
    QStringList hanging;
    for (const import::DependentTable& d : import::TablesClearedByWholeImport().dependents)
        hanging << d.table;
    for (const import::DependentTable& d : import::TablesClearedByWholeImport().dependents) {
        EXPECT_TRUE(schemaTables.contains(d.table.toLower())) << d.table.toStdString();
        EXPECT_TRUE(import::GroupOfPatientTable(d.parent) == import::PatientTableGroup::Cleared
            || hanging.contains(d.parent))
            << d.table.toStdString();
    }
}

TEST_F(PatientImportTest, AWholeImportLeavesNoRowOfARemovedPatientButTheirClaimHistoryAndGivesNoRemovedPatID)
{
    // A patient removed before, of whom only claim history is left, and the
    // current patient with a row in every table that holds a patient.
    {
        dao::DatabasePtr db = openCurrent();
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd) VALUES (60000, 'gone')"));
        db->Execute(QStringLiteral("DELETE FROM m_insd WHERE pat_id = 60000"));
        db->Execute(QStringLiteral(
            "INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (60000, '1', #2014/04/01#, '1')"));
    }
    const qint64 removed = addCurrentPatient();
    RecordingList list;
    ASSERT_EQ(run(OldForm::Sqlite, TwoPatients(), true, newPatients({ kOldA, kOldB }), list).count, 2);
    for (const QString& t : import::SchemaPatientTables()) {
        SCOPED_TRACE(t.toStdString());
        const QStringList rows
            = rowsOf(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE pat_id = ?").arg(t), { removed });
        if (import::GroupOfPatientTable(t) == import::PatientTableGroup::Kept)
            EXPECT_EQ(rows, QStringList { "1" });
        else
            EXPECT_EQ(rows, QStringList { "0" });
    }
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(' ').toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd ORDER BY pat_id")),
        (QStringList { "60001", "60002" }));
}

TEST_F(PatientImportTest, ASourceTableThatCannotBeReadWholeRefusesTheRunBeforeAnythingChanges)
{
    const QString path = writeSource(OldForm::Sqlite, TwoPatients());
    // The tables a run reads, found on another database.
    QStringList read;
    {
        const QString other = dir.file(QStringLiteral("other.tvn"));
        db::createNewDatabase(other);
        FailingSource recording(openSource(OldForm::Sqlite, path), {});
        RecordingList list;
        ASSERT_EQ(import::ImportPatients(recording, *dao::DBEngine::defaultWorkspace().OpenDatabase(other),
                      true, newPatients({ kOldA, kOldB }), list)
                      .count,
            2);
        read = recording.read;
    }
    EXPECT_EQ(read.size(), 15) << read.join(' ').toStdString();
    addCurrentPatient();
    const auto state = [this] {
        QStringList out;
        for (const QString& t : import::SchemaPatientTables())
            out << t + QLatin1Char(':') + perPatient(t).join(QLatin1Char(','));
        return out;
    };
    const QStringList before = state();
    for (const QString& table : read) {
        SCOPED_TRACE(table.toStdString());
        FailingSource source(openSource(OldForm::Sqlite, path), table);
        RecordingList list;
        const RunEnd end
            = import::ImportPatients(source, *openCurrent(), true, newPatients({ kOldA, kOldB }), list);
        EXPECT_EQ(end.kind, RunEnd::Kind::Refused);
        EXPECT_TRUE(end.fault.message.startsWith(
            QStringLiteral("TavennaVer.4のデータベースのテーブル %1 を読めないため、取り込みを中止しました。")
                .arg(table)))
            << end.fault.message.toStdString();
        EXPECT_TRUE(end.fault.message.endsWith(
            QStringLiteral("\r\n3049:テーブル '%1' のページを読めません。").arg(table)))
            << end.fault.message.toStdString();
        EXPECT_TRUE(list.rows.isEmpty());
        EXPECT_EQ(state(), before);
    }
}

// The run refuses by itself, before anything changes, a source whose
// m_insd holds one pat_id twice, whoever starts it.
TEST_F(PatientImportTest, ThePatientRunItselfRefusesAPatIdHeldTwiceBeforeAnythingChanges)
{
    addCurrentPatient();
    QList<JetTableData> twice = TwoPatients();
    ASSERT_EQ(twice[0].name, QStringLiteral("m_insd"));
    twice[0].rows << twice[0].rows[1];
    const QStringList before = rowsOf(QStringLiteral("SELECT * FROM m_insd"));
    RecordingList list;
    const RunEnd end = run(OldForm::Sqlite, twice, true, newPatients({ kOldA, kOldB }), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Refused);
    EXPECT_EQ(end.fault.message,
        QStringLiteral(
            "選択されたファイルの m_insd（利用者の基本情報）には pat_id 7 の利用者が2件以上あります。"
            "ファイルが壊れている可能性があるため、取り込めません。現在のデータベースは変更していません。"));
    EXPECT_TRUE(list.rows.isEmpty());
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_insd")), before);
    for (const QString& t : ClearedPatientTables())
        EXPECT_EQ(perPatient(t), QStringList { "50000|1" }) << t.toStdString();
}

TEST_F(PatientImportTest, AWholeImportThatTakesNoPatientRollsItsClearingBack)
{
    addCurrentPatient();
    const QStringList before = rowsOf(QStringLiteral("SELECT * FROM m_insd"));
    QList<JetTableData> tables = TwoPatients();
    // Both patients refused: a text CP932 lacks in each name.
    ASSERT_EQ(tables[0].name, QStringLiteral("m_insd"));
    const qsizetype name = std::find_if(tables[0].columns.begin(), tables[0].columns.end(),
                               [](const JetColumn& c) { return c.name == QLatin1String("pat_nm"); })
        - tables[0].columns.begin();
    for (QList<Value>& row : tables[0].rows)
        row[name] = QStringLiteral("김");
    RecordingList list;
    const RunEnd end = run(OldForm::Sqlite, tables, true, newPatients({ kOldA, kOldB }), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::NothingTaken);
    EXPECT_EQ(end.fault.message,
        QStringLiteral("利用者を1件も取り込めなかったため、取り込みを取り消しました。"
                       "現在の利用者情報・実績・帳票情報は消去されずに元のままです。"));
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_TRUE(list.rows[0][3].startsWith(QStringLiteral("× m_insd.")));
    EXPECT_EQ(list.states.last(), QStringLiteral("取込中止"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_insd")), before);
    for (const QString& t : ClearedPatientTables())
        EXPECT_EQ(perPatient(t), QStringList { "50000|1" }) << t.toStdString();
}

TEST_F(PatientImportTest, TheTablesASourceLacksAreNamedWithWhatTheyHold)
{
    JetTableData insd = TwoPatients()[0];
    // A table without the column that picks a patient's rows gives none.
    JetTableData problems = OldTable(QStringLiteral("f08sub"), { QStringLiteral("F8_ID") });
    JetTableData instructions = OldTable(QStringLiteral("m_med_sijisho_hist"), { QStringLiteral("pat_id") });
    const struct {
        const char* name;
        QList<JetTableData> tables;
        QStringList lacked;
    } cases[] = {
        { "sound", TwoPatients(), {} },
        { "without the guidance documents", TwoPatientsWithout({ "f04b" }), { "f04b" } },
        { "without the link columns",
            TwoPatientsWithout({ "f08sub", "m_med_sijisho_hist" }) << problems << instructions,
            { "f08sub", "m_med_sijisho_hist" } },
        // A whole number narrower than the current one reads each id's low
        // bits, in any table the run picks by it; the instruction history
        // keeps the earlier version's 16-bit pat_id while it holds no
        // negative id.
        { "a care level's pat_id narrowed",
            WithColumnType(TwoPatients(), "m_nurs_stat_hist", "pat_id", JetType::Integer, 7),
            { "m_nurs_stat_hist" } },
        { "the instructions' pat_id of the earlier type",
            WithColumnType(TwoPatients(), "m_med_sijisho_hist", "pat_id", JetType::Integer, 7), {} },
        { "the instructions' pat_id of the earlier type, negative",
            WithColumnType(TwoPatients(), "m_med_sijisho_hist", "pat_id", JetType::Integer, -25536),
            { "m_med_sijisho_hist" } },
        // The care plan's id picks its problem rows: narrowed, it picks
        // other ones.
        { "the care plan's id narrowed", WithColumnType(TwoPatients(), "f08", "ID", JetType::Integer),
            { "f08sub" } },
        // A column each row of the current table requires, of another
        // type, narrowed or missing, refuses every row: the table is left
        // out. A wider one fills it.
        { "a required column of another type",
            WithColumnType(TwoPatients(), "m_pub_exp_hist", "pub_exp_no", JetType::Single, 12.0),
            { "m_pub_exp_hist" } },
        { "a required column narrowed",
            WithColumnType(TwoPatients(), "m_med_sijisho_hist", "hist_type", JetType::Byte),
            { "m_med_sijisho_hist" } },
        { "a required column missing", WithoutColumn(TwoPatients(), "m_pub_exp_hist", "pub_exp_no"),
            { "m_pub_exp_hist" } },
        { "a required column wider",
            WithColumnType(TwoPatients(), "m_med_sijisho_hist", "hist_type", JetType::Long), {} },
        { "only patients", { insd },
            { "m_med_ins_hist", "m_nurs_stat_hist", "m_pub_exp_hist", "t_svc_result", "t_weekly_svc_plan",
                "t_svc_ptn", "f04b", "f05", "f06", "f07", "f08", "f08sub", "m_med_sijisho_hist" } },
    };
    for (const auto& c : cases) {
        auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, c.tables));
        EXPECT_EQ(import::LackedPatientTables(*source), c.lacked) << c.name;
    }
    auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, TwoPatientsWithout({ "f04b" })));
    EXPECT_EQ(import::PatientSourceQuestion(*source, {}, {}), QString());
    EXPECT_EQ(import::PatientSourceQuestion(*source, { "f04b" }, {}),
        QStringLiteral("選択されたファイルには次のテーブルがないため、その内容は取り込まれません。\r\n"
                       "・f04b（在宅療養生活のポイント・居宅療養管理指導書）\r\n"
                       "取り込みを続けてよろしいですか？"));
    // Every table the run reads besides the patients is told by what it
    // holds.
    const auto& onlyPatients = cases[std::size(cases) - 1];
    auto only = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, onlyPatients.tables));
    const QStringList lines
        = import::PatientSourceQuestion(*only, onlyPatients.lacked, {}).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), onlyPatients.lacked.size() + 2);
    for (int i = 0; i < onlyPatients.lacked.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^・%1（[^（）]+）$").arg(onlyPatients.lacked[i]))
                        .match(lines[i + 1])
                        .hasMatch())
            << lines[i + 1].toStdString();
}

// A table whose columns look renamed holds a column the current table
// lacks and lacks one the run would copy. Names are compared without regard
// to case; the columns the run sets itself count as present, but for the
// care plan's id, which picks its problem rows. A table that only lacks
// columns, or only holds more, is a sound file of another schema.
TEST_F(PatientImportTest, TheTablesWhoseColumnsLookRenamedAreFoundBesideWhatTheRunSetsItself)
{
    using Renamed = std::tuple<QString, QStringList, QStringList>; // table, extra, lacked
    const QList<JetTableData> sound = TwoPatients();
    QList<JetTableData> withOwnColumn = sound;
    withOwnColumn[0].columns << JetColumn { QStringLiteral("ver4_memo"), JetType::Text, 10 };
    for (QList<Value>& row : withOwnColumn[0].rows)
        row << Value();
    const struct {
        const char* name;
        QList<JetTableData> tables;
        QList<Renamed> renamed;
    } cases[] = {
        { "sound", sound, {} },
        { "a patient column renamed", WithColumnRenamed(sound, "m_insd", "pat_cd", "pat_ce"),
            { { "m_insd", { "pat_ce" }, { "pat_cd" } } } },
        { "a name in capitals", WithColumnRenamed(sound, "m_insd", "pat_cd", "PAT_CD"), {} },
        { "an older file without a column", WithoutColumn(sound, "m_insd", "kougakuryouyouhi"), {} },
        { "a column of the earlier version alone", withOwnColumn, {} },
        { "an id the run gives renamed", WithColumnRenamed(sound, "m_med_ins_hist", "id", "ie"), {} },
        { "the care plan's id renamed", WithColumnRenamed(sound, "f08", "ID", "IE"),
            { { "f08", { "IE" }, { "ID" } } } },
        { "two tables, in the run's order",
            WithColumnRenamed(WithColumnRenamed(sound, "f08sub", "t01", "t0l"), "m_nurs_stat_hist",
                "nurs_stat", "nurs_stau"),
            { { "m_nurs_stat_hist", { "nurs_stau" }, { "nurs_stat" } },
                { "f08sub", { "t0l" }, { "t01" } } } },
        // Told as a table the source lacks.
        { "the column that picks the patient's rows renamed",
            WithColumnRenamed(sound, "m_med_sijisho_hist", "pat_id", "pat_ie"), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, c.tables));
        QList<Renamed> found;
        for (const import::MismatchedColumns& r : import::MismatchedPatientColumns(*source, *openCurrent()))
            found << Renamed { r.table, r.extra, r.lacked };
        EXPECT_EQ(found, c.renamed);
    }
}

// A sound file of an earlier schema lacks columns added since, holds the
// columns an upgrade dropped since and those the run passes over, and keeps
// the types the earlier version gave: for every table the import reads,
// such a file lacking one of the table's columns is asked nothing and
// refused for nothing.
TEST_F(PatientImportTest, ASoundOlderFileLackingAColumnOfAnyTableIsAskedNothing)
{
    // What a sound file of the earlier version holds beside the current
    // columns.
    const QList<std::pair<QString, JetColumn>> earlier {
        { QStringLiteral("m_insd"), { QStringLiteral("ryoushuushofutanritu"), JetType::Integer } },
        { QStringLiteral("m_insd"), { QStringLiteral("ryoushuushokubun"), JetType::Text, 2 } },
        { QStringLiteral("t_svc_result"), { QStringLiteral("rec_id"), JetType::Long } },
        { QStringLiteral("t_weekly_svc_plan"), { QStringLiteral("rec_id"), JetType::Long } },
    };
    // The columns that pick or key rows, which no sound file lacks, and the
    // code the run builds anew: the column left out is one the run copies.
    const QStringList keys { "pat_id", "f8_id", "svc_y", "svc_m", "id", "key_id", "rec_id", "sh_id", "rowid",
        "pvd_no", "insr_no", "pub_exp_no", "kijunkokuji2_1_cd" };
    // m_insd_pub_exp, a table of the earliest files alone, has no columns
    // of the current schema: a sound file may lack it.
    QStringList names = import::SourceTables();
    names.removeAll(QStringLiteral("m_insd_pub_exp"));
    for (const QString& table : names) {
        QList<JetTableData> tables;
        QString dropped;
        for (const QString& name : names) {
            JetTableData t = OldTable(name);
            if (name == table)
                for (qsizetype i = t.columns.size() - 1; i >= 0 && dropped.isEmpty(); --i)
                    if (!keys.contains(t.columns[i].name, Qt::CaseInsensitive)) {
                        dropped = t.columns[i].name;
                        t.columns.removeAt(i);
                    }
            for (const auto& [owner, column] : earlier)
                if (owner == name)
                    t.columns << column;
            tables << t;
        }
        SCOPED_TRACE((table + QStringLiteral(" without ") + dropped).toStdString());
        ASSERT_FALSE(dropped.isEmpty());
        auto source = openSource(OldForm::Jet, writeSource(OldForm::Jet, tables));
        auto db = openCurrent();
        EXPECT_EQ(import::PatientRunRefusal(*source), QString());
        EXPECT_EQ(import::LackedPatientTables(*source), QStringList());
        EXPECT_EQ(import::PatientSourceQuestion(*source, import::LackedPatientTables(*source),
                      import::MismatchedPatientColumns(*source, *db)),
            QString());
        for (const char* master : { "m_pvd", "m_insr", "m_pub_exp" }) {
            EXPECT_EQ(import::MissingForRun(*source, QString::fromLatin1(master)), QString()) << master;
            EXPECT_TRUE(import::MismatchedMasterColumns(*source, *db, QString::fromLatin1(master)).isEmpty())
                << master;
        }
    }
}

// How a source table's columns compare with the current table's, as the
// question before a run tells them: a column of another kind, or a whole
// or floating number narrower than the current one, is of another type (but for the
// type the earlier version gave it), and a table told is told with every
// column it lacks. The columns of the earlier version alone, and a sound
// older file that only lacks columns, are told nothing.
TEST_F(PatientImportTest, AColumnOfAnotherTypeIsToldWithEveryColumnItsTableLacks)
{
    auto db = openCurrent();
    using Change = std::function<void(QList<import::ColumnType>&)>;
    const auto typed = [](const char* column, int type) -> Change {
        return [=](QList<import::ColumnType>& columns) {
            for (import::ColumnType& c : columns)
                if (c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                    c.type = type;
        };
    };
    const auto without = [](const char* column) -> Change {
        return [=](QList<import::ColumnType>& columns) {
            columns.removeIf([&](const import::ColumnType& c) {
                return c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
            });
        };
    };
    const auto renamed = [](const char* from, const char* to) -> Change {
        return [=](QList<import::ColumnType>& columns) {
            for (import::ColumnType& c : columns)
                if (c.name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
                    c.name = QString::fromLatin1(to);
        };
    };
    const auto added = [](const char* column, int type) -> Change {
        return [=](QList<import::ColumnType>& columns) { columns << import::ColumnType { column, type }; };
    };
    const struct {
        const char* name;
        const char* table;
        QList<Change> changes;
        QString told; // the question's lines of the table; "" when it is not told
    } cases[] = {
        { "sound", "m_pub_exp_hist", {}, {} },
        { "a Byte where a Long is", "m_pub_exp_hist", { typed("pub_exp_no", dao::dbByte) },
            QStringLiteral("　型が違う列：pub_exp_no（バイト型→長整数型）") },
        { "an Integer where a Long is", "m_nurs_stat_hist", { typed("provision_limit1", dao::dbInteger) },
            QStringLiteral("　型が違う列：provision_limit1（整数型→長整数型）") },
        { "a Byte where an Integer is", "t_svc_result", { typed("view_index", dao::dbByte) },
            QStringLiteral("　型が違う列：view_index（バイト型→整数型）") },
        { "a wider whole number", "t_svc_result", { typed("view_index", dao::dbLong) }, {} },
        { "a Single where a Double is", "f05", { typed("n00", dao::dbSingle) },
            QStringLiteral("　型が違う列：n00（単精度浮動小数点型→倍精度浮動小数点型）") },
        { "the instructions' pat_id of the earlier type", "m_med_sijisho_hist",
            { typed("pat_id", dao::dbInteger) }, {} },
        { "another table's pat_id as that type", "m_med_ins_hist", { typed("pat_id", dao::dbInteger) },
            QStringLiteral("　型が違う列：pat_id（整数型→長整数型）") },
        { "yes/no where a whole number is", "m_nurs_stat_hist", { typed("ins_rate", dao::dbBoolean) },
            QStringLiteral("　型が違う列：ins_rate（Yes/No型→長整数型）") },
        { "a whole number where yes/no is", "t_svc_result", { typed("fixed", dao::dbLong) },
            QStringLiteral("　型が違う列：fixed（長整数型→Yes/No型）") },
        { "decimal where currency is", "m_insd", { typed("kougakuryouyouhi", dao::dbDecimal) },
            QStringLiteral("　型が違う列：kougakuryouyouhi（十進型→通貨型）") },
        { "an older file lacking a column", "m_nurs_stat_hist", { without("planner_no") }, {} },
        { "a column renamed into one the older file lacks", "m_nurs_stat_hist",
            { without("planner_no"), renamed("valid_from", "planner_no"), typed("planner_no", dao::dbDate) },
            QStringLiteral(
                "　欠けている列：valid_from\r\n　型が違う列：planner_no（日付/時刻型→テキスト型）") },
        { "a renamed column beside one of another type", "m_nurs_stat_hist",
            { renamed("nurs_stat", "nurs_stau"), typed("ins_rate", dao::dbDouble) },
            QStringLiteral("　現在のデータベースにない列：nurs_stau\r\n　欠けている列：nurs_stat\r\n"
                           "　型が違う列：ins_rate（倍精度浮動小数点型→長整数型）") },
        // The temporary column of an upgrade, in a file from before a
        // column was added: neither is a sign of damage.
        { "an older file holding the upgrade's own column", "m_med_ins_hist",
            { without("ins_self_flg"), added("mit", dao::dbLong) }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        const QList<import::ColumnType> current = import::CurrentColumnTypes(*db, table);
        ASSERT_FALSE(current.isEmpty());
        QList<import::ColumnType> source = current;
        for (const Change& change : c.changes)
            change(source);
        const auto told = import::CompareColumns(*import::FindSourceTable(table), source, current);
        QString lines;
        if (told) {
            // The lines after the question's first line and the table's.
            lines = import::MismatchedColumnsText({ *told }).section(QStringLiteral("\r\n"), 2);
        }
        EXPECT_EQ(lines, c.told);
    }
}

// A column whose type byte damage turned into a kind the import does not
// read (binary, an OLE object, a GUID, a decimal) is copied as a column of that type without
// values: it is told as a column of another type, never passed over as one
// the source lacks.
TEST_F(PatientImportTest, AColumnTurnedIntoAKindTheImportDoesNotReadIsToldAsChanged)
{
    const QString sound = writeSource(OldForm::Jet, TwoPatients());
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    const JetLayout layout = ReadJetLayout(bytes);
    const struct {
        const char* column;
        char type;
        QString changed;
    } cases[] = {
        { "kougakuryouyouhi", 0x09, QStringLiteral("バイナリ型→通貨型") },
        { "pat_nm", 0x0B, QStringLiteral("バイナリ型→テキスト型") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        QByteArray damaged = bytes;
        const qint64 typeAt = ColumnTypeAt(layout, QStringLiteral("m_insd"), QString::fromLatin1(c.column));
        ASSERT_GT(typeAt, 0);
        damaged[typeAt] = c.type;
        const QString path = dir.file(QStringLiteral("damaged_%1.tvn").arg(QLatin1String(c.column)));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
        out.close();
        auto source = openSource(OldForm::Jet, path);
        const QList<import::MismatchedColumns> found
            = import::MismatchedPatientColumns(*source, *openCurrent());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].table, QStringLiteral("m_insd"));
        EXPECT_EQ(found[0].changed, QStringList { QString::fromLatin1(c.column) });
        EXPECT_EQ(found[0].changedTypes, QStringList { c.changed });
    }
    // A GUID or decimal column, whose values are not read, is staged with
    // its type all the same.
    for (const auto& [type, changed] : { std::pair { JetType::Guid, QStringLiteral("GUID型→通貨型") },
             std::pair { JetType::Decimal, QStringLiteral("十進型→通貨型") } }) {
        SCOPED_TRACE(changed.toStdString());
        auto source = openSource(OldForm::Jet,
            writeSource(
                OldForm::Jet, WithColumnType(TwoPatients(), "m_insd", "kougakuryouyouhi", type, Value())));
        const QList<import::MismatchedColumns> found
            = import::MismatchedPatientColumns(*source, *openCurrent());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].changed, QStringList { QStringLiteral("kougakuryouyouhi") });
        EXPECT_EQ(found[0].changedTypes, QStringList { changed });
    }
}

// One question tells both what the source lacks and what looks renamed.
TEST_F(PatientImportTest, TheTablesASourceLacksAndTheColumnsThatLookRenamedAreAskedInOneQuestion)
{
    const QList<import::MismatchedColumns> renamed { { "m_insd", QStringLiteral("利用者の基本情報"),
                                                         { "pat_ce", "pat_nn" }, { "pat_cd", "pat_nm" }, {},
                                                         {} },
        { "f08sub", QStringLiteral("訪問看護計画書の問題点・解決策"), { "t0l" }, { "t01" }, {}, {} } };
    auto source = openSource(OldForm::Sqlite, writeSource(OldForm::Sqlite, TwoPatientsWithout({ "f04b" })));
    const QString columns
        = QStringLiteral("選択されたファイルの次のテーブルは、列の名前か型が現在のデータベースと合いません。"
                         "ファイルが壊れて列名や型が変わっている可能性があり、"
                         "これらの列の値は取り込まれません。\r\n"
                         "・m_insd（利用者の基本情報）\r\n"
                         "　現在のデータベースにない列：pat_ce、pat_nn\r\n"
                         "　欠けている列：pat_cd、pat_nm\r\n"
                         "・f08sub（訪問看護計画書の問題点・解決策）\r\n"
                         "　現在のデータベースにない列：t0l\r\n"
                         "　欠けている列：t01\r\n");
    EXPECT_EQ(import::PatientSourceQuestion(*source, {}, renamed),
        columns + QStringLiteral("取り込みを続けてよろしいですか？"));
    EXPECT_EQ(import::PatientSourceQuestion(*source, { "f04b" }, renamed),
        QStringLiteral("選択されたファイルには次のテーブルがないため、その内容は取り込まれません。\r\n"
                       "・f04b（在宅療養生活のポイント・居宅療養管理指導書）\r\n\r\n")
            + columns + QStringLiteral("取り込みを続けてよろしいですか？"));
}

// The instructions of a patient mapped to a current one are deleted before
// the source's are copied: a source without them refuses the re-import
// before anything is deleted, and names why: a history no patient column
// picks is none, one whose rows the current table cannot store names the
// column and both types, as the question before the mapping dialog does.
// Patients taken as new go through.
TEST_F(PatientImportTest, AReimportFromASourceWithoutInstructionsIsRefusedBeforeAMappedPatientLosesAny)
{
    const qint64 current = addCurrentPatient(QStringLiteral("0001"), "2");
    openCurrent()->Execute(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type) VALUES (?, 1)"),
        dao::dbFailOnError, { current });
    const QStringList before = rowsOf(QStringLiteral("SELECT * FROM m_med_sijisho_hist ORDER BY sh_id"));
    ASSERT_EQ(before.size(), 2);
    const QString none
        = QStringLiteral("選択されたファイルには m_med_sijisho_hist（訪問看護指示書の履歴）がないため、"
                         "指示書履歴を取り込みなおせません。現在のデータベースは変更していません。");
    const auto unstorable = [](const QString& why) {
        return QStringLiteral("選択されたファイルの m_med_sijisho_hist（訪問看護指示書の履歴）は、"
                              "m_med_sijisho_hist.hist_type の列（%1）のため、"
                              "指示書履歴を取り込みなおせません。現在のデータベースは変更していません。")
            .arg(why);
    };
    const struct {
        const char* name;
        QList<JetTableData> tables;
        QString refusal;
    } cases[] = {
        { "the history missing", TwoPatientsWithout({ "m_med_sijisho_hist" }), none },
        { "its patient column missing", WithoutColumn(TwoPatients(), "m_med_sijisho_hist", "pat_id"), none },
        { "its kind narrowed to a Byte",
            WithColumnType(TwoPatients(), "m_med_sijisho_hist", "hist_type", JetType::Byte),
            unstorable(QStringLiteral("値が必要な列の型が違います：バイト型→整数型")) },
        { "its kind missing", WithoutColumn(TwoPatients(), "m_med_sijisho_hist", "hist_type"),
            unstorable(QStringLiteral("値が必要な列がありません")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingList list;
        RunEnd end = run(OldForm::Sqlite, c.tables, false,
            { clsImportPatInfo { kOldA, current, false }, clsImportPatInfo { kOldB, -1, true } }, list);
        EXPECT_EQ(end.kind, RunEnd::Kind::Refused);
        EXPECT_EQ(end.fault.message, c.refusal);
        EXPECT_TRUE(list.rows.isEmpty());
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_med_sijisho_hist ORDER BY sh_id")), before);
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd")), QStringList { "50000" });
    }

    RecordingList again;
    const RunEnd end = run(
        OldForm::Sqlite, TwoPatientsWithout({ "m_med_sijisho_hist" }), false, newPatients({ kOldB }), again);
    EXPECT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_med_sijisho_hist ORDER BY sh_id")), before);
}

// A source that fails while a patient is being taken is no fault of that
// patient: the run ends, nothing of it stays (the patients taken before, the
// clearing, the instructions of a mapped patient), and every row is marked
// with the cause.
TEST_F(PatientImportTest, ASourceThatFailsWhileAPatientIsTakenEndsTheRunWithNothingChanged)
{
    const qint64 current = addCurrentPatient(QStringLiteral("0001"), "2");
    const auto state = [this] {
        QStringList out;
        for (const QString& t : import::SchemaPatientTables())
            out << t + QLatin1Char(':')
                    + rowsOf(QStringLiteral("SELECT * FROM [%1]").arg(t)).join(QLatin1Char(','));
        return out;
    };
    const QStringList before = state();
    const QString path = writeSource(OldForm::Sqlite, TwoPatients());
    const QString cause = QStringLiteral("× 3043:ディスクまたはネットワークのエラーです。");
    const struct {
        const char* name;
        bool whole;
        QList<clsImportPatInfo> patients;
        QString table;
        int failingRead;
        QStringList marks;
    } cases[] = {
        { "whole import, the second patient's documents", true, newPatients({ kOldA, kOldB }), "f05", 2,
            { cause, cause } },
        { "re-import, the mapped patient's instructions", false,
            { clsImportPatInfo { kOldB, -1, true }, clsImportPatInfo { kOldA, current, false } },
            "m_med_sijisho_hist", 2, { cause, cause } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFailingLater source(openSource(OldForm::Sqlite, path), c.table, c.failingRead);
        RecordingList list;
        const RunEnd end = import::ImportPatients(source, *openCurrent(), c.whole, c.patients, list);
        EXPECT_EQ(end.kind, RunEnd::Kind::SourceFailed);
        EXPECT_EQ(end.fault.message,
            QStringLiteral("TavennaVer.4のデータベースを読めないため、取り込みを中止しました。"
                           "現在のデータベースは変更していません。\r\n")
                + cause.mid(2));
        QStringList marks;
        for (const QStringList& row : list.rows)
            marks << row[3];
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(list.states.last(), QStringLiteral("DBエラー発生"));
        EXPECT_EQ(state(), before);
    }
}

} // namespace
