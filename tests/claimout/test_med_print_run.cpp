// The hub's runs of the medical statements and invoices as far as they
// build: the statements gathered for each row and own office, the invoices
// built once per office and month with their states, the statements that
// cannot be invoiced, a failing disk, another program holding the file and a
// second program killed while it builds.

#include "claimout/PrintRun.h"
#include "tests/claimout/MedHubFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

#include <sqlite3.h>

namespace tvn::claimout {
namespace {

using test::date;
using test::OWN;

// This number counts as an own office only in a test that also adds it to m_pvd with pvd_self_flg
// set.
const QString OWN2 = QStringLiteral("1370000002");

// Calls CollectMedStatements and BuildMedInvoices directly, without the form, so no preview or
// confirmation follows and the states stay where the build leaves them. Apart from the
// failing-disk test, each test closes the fixture's connection before the run and reopens it to
// read what the run left in the file.
class MedPrintRun : public test::MedHubTest {
protected:
    // Numbers the rows from 1 in the order given, whatever the patient: { 2, june }, { 1, june }
    // gives patient 2 row 1 and patient 1 row 2.
    QList<PrintRunRow> marked(std::initializer_list<std::pair<qint32, QDate>> pats)
    {
        QList<PrintRunRow> out;
        int row = 0;
        for (const auto& [pat, ym] : pats)
            out.push_back({ ++row, pat, ym });
        return out;
    }
    // Patients 1 to 4 of June 2020 at OWN: 社保, 国保 of "A市", 後期 of
    // "B広域" and one whose insurance kind is none.
    void fourKinds()
    {
        for (qint32 pat : { 1, 2, 3, 4 })
            addMedPatient(pat, "2020-06-01");
        addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 8, 83000);
        addStatement(2, "2020-06-01", 2, 0, 2, "138123", "A市", 4, 40000);
        addStatement(3, "2020-06-01", 4, 1, 4, "39131234", "B広域", 5, 50000);
        addStatement(4, "2020-06-01", 0, 0, 0, "", "", 2, 20000);
    }
    // Gives "patient state" texts in patient order, so "1 4" is patient 1 with an invoice under
    // way.
    QStringList medStates()
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, reported_stat"),
            QStringLiteral("report_type='MedRSLT'"), {}, QStringLiteral("pat_id"));
    }
    const QDate june { 2020, 6, 1 };
};

TEST_F(MedPrintRun, TheStatementsOfEveryRowAndOwnOfficeAreGatheredInRowOrder)
{
    exec(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, '支店', '2')"), { OWN2 });
    // A queue row of a patient outside the run. The empty queue at the end shows that collecting
    // clears what was there before.
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (9, ?, ?)"),
        { date("2020-06-01"), OWN });
    for (qint32 pat : { 1, 2, 3 })
        addMedPatient(pat, "2020-06-01");
    // Patient 1 has a statement at each of the two own offices, so one marked row must yield two
    // keys.
    const qint32 a = addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 8, 83000);
    const qint32 b = addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 2, 9000, OWN2);
    const qint32 c = addStatement(2, "2020-06-01", 2, 0, 2, "138123", "A市", 4, 40000);
    addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 3, 9000, test::P2); // not an own office
    addStatement(2, "2020-05-01", 2, 0, 2, "138123", "A市", 4, 40000); // another month
    conn.reset();

    // Patient 2 is marked before patient 1 to tell row order from patient order.
    const PrintRunResult run = CollectMedStatements(marked({ { 2, june }, { 1, june }, { 3, june } }));
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    EXPECT_EQ(run.end, PrintRunEnd::Built);
    // Row 1 gives c, row 2 gives a and b by office, and row 3 gives nothing. The statements of
    // test::P2 and of May are left out.
    EXPECT_EQ(run.keys, (QStringList { QString::number(c), QString::number(a), QString::number(b) }));
    EXPECT_EQ(run.doneRows, (QList<int> { 1, 2, 3 })) << "a row without statements has nothing to print";
    EXPECT_EQ(count("w_print_queue"), 0);
    EXPECT_EQ(medStates(), (QStringList { "1 1", "2 1", "3 1" })) << "states move only once printed";
}

