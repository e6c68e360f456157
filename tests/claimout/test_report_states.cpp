/*
 * Checks the printed state of a patient's month from the hub's search through the print run to its
 * confirmation or refusal. A run moves its rows into a printing state, 2 or 4, and keeps their
 * keys; FixReportStat takes those keys and either raises the rows by one or puts them back. Rows
 * of other runs share the same table, so many tests seed one and check that it stays. The last
 * tests kill a child process midway and look for half-done work. Tests that let another process at
 * the file close the fixture's connection first.
 */
#include "claimout/PrintQueue.h"
#include "claimout/PrintRun.h"
#include "claimout/ReportStates.h"
#include "db/MainDatabase.h"
#include "platform/dao/Error.h"
#include "tests/claimout/HubFixture.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tvn::claimout {
namespace {

using test::date;
using test::OtherProcess;
using test::OWN;

const QString RESULT = db::kReportResult;
// Rows are keyed by the first day of the month, so a date compared with a stored row or a moved
// key has to be that day.
const QDate APR(2024, 4, 1);

// States ---------------------------------------------------------------------------

TEST(ReportStatTexts, FollowTheReportTypeAndTheForm)
{
    struct Case {
        int type;
        long state;
        const char16_t* shortText;
        const char16_t* longText;
    };
    // States 3, 4 and 5 carry a text and the report type picks its wording; 1, 6 and -2 give an
    // empty one. Types 41 and 42 have no text even at 3 and 5.
    const Case cases[] = {
        { 11, 1, u"", u"" },
        { 11, 3, u"明済", u"明細書出力済" },
        { 13, 4, u"明済", u"明細書出力済" },
        { 22, 5, u"請済", u"請求書出力済" },
        { 32, 3, u"利済", u"利用票印刷済" },
        { 31, 5, u"給済", u"給付管理票出力済" },
        { 41, 3, u"", u"" },
        { 42, 5, u"", u"" },
        { 11, 6, u"", u"" },
        { 11, -2, u"", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " state " << c.state);
        EXPECT_EQ(ReportStatText(c.type, c.state, false), QString::fromUtf16(c.shortText));
        EXPECT_EQ(ReportStatText(c.type, c.state, true), QString::fromUtf16(c.longText));
    }
    // The second argument is a place in the menu and not a state: place 3 of type 32 reads
    // 給付管理票出力済, the text of state 5, while state 3 of that type reads 利用票印刷済. The access key
    // belongs to the place, so it remains even for type 41, which has no text.
    EXPECT_EQ(StateMenuCaption(11, 2), QStringLiteral("明細書出力済(&D)"));
    EXPECT_EQ(StateMenuCaption(32, 3), QStringLiteral("給付管理票出力済(&T)"));
    EXPECT_EQ(StateMenuCaption(41, 2), QStringLiteral("(&D)"));
    EXPECT_EQ(ListedStateText(11, 4, false), QStringLiteral("明済"));
    EXPECT_EQ(ListedStateText(32, 5, false), QStringLiteral("給済"));
    // For the patient bills the state gives no text, not even 5; the flag in the third argument
    // decides, so 42 shows 済 at state 0.
    EXPECT_EQ(ListedStateText(41, 5, false), QString());
    EXPECT_EQ(ListedStateText(42, 0, true), QStringLiteral("済"));
}

// The menu of type 11 moves two keys together when the result key is the plain one. Types 41 and
// 42 replace the result key by the key of the patient's bill, which differs between RESULT and the
// medical result; the other pairs checked here keep the key they were given.
TEST(ReportStatMenu, ChangesTheKeysOfTheReportType)
{
    EXPECT_EQ(StateMenuKeys(11, RESULT), (QStringList { RESULT, db::kReportSvcUse }));
    EXPECT_EQ(StateMenuKeys(41, RESULT), QStringList { db::kReportInsdBill });
    EXPECT_EQ(StateMenuKeys(32, db::kReportPmResult), QStringList { db::kReportPmResult });
    EXPECT_EQ(StateMenuKeys(42, db::kReportMedResult), QStringList { db::kReportMedInsd });
    EXPECT_EQ(StateMenuKeys(21, db::kReportMedResult), QStringList { db::kReportMedResult });
}

class HubStates : public test::HubTest { };

// Confirming raises a printing state by one, 2 to 3 and 4 to 5, for rows that are named in the run
// and still stand in such a state. Both conditions count: patient 2 is in 2 but not named, patient
// 3 is named but already at 3.
TEST_F(HubStates, TheConfirmationSettlesOnlyTheRowsOfItsRun)
{
    // The last two arguments are the state and the old state, here a row now in 2 that came from
    // 1.
    setState(1, "2024-04-01", RESULT, "2", "1");
    setState(1, "2024-04-01", db::kReportSvcUse, "4", "3");
    setState(2, "2024-04-01", RESULT, "2", "1"); // another workstation's run
    setState(3, "2024-04-01", RESULT, "3", "1"); // confirmed before
    const QList<ReportStatKey> run { { RESULT, 1, APR }, { db::kReportSvcUse, 1, APR }, { RESULT, 3, APR } };

    EXPECT_FALSE(FixReportStat(true, run).isFault());
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("3"));
    EXPECT_EQ(state(1, "2024-04-01", db::kReportSvcUse), QStringLiteral("5"));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("2")) << "left to its own run";
    EXPECT_EQ(state(3, "2024-04-01"), QStringLiteral("3"));

    // Confirming again changes nothing.
    EXPECT_FALSE(FixReportStat(false, run).isFault());
    // The call above passes false, a refusal. Since the rows no longer stand in 2 or 4 it leaves
    // them alone, although they once came from 1 and 3; a late refusal can't undo a confirmation.
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("3"));
    EXPECT_EQ(state(1, "2024-04-01", db::kReportSvcUse), QStringLiteral("5"));
}

