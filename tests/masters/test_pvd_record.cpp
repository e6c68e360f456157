/*
 * The tests write office rows (m_pvd) and insurer rows (m_insr) through the record functions, then
 * read the tables back with plain SQL, so that an error in loading cannot hide one in saving.
 * Saving takes the record, the number it was stored under (nullopt for a new one) and the stamp
 * read with the row. The fixture holds one connection, conn, which the helpers and the functions
 * under test share. Tests of the number change first fill up the tables that carry pvd_no, put
 * rows under the old number and then look for them under the new one. Failure tests check
 * afterwards that no part of the change was kept.
 */
#include "masters/InsrRecord.h"
#include "masters/PvdRecord.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/KillChild.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

// The own office of a station without long-term-care services.
PvdRecord ownOffice()
{
    PvdRecord r = NewPvdRecord();
    r.pvd_nm = QStringLiteral("みどり訪問看護ステーション");
    r.pvd_self_flg = QStringLiteral("2");
    r.designate_type = QStringLiteral("1");
    r.area_type_old = QStringLiteral("5");
    r.pref_no = QStringLiteral("13");
    // The service boxes are derived from the kind, so pvd_self_flg has to be set before this line.
    r.svc = PvdSvcBoxesOfKind(r.pvd_self_flg);
    return r;
}

class PvdRecordTest : public MastersTest {
protected:
    // Reads one value of the first row that matches. The three texts are put into the SQL as they
    // are, while params are bound to the question marks in the condition. A missing row gives the
    // text "<no row>", which is not null, so an isNull() check cannot pass merely because the row
    // was never written.
    Value column(
        const QString& table, const QString& col, const QString& where, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(col, table, where),
            dao::dbOpenSnapshot, 0, params);
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    // The tables of the number change that this schema does not hold yet
    // (claims, bills and print queues of later subsystems) are made here as
    // their own schemas will have them: a pvd_no column, keyed with it.
    // Those named in `missing` are left out, as in an older database, and
    // svc_dtl_temp_p is made without pvd_no, which the change passes over.
    void addMissingNumberTables(const QStringList& missing = {})
    {
        for (const QString& t : PvdNoTables()) {
            // A table that exists keeps its real definition; only absent ones get the small
            // made-up one.
            if (conn->TableDefs().contains(t) || missing.contains(t))
                continue;
            dao::TableDef def = conn->CreateTableDef(t);
            const bool withNo = t != u"svc_dtl_temp_p";
            dao::Field no;
            // The first column of svc_dtl_temp_p is called office instead, so the table exists and
            // holds rows although hasNo() answers false for it.
            no.Name = withNo ? QStringLiteral("pvd_no") : QStringLiteral("office");
            no.Size = 10;
            def.Fields().Append(no);
            dao::Field line;
            line.Name = QStringLiteral("line_no");
            line.Type = dao::dbLong;
            def.Fields().Append(line);
            // Number and line together are the key. Two rows with the same line_no are therefore
            // fine under different numbers and collide once they get the same one;
            // AFailingTableLeavesEverythingUnchanged relies on this.
            if (withNo)
                def.Indexes().Append(
                    dao::Index { QStringLiteral("PrimaryKey"), { "pvd_no", "line_no" }, true, true });
            conn->TableDefs().Append(def);
        }
        conn->TableDefs().Refresh();
    }
    bool hasNo(const QString& table)
    {
        return conn->TableDefs()[table].Fields().contains(QStringLiteral("pvd_no"));
    }
    qint64 count(const QString& table, const QString& where, const QList<Value>& params = {})
    {
        // COUNT(*) gives a row even when nothing matches, so the "<no row>" text of column() does
        // not get here and no match reads as 0.
        return column(table, QStringLiteral("COUNT(*)"), where, params).toInt();
    }
    // One row holding a value in every field that is not numbered by the
    // engine, with pvd_no given.
    void addRow(const QString& table, const QString& pvdNo, const QString& key = QStringLiteral("1"))
    {
        // The INSERT is built from the field list of the table, so the helper works for tables
        // with quite different columns. key goes into text columns as it is and into number
        // columns as an integer, "2" giving "2" and 2, so it has to be a numeral. Two rows of one
        // table need different keys wherever the key of the table does not include pvd_no.
        const dao::TableDef def = conn->TableDefs()[table];
        QStringList names, marks;
        QList<Value> values;
        for (const dao::Field& f : def.Fields()) {
            if (f.autoIncrement())
                continue;
            names << f.Name;
            marks << QStringLiteral("?");
            // Asked before the type, because a text column called pvd_no would otherwise receive
            // key instead of the number.
            if (f.Name.compare(QStringLiteral("pvd_no"), Qt::CaseInsensitive) == 0)
                values << pvdNo;
            else if (f.Type == dao::dbText || f.Type == dao::dbMemo)
                values << key;
            else if (f.Type == dao::dbDate)
                values << date("2024-04-01");
            else if (f.Type == dao::dbBoolean)
                values << false;
            else
                values << key.toInt();
        }
        // Names, marks and values grow by one each in the same pass of the loop, so the marks
        // match the values by position.
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')),
            values);
    }
};

} // namespace

