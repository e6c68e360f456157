// The invoice totals: the issue's figures, one row per office and month, the
// public-expense blocks by era, the report states that move with the row and
// a failure that fails the office's month; the write killed midway.

#include "claimout/InvoiceTotals.h"
#include "db/ReportStat.h"
#include "tests/claimout/InvoiceFixture.h"
#include "tests/support/KillChild.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::claimout;
using tvn::test::kInvoiceMonth;
using tvn::test::OWN;

namespace {

// Claim data is seeded through the fixture, and run() or an InvoiceRun sums it into r_nib_form011,
// one row per office and month. The expectations use the compact text of totals(), which lists
// field number and value and leaves out fields that are zero. states() shows how the patients'
// report states moved with the row.
class InvoiceTotals : public tvn::test::InvoiceTest {
protected:
    // One string per row with type, state and old state, in the order of the type; a missing old
    // state shows as a dash.
    QStringList states(qint32 pat)
    {
        return rows(QStringLiteral("t_report_printed"),
            QStringLiteral("report_type, reported_stat, old_reported_stat"), QStringLiteral("pat_id=?"),
            { pat }, QStringLiteral("report_type"));
    }
};

TEST_F(InvoiceTotals, OnePatientGivesTheIssuesFiguresAndSummingTwiceLeavesOneRow)
{
    addPatient(1, "0000000001", 90);
    addBase(1, kInvoiceMonth, "1");
    addSum(1, kInvoiceMonth, "1", "13", 1852, "11.40", 19000, 2112);
    exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (1, ?, "
                        "'RESULT', '3')"),
        { ym(kInvoiceMonth) });

    std::vector<BillReportStat> moved;
    const QStringList keys = run({ 1 }, kInvoiceMonth, OWN, &moved);
    ASSERT_EQ(keys.size(), 1);
    // Field 0 counts patients, 1 units, 2 the cost, 3 the insurer's claim and 5 the patients'
    // share. Field 4, the public claim, is zero here and so not listed.
    EXPECT_EQ(totals(keys[0]), QStringLiteral("0=1 1=1852 2=21112 3=19000 5=2112"));
    EXPECT_EQ(rows(QStringLiteral("r_nib_form011"),
                  QStringLiteral("key_id, YM, pvd_no, create_date, pvd_nm, pvd_zip, pvd_address, pvd_tel"),
                  QStringLiteral("1=1")),
        QStringList { keys[0]
            + QStringLiteral(" 2020-06-01 1370000001 2020-07-10 訪問看護ステーション本店 1600023 "
                             "東京都新宿区西新宿1-1 03-1234-5678") });
    // The caller gets the list of states the run moved, which is what it needs to settle or put
    // back exactly these later.
    EXPECT_EQ(moved, (std::vector<BillReportStat> { { db::kReportResult, 1, kInvoiceMonth } }));
    // State 3 became 4 and was kept as the old state.
    EXPECT_EQ(states(1), QStringList { QStringLiteral("RESULT 4 3") });

    // A second run overwrites the row under the same key.
    exec(QStringLiteral("UPDATE npb_sum SET ins_claim=19001"));
    // The same office and month must give the same key.
    EXPECT_EQ(run({ 1 }), keys);
    // The new claim replaces the old one; had the second run added to the row, it would read
    // 38001.
    EXPECT_EQ(rows(QStringLiteral("r_nib_form011"), QStringLiteral("f03"), QStringLiteral("1=1")),
        QStringList { QStringLiteral("19001") });
}