// The way back depends on the old state written along with the move to 2. Patient 1 returns to 1,
// while patient 4 had no row, so its new row keeps existing with an empty state, which state()
// shows as "-"; a missing row would show as "none".
TEST_F(HubStates, ARefusalPutsTheRunsRowsBackToWhereTheyCameFrom)
{
    setState(1, "2024-04-01", RESULT, "1");
    db::ReportStatRecorder recorder;
    db::WriteReportStat(*conn, RESULT, 1, test::day(2024, 4, 1), 2, true, &recorder);
    db::WriteReportStat(*conn, RESULT, 4, test::day(2024, 4, 1), 2, true, &recorder); // created in 2
    db::WriteReportStat(*conn, RESULT, 4, test::day(2024, 4, 1), 2, true, &recorder); // again: still from ""
    setState(2, "2024-04-01", RESULT, "2", "1");
    // Patient 4 was written twice but is recorded once, in the order of the first move. The second
    // write must not take the 2 it finds as the old state, or the refusal would leave the row
    // printing.
    ASSERT_EQ(recorder.moved(), (QList<ReportStatKey> { { RESULT, 1, APR }, { RESULT, 4, APR } }));

    EXPECT_FALSE(FixReportStat(false, recorder.moved()).isFault());
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(state(4, "2024-04-01"), QStringLiteral("-")) << "a row made in 2 goes back to an empty state";
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("2"));
}

// With no old state to read, a refusal takes one off the printing state: 2 becomes 1 and 4 becomes
// 3. A row that had come from elsewhere can't be told apart in such a table.
TEST_F(HubStates, WithoutTheOldStateColumnARefusalStepsBackOne)
{
    exec(QStringLiteral("DROP TABLE t_report_printed"));
    exec(QStringLiteral("CREATE TABLE t_report_printed (pat_id INTEGER, ym DATETIME, report_type TEXT(10), "
                        "reported_stat TEXT(1))"));
    exec(QStringLiteral("INSERT INTO t_report_printed VALUES (1, ?, 'RESULT', '2'), (1, ?, 'SvcUse', '4'), "
                        "(2, ?, 'RESULT', '2')"),
        { date("2024-04-01"), date("2024-04-01"), date("2024-04-01") });
    const QList<ReportStatKey> run { { RESULT, 1, APR }, { db::kReportSvcUse, 1, APR } };
    EXPECT_FALSE(FixReportStat(false, run).isFault());
    EXPECT_EQ(rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, report_type, reported_stat"),
                  QStringLiteral("1=1"), {}, QStringLiteral("pat_id, report_type")),
        (QStringList {
            QStringLiteral("1 RESULT 1"), QStringLiteral("1 SvcUse 3"), QStringLiteral("2 RESULT 2") }));
    // Confirming needs no old state, so it works the same on the table without the column.
    exec(QStringLiteral("INSERT INTO t_report_printed VALUES (3, ?, 'RESULT', '2')"), { date("2024-04-01") });
    EXPECT_FALSE(FixReportStat(true, { { RESULT, 3, APR } }).isFault());
    EXPECT_EQ(state(3, "2024-04-01"), QStringLiteral("3"));
}

