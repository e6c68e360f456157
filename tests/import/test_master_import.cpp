// The three master runs on the current database: what each writes, what a
// second run on the same source changes (nothing), rows that fail, and a
// source without the run's table or key.

#include "import/MasterImport.h"
#include "tests/import/ImportFixture.h"

using namespace tvn;
using namespace tvn::test;
using import::RunEnd;

namespace {

// Each TEST_P below runs once for each OldForm, so the same source rows must give the same list,
// counts and stored values whether they are read from a SQLite or a Jet file.
class MasterImportTest : public ImportTest, public ::testing::WithParamInterface<OldForm> {
protected:
    // Offices of the earlier version: the own station (flag 1) that the
    // current database has already, and another office.
    JetTableData offices()
    {
        // The second argument leaves pvd_fax out of the source table and the third adds ver4_only,
        // so one run meets both a column that only the current table has and one that only the
        // source has.
        JetTableData t = OldTable(QStringLiteral("m_pvd"), { QStringLiteral("pvd_fax") },
            { { QStringLiteral("ver4_only"), JetType::Text, 10 } });
        // area_type_old is 7 here but 5 in the row of addCurrentOffice, so a run that copied it
        // over would show in the written values.
        AddOldRow(t,
            { { "pvd_no", "1310000001" }, { "pvd_nm", QStringLiteral("訪問看護ステーションさくら") },
                { "pvd_self_flg", "1" }, { "area_type", "3" }, { "area_type_old", "7" }, { "svc13_flg", "2" },
                { "reduce13", 10 }, { "ver4_only", "x" } });
        // This office has no current row to fall back on: the 6 in area_type_old must not arrive,
        // and the columns not given here stay empty.
        AddOldRow(t,
            { { "pvd_no", "1370000002" }, { "pvd_nm", QStringLiteral("居宅介護支援事業所ひまわり") },
                { "pvd_self_flg", "2" }, { "area_type_old", "6" }, { "svc43_flg", "2" } });
        return t;
    }

    // The row shares only its pvd_no with the first source office. Name, flag and area_type differ
    // so that the update shows; area_type_old and pvd_fax hold values that must survive it.
    void addCurrentOffice()
    {
        openCurrent()->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, area_type, "
                                              "area_type_old, pvd_fax) VALUES (?, ?, ?, ?, ?, ?)"),
            dao::dbFailOnError, { "1310000001", QStringLiteral("旧名称"), "2", "1", "5", "03-0000-0000" });
    }

    // The order by pvd_no makes the result comparable with a fixed list. The column list goes into
    // the statement as text, so pass literals only.
    QStringList offices(const char* cols)
    {
        return rowsOf(QStringLiteral("SELECT %1 FROM m_pvd ORDER BY pvd_no").arg(QLatin1String(cols)));
    }
};

