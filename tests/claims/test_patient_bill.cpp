/*
 * Exercises saving, reopening and totalling a patient's monthly bill against an SQLite database.
 * The fixture adds patient 7 and three provider rows; the saving tests then load the bill for a
 * key, pass the stamp from that read to SavePatientBill and compare the table rows through
 * stored(). The stamp ties a save to the state that was read, so a test that saves again needs a
 * stamp taken after the earlier save. The last three tests check that a stale stamp, a refused
 * insert and a failing disk leave the earlier rows whole.
 */
#include "claims/PatientBill.h"
#include "tests/claims/FixScreensFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/OtherPc.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::claims;
using tvn::test::FaultVfs;
using tvn::test::OWN;

namespace {

Currency yen(int n)
{
    return Currency::fromInt(n);
}

class PatientBillTest : public tvn::test::FixScreensTest {
protected:
    void SetUp() override
    {
        FixScreensTest::SetUp();
        addPatient(7, "0123456789", 90, "1", QStringLiteral("1310000009"));
        // Care-management offices, by name; the patient's planner among them.
        exec(QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, svc43_flg) VALUES ('1310000009', 'さくら居宅', '2'), "
            "('1310000008', 'あおば居宅', '2'), ('1310000007', 'ひまわり', '1')"));
    }

    // Also fails the running test when the read noted a database fault, so a bill that merely came
    // back empty is not mistaken for a good read.
    BillScreenData load(const BillKey& k)
    {
        db::DbFaults notes;
        BillScreenData d = LoadPatientBill(*conn, k, notes);
        EXPECT_TRUE(notes.empty());
        return d;
    }
    // Gives each row as "line_no item_name amount" for patient 7 only. Sorting by line_no puts the
    // special rows -3, -2 and -1 before the item lines.
    QStringList stored(const QString& table)
    {
        return rows(table, QStringLiteral("line_no, item_name, amount"), QStringLiteral("pat_id=7"), {},
            QStringLiteral("line_no"));
    }
    static PatientBill sample()
    {
        PatientBill b;
        b.coverAll[0] = { QStringLiteral("おむつ代"), yen(1200) };
        b.coverAll[1] = { QStringLiteral("名前だけ"), std::nullopt }; // not saved
        b.coverAll[2] = { QStringLiteral("交通費"), yen(300) };
        b.forPat[1] = { QString(), yen(50) }; // not saved
        b.forPat[4] = { QStringLiteral("複写代"), yen(40) };
        b.tax = yen(110);
        b.careOffice = QStringLiteral("あおば居宅");
        return b;
    }

    // The day is the 15th although the tables hold the first of the month: rows dated 2019-01-01
    // are found with this key.
    const BillKey key { 7, OWN, QDate(2019, 1, 15) };
};

TEST_F(PatientBillTest, SavesLinesWithGapsAndTheThreeSpecialRows)
{
    const BillScreenData before = load(key);
    const BillSave saved = SavePatientBill(*conn, key, sample(), before.stamp);
    ASSERT_FALSE(saved.fault.isFault()) << saved.fault.message.toStdString();
    ASSERT_EQ(saved.check, db::StampCheck::Saved);
    // Row -3 carries the office name with amount 0, -2 the deduction and -1 the tax. The deduction
    // was never set in sample(), yet its row is written with 0.
    EXPECT_EQ(stored(kBillCoverAll),
        QStringList({ "-3 あおば居宅 0", "-2 医療費控除対象額 0", "-1 消費税 110", "1 おむつ代 1200",
            "3 交通費 300" }));
    EXPECT_EQ(stored(kBillForPat), QStringList({ "5 複写代 40" }));

    // Reopening shows what was saved, the stored office first and chosen.
    const BillScreenData again = load(key);
    // What comes back differs from sample() in three places: the two half-filled lines are gone,
    // and the unset deduction returns as 0 because its row was stored.
    PatientBill expected = sample();
    expected.coverAll[1] = {};
    expected.forPat[1] = {};
    expected.deduction = yen(0);
    EXPECT_EQ(again.bill, expected);
    // The stored office is put in front of the full list without being removed from it, hence
    // あおば居宅 twice.
    EXPECT_EQ(again.careOffices, QStringList({ "あおば居宅", "あおば居宅", "さくら居宅" }));
    EXPECT_EQ(again.careOfficeIndex, 0);
    EXPECT_EQ(again.stamp, saved.savedStamp);

    // A second save replaces the rows: an emptied office name is kept as -3.
    PatientBill second;
    second.forPat[0] = { QStringLiteral("複写代"), yen(20) };
    // Needs the stamp of the reopened bill; the one in before describes the tables as they were
    // prior to the first save.
    ASSERT_FALSE(SavePatientBill(*conn, key, second, again.stamp).fault.isFault());
    EXPECT_EQ(stored(kBillCoverAll), QStringList({ "-3 - 0", "-2 医療費控除対象額 0", "-1 消費税 0" }));
    EXPECT_EQ(stored(kBillForPat), QStringList({ "1 複写代 20" }));
    const BillScreenData third = load(key);
    EXPECT_EQ(third.careOffices.value(0), QString());
    EXPECT_EQ(third.careOfficeIndex, 0);
}