// Only a missing column makes the refusal step the rows back one: a probe of
// the column that fails for another reason (here the connection may not read
// it) fails the refusal, which then changes nothing, instead of putting a row
// at a state it did not come from.
TEST_F(HubStates, ARefusalWhoseColumnProbeFailsChangesNothing)
{
    // The old state is 3 on purpose: going back to it gives 3, stepping back one would give 1, so
    // the last check of the test tells the two ways apart.
    setState(1, "2024-04-01", RESULT, "2", "3");
    const QList<ReportStatKey> run { { RESULT, 1, APR } };
    // A connection of its own keeps the denial below away from the fixture's connection, which
    // still reads the states afterwards.
    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    // Statements may not read the column (the field rules' triggers may).
    const auto denyOldState = [](void*, int action, const char*, const char* column, const char*,
                                  const char* trigger) {
        // SQLite passes the column name as the second detail of a read and names the trigger when
        // the read comes from inside one. SQLITE_DENY makes preparing the statement fail;
        // SQLITE_IGNORE would let it through with the column read as NULL.
        return action == SQLITE_READ && !trigger && column && std::strcmp(column, "old_reported_stat") == 0
            ? SQLITE_DENY
            : SQLITE_OK;
    };
    // The denial is set after opening, so it can't disturb the opening itself. The lambda captures
    // nothing, which is what lets it pass as a C callback.
    sqlite3_set_authorizer(db->handle(), denyOldState, nullptr);
    // This overload, given a connection, throws the error; the one without a connection hands back
    // a fault, which the other tests check with isFault.
    EXPECT_THROW(FixReportStat(*db, false, run), dao::Error);
    sqlite3_set_authorizer(db->handle(), nullptr, nullptr);
    db->Close();
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("2"));
    EXPECT_FALSE(FixReportStat(false, run).isFault());
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("3"));
}

// The menu writes the chosen state straight to the rows of one patient, month and key set. A row
// in 0 is skipped: RESULT goes from 2 to 5, SvcUse stays at 0.
TEST_F(HubStates, TheMenuSetsListedRowsAndLeavesRowsInZeroAndMissingRows)
{
    setState(1, "2024-04-01", RESULT, "2", "1");
    setState(1, "2024-04-01", db::kReportSvcUse, "0");
    // Not among the keys of type 11, so the first call passes it by; the call for type 41 further
    // down moves it and leaves RESULT at 5.
    setState(1, "2024-04-01", db::kReportInsdBill, "1");
    setState(1, "2024-03-01", RESULT, "1");
    SetStatesByMenu(*conn, 1, APR, StateMenuKeys(11, RESULT), 5);
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("5"));
    EXPECT_EQ(state(1, "2024-04-01", db::kReportSvcUse), QStringLiteral("0"));
    EXPECT_EQ(state(1, "2024-04-01", db::kReportInsdBill), QStringLiteral("1"));
    EXPECT_EQ(state(1, "2024-03-01"), QStringLiteral("1"));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("none"));
    EXPECT_EQ(rows(QStringLiteral("t_report_printed"), QStringLiteral("old_reported_stat"),
                  QStringLiteral("pat_id=1 AND report_type='RESULT' AND ym=?"), { date("2024-04-01") }),
        QStringList { QStringLiteral("1") })
        << "the menu leaves the old state alone";
    SetStatesByMenu(*conn, 1, APR, StateMenuKeys(41, RESULT), 3);
    EXPECT_EQ(state(1, "2024-04-01", db::kReportInsdBill), QStringLiteral("3"));
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("5"));
}

// The hub's month and dates ------------------------------------------------------------

TEST(HubMonth, ErasThroughReiwaStepsAndDefaults)
{
    // Year 1 of 令和 is 2019, so year 6 gives 2024; 平成 counts from 1989, so 31 gives 2019. 平成 32
    // lies past the end of the era and is still counted on to 2020, while a month 13 or an unknown
    // era gives no date.
    EXPECT_EQ(HubMonthFromEra(QStringLiteral("令和"), 6, 4), QDate(2024, 4, 1));
    EXPECT_EQ(HubMonthFromEra(QStringLiteral("平成"), 31, 4), QDate(2019, 4, 1));
    EXPECT_EQ(HubMonthFromEra(QStringLiteral("平成"), 32, 1), QDate(2020, 1, 1));
    EXPECT_EQ(HubMonthFromEra(QStringLiteral("令和"), 6, 13), std::nullopt);
    EXPECT_EQ(HubMonthFromEra(QStringLiteral("X"), 6, 1), std::nullopt);
    // A step crosses the year and lands on the first of the month, whatever day it started from:
    // 15 January back one gives 1 December. It stops at kFirstHubMonth instead of going below it.
    EXPECT_EQ(StepHubMonth(QDate(2024, 12, 1), 1), QDate(2025, 1, 1));
    EXPECT_EQ(StepHubMonth(QDate(2024, 1, 15), -1), QDate(2023, 12, 1));
    EXPECT_EQ(StepHubMonth(kFirstHubMonth, -1), kFirstHubMonth);
    // The month on opening depends on the day: on 9 May it is still April, on 11 May it is May.
    // Early dates are held at kFirstHubMonth.
    EXPECT_EQ(InitialHubMonth(QDate(2024, 5, 9)), QDate(2024, 4, 1));
    EXPECT_EQ(InitialHubMonth(QDate(2024, 5, 11)), QDate(2024, 5, 1));
    EXPECT_EQ(InitialHubMonth(QDate(2001, 5, 11)), kFirstHubMonth);
    // With false the bill date is the day itself. With true it is a first of the month, that of
    // the current month on the 9th and that of the next on the 11th.
    EXPECT_EQ(DefaultBillDate(false, QDate(2024, 5, 9)), QDate(2024, 5, 9));
    EXPECT_EQ(DefaultBillDate(true, QDate(2024, 5, 9)), QDate(2024, 5, 1));
    EXPECT_EQ(DefaultBillDate(true, QDate(2024, 5, 11)), QDate(2024, 6, 1));
}