TEST_F(PvdRecordTest, OwnOfficeWithoutLongTermCareIsStoredAsSpecified)
{
    // nullopt says that the office was not stored before, so there is no row to compare and an
    // empty stamp will do.
    ASSERT_EQ(SavePvd(*conn, ownOffice(), std::nullopt, {}), PvdSaveResult::Saved);
    // An office without a number is stored with an empty text, not with null; this condition would
    // not find a null.
    const QString where = QStringLiteral("pvd_no = ''");
    const auto col
        = [&](const char* c) { return column(QStringLiteral("m_pvd"), QString::fromLatin1(c), where); };
    EXPECT_EQ(col("designate_type"), Value("1"));
    EXPECT_EQ(col("area_type_old"), Value("5"));
    // The long-term-care columns must hold null, not an empty text or a default option, when the
    // office has no such services.
    EXPECT_TRUE(col("area_type").isNull());
    EXPECT_TRUE(col("svc13_teikyoutaiseikyouka").isNull());
    EXPECT_TRUE(col("svc13_chuusankantiiki").isNull());
    EXPECT_TRUE(col("svc13_kangotaiseikyouka").isNull());
    EXPECT_EQ(col("pref_no"), Value("13"));
    // The order here is the order of the digits compared below: the third digit, 2, belongs to
    // svc13_flg, and the last three, also 2, to svc31_flg, svc43_flg and svc00_flg. The other nine
    // are 1.
    const char* flags[] = { "svc11_flg", "svc12_flg", "svc13_flg", "svc14_flg", "svc15_flg", "svc16_flg",
        "svc17_flg", "svc21_flg", "svc22_flg", "svc23_flg", "svc31_flg", "svc43_flg", "svc00_flg" };
    QString flagText;
    for (const char* f : flags)
        flagText += col(f).toString();
    EXPECT_EQ(flagText, QStringLiteral("1121111111222"));
    EXPECT_EQ(col("reduce13").toInt(), 0);
    EXPECT_EQ(col("svc00_fee_type"), Value("1"));
    EXPECT_EQ(col("sp_area_flg"), Value("1"));
}

TEST_F(PvdRecordTest, LongTermCareAdditionsAndStaffRoundTrip)
{
    PvdRecord r = ownOffice();
    r.kaigo = true;
    r.pvd_no = QStringLiteral("1371234567");
    // This prefecture contradicts the provider number on purpose. Saving takes the first two
    // digits of the number instead, so 1371234567 must store 13 and the 99 must be lost.
    r.pref_no = QStringLiteral("99");
    r.area_type = QStringLiteral("3");
    r.svc13_teikyoutaiseikyouka = QStringLiteral("2");
    // Two fields of the record share the one column svc13_chuusankantiiki: 1 and 0 are stored as
    // code 1. The next test goes through the codes in the other direction.
    r.chuusankanTiiki = 1;
    r.chuusankanKibo = 0;
    r.svc13_kangotaiseikyouka = QStringLiteral("3");
    // The names are joined with tabs into pvd_man_nm. An empty entry between two names is kept,
    // since it holds a place, and empty ones at the end are dropped: A, empty, B, empty is stored
    // as A, two tabs, B and loads as three entries.
    r.staff = QStringList { "A", "", "B", "" };
    r.reduce[2] = 15;
    ASSERT_EQ(SavePvd(*conn, r, std::nullopt, {}), PvdSaveResult::Saved);
    const QString where = QStringLiteral("pvd_no = '1371234567'");
    EXPECT_EQ(column("m_pvd", "pref_no", where), Value("13")) << "from the provider number";
    EXPECT_EQ(column("m_pvd", "svc13_chuusankantiiki", where), Value("1"));
    EXPECT_EQ(column("m_pvd", "pvd_man_nm", where), Value("A\t\tB"));

    const std::optional<PvdRecord> back = LoadPvd(*conn, r.pvd_no);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->staff, (QStringList { "A", "", "B" }));
    EXPECT_EQ(back->svc13_teikyoutaiseikyouka, QStringLiteral("2"));
    EXPECT_EQ(back->svc13_kangotaiseikyouka, QStringLiteral("3"));
    EXPECT_EQ(back->reduce[2], 15);
    EXPECT_EQ(back->pref_no, QStringLiteral("13"));
}