TEST_F(PatientBillTest, NewBillShowsThePlannerOfficeAndTheMonthsShare)
{
    // Two rows of the own office count: 1000+200+30+4 from type 13 and 500 from type 63, whose
    // NULL shares add nothing, together 1734. The 9000 belongs to another office and must stay
    // out.
    exec(QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, pat_share, pub1_share, "
                        "ins_d_share, pub3_d_share) VALUES (7, ?, ?, '13', 1000, 200, 30, 4), "
                        "(7, ?, ?, '63', 500, NULL, NULL, NULL), (7, ?, ?, '13', 9000, 0, 0, 0)"),
        { OWN, tvn::test::date("2019-01-01"), OWN, tvn::test::date("2019-01-01"), tvn::test::P2,
            tvn::test::date("2019-01-01") });
    const BillScreenData d = load(key);
    EXPECT_EQ(d.outcome, BillScreenData::Outcome::Loaded);
    EXPECT_EQ(d.patNm, QStringLiteral("山田花子"));
    EXPECT_EQ(d.insdNo, QStringLiteral("0123456789"));
    EXPECT_EQ(d.pvdNm, QStringLiteral("訪問看護ステーション本店"));
    // ひまわり is missing because its svc43_flg is '1'. With no office stored yet, the patient's
    // planner, さくら居宅, is chosen at its place in the list, index 1.
    EXPECT_EQ(d.careOffices, QStringList({ "あおば居宅", "さくら居宅" }));
    EXPECT_EQ(d.careOfficeIndex, 1);
    EXPECT_EQ(d.bill.careOffice, QStringLiteral("さくら居宅"));
    EXPECT_EQ(d.ltcShare, yen(1734));
    // An amount counts in its 小計 even when its line lacks the item.
    EXPECT_EQ(BillTotal(sample(), d.ltcShare), yen(1200 + 300 + 50 + 40 + 1734));
    EXPECT_EQ(BillTotal(PatientBill(), Currency()), yen(0));
    EXPECT_EQ(d.stamp.rowCount(), 0);
}

TEST_F(PatientBillTest, MissingPatientOrOfficeIsAnOutcome)
{
    EXPECT_EQ(load({ 99, OWN, key.month }).outcome, BillScreenData::Outcome::NoPatient);
    EXPECT_EQ(
        load({ 7, QStringLiteral("0000000000"), key.month }).outcome, BillScreenData::Outcome::NoOffice);
}

TEST_F(PatientBillTest, ItemNamesOfEveryPatientOnce)
{
    ASSERT_FALSE(SavePatientBill(*conn, key, sample(), load(key).stamp).fault.isFault());
    addPatient(8, "0000000008", 90);
    PatientBill other;
    other.coverAll[0] = { QStringLiteral("おむつ代"), yen(1) };
    other.coverAll[1] = { QStringLiteral("洗濯代"), yen(2) };
    // Another patient and another month, to show that the names are gathered across both. おむつ代 is
    // used in the two bills and may appear once only.
    const BillKey otherKey { 8, OWN, QDate(2020, 6, 1) };
    ASSERT_FALSE(SavePatientBill(*conn, otherKey, other, load(otherKey).stamp).fault.isFault());
    QStringList names = GetBillItemNames(*conn, kBillCoverAll);
    names.sort();
    // The names of the special rows, 消費税 and 医療費控除対象額, must not be offered as items.
    EXPECT_EQ(names, QStringList({ "おむつ代", "交通費", "洗濯代" }));
    EXPECT_EQ(GetBillItemNames(*conn, kBillForPat), QStringList({ "複写代" }));
    EXPECT_EQ(load(key).forPatItems, QStringList({ "複写代" }));
}