// Search ---------------------------------------------------------------------------

class HubSearchTest : public test::HubTest {
protected:
    // One line per row: patient, month, code and state text. A row without a state text ends in a
    // blank, which the expected strings must keep. The three texts go in with a single arg call,
    // so a percent sign in one of them isn't taken for a place to fill.
    QStringList search(HubSearch s)
    {
        QStringList out;
        for (const HubListRow& r : SearchHub(*conn, s))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.patId)
                       .arg(r.ym.toString(Qt::ISODate), r.patCd, r.stateText);
        return out;
    }
    HubSearch statements(bool notYet = true)
    {
        HubSearch s;
        s.reportType = kRptStatements;
        // The 20th is deliberate: the expected rows carry 2024-04-01, so the search must reduce
        // the date to its month.
        s.month = QDate(2024, 4, 20);
        s.notYet = notYet;
        return s;
    }
};

// The rows sort by month first and by kana reading within it, so アベ comes before ヤマダ although her
// patient number is higher.
TEST_F(HubSearchTest, ListsTheFixedMonthsInMonthAndReadingOrder)
{
    addHubPatient(1, QStringLiteral("A01"), QStringLiteral("山田"), QStringLiteral("ヤマダ"));
    addHubPatient(2, QStringLiteral("A02"), QStringLiteral("阿部"), QStringLiteral("アベ"));
    addHubPatient(3, QStringLiteral("A03"), QStringLiteral("伊藤"), QStringLiteral("イトウ"), "2");
    addHubPatient(4, QStringLiteral("B04"), QStringLiteral("上田"), QStringLiteral("ウエダ"));
    setState(1, "2024-04-01", RESULT, "1");
    setState(2, "2024-04-01", RESULT, "2", "1");
    setState(3, "2024-04-01", RESULT, "1"); // hidden patient
    setState(4, "2024-04-01", RESULT, "0"); // not fixed
    setState(4, "2024-03-01", RESULT, "1"); // an earlier month not printed
    setState(1, "2024-03-01", RESULT, "3"); // printed
    setState(2, "2024-05-01", RESULT, "1"); // a later month
    setState(1, "2024-04-01", db::kReportSvcUse, "5");

    // With notYet set the list also reaches back to earlier months still below 3, which brings in
    // March of patient 4. Patient 1's March is at 3 and May lies after the chosen month, so both
    // stay out. The SvcUse row at 5 doesn't count for statements.
    EXPECT_EQ(search(statements()),
        (QStringList { QStringLiteral("4 2024-03-01 B04 "), QStringLiteral("2 2024-04-01 A02 "),
            QStringLiteral("1 2024-04-01 A01 ") }));
    // Without notYet only the chosen month is listed, so patient 4 disappears: March is too early
    // and April is at 0.
    EXPECT_EQ(search(statements(false)),
        (QStringList { QStringLiteral("2 2024-04-01 A02 "), QStringLiteral("1 2024-04-01 A01 ") }));

    HubSearch invoice = statements(false);
    invoice.reportType = kRptInvoice;
    // Patient 1 is listed through SvcUse at 5, as RESULT is only at 1; patient 2 has nothing from
    // 3 on.
    EXPECT_EQ(search(invoice), QStringList { QStringLiteral("1 2024-04-01 A01 請済") })
        << "in print mode the invoice lists months from 3 on, by both keys";
    invoice.csvMode = true;
    // CSV mode drops the lower bound of 3, so patient 2, whose RESULT is at 2, is listed as well.
    EXPECT_EQ(search(invoice),
        (QStringList { QStringLiteral("2 2024-04-01 A02 "), QStringLiteral("1 2024-04-01 A01 請済") }));
}