TEST_F(PvdRecordTest, StoredCodesLoadIntoTheirOptions)
{
    // One stored combination and what it must load as. A nullptr stands for a null column, and -1
    // means that neither option of the pair is chosen.
    struct Row {
        const char* chuu;
        int tiiki, kibo;
        const char* kango;
        const char* expectKango;
        const char* area;
        const char* expectArea;
    };
    // The first code splits into two yes/no answers: 1 sets only tiiki, 2 only kibo, 3 both, and
    // null leaves both open at -1. For the second code null and the unknown "x" both fall back to
    // "1". An area of "0" loads as "1", while "9" and null load as no choice; "5" and "8" pass
    // unchanged.
    const Row rows[] = {
        { "0", 0, 0, nullptr, "1", "0", "1" },
        { "1", 1, 0, "1", "1", "8", "8" },
        { "2", 0, 1, "3", "3", "9", "" },
        { "3", 1, 1, "2", "2", nullptr, "" },
        { nullptr, -1, -1, "x", "1", "5", "5" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chuu ? row.chuu : "null");
        // Each round inserts number 1 again, so the row of the round before has to go first.
        exec(QStringLiteral("DELETE FROM m_pvd"));
        exec(QStringLiteral(
                 "INSERT INTO m_pvd (pvd_no, pvd_nm, svc13_chuusankantiiki, svc13_kangotaiseikyouka, "
                 "area_type) VALUES ('1', 'x', ?, ?, ?)"),
            { text(row.chuu), text(row.kango), text(row.area) });
        const std::optional<PvdRecord> r = LoadPvd(*conn, QStringLiteral("1"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->chuusankanTiiki, row.tiiki);
        EXPECT_EQ(r->chuusankanKibo, row.kibo);
        EXPECT_EQ(r->svc13_kangotaiseikyouka, QString::fromLatin1(row.expectKango));
        EXPECT_EQ(r->area_type, QString::fromLatin1(row.expectArea));
        EXPECT_EQ(r->reduce[0], 0) << "a null discount shows 0";
    }
}

// An edit updates the row in place: columns the screen never shows keep their
// values, and the number of another office is refused, leaving it whole.
TEST_F(PvdRecordTest, SavingAnExistingOfficeKeepsHiddenColumnsAndRefusesAnotherOfficesNumber)
{
    // svc16_est and svc13_douitutatemono are given values that no later step sets, so finding them
    // again shows that the save did not write the row anew from the record alone.
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc16_est, svc13_douitutatemono) "
                        "VALUES ('1370000001', '居宅A', '1', '2', '1')"));
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1370000002', '居宅B', '1')"));
    db::RowStamp stamp;
    std::optional<PvdRecord> a = LoadPvd(*conn, QStringLiteral("1370000001"), &stamp);
    ASSERT_TRUE(a);
    // The apostrophe would break the statement if the name were pasted into the SQL text.
    a->pvd_nm = QStringLiteral("居宅A'改");
    ASSERT_EQ(SavePvd(*conn, *a, a->pvd_no, stamp), PvdSaveResult::Saved);
    // The save has changed the row, so the stamp taken at loading no longer describes it; the
    // saves below need the present one.
    stamp = PvdStamp(*conn, a->pvd_no);
    const QString whereA = QStringLiteral("pvd_no = '1370000001'");
    EXPECT_EQ(column("m_pvd", "pvd_nm", whereA), Value("居宅A'改"));
    EXPECT_EQ(column("m_pvd", "svc16_est", whereA), Value("2"));
    EXPECT_EQ(column("m_pvd", "svc13_douitutatemono", whereA), Value("1"));

    a->pvd_no = QStringLiteral("1370000002");
    // The record carries the wanted number and the third argument the stored one. They differ, so
    // SavePvd has to look for another office under the wanted number before it writes anything.
    EXPECT_EQ(SavePvd(*conn, *a, QStringLiteral("1370000001"), stamp), PvdSaveResult::NumberTaken);
    EXPECT_EQ(column("m_pvd", "pvd_nm", QStringLiteral("pvd_no = '1370000002'")), Value("居宅B"));
    EXPECT_EQ(SavePvd(*conn, *a, std::nullopt, {}), PvdSaveResult::NumberTaken) << "a new office likewise";

    // A free new number copies the stored row and leaves the former one.
    a->pvd_no = QStringLiteral("1370000003");
    ASSERT_EQ(SavePvd(*conn, *a, QStringLiteral("1370000001"), stamp), PvdSaveResult::Saved);
    // svc16_est can only have come from the stored row of the former number, since nothing in this
    // test puts it into the record.
    EXPECT_EQ(column("m_pvd", "svc16_est", QStringLiteral("pvd_no = '1370000003'")), Value("2"));
    // SavePvd by itself does not remove the former row. That belongs to the change of all tables,
    // which ChangePvdNoInTables makes in the renumbering tests.
    EXPECT_EQ(count("m_pvd", whereA), 1);
}