TEST_F(MedPrintRun, TheInvoicesOfAnOfficeAndMonthAreBuiltOnceAndTheirStatementsGoTo4)
{
    fourKinds();
    conn.reset();
    // The date passed here differs from the billed month and comes back as d01 of the f09 invoice
    // below.
    const PrintRunResult run = BuildMedInvoices(
        marked({ { 1, june }, { 2, june }, { 3, june }, { 4, june } }), QDate(2020, 7, 10));
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    ASSERT_EQ(run.end, PrintRunEnd::Built);
    // Each kind of invoice has its own key list; patient 4 adds to none of them.
    EXPECT_EQ(run.keys.size(), 1);
    EXPECT_EQ(run.keys2.size(), 1);
    EXPECT_EQ(run.keys3.size(), 1);
    EXPECT_EQ(count("f10"), 1) << "four rows of one month build once";
    // The 4 and the 40000 are those of patient 2's statement, the only one for "A市".
    EXPECT_EQ(
        rows(QStringLiteral("f09"), QStringLiteral("insr_nm, n09, n10, n11, d01"), QStringLiteral("1=1")),
        QStringList { "A市 1 4 40000 2020-07-10" });
    EXPECT_EQ(rows(QStringLiteral("f09kouki"), QStringLiteral("insr_nm, n01, n03"), QStringLiteral("1=1")),
        QStringList { "B広域 1 50000" });
    // Cells 58 and 130 both carry the 83000 of patient 1, the only 社保 statement.
    EXPECT_EQ(rows(QStringLiteral("f10meisai"), QStringLiteral("nid, nvalue"),
                  QStringLiteral("nid IN (11, 58, 130)"), {}, QStringLiteral("nid")),
        (QStringList { "11 1", "58 83000", "130 83000" }));
    // The statement that cannot be invoiced keeps its state and is named.
    EXPECT_EQ(medStates(), (QStringList { "1 4", "2 4", "3 4", "4 1" }));
    // Lists only the statements whose state changed: patients 1 to 3, not patient 4.
    EXPECT_EQ(run.moved.size(), 3);
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings.first().contains(QStringLiteral("患者4"))) << run.warnings.first().toStdString();
    EXPECT_TRUE(run.sumFaults.isEmpty());
    // Row 4 counts as done although its statement was only warned about.
    EXPECT_EQ(run.doneRows, (QList<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id, pvd_no"), QStringLiteral("1=1"),
                  {}, QStringLiteral("pat_id")),
        (QStringList { "1 " + test::OWN, "2 " + test::OWN, "3 " + test::OWN, "4 " + test::OWN }));
}

TEST_F(MedPrintRun, EachMonthOfTheRowsIsBuiltAndNothingToInvoiceIsNothingBuilt)
{
    addMedPatient(1, "2020-05-01");
    // Patient 1 already exists through the May call, so June needs only its state row.
    setState(1, "2020-06-01", db::kReportMedResult, "1");
    addStatement(1, "2020-05-01", 1, 0, 1, "06123456", "", 8, 83000);
    addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 6, 60000);
    addMedPatient(4, "2020-07-01");
    addStatement(4, "2020-07-01", 0, 0, 0, "", "", 2, 20000);
    conn.reset();
    const PrintRunResult two = BuildMedInvoices(marked({ { 1, QDate(2020, 5, 1) }, { 1, june } }), june);
    EXPECT_EQ(two.end, PrintRunEnd::Built);
    // Two months at one office make two invoices, even for a single patient.
    EXPECT_EQ(two.keys.size(), 2);

    const PrintRunResult none = BuildMedInvoices(marked({ { 4, QDate(2020, 7, 1) } }), june);
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    // A run with only a warning to report ends as NothingBuilt, not as Failed.
    EXPECT_EQ(none.end, PrintRunEnd::NothingBuilt);
    EXPECT_EQ(none.warnings.size(), 1);
    EXPECT_TRUE(none.moved.isEmpty());
    // Both are from the first run; the second added none.
    EXPECT_EQ(count("f10"), 2);
    EXPECT_EQ(
        rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"), QStringLiteral("pat_id=4")),
        QStringList { "1" });
}