// Typed text is compared as plain characters. Taken as a wildcard, A* would also find AB2, and an
// unescaped quote would end the SQL string; the searches that follow still need m_insd.
TEST_F(HubSearchTest, TypedFiltersAreMatchedAsTyped)
{
    addHubPatient(1, QStringLiteral("A*1"), QStringLiteral("山田"), QStringLiteral("ヤマダ"), "1", "H123");
    addHubPatient(2, QStringLiteral("AB2"), QStringLiteral("阿部"), QStringLiteral("アベ"), "1", "0777");
    setState(1, "2024-04-01", RESULT, "1");
    setState(2, "2024-04-01", RESULT, "1");
    exec(QStringLiteral("UPDATE m_insd SET insr_no='012345' WHERE pat_id=2"));

    HubSearch s = statements();
    s.patCd = QStringLiteral("A*");
    EXPECT_EQ(search(s), QStringList { QStringLiteral("1 2024-04-01 A*1 ") });
    s.patCd = QStringLiteral("a'; DROP TABLE m_insd; --");
    EXPECT_TRUE(search(s).isEmpty());
    // byInsdNo turns the same input field from the patient code to the insured number, where H1
    // finds H123.
    s.patCd = QStringLiteral("H1");
    s.byInsdNo = true;
    EXPECT_EQ(search(s), QStringList { QStringLiteral("1 2024-04-01 A*1 ") });
    s = statements();
    s.kana = QStringLiteral("ア");
    EXPECT_EQ(search(s), QStringList { QStringLiteral("2 2024-04-01 AB2 ") });
    s = statements();
    s.insrNo = QStringLiteral("012345");
    EXPECT_EQ(search(s), QStringList { QStringLiteral("2 2024-04-01 AB2 ") });
    s.insrNo = QStringLiteral("12345");
    EXPECT_TRUE(search(s).isEmpty()) << "the insurer number is matched whole, zeros kept";
    s = statements();
    s.insdNo = QStringLiteral("07");
    EXPECT_EQ(search(s), QStringList { QStringLiteral("2 2024-04-01 AB2 ") });
}

// 済 comes from the bill's own row at 3 and not from RESULT. Patient 2 has no bill row and counts
// as not printed.
TEST_F(HubSearchTest, PatientBillsListTheMonthAndTellWhetherTheBillIsPrinted)
{
    addHubPatient(1, QStringLiteral("A01"), QStringLiteral("山田"), QStringLiteral("ヤマダ"));
    addHubPatient(2, QStringLiteral("A02"), QStringLiteral("阿部"), QStringLiteral("アベ"));
    setState(1, "2024-04-01", RESULT, "3");
    setState(2, "2024-04-01", RESULT, "1");
    setState(2, "2024-03-01", RESULT, "1");
    setState(1, "2024-04-01", db::kReportInsdBill, "3");
    HubSearch s = statements(false);
    s.reportType = kRptPatientBills;
    EXPECT_EQ(search(s),
        (QStringList { QStringLiteral("2 2024-04-01 A02 "), QStringLiteral("1 2024-04-01 A01 済") }));
    // Unlike for statements, notYet doesn't reach back here: patient 2's open March row is left
    // out.
    s.notYet = true;
    EXPECT_EQ(search(s), QStringList { QStringLiteral("2 2024-04-01 A02 ") })
        << "the month only, without the printed bill";
}

// The print queue ---------------------------------------------------------------------

TEST_F(HubStates, TheQueueTakesTheMarkedRowsAndHandsTheMovedStatesToTheRun)
{
    // Patient 1's bill is already printed; queuing it again takes the row from 3 back to 2.
    setState(1, "2024-04-01", db::kReportInsdBill, "3");
    setState(2, "2024-04-01", db::kReportInsdBill, "2", "1");
    db::ReportStatRecorder recorder;
    EXPECT_EQ(WritePrintQueue(*conn, false, {}, OWN, {}, &recorder, APR), kNothingMarked);
    // Each row gives patient, month and an option. A null month takes the month passed to the
    // call, brought to its first day, so patient 2 gets 2024-04-01. The option is stored one
    // higher, 2 as 3 and 1 as 2, but -1 is stored as 1.
    const QList<QueueRow> marked { { 1, APR, -1 }, { 2, QDate(), 2 }, { 3, QDate(2024, 3, 1), 1 } };
    // An empty answer means the queue was written; otherwise the answer is the message to show.
    EXPECT_EQ(WritePrintQueue(*conn, false, marked, OWN, db::kReportInsdBill, &recorder, QDate(2024, 4, 20)),
        QString());
    EXPECT_EQ(rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id, ym, pvd_no, opt_flg1"),
                  QStringLiteral("1=1"), {}, QStringLiteral("pat_id")),
        (QStringList { QStringLiteral("1 2024-04-01 1370000001 1"),
            QStringLiteral("2 2024-04-01 1370000001 3"), QStringLiteral("3 2024-03-01 1370000001 2") }));
    EXPECT_EQ(state(1, "2024-04-01", db::kReportInsdBill), QStringLiteral("2"));
    EXPECT_EQ(state(3, "2024-03-01", db::kReportInsdBill), QStringLiteral("2"));
    EXPECT_EQ(recorder.moved(),
        (QList<ReportStatKey> { { db::kReportInsdBill, 1, APR }, { db::kReportInsdBill, 2, APR },
            { db::kReportInsdBill, 3, QDate(2024, 3, 1) } }))
        << "the row a broken-off run left in 2 is this run's once it queues it again";
    EXPECT_EQ(rows(QStringLiteral("t_report_printed"), QStringLiteral("old_reported_stat"),
                  QStringLiteral("pat_id=2 AND report_type=?"), { db::kReportInsdBill }),
        QStringList { QStringLiteral("1") })
        << "and still goes back to where it came from";
    // With true the call just empties the queue, so it needs no rows, office, key or recorder.
    EXPECT_EQ(WritePrintQueue(*conn, true, {}, {}, {}, nullptr, {}), QString());
    EXPECT_TRUE(
        rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id"), QStringLiteral("1=1")).isEmpty());
}

