// The month's receipt save against other programs. Killed at any moment: a second program
// (tvn_med_bill_child) saves patient 1's receipts of a month again and again
// in two versions and is killed (SIGKILL) after a growing number of saves.
// The month then holds one version whole, every line with its receipt.

#include "medical/MedBillForPat.h"
#include "medical/MedMeisai.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

namespace {

class MedBillKills : public MastersTest {
protected:
    QStringList column(const QString& sql)
    {
        QStringList out;
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    }
};

} // namespace

TEST_F(MedBillKills, TheMonthHoldsOneWholeVersion)
{
    exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no) VALUES (2, ?, "
                        "'1371234567', '1')"),
        { date("2024-05-01") });
    conn->Close();
    conn.reset();
    const QStringList a { "A1", "A1", "A2", "A2", "A3", "A3" };
    const QStringList b { "B1", "B2", "B3", "B4", "B5" };
    for (int saves : { 1, 2, 3, 4, 6, 9, 13 }) {
        SCOPED_TRACE(saves);
        ASSERT_TRUE(KillAfterLines(
            QStringLiteral("tvn_med_bill_child"), { dbPath, QStringLiteral("1000") }, "saved", saves));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList { QStringLiteral("ok") });
        const QStringList lines = column(QStringLiteral(
            "SELECT d.item_name FROM t_med_bill_detail d INNER JOIN t_med_bill_header h ON d.mbid=h.mbid "
            "WHERE h.pat_id=1 ORDER BY d.item_name"));
        EXPECT_TRUE(lines == a || lines == b) << lines.join(u' ').toStdString();
        const QStringList receipts
            = column(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header WHERE pat_id=1"));
        EXPECT_EQ(receipts, QStringList { lines == a ? QStringLiteral("2") : QStringLiteral("1") });
        EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_detail WHERE mbid NOT IN "
                                        "(SELECT mbid FROM t_med_bill_header)")),
            QStringList { QStringLiteral("0") });
        EXPECT_EQ(column(QStringLiteral("SELECT bill_no FROM t_med_bill_header WHERE pat_id=2")),
            QStringList { QStringLiteral("1") });
        conn->Close();
        conn.reset();
    }
}

// Another program writing to the file while the month is saved: the save
// fails as a whole, the stored receipts stay, the run's receipt numbers are
// given back, and the next save goes through.
TEST_F(MedBillKills, AnotherProgramsWriteLeavesTheStoredReceipts)
{
    exec(QStringLiteral("CREATE TABLE t_big (body TEXT)"));
    const DateTime may = day(2024, 5, 1);
    medical::clsMedBillForPatHeaderCollection month;
    month.InitClass(1, may, QStringLiteral("1371234567"));
    const medical::MedBillHeaderPtr receipt = month.GetNewHeader();
    receipt->AddNewDetail(medical::kInsuredLines)->MBD_ItemName = QStringLiteral("基本療養費");
    month.Add(receipt);
    medical::MedBillNumbering numbers;
    ASSERT_FALSE(month.SaveToDB(*conn, &numbers).failed());
    ASSERT_EQ(numbers.next, 2.0);
    const qint32 stored = receipt->MBH_MBID;
    {
        OtherProcess other(dbPath, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        const medical::MedBillOutcome refused = month.SaveToDB(*conn, &numbers);
        EXPECT_TRUE(refused.failed());
        EXPECT_EQ(numbers.next, 2.0);
        EXPECT_EQ(receipt->MBH_MBID, stored);
        EXPECT_EQ(receipt->MBH_BillNo, QStringLiteral("1"));
        other.finish();
    }
    EXPECT_EQ(column(QStringLiteral("SELECT mbid & '/' & bill_no FROM t_med_bill_header")),
        QStringList { QStringLiteral("%1/1").arg(stored) });
    ASSERT_FALSE(month.SaveToDB(*conn, &numbers).failed());
    EXPECT_EQ(receipt->MBH_BillNo, QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_detail")),
        QStringList { QStringLiteral("1") });
}

// The items of a statement stored again and again by another program that
// is killed at any moment: the statement holds one version whole.
TEST_F(MedBillKills, AStatementHoldsOneWholeVersionOfItsItems)
{
    exec(QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (8, 11001, 1)"));
    conn->Close();
    conn.reset();
    for (int saves : { 1, 2, 3, 4, 6, 9, 13 }) {
        SCOPED_TRACE(saves);
        ASSERT_TRUE(KillAfterLines(QStringLiteral("tvn_med_bill_child"),
            { dbPath, QStringLiteral("1000"), QStringLiteral("items") }, "saved", saves));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList { QStringLiteral("ok") });
        const QStringList amounts = column(QStringLiteral(
            "SELECT itemid & '=' & itemvalue FROM med_meisai WHERE id=7 AND itemid IN (11000, 11002, 51000)"
            " ORDER BY itemid"));
        const QStringList a { "11000=16650", "11002=3", "51000=" };
        const QStringList b { "11000=11100", "11002=2", "51000=10380" };
        EXPECT_TRUE(amounts == a || amounts == b) << amounts.join(u' ').toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM med_meisai WHERE id=7")),
            QStringList { QStringLiteral("493") });
        EXPECT_EQ(column(QStringLiteral("SELECT itemvalue FROM med_meisai WHERE id=8")),
            QStringList { QStringLiteral("1") });
        conn->Close();
        conn.reset();
    }
}

// Another program writing to the file while the items are stored: the store
// fails as a whole and the stored items stay.
TEST_F(MedBillKills, AnotherProgramsWriteLeavesTheStoredItems)
{
    exec(QStringLiteral("CREATE TABLE t_big (body TEXT)"));
    medical::MedFeeCounts counts;
    counts.period[0] = 3;
    medical::MedMeisaiRows rows(7);
    medical::MedMeisaiTotals totals;
    medical::WriteMedMeisaiLines(rows, counts, 0, false, totals);
    ASSERT_FALSE(rows.Store(*conn).isFault());
    medical::PutMedMeisaiItem(rows, 11000, Value(Currency::fromInt(1)));
    {
        OtherProcess other(dbPath, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        EXPECT_TRUE(rows.Store(*conn).isFault());
        other.finish();
    }
    EXPECT_EQ(column(QStringLiteral("SELECT itemvalue FROM med_meisai WHERE id=7 AND itemid=11000")),
        QStringList { QStringLiteral("16650") });
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM med_meisai WHERE id=7")),
        QStringList { QStringLiteral("493") });
    ASSERT_FALSE(rows.Store(*conn).isFault());
    EXPECT_EQ(column(QStringLiteral("SELECT itemvalue FROM med_meisai WHERE id=7 AND itemid=11000")),
        QStringList { QStringLiteral("1") });
}