TEST_P(MasterImportTest, OfficesAreUpdatedOrAddedKeepingTheOldAreaType)
{
    // The current office must be stored before the run, or both source rows would be listed as
    // new.
    addCurrentOffice();
    const QString path = writeSource(GetParam(), { offices() });
    auto source = openSource(GetParam(), path);
    RecordingList list;
    RunEnd end = import::ImportPvdMaster(*source, *openCurrent(), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(list.rows,
        (QList<QStringList> { { "1310000001", QStringLiteral("訪問看護ステーションさくら"),
                                  QStringLiteral("自"), "", QStringLiteral("更新"), QStringLiteral("○") },
            { "1370000002", QStringLiteral("居宅介護支援事業所ひまわり"), QStringLiteral("他"), "",
                QStringLiteral("新規"), QStringLiteral("○") } }));
    EXPECT_EQ(list.shown, (QList<int> { 0, 1 }));
    EXPECT_EQ(list.states.last(), QStringLiteral("取込完了"));
    EXPECT_EQ(list.progress, QStringLiteral("2件"));
    // The flag goes over unchanged; area_type_old stays (or stays empty);
    // a column the source lacks keeps its value.
    const QStringList written = offices("pvd_no, pvd_nm, pvd_self_flg, area_type, area_type_old, pvd_fax, "
                                        "svc13_flg, svc43_flg, reduce13");
    // Traced for the first office: the flag goes from 2 to 1 and area_type from 1 to 3, while
    // area_type_old stays 5 and the fax number stays. In the second, the four empty fields after
    // the flag are area_type, area_type_old, pvd_fax and svc13_flg.
    EXPECT_EQ(written,
        (QStringList { QStringLiteral("1310000001|訪問看護ステーションさくら|1|3|5|03-0000-0000|2||10"),
            QStringLiteral("1370000002|居宅介護支援事業所ひまわり|2|||||2|") }));

    // A second run on the same source changes no value.
    const QStringList before = offices("*");
    RecordingList again;
    end = import::ImportPvdMaster(*source, *openCurrent(), again);
    EXPECT_EQ(end.count, 2);
    // Cells 4 and 5 are the action and the result. The second office, new in the first run, is now
    // an update as well.
    for (const QStringList& row : again.rows)
        EXPECT_EQ(row.mid(4), (QStringList { QStringLiteral("更新"), QStringLiteral("○") }));
    EXPECT_EQ(offices("*"), before);
}

TEST_P(MasterImportTest, InsurersAreUpdatedOrAddedAndAValueTooLongIsNamedAndNotStored)
{
    openCurrent()->Execute(
        QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm, insr_tel) VALUES ('131011', '旧区', '03-1')"));
    // insr_nm is taken out and put back with 255 characters, because at the current width of 64
    // the source could not hold the 65-character name that the run has to refuse.
    JetTableData t = OldTable(QStringLiteral("m_insr"), { QStringLiteral("insr_nm") },
        { { QStringLiteral("insr_nm"), JetType::Text, 255 } });
    AddOldRow(
        t, { { "insr_no", "131011" }, { "insr_nm", QStringLiteral("千代田区") }, { "insr_tel", "03-2" } });
    // This name and the next stand on either side of the limit: 65 characters are refused, 64 are
    // stored.
    AddOldRow(t, { { "insr_no", "131029" }, { "insr_nm", QStringLiteral("中").repeated(65) } });
    AddOldRow(t, { { "insr_no", "131037" }, { "insr_nm", QStringLiteral("中").repeated(64) } });
    auto source = openSource(GetParam(), writeSource(GetParam(), { t }));
    RecordingList list;
    RunEnd end = import::ImportInsrMaster(*source, *openCurrent(), list);
    // Three rows are read but only the two stored ones count; the refused one still keeps its
    // place in the list, at index 1.
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(
        list.rows[0], (QStringList { "131011", QStringLiteral("千代田区"), QStringLiteral("更新"), "○" }));
    // The name one character longer than the current column is not cut or
    // dropped: the row is refused, naming the column and the value.
    EXPECT_EQ(list.rows[1].mid(2),
        (QStringList { QString(),
            QStringLiteral("× m_insr.insr_nm の値「…") + QStringLiteral("中").repeated(21)
                + QStringLiteral("」: この欄は64文字までです（65文字あります）") }));
    EXPECT_EQ(list.rows[2].mid(2), (QStringList { QStringLiteral("新規"), "○" }));
    // 131029 is absent altogether, not stored without its name. The last line ends in a bare
    // separator because 131037 has no telephone number.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT insr_no, insr_nm, insr_tel FROM m_insr ORDER BY insr_no")),
        (QStringList { QStringLiteral("131011|千代田区|03-2"),
            QStringLiteral("131037|") + QStringLiteral("中").repeated(64) + QLatin1Char('|') }));
    const QStringList before = rowsOf(QStringLiteral("SELECT * FROM m_insr ORDER BY insr_no"));
    RecordingList again;
    import::ImportInsrMaster(*source, *openCurrent(), again);
    EXPECT_EQ(again.rows[2].mid(2), (QStringList { QStringLiteral("更新"), "○" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_insr ORDER BY insr_no")), before);
}

TEST_P(MasterImportTest, PublicExpenseKindsAreOnlyAdded)
{
    JetTableData t = OldTable(QStringLiteral("m_pub_exp"));
    AddOldRow(
        t, { { "ins_type", "2" }, { "pub_exp_no", 5401 }, { "pub_exp_nm", QStringLiteral("別の名前") } });
    AddOldRow(t,
        { { "ins_type", "2" }, { "pub_exp_no", 987 }, { "law_no", "88" },
            { "pub_exp_nm", QStringLiteral("市の助成") }, { "rate", 100 } });
    const QStringList before
        = rowsOf(QStringLiteral("SELECT * FROM m_pub_exp ORDER BY ins_type, pub_exp_no"));
    // The test relies on kind 5401 being in the current database from the start. Without it the
    // run would add both rows and the counts below would mean nothing, so the test stops here.
    ASSERT_FALSE(
        rowsOf(QStringLiteral("SELECT pub_exp_nm FROM m_pub_exp WHERE pub_exp_no = 5401")).isEmpty());
    auto source = openSource(GetParam(), writeSource(GetParam(), { t }));
    RecordingList list;
    RunEnd end = import::ImportPubExpMaster(*source, *openCurrent(), list);
    // Here count takes in both source rows and imported only the one added, which is why the
    // progress text gives two numbers.
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(end.imported, 1);
    EXPECT_EQ(list.rows,
        (QList<QStringList> { { "5401", QStringLiteral("別の名前"), QStringLiteral("(既存)"), "-" },
            { "987", QStringLiteral("市の助成"), QStringLiteral("追加"), "○" } }));
    EXPECT_EQ(list.progress, QStringLiteral("2件中1件取込"));
    const QStringList after = rowsOf(QStringLiteral("SELECT * FROM m_pub_exp ORDER BY ins_type, pub_exp_no"));
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT law_no, pub_exp_nm, rate FROM m_pub_exp WHERE pub_exp_no = 987")),
        (QStringList { QStringLiteral("88|市の助成|100") }));
    RecordingList again;
    end = import::ImportPubExpMaster(*source, *openCurrent(), again);
    // 987 was added by the first run, so it now counts as existing too and nothing is left to add.
    EXPECT_EQ(end.imported, 0);
    EXPECT_EQ(again.progress, QStringLiteral("2件中0件取込"));
    for (const QStringList& row : again.rows)
        EXPECT_EQ(row.mid(2), (QStringList { QStringLiteral("(既存)"), "-" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_pub_exp ORDER BY ins_type, pub_exp_no")), after);
}

TEST_P(MasterImportTest, ARowThatFailsLeavesNothingAndTheRunGoesOn)
{
    JetTableData t = offices();
    // No number: the office cannot be stored.
    AddOldRow(t, { { "pvd_nm", QStringLiteral("番号なし") }, { "pvd_self_flg", "2" } });
    // The row without a number goes from last to first, so the two sound offices are handled after
    // the failure and show that the run continues.
    t.rows.move(2, 0);
    auto source = openSource(GetParam(), writeSource(GetParam(), { t }));
    RecordingList list;
    const RunEnd end = import::ImportPvdMaster(*source, *openCurrent(), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 2);
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(list.rows.size(), 3);
    EXPECT_TRUE(list.rows[0][5].startsWith(QStringLiteral("× 3058:"))) << list.rows[0][5].toStdString();
    EXPECT_EQ(list.rows[1][5], QStringLiteral("○"));
    // No office was stored beforehand, so both of these come from this run.
    EXPECT_EQ(offices("pvd_no"), (QStringList { "1310000001", "1370000002" }));
}

TEST_P(MasterImportTest, ASourceWithoutTheRunsTableOrKeyIsRefused)
{
    // The table exists and has a row but lacks insr_no, so the refusal comes from the missing key
    // and not from a missing or empty table.
    JetTableData noKey { QStringLiteral("m_insr"), { { QStringLiteral("insr_nm"), JetType::Text, 64 } }, {} };
    AddOldRow(noKey, { { "insr_nm", "x" } });
    JetTableData insurers = OldTable(QStringLiteral("m_insr"));
    auto source = openSource(GetParam(), writeSource(GetParam(), { noKey }));
    const auto count = [this] { return rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_insr")); };
    const QStringList before = count();
    RecordingList list;
    RunEnd end = import::ImportInsrMaster(*source, *openCurrent(), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Refused);
    EXPECT_EQ(end.fault.message,
        QStringLiteral("選択されたファイルには m_insr (insr_no) がありません。\r\n"
                       "TavennaVer.4のデータベースファイルを選択してください。"));
    // The same file has no m_pvd at all: the other ground for refusal, told with that run's own
    // table and key.
    end = import::ImportPvdMaster(*source, *openCurrent(), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Refused);
    EXPECT_TRUE(end.fault.message.contains(QStringLiteral("m_pvd (pvd_no)")));
    // Both refused runs shared this list, and neither put a row in it.
    EXPECT_TRUE(list.rows.isEmpty());
    EXPECT_EQ(count(), before);

    // An empty table ends at once.
    auto empty = openSource(GetParam(), writeSource(GetParam(), { insurers }));
    // With the key column present, a table without rows is a completed run of 0, not a refusal.
    end = import::ImportInsrMaster(*empty, *openCurrent(), list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 0);
    EXPECT_EQ(list.progress, QStringLiteral("0件"));
    EXPECT_EQ(list.states.last(), QStringLiteral("取込完了"));
}

// Without this instantiation the TEST_P bodies above would have no parameter to run with.
INSTANTIATE_TEST_SUITE_P(BothForms, MasterImportTest, ::testing::Values(OldForm::Sqlite, OldForm::Jet),
    [](const ::testing::TestParamInfo<OldForm>& i) {
        // The returned text ends each test's name, as in
        // BothForms/MasterImportTest.PublicExpenseKindsAreOnlyAdded/Jet. GoogleTest needs it to be
        // unique for each parameter and without spaces or punctuation.
        return std::string(i.param == OldForm::Jet ? "Jet" : "Sqlite");
    });

} // namespace