// The office number breaks the length rule of its field, which makes the write fail. Queue and
// states must then look as before: the earlier row of patient 9 stands, and patient 1 has no state
// row at all.
TEST_F(HubStates, AFailedQueueWriteLeavesNoRowAndNoState)
{
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym) VALUES (9, ?)"), { date("2024-04-01") });
    const QList<QueueRow> marked { { 1, APR, -1 }, { 2, APR, -1 } };
    const QString tooLong = QStringLiteral("12345678901"); // longer than pvd_no
    EXPECT_FALSE(WritePrintQueue(*conn, false, marked, tooLong, db::kReportInsdBill, nullptr, APR).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id"), QStringLiteral("1=1")),
        QStringList { QStringLiteral("9") });
    EXPECT_EQ(state(1, "2024-04-01", db::kReportInsdBill), QStringLiteral("none"));
}

// The print run ---------------------------------------------------------------------

class HubRun : public test::HubTest {
protected:
    struct Call {
        qint32 pat;
        QString office;
        QDate month;
        bool append;
    };
    QList<Call> calls;
    // A builder that moves the month's statement state to 2, as the work
    // tables do when they find a claim.
    NibBuilder builder(QString answerFor3 = {})
    {
        return [this, answerFor3](qint32 pat, const QString& office, const QDate& month, bool append,
                   db::ReportStatRecorder* recorder) {
            calls.push_back({ pat, office, month, append });
            // The state moves before the answer is given, so even a build that then fails or finds
            // nothing leaves a move to take back.
            movePrinting(pat, month, recorder);
            // The answer steers the run: empty means built, a text starting with "!" ends the run
            // as failed, and any other text means there was nothing to build.
            return pat == 3 ? answerFor3 : QString();
        };
    }
};

TEST_F(HubRun, BuildsEachRowForEachOwnOfficeAndHandsItsMovedStatesToTheConfirmation)
{
    setState(1, "2024-04-01", RESULT, "1");
    setState(2, "2024-03-01", RESULT, "3");
    setState(5, "2024-04-01", RESULT, "2", "1"); // another workstation's run
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym) VALUES (9, ?)"), { date("2024-04-01") });
    QList<int> told;
    const PrintRunResult run = BuildStatementWork(
        { { 4, 1, APR }, { 7, 2, QDate(2024, 3, 1) } }, builder(), [&](int row) { told << row; });

    EXPECT_EQ(run.end, PrintRunEnd::Built);
    EXPECT_EQ(run.doneRows, (QList<int> { 4, 7 }));
    EXPECT_EQ(told, (QList<int> { 4, 7 }));
    ASSERT_EQ(calls.size(), 4) << "two own offices";
    // Only the first call of the run has append false; the later ones, for the second office or
    // the next row, add to the work it began.
    EXPECT_FALSE(calls[0].append);
    EXPECT_TRUE(calls[1].append && calls[2].append && calls[3].append);
    EXPECT_EQ(calls[0].pat, 1);
    EXPECT_NE(calls[0].office, calls[1].office);
    EXPECT_EQ(calls[2].month, QDate(2024, 3, 1));
    // Two offices move the same row twice, yet its key is handed over once. Patient 5 stands in 2
    // too but was not moved by this run, so a search for rows in 2 alone would wrongly claim it.
    EXPECT_EQ(run.moved, (QList<ReportStatKey> { { RESULT, 1, APR }, { RESULT, 2, QDate(2024, 3, 1) } }));
    EXPECT_TRUE(
        rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id"), QStringLiteral("1=1")).isEmpty());
    EXPECT_FALSE(db::ClaimConnectionOpen()) << "the hold is released before the pages";

    // The second office finds the row already in 2; the way back must still lead to the state
    // before the first, 1 and 3 here.
    EXPECT_FALSE(FixReportStat(false, run.moved).isFault());
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(state(2, "2024-03-01"), QStringLiteral("3"));
    EXPECT_EQ(state(5, "2024-04-01"), QStringLiteral("2"));
}