TEST_F(PvdRecordTest, AFailedSaveLeavesTheStoredRow)
{
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1370000001', '居宅A', '1')"));
    db::RowStamp stamp;
    std::optional<PvdRecord> a = LoadPvd(*conn, QStringLiteral("1370000001"), &stamp);
    a->pvd_nm = QStringLiteral("changed");
    // The changed name is valid by itself and goes into the same save as this text, one character
    // too long. The old name found afterwards therefore shows that the save wrote the whole row or
    // nothing.
    a->accounttype = QString(21, u'x'); // the column holds 20
    EXPECT_THROW((void)SavePvd(*conn, *a, a->pvd_no, stamp), dao::Error);
    EXPECT_EQ(column("m_pvd", "pvd_nm", QStringLiteral("pvd_no = '1370000001'")), Value("居宅A"));
}

TEST_F(PvdRecordTest, RenumberingMovesEveryRowOfEveryTableAndDropsTheFormerOffice)
{
    // Two tables of older schemas are missing.
    conn->TableDefs().Delete(QStringLiteral("w_print_queue"));
    conn->TableDefs().Delete(QStringLiteral("npb_em_tr"));
    // The two deleted tables have to be named here, or they would be made again and the case of an
    // older database would not be tested.
    addMissingNumberTables({ QStringLiteral("npb_em_tr"), QStringLiteral("w_print_queue") });
    // The benefit-management sheets name no office of their own: skipped.
    QStringList present;
    // The table must be known to exist before hasNo() looks it up, so the order of the conditions
    // matters.
    for (const QString& t : PvdNoTables())
        if (conn->TableDefs().contains(t) && t != u"svc_dtl_temp_p" && hasNo(t))
            present << t;
    // A fixed count, because the loops below check only what is in this list: with a table lost
    // from it they would still pass. A change to PvdNoTables() or to the schema that adds or
    // removes a pvd_no table has to change it too.
    ASSERT_EQ(present.size(), 19) << present.join(u' ').toStdString();
    EXPECT_FALSE(present.contains(QStringLiteral("present_mng_header")));
    // The row is there so that passing over this table is tested with data in it; an UPDATE of
    // pvd_no here would fail for want of the column.
    addRow(QStringLiteral("svc_dtl_temp_p"), QStringLiteral("0"));
    for (const QString& t : present) {
        // The keys 1 and 2 keep the two rows apart in tables whose key does not contain the office
        // number.
        addRow(t, QStringLiteral("0"), QStringLiteral("1"));
        addRow(t, QStringLiteral("1370009999"), QStringLiteral("2")); // another office's row stays
    }
    // Both office rows exist, as they do after SavePvd has copied the office to its new number.
    // The change then moves the history and drops the row under "0", leaving one office.
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('0', 'own', '2')"));
    exec(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1371234567', 'own', '2')"));

    ChangePvdNoInTables(*conn, QStringLiteral("0"), QStringLiteral("1371234567"));

    for (const QString& t : present) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(count(t, QStringLiteral("pvd_no = '0'")), 0);
        EXPECT_EQ(count(t, QStringLiteral("pvd_no = '1371234567'")), 1);
        EXPECT_EQ(count(t, QStringLiteral("pvd_no = '1370009999'")), 1);
    }
    EXPECT_EQ(count("m_pvd", QStringLiteral("pvd_no = '0'")), 0);
    EXPECT_EQ(count("m_pvd", QStringLiteral("pvd_no = '1371234567'")), 1);
}