TEST_F(MedPrintRun, AFailingDiskAnywhereLeavesNothingOfTheRunOrAllOfIt)
{
    fourKinds();
    const auto rowsOfRun = marked({ { 1, june }, { 2, june }, { 3, june }, { 4, june } });
    int failed = 0;
    // Each round makes the disk fail at a later write: nth is 1, then 2, and so on until a run
    // finishes without reaching the failing write.
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        // Emptied tables and states back at 1 make the counts below those of this round alone.
        for (const char* t : { "f10", "f10meisai", "f09", "f09kouki", "w_print_queue" })
            exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='1', old_reported_stat=NULL"));
        PrintRunResult run;
        int refused = 0;
        {
            // The faulty disk lasts only for this block, so the checks afterwards read normally.
            // The refused count has to be taken before the block ends.
            test::FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_IOERR_WRITE, test::FaultVfs::Target::Any, true);
            run = BuildMedInvoices(rowsOfRun, june);
            refused = vfs.refused();
        }
        // A whole run gives 3, one invoice of each kind; anything between 0 and 3 would be a run
        // cut in half.
        const int invoices = count("f10") + count("f09") + count("f09kouki");
        if (run.end == PrintRunEnd::Failed) {
            ++failed;
            EXPECT_TRUE(run.fault.message.startsWith(kPrintFailed)) << run.fault.message.toStdString();
            EXPECT_EQ(invoices, 0);
            EXPECT_EQ(count("f10meisai"), 0);
            EXPECT_EQ(medStates(), (QStringList { "1 1", "2 1", "3 1", "4 1" }));
        } else {
            // A refused write need not fail the run, but then all of its invoices and states must
            // be there.
            EXPECT_EQ(run.end, PrintRunEnd::Built);
            EXPECT_EQ(invoices, 3);
            EXPECT_EQ(medStates(), (QStringList { "1 4", "2 4", "3 4", "4 1" }));
        }
        // Nothing refused means nth lies beyond the run's last write, so every write has had its
        // turn.
        if (refused == 0)
            break;
        // Keeps the loop from running on forever if writes go on being refused.
        ASSERT_LT(nth, 400);
    }
    // Without at least one failed run the loop would have proved nothing about undoing.
    EXPECT_GT(failed, 0);
}

TEST_F(MedPrintRun, AnotherProgramHoldingTheDatabaseRefusesTheRun)
{
    fourKinds();
    conn.reset();
    {
        // The other process has to hold the file through both calls, so it is released only when
        // the block ends.
        test::OtherProcess other(dbPath, "hold-exclusive");
        EXPECT_EQ(BuildMedInvoices(marked({ { 1, june } }), june).end, PrintRunEnd::Refused);
        EXPECT_EQ(CollectMedStatements(marked({ { 1, june } })).end, PrintRunEnd::Refused);
    }
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    EXPECT_EQ(count("f10"), 0);
}

// A second program builds the invoices of patients 1 to 4 run after run and
// is killed after a growing number of runs, wherever it then is: the file
// holds whole runs only (one invoice of each kind per run, every cell row
// with its invoice), and the statements of a built run stand at 4.
TEST_F(MedPrintRun, AKilledBuildLeavesWholeRuns)
{
    fourKinds();
    conn.reset();
    for (int runs : { 1, 2, 3, 5, 8 }) {
        SCOPED_TRACE(runs);
        ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_hub_states_child"),
            { dbPath, QStringLiteral("medinvoice"), QStringLiteral("4") }, "run", runs));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        const int built = count("f10");
        // Only a lower bound: the file is not emptied between rounds, and the child may finish
        // further runs before the kill reaches it.
        EXPECT_GE(built, runs);
        EXPECT_EQ(count("f09"), built);
        EXPECT_EQ(count("f09kouki"), built);
        // Looks for cell rows whose f10 invoice does not exist; an empty list means no
        // half-written invoice.
        EXPECT_EQ(rows(QStringLiteral("f10meisai"), QStringLiteral("DISTINCT f10id"),
                      QStringLiteral("f10id NOT IN (SELECT ID FROM f10)")),
            QStringList());
        EXPECT_EQ(medStates(), (QStringList { "1 4", "2 4", "3 4", "4 1" }));
        // Closed again so that the next child does not meet this connection.
        conn.reset();
    }
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    // SQLite's own check of the file returns the single row "ok" when it finds no damage.
    EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("integrity_check"),
                  QStringLiteral("1=1")),
        QStringList({ "ok" }));
}

} // namespace
} // namespace tvn::claimout