TEST_F(InvoiceTotals, OfficesAndMonthsEachWriteTheirRowWhenTheNextBegins)
{
    const QDate may(2020, 5, 1);
    // A second own office, so that a change of office can be told from a change of month.
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1370000002', '支店', '2')"));
    for (qint32 pat : { 1, 2 }) {
        addPatient(pat, QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')).toLatin1().constData(), 90);
        addBase(pat, kInvoiceMonth, "1");
        // Patient 2 has twice the amounts of patient 1, so a total of 300 units can only be both
        // together.
        addSum(pat, kInvoiceMonth, "1", "13", 100 * pat, "10.00", 900 * pat, 100 * pat);
    }
    addBase(1, may, "1");
    addSum(1, may, "1", "13", 50, "10.00", 450, 50);
    addBase(2, kInvoiceMonth, "1", {}, QStringLiteral("1370000002"));
    addSum(2, kInvoiceMonth, "1", "13", 7, "10.00", 63, 7, {}, {}, QStringLiteral("1370000002"));

    const db::DbSession session = db::DbSession::Claim({});
    ASSERT_TRUE(session.ok());
    InvoiceRun invoice(session.db(), QDate(), nullptr);
    // SumUp() only gathers while office and month stay the same. When either changes it first
    // writes the row of the group that ended, and the key it returns is that group's, not the one
    // of the patient just passed in.
    const BillResult a = invoice.SumUp(1, OWN, kInvoiceMonth);
    const BillResult b = invoice.SumUp(2, OWN, kInvoiceMonth.addDays(14)); // any day of the month
    const BillResult c = invoice.SumUp(2, QStringLiteral("1370000002"), kInvoiceMonth);
    const BillResult d = invoice.SumUp(1, OWN, may);
    // No further SumUp() follows to end the May group, so Close() has to write it.
    const BillResult e = invoice.Close();
    // The first call had nothing before it, and the second still belongs to the same month
    // although its date is the 15th.
    EXPECT_TRUE(a.key.isEmpty());
    EXPECT_TRUE(b.key.isEmpty());
    ASSERT_FALSE(c.key.isEmpty());
    ASSERT_FALSE(d.key.isEmpty());
    ASSERT_FALSE(e.key.isEmpty());
    // Returned by the call for the second office, but it holds the first office's June: 100 and
    // 200 units.
    EXPECT_EQ(totals(c.key), QStringLiteral("0=2 1=300 2=3000 3=2700 5=300"));
    EXPECT_EQ(totals(d.key), QStringLiteral("0=1 1=7 2=70 3=63 5=7"));
    EXPECT_EQ(totals(e.key), QStringLiteral("0=1 1=50 2=500 3=450 5=50"));
    // The moved states belong to the written row as well: two patients for the first office, one
    // for the second.
    EXPECT_EQ(c.moved.size(), 2u);
    EXPECT_EQ(d.moved, (std::vector<BillReportStat> { { db::kReportResult, 2, kInvoiceMonth } }));

    // Patients without claim data write no row and answer no key.
    exec(QStringLiteral("DELETE FROM r_nib_form011"));
    // The patient exists but has no claim data, so neither a row nor a state may appear.
    addPatient(9, "0000000009", 90);
    EXPECT_TRUE(run({ 9 }).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("r_nib_form011"), QStringLiteral("ID"), QStringLiteral("1=1")).isEmpty());
    EXPECT_TRUE(states(9).isEmpty());
}