// The number change killed at any moment: a second program moves the own
// office and its history from one number to the other and back, and is
// killed (SIGKILL) after a growing number of changes. The database then
// passes the integrity check and every row stands under one of the two
// numbers, the same in every table, with nothing left under the other.
TEST_F(PvdRecordTest, AKilledRenumberingLeavesOneNumberEverywhere)
{
    const QString a = QStringLiteral("1371234567"), b = QStringLiteral("1379876543");
    // Nothing is left out here, so the change the child program makes runs over the full list of
    // tables.
    addMissingNumberTables();
    QStringList present;
    for (const QString& t : PvdNoTables())
        if (t != u"svc_dtl_temp_p" && hasNo(t))
            present << t;
    for (const QString& t : present)
        addRow(t, a);
    ASSERT_EQ(SavePvd(*conn,
                  [&] {
                      PvdRecord r = ownOffice();
                      r.pvd_no = a;
                      return r;
                  }(),
                  std::nullopt, {}),
        PvdSaveResult::Saved);
    // The child program works on the same database file, so this connection is given up before it
    // starts.
    conn->Close();
    conn.reset();

    // The rounds build on each other: each begins with what the kill before left, which may be the
    // office under either number. The growing counts place the kill at different points of the
    // back and forth.
    for (int changes : { 1, 2, 3, 5, 8, 13 }) {
        SCOPED_TRACE(changes);
        ASSERT_TRUE(KillAfterLines(
            QStringLiteral("tvn_pvd_renumber_child"), { dbPath, a, b }, "renumbered", changes));

        // Opening the file again lets the engine undo a transaction that the killed program did
        // not finish, so the checks see only completed changes.
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        auto check = conn->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), dao::dbOpenSnapshot);
        EXPECT_EQ(check->value(0).toString(), QStringLiteral("ok"));
        // Which number won depends on the moment of the kill, so it is read from the database. The
        // other one is then the number that must have vanished from every table.
        const QStringList own = OwnPvdNos(*conn);
        ASSERT_EQ(own.size(), 1);
        const QString other = own[0] == a ? b : a;
        for (const QString& t : present) {
            SCOPED_TRACE(t.toStdString());
            EXPECT_EQ(count(t, QStringLiteral("pvd_no = ?"), { own[0] }), 1);
            EXPECT_EQ(count(t, QStringLiteral("pvd_no = ?"), { other }), 0);
        }
        EXPECT_EQ(count(QStringLiteral("m_pvd"), QStringLiteral("pvd_no = ?"), { other }), 0);
        // Closed again so that the next child finds the file free.
        conn->Close();
        conn.reset();
    }
}

TEST_F(PvdRecordTest, RenumberingOfAnEmptyNumberLeavesNullsAndTheSameNumberChangesNothing)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('', 'own', '2')"));
    addRow(QStringLiteral("t_svc_result"), QString(), QStringLiteral("1"));
    // The statement has no condition and so reaches every row of the table. It has to run before
    // the second row is added, or both would be null.
    exec(QStringLiteral("UPDATE t_svc_result SET pvd_no = Null"));
    addRow(QStringLiteral("t_svc_result"), QString(), QStringLiteral("2"));
    // An empty old number stands for rows holding an empty text. The null row names no office and
    // is not moved, so one row changes and one stays.
    ChangePvdNoInTables(*conn, QString(), QStringLiteral("1371234567"));
    EXPECT_EQ(count("t_svc_result", QStringLiteral("pvd_no IS NULL")), 1);
    EXPECT_EQ(count("t_svc_result", QStringLiteral("pvd_no = '1371234567'")), 1);

    // With old and new alike, moving and then dropping the former number would hit the rows just
    // moved; the row has to survive once.
    ChangePvdNoInTables(*conn, QStringLiteral("1371234567"), QStringLiteral("1371234567"));
    EXPECT_EQ(count("t_svc_result", QStringLiteral("pvd_no = '1371234567'")), 1);
}