TEST_F(HubRun, ABuilderThatWritesTheStateByItselfStillHandsItsRow)
{
    setState(1, "2024-04-01", RESULT, "1");
    const PrintRunResult run = BuildStatementWork(
        { { 1, 1, APR } }, [](qint32 pat, const QString&, const QDate&, bool, db::ReportStatRecorder*) {
            // By its own SQL on the run's connection, past the recorder.
            const db::DbSession session = db::DbSession::Claim({});
            // The builder is called for two offices. Without the condition on '2' the second call
            // would copy 2 into the old state and lose where the row came from.
            session.db().Execute(
                QStringLiteral("UPDATE t_report_printed SET old_reported_stat=reported_stat, "
                               "reported_stat='2' WHERE pat_id=? AND reported_stat<>'2'"),
                dao::dbFailOnError, { pat });
            return QString();
        });
    ASSERT_EQ(run.end, PrintRunEnd::Built);
    // The recorder saw nothing of this move, so the run has to find the row in the table as well.
    EXPECT_EQ(run.moved, (QList<ReportStatKey> { { RESULT, 1, APR } }));
    EXPECT_FALSE(FixReportStat(true, run.moved).isFault());
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("3"));
}

TEST_F(HubRun, AFailedBuildEndsTheRunAndRollsItsOwnRowsBack)
{
    setState(1, "2024-04-01", RESULT, "1");
    setState(3, "2024-04-01", RESULT, "1");
    setState(5, "2024-04-01", RESULT, "2", "1");
    const PrintRunResult run = BuildStatementWork(
        { { 1, 1, APR }, { 2, 3, APR }, { 3, 5, APR } }, builder(QStringLiteral("!ディスクがいっぱいです")));
    EXPECT_EQ(run.end, PrintRunEnd::Failed);
    // The leading "!" is a sign to the run and is cut off before the message gets its heading.
    EXPECT_EQ(run.fault.message, QStringLiteral("印刷できませんでした\r\nディスクがいっぱいです"));
    // Row 1 stays listed as done although its state has been rolled back with the rest, so
    // doneRows must be read together with how the run ended.
    EXPECT_EQ(run.doneRows, QList<int> { 1 });
    // Two offices for patient 1 and one for patient 3, whose first answer fails; patient 5 is
    // never reached.
    EXPECT_EQ(calls.size(), 3) << "the run stops at the failure";
    EXPECT_TRUE(run.moved.isEmpty()) << "rolled back";
    EXPECT_FALSE(run.rollbackFault.isFault());
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(state(3, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(state(5, "2024-04-01"), QStringLiteral("2"));
}

TEST_F(HubRun, NothingBuiltOrNoOwnOfficeAsksNothingAndMovesNothing)
{
    EXPECT_EQ(BuildStatementWork({}, builder()).end, PrintRunEnd::NothingBuilt);
    const PrintRunResult skipped = BuildStatementWork({ { 1, 1, APR } },
        [](qint32 pat, const QString&, const QDate& month, bool, db::ReportStatRecorder* recorder) {
            movePrinting(pat, month, recorder);
            return QStringLiteral("no claim");
        });
    EXPECT_EQ(skipped.end, PrintRunEnd::NothingBuilt);
    // No row stood here before the run, so the one it made is left with an empty state, as after a
    // refusal.
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("-")) << "its own row rolled back";
    // Sets the flag to 1 for all offices, after which none counts as an own one and the run ends
    // before it calls the builder.
    exec(QStringLiteral("UPDATE m_pvd SET pvd_self_flg='1'"));
    const PrintRunResult none = BuildStatementWork({ { 1, 1, APR } }, builder());
    EXPECT_EQ(none.end, PrintRunEnd::NoOwnOffice);
    EXPECT_EQ(none.fault.message, kNoOwnOffice);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(HubRun, TheRunHoldsTheFileAgainstASecondWorkstation)
{
    setState(1, "2024-04-01", RESULT, "1");
    // The run needs the file to itself, and the fixture's open connection would stand in its way.
    conn.reset();
    QString otherWhileBuilding;
    const PrintRunResult run = BuildStatementWork(
        { { 1, 1, APR } }, [&](qint32, const QString&, const QDate&, bool, db::ReportStatRecorder*) {
            // Asked from inside the build, while the run holds the file; even a shared open by
            // another process must fail then.
            otherWhileBuilding = OtherProcess::tryOpen(dbPath, "try-shared");
            return QString();
        });
    EXPECT_EQ(run.end, PrintRunEnd::Built);
    EXPECT_TRUE(otherWhileBuilding.startsWith(QStringLiteral("error 3006")))
        << otherWhileBuilding.toStdString();
    EXPECT_EQ(OtherProcess::tryOpen(dbPath, "try-exclusive"), QStringLiteral("ok")) << "released";

    {
        // Another workstation's run holds the file: refused, with its name.
        OtherProcess other(dbPath, "hold-exclusive");
        // Waits until the other process really holds the file; otherwise the run could get there
        // first and succeed.
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        const PrintRunResult refused = BuildStatementWork({ { 1, 1, APR } }, builder());
        EXPECT_EQ(refused.end, PrintRunEnd::Refused);
        EXPECT_TRUE(refused.fault.message.contains(QStringLiteral("（プロセス %1、").arg(other.pid())))
            << refused.fault.message.toStdString();
    }
    {
        // Another workstation only has the file open: refused all the same.
        OtherProcess other(dbPath, "hold-shared");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        EXPECT_EQ(BuildStatementWork({ { 1, 1, APR } }, builder()).end, PrintRunEnd::Refused);
    }
    // The first run used a builder of its own, so an empty list shows that neither refused run got
    // as far as building.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(db::ClaimConnectionOpen());
}

} // namespace
} // namespace tvn::claimout

