// The medical statements and invoices printed from the hub as the user
// prints them: the pages in their previews, the confirmation that settles the
// run's "MedRSLT" states, the refusal that puts them back, the statements of
// months before April 2016 named instead of printed and the statements that
// cannot be invoiced named before the invoices.

#include "claimout/frmSelectReportPat.h"
#include "db/ProgramContext.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/MedHubFixture.h"
#include "tests/claimout/PreviewCloser.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

// Drives the hub form the way a user does. Each test seeds patients and statements, calls open to
// search and mark every row, queues the message box answers and clicks cmdJob[3]; page counts,
// prompts, states and list texts are then compared. The answers have to be queued before the
// click, because the prompts are raised and answered while the click is being handled.
class MedHubRun : public test::MedHubTest {
protected:
    void SetUp() override
    {
        MedHubTest::SetUp();
        db::programContext().IniFilePath = dir.file(QStringLiteral("tavenna.ini"));
        // The clock stands at 9 July 2020, so whatever is dated through Clock does not depend on
        // the day the tests run.
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        // One made-up printer replaces the machine's own list, so the outcome does not hang on
        // which printers are installed.
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        // The form goes first, while the printer list, the clock and the base fixture are still in
        // place. A test that never opened it deletes a null pointer, which does nothing.
        delete w;
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        MedHubTest::TearDown();
    }
    // Type and month are set before the search, so that the list is filled for them. Rows count
    // from 1 to maxRows, and marking each of them makes the click act on the whole list.
    void open(int reportType, const QDate& month = QDate(2020, 6, 1))
    {
        w = frmSelectReportPat::instance();
        w->setCSVMode(false);
        w->setReportType(reportType);
        w->setChosenMonth(month);
        w->cmdSearch_Click();
        w->show();
        for (int r = 1; r <= w->vasList->maxRows(); ++r)
            w->vasList->setChecked(frmSelectReportPat::kColMark, r, true);
    }
    // Gives one text per "MedRSLT" row in patient order, the patient number and then the state: "1
    // 3" is patient 1 at state 3.
    QStringList medStates()
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, reported_stat"),
            QStringLiteral("report_type='MedRSLT'"), {}, QStringLiteral("pat_id"));
    }
    // Reads the state column from top to bottom. Tests that expect an unchanged list take it
    // before the click and compare it afterwards.
    QStringList column2()
    {
        QStringList out;
        for (int r = 1; r <= w->vasList->maxRows(); ++r)
            out << w->vasList->text(frmSelectReportPat::kColState, r);
        return out;
    }

    test::TempDir dir;
    // Becomes null when the form is destroyed, whoever destroys it, so TearDown cannot delete it
    // twice.
    QPointer<frmSelectReportPat> w;
    // Every preview that opens is closed, its page count noted.
    test::PreviewCloser previews;
};

TEST_F(MedHubRun, TheStatementsArePreviewedOneAPageAndConfirmedTo3)
{
    for (qint32 pat : { 1, 2 }) {
        addMedPatient(pat, "2020-06-01");
        addStatement(pat, "2020-06-01", 1, 0, 1, "06123456", "", 8, 83000);
    }
    open(kRptMedStatements);
    ASSERT_EQ(w->vasList->maxRows(), 2);
    ASSERT_TRUE(w->cmdJob[3]->isEnabled());
    win::ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    // The list has one entry per preview: both statements share a single preview of two pages.
    EXPECT_EQ(previews.pages, QList<int> { 2 });
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(medStates(), (QStringList { "1 3", "2 3" }));
    EXPECT_EQ(column2(), (QStringList { "印刷", "印刷" }));
}

TEST_F(MedHubRun, StatementsBeforeApril2016AreNamedAndNotPrinted)
{
    addMedPatient(1, "2016-03-01");
    addStatement(1, "2016-03-01", 1, 0, 1, "06123456", "", 8, 83000);
    // March 2016 is the last month on the refused side of the limit.
    open(kRptMedStatements, QDate(2016, 3, 1));
    ASSERT_EQ(w->vasList->maxRows(), 1);
    const QStringList before = column2();
    win::ScriptedMessages msgs;
    msgs.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_TRUE(previews.pages.isEmpty());
    // The notice is the only prompt: with no page printed, the confirmation is not asked.
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts().first().contains(QStringLiteral("患者1")))
        << msgs.prompts().first().toStdString();
    EXPECT_TRUE(msgs.prompts().first().contains(QStringLiteral("印刷していません")));
    EXPECT_EQ(medStates(), QStringList { "1 1" });
    EXPECT_EQ(column2(), before);
}