// A table that cannot take the new number stops the whole change: nothing is
// moved and the former office stays.
TEST_F(PvdRecordTest, AFailingTableLeavesEverythingUnchanged)
{
    conn->TableDefs().Delete(QStringLiteral("w_print_queue")); // made again keyed by number and line
    addMissingNumberTables();
    const QString keyed = QStringLiteral("w_print_queue"); // the last table, keyed by number and line
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('0', 'own', '2')"));
    addRow(QStringLiteral("t_svc_result"), QStringLiteral("0"));
    addRow(keyed, QStringLiteral("0"));
    addRow(keyed, QStringLiteral("1371234567")); // same key under the new number
    // The failing table comes last, so other tables have been changed by the time the error is
    // raised. Finding t_svc_result still under "0" shows that those changes were undone.
    EXPECT_THROW(ChangePvdNoInTables(*conn, QStringLiteral("0"), QStringLiteral("1371234567")), dao::Error);
    EXPECT_EQ(count("t_svc_result", QStringLiteral("pvd_no = '0'")), 1);
    EXPECT_EQ(count(keyed, QStringLiteral("pvd_no = '0'")), 1);
    EXPECT_EQ(count("m_pvd", QStringLiteral("pvd_no = '0'")), 1);

    // Saved together with the office, the office stays under "0" as well.
    db::RowStamp stamp;
    std::optional<PvdRecord> own = LoadPvd(*conn, QStringLiteral("0"), &stamp);
    own->pvd_no = QStringLiteral("1371234567");
    own->kaigo = true;
    // This call saves the office under its new number and moves the history as one step, so the
    // error in the history must also take back the saved office.
    EXPECT_THROW((void)SavePvdWithNewNumber(*conn, *own, QStringLiteral("0"), stamp), dao::Error);
    // Counts all offices: a copy left under the new number would make it 2.
    EXPECT_EQ(count("m_pvd", QStringLiteral("1 = 1")), 1);
    EXPECT_EQ(count("m_pvd", QStringLiteral("pvd_no = '0'")), 1);
    EXPECT_EQ(count("t_svc_result", QStringLiteral("pvd_no = '0'")), 1);
}

