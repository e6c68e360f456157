// The care-management statements (様式第七, report type 12) printed from
// the hub as the hidden menu button opens it: the marked patients' claims
// become work rows, the pages are previewed over the empty form and the
// confirmation settles their states; a row that cannot be written ends the
// run with "印刷できませんでした" and no question.

#include "claimout/frmSelectReportPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/CareMgmtFixture.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using win::ScriptedMessages;

// The fixture sets a fixed clock and a printer list through static calls, so both outlive a test
// unless TearDown puts them back. The hub form is opened by each test after its claims are stored,
// and is deleted before the base fixture takes its own state down.
class CareMgmtHub : public test::CareMgmtTest {
protected:
    void SetUp() override
    {
        CareMgmtTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2015, 4, 10), QTime(10, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        // The QPointer turns null if the form has already been destroyed, and deleting null does
        // nothing, so this holds also for a test that ends before openHub.
        delete hub;
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        CareMgmtTest::TearDown();
    }
    void openHub()
    {
        hub = frmSelectReportPat::instance();
        hub->setCSVMode(false);
        hub->setReportType(kRptCareMgmtStatements);
        hub->show();
    }
    QPointer<frmSelectReportPat> hub;
};

TEST_F(CareMgmtHub, TheMarkedClaimsArePrintedOverTheFormAndConfirmed)
{
    for (qint32 pat = 1; pat <= 6; ++pat)
        addClaim(pat, "2015-03-01");
    openHub();
    EXPECT_EQ(hub->windowTitle(), QStringLiteral("介護給付費明細書(居宅介護支援) 印刷・選択画面"));
    ASSERT_EQ(hub->vasList->maxRows(), 6);
    ASSERT_TRUE(hub->cmdJob[3]->isEnabled());
    test::KeepShot(hub, QStringLiteral("frmSelectReportPat_12"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("yousiki7.pdf"));
    int pages = 0;
    bool saved = false;
    // The timer is set before the click because the click does not return while the modal preview
    // is open; the preview's own event loop runs this lambda. If no preview is the active modal
    // window the lambda gives up, pages stays 0 and saved stays false, and the checks after the
    // click fail.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        pages = dlg->pageCount();
        test::KeepShot(dlg, QStringLiteral("preview_12"));
        win::ScriptedFileDialogs files;
        files.then(pdf);
        // The scripted file dialog lives until the lambda ends, so savePdf gets the path from it
        // and the PDF exists before accept closes the preview.
        saved = dlg->savePdf();
        dlg->accept();
    });
    ScriptedMessages msgs;
    // The answers are used in the order of the questions: the first Yes prints all rows although
    // none is marked, the second confirms the history and moves the states to 3.
    msgs.then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(),
        (QStringList {
            QStringLiteral("印刷欄にチェックがついていません。\r\n表示されている全ての帳票を印刷しますか？"),
            QStringLiteral("印刷履歴を確定してよろしいですか？") }));
    EXPECT_EQ(pages, 2);
    ASSERT_TRUE(saved);
    for (qint32 pat = 1; pat <= 6; ++pat)
        EXPECT_EQ(state(pat, "2015-03-01", db::kReportSvcUse), QStringLiteral("3"));
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(hub->vasList->text(frmSelectReportPat::kColState, r), QStringLiteral("印刷"));
    QString text = test::pdfText(pdf, 1);
    // Text taken from a PDF can have blanks and line breaks between its characters, so all white
    // space goes before the searches.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(QStringLiteral("居宅介護支援介護給付費明細書"))) << text.toStdString();
    // 10.72 yen a unit in its four boxes; 1053 units make 11288 yen
    // (11288.16 truncated).
    EXPECT_TRUE(text.contains(QStringLiteral("1072"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("11288"))) << text.toStdString();
    test::keepSamplePdf(pdf, QStringLiteral("yousiki7_hub.pdf"));
}

TEST_F(CareMgmtHub, ARowThatCannotBeWrittenEndsTheRunWithoutTheQuestion)
{
    addClaim(1, "2015-03-01");
    addClaim(2, "2015-03-01", "鈴木一郎");
    // The trigger refuses the second patient's row alone, so the checks below also show that the
    // first patient's row and state do not stay behind.
    exec(QStringLiteral("CREATE TRIGGER no_row BEFORE INSERT ON form_07 WHEN NEW.hihokensha_nm='鈴木一郎' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    openHub();
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    const QString before = hub->vasList->text(frmSelectReportPat::kColState, 1);
    // With both rows marked the question about unmarked rows is not asked, and one scripted answer
    // is enough.
    for (int r = 1; r <= 2; ++r)
        hub->vasList->setChecked(frmSelectReportPat::kColMark, r, true);
    ScriptedMessages msgs;
    msgs.then(win::vbOK);
    QTest::mouseClick(hub->cmdJob[3], Qt::LeftButton);
    // One prompt means that no confirmation followed the failure; the assertion also guards the
    // index 0 used below.
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts()[0].startsWith(QStringLiteral("印刷できませんでした")))
        << msgs.prompts()[0].toStdString();
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbCritical);
    EXPECT_EQ(state(1, "2015-03-01", db::kReportSvcUse), QStringLiteral("1"));
    EXPECT_EQ(state(2, "2015-03-01", db::kReportSvcUse), QStringLiteral("1"));
    EXPECT_EQ(
        rows(QStringLiteral("form_07"), QStringLiteral("pvd_cd"), QStringLiteral("1=1")), QStringList());
    EXPECT_EQ(hub->vasList->text(frmSelectReportPat::kColState, 1), before);
}

} // namespace
} // namespace tvn::claimout