// Each run owns its totals: a run left without its end hands nothing to the
// next, and two runs side by side each write what they summed.
TEST_F(InvoiceTotals, EachRunKeepsItsOwnTotals)
{
    for (qint32 pat : { 1, 2 }) {
        addPatient(pat, QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')).toLatin1().constData(), 90);
        addBase(pat, kInvoiceMonth, "1");
        addSum(pat, kInvoiceMonth, "1", "13", 100 * pat, "10.00", 900 * pat, 100 * pat);
    }
    const db::DbSession session = db::DbSession::Claim({});
    ASSERT_TRUE(session.ok());
    {
        // Goes out of scope without Close(), so patient 1's amounts are dropped with it and no row
        // is written.
        InvoiceRun abandoned(session.db(), QDate(), nullptr);
        EXPECT_TRUE(abandoned.SumUp(1, OWN, kInvoiceMonth).fault.isEmpty());
    }
    // Both runs are open on one session at the same time, and their calls are mixed below; sums
    // shared between them would show up in either total.
    InvoiceRun first(session.db(), QDate(), nullptr);
    InvoiceRun second(session.db(), QDate(), nullptr);
    EXPECT_TRUE(first.SumUp(2, OWN, kInvoiceMonth).fault.isEmpty());
    EXPECT_TRUE(second.SumUp(1, OWN, kInvoiceMonth).fault.isEmpty());
    EXPECT_TRUE(second.SumUp(2, OWN, kInvoiceMonth).fault.isEmpty());
    const BillResult one = first.Close();
    ASSERT_FALSE(one.key.isEmpty());
    // Patient 2 alone. With the abandoned run's amounts left over it would be 300 units.
    EXPECT_EQ(totals(one.key), QStringLiteral("0=1 1=200 2=2000 3=1800 5=200"));
    const BillResult both = second.Close();
    ASSERT_EQ(both.key, one.key) << "one row per office and month";
    // The later run overwrites the row with its own 300 units; the 200 already standing there are
    // not added.
    EXPECT_EQ(totals(both.key), QStringLiteral("0=2 1=300 2=3000 3=2700 5=300"));
}

TEST_F(InvoiceTotals, PublicExpensesAddTheirBlocksByLawAndEra)
{
    // From this month on law 54 has a block of its own at field 46.
    const QDate jan2015(2015, 1, 1);
    addKind(5701, "57");
    addKind(10001, "99"); // the station's own kind: no column on the invoice
    // A public-assistance-only patient: no service claim, the block of law
    // 12 and the care-management claim at 26.
    addPatient(1, "H000000001", 0);
    addBase(1, jan2015, "1", { 1201 });
    // No insurer's claim and no share: the public side pays the full 1000 units at 11.40, which is
    // 11400.
    addSum(1, jan2015, "1", "13", 1000, "11.40", 0, 0, { 11400 });
    addNah(1, jan2015, 1000, 10000);
    // Slots 1 and 2 of one kind: counted twice, units and cost once, both claims.
    addPatient(2, "0000000002", 90);
    addBase(2, jan2015, "1", { 5401, 5401 });
    addSum(2, jan2015, "1", "13", 200, "10.00", 1800, 0, { 150, 50 }, { 10, 0 });
    // A row without insured units still adds its public claim.
    addSum(2, jan2015, "1", "63", 0, "10.00", 0, 0, { 7 });
    // Law 57 from 2015 and a law outside the table add nothing anywhere.
    addPatient(3, "0000000003", 90);
    addBase(3, jan2015, "1", { 5701, 10001 });
    // The insured part of patient 3 still counts in fields 0 to 5. The two public claims of 99 and
    // 88 enter field 4 but find no block of their own.
    addSum(3, jan2015, "1", "13", 300, "10.00", 2700, 300, { 99, 88 });
    addNah(3, jan2015, 500, 5000);

    const QStringList keys = run({ 1, 2, 3 }, jan2015);
    ASSERT_EQ(keys.size(), 1);
    // Fields 0 to 5 cover patients 2 and 3: 200 and 300 units, public claims of 150, 50, 99 and 88
    // making 387, shares of 10 and 300. Fields 12 to 15 hold patient 3's care management. In the
    // law 54 block at 46 the count is 2 for two slots, the units stay 200, and the claim is 150,
    // 50 and 7, which is 207.
    EXPECT_EQ(totals(keys[0]),
        QStringLiteral("0=2 1=500 2=5000 3=4500 4=387 5=310 "
                       "12=1 13=500 14=5000 15=5000 "
                       "16=1 17=1000 18=11400 19=11400 "
                       "26=1 27=1000 28=10000 29=10000 "
                       "46=2 47=200 48=2000 49=207"));
    // Patient 1 entered both the service and the care-management figures, so both states move.
    // Neither had a row before, hence no old state.
    EXPECT_EQ(states(1), (QStringList { QStringLiteral("RESULT 4 -"), QStringLiteral("SvcUse 4 -") }));
}

TEST_F(InvoiceTotals, Law57HasItsBlockBefore2009AndNoneUntil2015)
{
    addKind(5701, "57");
    for (const QDate& month : { QDate(2009, 3, 1), QDate(2009, 4, 1) }) {
        // The month number doubles as the patient number, which gives patient 3 the data of March
        // and patient 4 that of April.
        addPatient(month.month(), "0000000001", 90);
        addBase(month.month(), month, "1", { 5701 });
        addSum(month.month(), month, "1", "13", 100, "10.00", 900, 0, { 100 });
    }
    // The block at 50 repeats count, units and cost and ends with the public claim of 100.
    EXPECT_EQ(totals(run({ 3 }, QDate(2009, 3, 1)).value(0)),
        QStringLiteral("0=1 1=100 2=1000 3=900 4=100 50=1 51=100 52=1000 53=100"));
    // The same claim one month later: field 4 still holds the 100, but no block is written.
    EXPECT_EQ(totals(run({ 4 }, QDate(2009, 4, 1)).value(0)), QStringLiteral("0=1 1=100 2=1000 3=900 4=100"));
}

TEST(InvoiceTables, LawNumbersAndColumnsOfEachEra)
{
    // Each change of the table is tested from both sides: the last month before it and the first
    // month after it.
    const QDate before(2009, 3, 1), mid(2009, 4, 1), late(2014, 12, 1), now(2015, 1, 1);
    struct Case {
        int row;
        QDate month;
        int law;
    };
    // Rows are numbered one higher here than in the print tests: law 54 is row 8 in this table and
    // the seventh row on the page. Row 0, row 17 and a row unused in its era answer 0.
    for (const Case& c : { Case { 1, before, 0 }, { 2, now, 12 }, { 8, before, 51 }, { 8, mid, 51 },
             { 8, now, 54 }, { 9, before, 57 }, { 9, late, 81 }, { 9, now, 51 }, { 15, mid, 25 },
             { 16, before, 25 }, { 16, late, 0 }, { 16, now, 25 }, { 0, now, 0 }, { 17, now, 0 } })
        EXPECT_EQ(GetBillPubLawNo(c.row, c.month), c.law) << c.row << " " << c.month.toString().toStdString();
    struct Column {
        int law;
        QDate month;
        int column;
    };
    // A block's first column moves with the era: law 51 starts at 46 in 2014 and at 50 from 2015,
    // where 54 has taken 46. For law 57 both -1 and 0 end in totals without a block, as the tests
    // with claim data show.
    for (const Column& c : { Column { 12, before, 16 }, { 10, now, 30 }, { 54, mid, 82 }, { 54, now, 46 },
             { 51, late, 46 }, { 51, now, 50 }, { 57, before, 50 }, { 57, mid, -1 }, { 57, now, 0 },
             { 25, mid, 74 }, { 25, now, 78 }, { 81, mid, 50 }, { 99, now, 0 }, { 0, now, 0 } })
        EXPECT_EQ(GetBillPubColumn(c.law, c.month), c.column)
            << c.law << " " << c.month.toString().toStdString();
    // Each era's rows 4 onward have their blocks at 30, 34, 38 ... in row order.
    for (const QDate& month : { before, mid, now })
        for (int row = 4; row <= 16; ++row)
            if (const int law = GetBillPubLawNo(row, month)) {
                // Each block is four columns wide. Row 8 gives 30 + 4 * 4 = 46 and row 16 gives
                // 78; a row without a law is passed over.
                EXPECT_EQ(GetBillPubColumn(law, month), 30 + 4 * (row - 4)) << row;
            }
}

TEST_F(InvoiceTotals, AFailureFailsTheOfficesMonthAndMovesNoState)
{
    for (qint32 pat : { 1, 2 }) {
        addPatient(pat, QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')).toLatin1().constData(), 90);
        addBase(pat, kInvoiceMonth, "1");
        addSum(pat, kInvoiceMonth, "1", "13", 100, "10.00", 900, 100);
    }
    // Patient 2's units cannot be read as a number.
    exec(QStringLiteral("UPDATE npb_sum SET ins_claim='x9' WHERE pat_id=2"));
    std::vector<BillReportStat> moved;
    QStringList faults;
    // The run passes over two patients of one office and month; no key may come back, although
    // patient 1 could be read without trouble.
    EXPECT_TRUE(run({ 1, 2 }, kInvoiceMonth, OWN, &moved, &faults).isEmpty());
    // One fault for the group, not one per patient, and it names the office so that the user knows
    // which invoice is missing.
    ASSERT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults[0].contains(QStringLiteral("1370000001"))) << faults[0].toStdString();
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(rows(QStringLiteral("r_nib_form011"), QStringLiteral("ID"), QStringLiteral("1=1")).isEmpty());
    // Row and states go together: with no row written, patient 1 must not be marked as under way.
    EXPECT_TRUE(states(1).isEmpty());

    // The next run, with the data mended, sums both.
    exec(QStringLiteral("UPDATE npb_sum SET ins_claim=900 WHERE pat_id=2"));
    // Emptied so that the check after the second run sees only that run's faults.
    faults.clear();
    const QStringList keys = run({ 1, 2 }, kInvoiceMonth, OWN, nullptr, &faults);
    EXPECT_TRUE(faults.isEmpty());
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(totals(keys[0]), QStringLiteral("0=2 1=200 2=2000 3=1800 5=200"));
}

TEST_F(InvoiceTotals, AMissingClaimTableIsAFaultNotAnEmptyInvoice)
{
    addPatient(1, "0000000001", 90);
    addBase(1, kInvoiceMonth, "1");
    addSum(1, kInvoiceMonth, "1", "13", 100, "10.00", 900, 100);
    // The patient has no care-management data anyway, but a table that cannot be read must not
    // pass for one without rows.
    exec(QStringLiteral("DROP TABLE npb_nah"));
    QStringList faults;
    EXPECT_TRUE(run({ 1 }, kInvoiceMonth, OWN, nullptr, &faults).isEmpty());
    EXPECT_EQ(faults.size(), 1);
}

// A second program writes the totals and is killed after the row, after
// the states, and after the run: the row and every state of the run stand
// together, or none of them.
TEST_F(InvoiceTotals, AKilledWriteLeavesTheRowWithAllItsStatesOrNothing)
{
    // Several patients, so that a write cut off halfway would show as a mix of moved and unmoved
    // states.
    constexpr int kPatients = 4;
    for (qint32 pat = 1; pat <= kPatients; ++pat) {
        addPatient(pat, QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')).toLatin1().constData(), 90);
        addBase(pat, kInvoiceMonth, "1");
        addSum(pat, kInvoiceMonth, "1", "13", 100, "10.00", 900, 100);
    }
    // Rounds 1 and 2 kill the child at its first and second "row" line, round 3 at its "done"
    // line.
    for (int lines = 1; lines <= 3; ++lines) {
        SCOPED_TRACE(lines);
        // Each round starts without an invoice row and with the four states back at 3, whatever
        // the round before left behind.
        exec(QStringLiteral("DELETE FROM t_report_printed"));
        exec(QStringLiteral("DELETE FROM r_nib_form011"));
        for (qint32 pat = 1; pat <= kPatients; ++pat)
            exec(
                QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES "
                               "(?, ?, 'RESULT', '3')"),
                { pat, ym(kInvoiceMonth) });
        // The test gives up its own connection while the child writes; rows() and exec() can be
        // used again once conn is reopened.
        conn.reset();
        const bool done = lines > 2;
        ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_invoice_child"),
            { dbPath, QString::number(kPatients) }, done ? "done" : "row", done ? 1 : lines));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        // SQLite's integrity check read as a table; a sound database answers with the single row
        // "ok".
        EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("*"), QStringLiteral("1=1")),
            QStringList { QStringLiteral("ok") });
        const QStringList written
            = rows(QStringLiteral("r_nib_form011"), QStringLiteral("f00"), QStringLiteral("1=1"));
        // DISTINCT folds the four patients into one entry if they agree; a partly moved set would
        // give both 3 and 4.
        const QStringList states = rows(QStringLiteral("t_report_printed"),
            QStringLiteral("DISTINCT reported_stat"), QStringLiteral("1=1"));
        // Once the child has reported the end of its run, the row and the states must have
        // survived the kill.
        if (done) {
            EXPECT_EQ(written, QStringList { QStringLiteral("4") });
            EXPECT_EQ(states, QStringList { QStringLiteral("4") });
        } else {
            // A kill during the write may fall before or after the commit, so both outcomes are
            // accepted: no row with the states at 3, or a row counting 4 patients with the states
            // at 4. A mixture fails.
            EXPECT_TRUE((written.isEmpty() && states == QStringList { QStringLiteral("3") })
                || (written == QStringList { QStringLiteral("4") }
                    && states == QStringList { QStringLiteral("4") }))
                << written.join(u' ').toStdString() << " / " << states.join(u' ').toStdString();
        }
    }
}

} // namespace