TEST_F(PvdRecordTest, DeletionTakesTheFacilitiesAndTheInUseCountSeesEveryReference)
{
    addMissingNumberTables();
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1370000001', 'A', '1')"));
    addRow(QStringLiteral("m_facility"), QStringLiteral("1370000001"));
    // A facility belongs to the office and goes with it, so it does not count as a use.
    EXPECT_FALSE(IsPvdInUse(*conn, QStringLiteral("1370000001")).inUse);
    exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, planner_no) VALUES ('1', 'x', '1370000001')"));
    // One insured person naming the office as planner_no is enough to make it used.
    EXPECT_TRUE(IsPvdInUse(*conn, QStringLiteral("1370000001")).inUse);
    EXPECT_FALSE(IsPvdInUse(*conn, QStringLiteral("1370000%")).inUse) << "a typed wildcard matches itself";
    // failed() is kept apart from inUse, so that a count that could not be read is not taken for a
    // plain no.
    EXPECT_FALSE(IsPvdInUse(*conn, QStringLiteral("1370000001")).failed());
    DeletePvd(*conn, QStringLiteral("1370000001"));
    EXPECT_EQ(count("m_pvd", QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(count("m_facility", QStringLiteral("1 = 1")), 0);
    // Deletion does not clear references: the insured person still names the number of the deleted
    // office.
    EXPECT_EQ(count("m_insd", QStringLiteral("planner_no = '1370000001'")), 1);

    // A database without the facility table deletes the office alone.
    conn->TableDefs().Delete(QStringLiteral("m_facility"));
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1370000002', 'B', '1')"));
    DeletePvd(*conn, QStringLiteral("1370000002"));
    EXPECT_EQ(count("m_pvd", QStringLiteral("1 = 1")), 0);
}

TEST_F(PvdRecordTest, ChecksAndQuestions)
{
    // Apart from the short-number step, which only warns, each fault added below is reported
    // although the earlier ones remain. The checks thus run name, kind, area, then number or
    // prefecture, and stop at the first fault.
    PvdRecord r = ownOffice();
    EXPECT_TRUE(CheckPvdInput(r).ok);
    EXPECT_TRUE(CheckPvdInput(r).prompt.isEmpty());
    // One digit is treated like a missing prefecture.
    r.pref_no = QStringLiteral("1");
    EXPECT_EQ(CheckPvdInput(r).prompt, QStringLiteral("都道府県番号を入力してください。"));
    EXPECT_EQ(CheckPvdInput(r).focus, PvdField::PrefNo);
    // With long-term-care services the office needs an area and a number, and the prefecture is no
    // longer asked for: the faulty "1" is still there but brings no prompt.
    r.kaigo = true;
    r.area_type = QStringLiteral("1");
    // Nine digits bring only the warning, with ok still true. A number of blanks alone, tried
    // next, is refused.
    r.pvd_no = QStringLiteral("137123456");
    const PvdCheck shortNo = CheckPvdInput(r);
    EXPECT_TRUE(shortNo.ok) << "a warning only";
    EXPECT_EQ(shortNo.prompt, QStringLiteral("事業所番号が10桁ではありません"));
    r.pvd_no = QStringLiteral("  ");
    EXPECT_FALSE(CheckPvdInput(r).ok);
    r.area_type.clear();
    EXPECT_EQ(CheckPvdInput(r).prompt, QStringLiteral("地域区分を選択してください。"));
    r.pvd_self_flg.clear();
    EXPECT_EQ(CheckPvdInput(r).prompt, QStringLiteral("自事業所区分を選択してください。"));
    r.pvd_nm.clear();
    EXPECT_EQ(CheckPvdInput(r).prompt, QStringLiteral("事業所名を入力してください。"));

    // All blank items are gathered into one question, and the focus goes to the first of them.
    // With both switches false the same record brings no question.
    const PvdCheck blank = WarnBlankPvdItems(ownOffice(), true, true);
    EXPECT_EQ(blank.prompt,
        QStringLiteral("以下の項目が空欄です。このまま登録してよろしいですか？\r\n\r\n・ステーションコード\r"
                       "\n・事業者氏名\r\n・管理者氏名"));
    EXPECT_EQ(blank.focus, PvdField::StationCd);
    EXPECT_TRUE(WarnBlankPvdItems(ownOffice(), false, false).prompt.isEmpty());

    // renumber is true only where an own office, kind 2, is edited and its number differs from the
    // former one, which may be "0" or empty. Asked with 1 as the first argument, the question is
    // about adding an office.
    EXPECT_TRUE(PvdSaveQuestionFor(2, "0", 2, "1371234567").renumber);
    EXPECT_TRUE(PvdSaveQuestionFor(2, "", 2, "1371234567").renumber);
    EXPECT_FALSE(PvdSaveQuestionFor(2, "0", 2, "0").renumber) << "the same number moves nothing";
    EXPECT_FALSE(PvdSaveQuestionFor(2, "0", 1, "1371234567").renumber);
    EXPECT_EQ(PvdSaveQuestionFor(1, "", 2, "1").prompt, QStringLiteral("事業所データを追加しますか？"));

    std::array<bool, PvdSvcCount> loaded {};
    loaded.fill(true);
    std::array<bool, PvdSvcCount> now {};
    // Only box 1 stays on, so the question must list the others and leave this one out. The list
    // breaks the line after three names.
    now[1] = true;
    EXPECT_EQ(RemovedServicesQuestion(loaded, loaded), QString());
    const QString q = RemovedServicesQuestion(loaded, now);
    EXPECT_TRUE(q.contains(QStringLiteral(" 訪問介護, 訪問看護, 訪問リハ,\r\n 通所介護,")));
    EXPECT_TRUE(q.contains(QStringLiteral(" 訪問看護(医療保険)\r\n\r\nこれらの")));
}

TEST_F(PvdRecordTest, ListSearchMatchesWholeNumbersAndNameParts)
{
    // The doubled apostrophe is SQL for a single one. The names hold an apostrophe and a percent
    // sign so that the searches below can ask for these characters themselves.
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_station_cd) VALUES "
        "('1370000001', 'さくら''s ケア', '1', Null), ('1371234567', 'みどり%', '2', '1234567'), "
        "('1370000003', 'ひかり', '', Null)"));
    const auto nos = [&](const QString& number, const QString& name) {
        QStringList out;
        for (const PvdListRow& r : LoadPvdList(*conn, number, name))
            out << r.pvdNo;
        return out;
    };
    EXPECT_EQ(nos({}, {}).size(), 3);
    EXPECT_EQ(nos("1370000001", {}), QStringList { "1370000001" });
    // The number field is compared with the station code as well, but as a whole in both cases, so
    // 137000000 does not find 1370000001.
    EXPECT_EQ(nos("1234567", {}), QStringList { "1371234567" }) << "by station code";
    EXPECT_TRUE(nos("137000000", {}).isEmpty()) << "part of a number";
    EXPECT_TRUE(nos("137*", {}).isEmpty());
    EXPECT_EQ(nos({}, "'s"), QStringList { "1370000001" });
    // Taken as a wildcard, the percent sign would find all three offices; only the name that
    // contains one may match.
    EXPECT_EQ(nos({}, "%"), QStringList { "1371234567" });
    EXPECT_EQ(nos("1371234567", "みどり"), QStringList { "1371234567" });
    // Number and name must both fit, so a right number with the name of another office finds
    // nothing.
    EXPECT_TRUE(nos("1371234567", "さくら").isEmpty());
    EXPECT_EQ(PvdKindText(""), QStringLiteral("?"));
    EXPECT_EQ(PvdKindText("2"), QStringLiteral("自(訪問看護)"));
}

