// The invoice printed from the hub: the ticked patients' totals summed per
// own office under the print lock, the pages previewed and written as a PDF,
// and the confirmation settling the run's states; nothing to print and a
// failed office told.

#include "claimout/frmSelectReportPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/InvoiceFixture.h"
#include "tests/claimout/PreviewCloser.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::kInvoiceMonth;
using win::ScriptedMessages;

// The path of a run is: addListed() seeds a patient, openHub() searches the month, the test ticks
// rows and clicks cmdJob[3]. RESULT then goes from 3 to 4 while the run is under way, to 5 when
// the confirmation is accepted, and back to 3 when it is refused. Message answers and the
// preview's closing must be arranged before the click, which runs all of this before it returns.
class HubInvoiceRun : public test::InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        // Touches only the rows that exist now. Patients added later need the same update, which
        // addListed() repeats.
        exec(QStringLiteral("UPDATE m_insd SET hidden_pat='1'"));
    }
    void TearDown() override
    {
        delete w;
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        InvoiceTest::TearDown();
    }

    // A listed patient whose statement of the month is printed (RESULT 3).
    void addListed(qint32 pat, int insPts, int insClaim, int share)
    {
        // The number is padded to ten digits, patient 1 becoming "0000000001". The pointer is
        // taken from a temporary that lives until the end of this statement.
        addPatient(pat, QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')).toLatin1().constData(), 90);
        // Has to follow addPatient(), since the update in SetUp() ran before this patient existed.
        exec(QStringLiteral("UPDATE m_insd SET hidden_pat='1'"));
        addBase(pat, kInvoiceMonth, "1");
        // The claim and the share are given, not worked out here. In the figures used for the PDF
        // they agree with the units: 1852 at 11.40 is 21112.8, cut to 21112, which is 19000 and
        // 2112.
        addSum(pat, kInvoiceMonth, "1", "13", insPts, "11.40", insClaim, share);
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                            "VALUES (?, ?, 'RESULT', '3')"),
            { pat, ym(kInvoiceMonth) });
    }

    // The RESULT state of one patient, or an empty string if there is no such row.
    QString state(qint32 pat)
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"),
            QStringLiteral("pat_id=? AND report_type='RESULT'"), { pat })
            .value(0);
    }

    // The report type and the month are set before the search, because the click on cmdSearch
    // fills the list for them. Rows are not ticked here; each test does that itself.
    void openHub()
    {
        w = frmSelectReportPat::instance();
        w->setReportType(kRptInvoice);
        w->setChosenMonth(kInvoiceMonth);
        w->show();
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    }

    QPointer<frmSelectReportPat> w;
};

TEST_F(HubInvoiceRun, TheTickedPatientsInvoiceIsPreviewedWrittenAsPdfAndConfirmed)
{
    addListed(1, 1852, 19000, 2112);
    openHub();
    ASSERT_EQ(w->vasList->maxRows(), 1);
    w->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    // With 0 and false as starting values, a preview that did not appear fails the checks after
    // the click.
    int pages = 0;
    bool written = false;
    // The lambda refers to locals of the test. That holds because it runs during the click below,
    // while the modal preview is open.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        pages = dlg->pageCount();
        // The scripted file dialog is in force only inside the lambda, around savePdf(), which
        // would otherwise ask for a file name.
        win::ScriptedFileDialogs files;
        files.then(pdf);
        // The PDF is written before accept(), while the preview still stands.
        written = dlg->savePdf();
        dlg->accept();
    });
    ScriptedMessages msgs;
    // One answer is enough: unlike the patients' bills, this run asks no office question.
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);

    EXPECT_EQ(pages, 1);
    ASSERT_TRUE(written);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    // 5 is the settled state; the row had been at 3 before the run.
    EXPECT_EQ(state(1), QStringLiteral("5"));
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
    // One patient, 1852 units, the cost of 21112 split into the claim of 19000 and the share of
    // 2112, and the day of the fixed clock as creation date.
    EXPECT_EQ(rows(QStringLiteral("r_nib_form011"), QStringLiteral("f00, f01, f02, f03, f05, create_date"),
                  QStringLiteral("1=1")),
        QStringList { QStringLiteral("1 1852 21112 19000 2112 2020-07-09") });
    QString text = test::pdfText(pdf);
    // Text extraction may put blanks or line breaks inside a figure, so they are removed before
    // searching.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char* t : { "1,852", "21,112", "19,000", "2,112" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