// Killed midway ---------------------------------------------------------------

namespace tvn::claimout {
namespace {

class HubKills : public test::HubTest {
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

TEST_F(HubKills, TheConfirmationSettlesAllItsRowsOrNone)
{
    // The rows of one month are settled in one statement: killed after it,
    // and after the end.
    constexpr int kRows = 6;
    constexpr int kStatements = 1;
    // With one statement the loop runs twice: first it kills at the first "row" line, then at the
    // "done" line.
    for (int lines = 1; lines <= kStatements + 1; ++lines) {
        SCOPED_TRACE(lines);
        exec(QStringLiteral("DELETE FROM t_report_printed"));
        for (int p = 1; p <= kRows; ++p)
            setState(p, "2024-04-01", RESULT, "2", "1");
        // The child process works on the same file, so the connection is closed for it and opened
        // again after the kill.
        conn.reset();
        ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_hub_states_child"),
            { dbPath, QStringLiteral("fix"), QString::number(kRows) }, lines <= kStatements ? "row" : "done",
            lines <= kStatements ? lines : 1));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList { QStringLiteral("ok") });
        // DISTINCT turns a half-settled month into two values, 2 and 3, which matches neither
        // accepted list.
        const QStringList states
            = column(QStringLiteral("SELECT DISTINCT reported_stat FROM t_report_printed"));
        // At the "row" line the change may or may not be committed yet, so both outcomes are right
        // as long as the rows agree; after "done" it must be there.
        if (lines <= kStatements)
            EXPECT_TRUE(states == QStringList { QStringLiteral("2") }
                || states == QStringList { QStringLiteral("3") })
                << states.join(u' ').toStdString();
        else
            EXPECT_EQ(states, QStringList { QStringLiteral("3") });
    }
}

TEST_F(HubKills, TheQueueHoldsAllItsRowsWithTheirStatesOrNone)
{
    constexpr int kRows = 5;
    for (int lines = 1; lines <= kRows; ++lines) {
        SCOPED_TRACE(lines);
        // Both tables start empty in each pass, so the counts below come from this child alone.
        exec(QStringLiteral("DELETE FROM t_report_printed"));
        exec(QStringLiteral("DELETE FROM w_print_queue"));
        conn.reset();
        ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_hub_states_child"),
            { dbPath, QStringLiteral("queue"), QString::number(kRows) }, "row", lines));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        const QStringList queued = column(QStringLiteral("SELECT COUNT(*) FROM w_print_queue"));
        const QStringList states = column(QStringLiteral("SELECT COUNT(*) FROM t_report_printed"));
        // Equal counts show that a queue row and its state are kept or lost together, and the next
        // check that this holds for the five as a whole. The literal 5 there follows kRows and has
        // to change with it.
        EXPECT_EQ(queued, states);
        EXPECT_TRUE(
            queued == QStringList { QStringLiteral("0") } || queued == QStringList { QStringLiteral("5") })
            << queued.join(u' ').toStdString();
    }
}

} // namespace
} // namespace tvn::claimout