TEST_F(PatientBillTest, AnotherPcsSaveMeanwhileIsNotOverwritten)
{
    // Has to be read before the other connection writes, so that its stamp is out of date by the
    // time of the save.
    const BillScreenData mine = load(key);
    ASSERT_EQ(
        tvn::test::ChangeOnOtherPc(dbPath,
            QStringLiteral("INSERT INTO t_bill_for_pat (pat_id, pvd_no, ym, line_no, item_name, amount) "
                           "VALUES (7, ?, ?, 1, '他端末', 10)"),
            { OWN, QStringLiteral("2019-01-01") }),
        1);
    // Only the t_bill_for_pat rows changed, yet the cover-all rows are held back too: one stamp
    // guards both tables.
    const BillSave saved = SavePatientBill(*conn, key, sample(), mine.stamp);
    EXPECT_EQ(saved.check, db::StampCheck::Changed);
    EXPECT_EQ(stored(kBillForPat), QStringList({ "1 他端末 10" }));
    EXPECT_TRUE(stored(kBillCoverAll).isEmpty());
}

TEST_F(PatientBillTest, AFailedSaveChangesNeitherTable)
{
    ASSERT_FALSE(SavePatientBill(*conn, key, sample(), load(key).stamp).fault.isFault());
    const QStringList cover = stored(kBillCoverAll), forPat = stored(kBillForPat);
    // Refuses the tax row, which every successful save writes, so the save breaks off inside its
    // work. Rows already removed or inserted by then have to be rolled back in both tables.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER refuse_tax BEFORE INSERT ON t_bill_cover_all WHEN new.line_no=-1 BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    PatientBill changed;
    changed.forPat[0] = { QStringLiteral("新しい行"), yen(5) };
    // Uses a fresh stamp, so the fault comes from the trigger and not from a stamp mismatch.
    const BillSave saved = SavePatientBill(*conn, key, changed, load(key).stamp);
    EXPECT_TRUE(saved.fault.isFault());
    EXPECT_EQ(stored(kBillCoverAll), cover);
    EXPECT_EQ(stored(kBillForPat), forPat);
}

TEST_F(PatientBillTest, AFailingDiskAtAnyWriteLeavesTheOldBillOrTheNew)
{
    ASSERT_FALSE(SavePatientBill(*conn, key, sample(), load(key).stamp).fault.isFault());
    const QStringList before = stored(kBillCoverAll) + stored(kBillForPat);
    PatientBill next;
    next.coverAll[2] = { QStringLiteral("交通費"), yen(900) };
    next.forPat[0] = { QStringLiteral("複写代"), yen(60) };
    next.deduction = yen(77);
    int failedRuns = 0;
    QStringList now;
    // Moves the failing write one further on each round until a save gets through. Each failed
    // round must leave the old bill, which is also the starting point of the next one.
    for (int nth = 1; nth < 400; ++nth) {
        BillSave saved;
        {
            // Declared before the session so that it outlives it; both are gone before the rows
            // are read again through the fixture's connection.
            FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_IOERR_WRITE, FaultVfs::Target::Any, true);
            db::DbSession session = db::DbSession::Main();
            ASSERT_TRUE(session.ok());
            saved = SavePatientBill(session.db(), key, next, ReadBillStamp(session.db(), key));
        }
        now = stored(kBillCoverAll) + stored(kBillForPat);
        if (!saved.fault.isFault())
            break;
        ++failedRuns;
        EXPECT_EQ(now, before) << "write " << nth;
    }
    // Without this the test would pass even if no write had ever been made to fail.
    EXPECT_GT(failedRuns, 0);
    // Also catches a loop that runs out at 399 without one good save, since now would still hold
    // the old rows.
    EXPECT_EQ(now,
        QStringList({ "-3 - 0", "-2 医療費控除対象額 77", "-1 消費税 0", "3 交通費 900", "1 複写代 60" }));
}

} // namespace