// A day code beyond the mark list ("v") is named in a warning while the
// statement prints; the day prints without a mark and the run goes on.
TEST_F(MedHubRun, AnInvalidCalendarMarkIsNamedWhileTheStatementPrints)
{
    addMedPatient(1, "2020-06-01");
    const qint32 id = addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 2, 20000);
    // Only the second character is replaced by a bad code, so exactly one warning is expected.
    exec(QStringLiteral("UPDATE print_work01 SET f94='1v00000000000000000000000000000' WHERE id=?"), { id });
    open(kRptMedStatements);
    win::ScriptedMessages msgs;
    // Answers are used in the order queued: OK for the warning, Yes for the confirmation.
    msgs.then(win::vbOK).then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(previews.pages, QList<int> { 1 });
    ASSERT_EQ(msgs.asked().size(), 2) << msgs.prompts().join(u" / ").toStdString();
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("不正なカレンダーの印コードが指定されました。(v)\r\n印なしで印字します。"));
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbExclamation);
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("印刷履歴を確定してよろしいですか？"));
    EXPECT_EQ(medStates(), QStringList { "1 3" });
}

TEST_F(MedHubRun, EachKindOfInvoiceIsPreviewedInTurnAndConfirmedTo5)
{
    // The third argument starts the patients at state 3, that of a confirmed statement, from which
    // an invoice run sets out.
    for (qint32 pat : { 1, 2, 3, 4 })
        addMedPatient(pat, "2020-06-01", "3");
    addStatement(1, "2020-06-01", 1, 0, 1, "06123456", "", 8, 83000);
    addStatement(2, "2020-06-01", 2, 0, 2, "138123", "A市", 4, 40000);
    addStatement(3, "2020-06-01", 4, 1, 4, "39131234", "B広域", 5, 50000);
    // No insurance kind and no insurer: this is the statement that gets named instead of invoiced,
    // and its state stays at 3.
    addStatement(4, "2020-06-01", 0, 0, 0, "", "", 2, 20000);
    open(kRptMedInvoices);
    ASSERT_EQ(w->vasList->maxRows(), 4);
    win::ScriptedMessages msgs;
    msgs.then(win::vbOK).then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(previews.pages, (QList<int> { 2, 1, 1 })) << "社保 on two pages, then 国保, then 後期";
    // Stops the test here if a prompt is missing, before the second one is read by index.
    ASSERT_EQ(msgs.prompts().size(), 2);
    EXPECT_TRUE(msgs.prompts()[0].contains(QStringLiteral("患者4"))) << msgs.prompts()[0].toStdString();
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("印刷履歴を確定してよろしいですか？"));
    EXPECT_EQ(medStates(), (QStringList { "1 5", "2 5", "3 5", "4 3" }));
}

TEST_F(MedHubRun, RefusingTheInvoicesPutsTheStatesAndTheListBackAndKeepsTheInvoices)
{
    addMedPatient(1, "2020-06-01", "3");
    addStatement(1, "2020-06-01", 2, 0, 1, "138123", "A市", 4, 40000);
    open(kRptMedInvoices);
    const QStringList before = column2();
    win::ScriptedMessages msgs;
    msgs.then(win::vbNo);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(previews.pages, QList<int> { 1 });
    // The statement began at 3, so No takes it back to 3 and not to 1.
    EXPECT_EQ(medStates(), QStringList { "1 3" });
    EXPECT_EQ(column2(), before);
    EXPECT_EQ(count("f09"), 1) << "an invoice once built stays";
}

// Runs that ended between their pages and their question left the
// statements at 2 and the invoices at 4: the next run of the same patients
// settles them.
TEST_F(MedHubRun, StatementsAndInvoicesLeftUnderWayAreSettledByTheNextRun)
{
    for (qint32 pat : { 1, 2 }) {
        addMedPatient(pat, "2020-06-01");
        addStatement(pat, "2020-06-01", 1, 0, 1, "06123456", "", 8, 83000);
    }
    // The earlier state 1 is stored next to the 2, as a run under way leaves it.
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='2', old_reported_stat='1'"));
    open(kRptMedStatements);
    ASSERT_EQ(w->vasList->maxRows(), 2);
    {
        // The block ends this script before the next one is created, so the invoice run's prompts
        // are counted on their own.
        win::ScriptedMessages msgs;
        msgs.then(win::vbYes);
        QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    }
    EXPECT_EQ(medStates(), (QStringList { "1 3", "2 3" }));

    // The same for invoices: 4 is under way and 3 the state before it.
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='4', old_reported_stat='3'"));
    open(kRptMedInvoices);
    ASSERT_EQ(w->vasList->maxRows(), 2);
    win::ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(medStates(), (QStringList { "1 5", "2 5" }));
}

} // namespace
} // namespace tvn::claimout