TEST_F(PvdRecordTest, InsurersAreSavedWithApostrophesAndFoundByPrefix)
{
    // The third value is the zip code. Two blanks here and an empty text in the next insurer both
    // have to arrive as null.
    ASSERT_EQ(SaveInsr(*conn, { "131011", "O'Hara区", "  ", "住所'1", "03-1" }, std::nullopt, {}),
        db::StampCheck::Saved);
    ASSERT_EQ(SaveInsr(*conn, { "012345", "A", "", "", "" }, std::nullopt, {}), db::StampCheck::Saved);
    // The numbers come back in ascending order, although 131011 was saved first.
    EXPECT_EQ(LoadInsrNos(*conn), (QStringList { "012345", "131011" }));
    std::optional<InsrRecord> r = FindInsr(*conn, QStringLiteral("1310"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->insr_no, QStringLiteral("131011"));
    EXPECT_EQ(r->insr_nm, QStringLiteral("O'Hara区"));
    EXPECT_EQ(count("m_insr", QStringLiteral("insr_zip_code IS NULL")), 2) << "blanks store null";
    // The search takes the start of a number literally; a star is not a wildcard, and no number
    // starts with "13*".
    EXPECT_FALSE(FindInsr(*conn, QStringLiteral("13*")));
    EXPECT_TRUE(FindInsr(*conn, QString()));
    // A number saved later but lower is found first.
    ASSERT_EQ(SaveInsr(*conn, { "131029", "B", "", "", "" }, std::nullopt, {}), db::StampCheck::Saved);
    // Saved once more under its own number, with a stamp taken just now. Both 131011 and 131029
    // begin with 1310, and the lookup must go by the number, not by which was written last.
    ASSERT_EQ(SaveInsr(*conn, { "131011", "O'Hara区", "  ", "住所'1", "03-1" }, QStringLiteral("131011"),
                  InsrStamp(*conn, QStringLiteral("131011"))),
        db::StampCheck::Saved);
    EXPECT_EQ(FindInsr(*conn, QStringLiteral("1310"))->insr_no, QStringLiteral("131011"));
    DeleteInsr(*conn, QStringLiteral("131029"));

    // A failing insert leaves the stored row.
    db::RowStamp stamp;
    ASSERT_TRUE(LoadInsr(*conn, QStringLiteral("131011"), &stamp));
    // The name is too long for its column. The insurer must still be there afterwards with its old
    // name, which a removal followed by a failed insert would have lost.
    EXPECT_THROW(
        (void)SaveInsr(*conn, { "131011", QString(65, u'x'), "", "", "" }, QStringLiteral("131011"), stamp),
        dao::Error);
    EXPECT_EQ(FindInsr(*conn, QStringLiteral("131011"))->insr_nm, QStringLiteral("O'Hara区"));
    DeleteInsr(*conn, QStringLiteral("131011"));
    EXPECT_EQ(LoadInsrNos(*conn), QStringList { "012345" });
}