TEST_F(HubInvoiceRun, RefusingTheConfirmationPutsTheRunsStatesBackAndLeavesOthers)
{
    addListed(1, 100, 900, 100);
    addListed(2, 200, 1800, 200);
    // Another run left patient 2's care-management state under way.
    exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat, "
                        "old_reported_stat) VALUES (2, ?, 'SvcUse', '4', '3')"),
        { ym(kInvoiceMonth) });
    openHub();
    ASSERT_EQ(w->vasList->maxRows(), 2);
    // Taken before the run, so the last check can show that the list, too, looks as it did.
    const QString before = w->vasList->text(frmSelectReportPat::kColState, 1);
    w->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);
    w->vasList->setChecked(frmSelectReportPat::kColMark, 2, true);
    // The pages are accepted in the preview; the refusal comes only at the question after it.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget()))
            dlg->accept();
    });
    ScriptedMessages msgs;
    msgs.then(win::vbNo);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    // Both states went to 4 for the run and must return to the 3 they came from.
    EXPECT_EQ(state(1), QStringLiteral("3"));
    EXPECT_EQ(state(2), QStringLiteral("3"));
    // This row also stands at 4, so a reset of the month's rows by state alone would change it.
    // Only rows the run itself moved may be put back.
    EXPECT_EQ(rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"),
                  QStringLiteral("report_type='SvcUse'")),
        QStringList { QStringLiteral("4") });
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColState, 1), before);
}

// An invoice run that ended between its pages and its question left its
// row at 4: the next run of the same row settles it.
TEST_F(HubInvoiceRun, AnInvoiceLeftUnderWayIsSettledByTheNextRun)
{
    addListed(1, 1852, 19000, 2112);
    // Only patient 1's row exists at this point. The old state of 3 is what a refused run would go
    // back to.
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='4', old_reported_stat='3'"));
    openHub();
    // A row left at 4 must still be listed, or the user could not settle it.
    ASSERT_EQ(w->vasList->maxRows(), 1);
    w->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);
    test::PreviewCloser previews;
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    // The left-over state brings no extra question; the run asks the usual confirmation and
    // nothing else.
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(state(1), QStringLiteral("5"));
}

TEST_F(HubInvoiceRun, NothingToPrintAndAFailedOfficeAreTold)
{
    addListed(1, 100, 900, 100);
    // The list keeps the patient without claim data, so the run itself has to find out that there
    // is nothing to print.
    exec(QStringLiteral("DELETE FROM npb_base"));
    openHub();
    ASSERT_EQ(w->vasList->maxRows(), 1);
    w->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);
    {
        ScriptedMessages msgs;
        msgs.then(win::vbOK);
        QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷する対象がありませんでした") });
    }
    // A claim that cannot be read fails the office's month: told, no page.
    addBase(1, kInvoiceMonth, "1");
    // SQLite stores the text in the column as it is, so the fault appears only when the totals
    // read it.
    exec(QStringLiteral("UPDATE npb_sum SET ins_claim='x'"));
    ScriptedMessages msgs;
    // Two answers: the first message names the office that failed, the second says that no invoice
    // was left to print.
    msgs.then(win::vbOK).then(win::vbOK);
    // The row is still ticked from the first run, so another click is enough.
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    ASSERT_EQ(msgs.prompts().size(), 2);
    EXPECT_TRUE(msgs.prompts()[0].contains(test::OWN)) << msgs.prompts()[0].toStdString();
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("印刷する対象がありませんでした"));
    // A failed office must not move its patients: the state stays at 3, neither under way nor
    // settled.
    EXPECT_EQ(state(1), QStringLiteral("3"));
    EXPECT_NE(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
}

} // namespace
} // namespace tvn::claimout
