// The print hub driven as the user drives it: the month's fixed patients,
// ticking and printing the statements, the confirmation, the right-click
// state menu and the claim chooser.

#include "claimout/acrf2_form02.h"
#include "claimout/frmSelectReportPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/HubFixture.h"
#include "tests/claimout/PreviewCloser.h"
#include "tests/claimout/StatementFixture.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/OtherProcess.h"

#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::date;
using win::ScriptedMessages;

// Drives the print hub through its widgets against a test database and checks prompts, list and
// reported states. The first fixture swaps the hub's builder for a stub that records its calls and
// moves the states; the second keeps the real one, so pages reach the preview. A printed row goes
// from 1 to 2 while building, then to 3 when the closing question is answered yes, or back to 1 on
// a refusal or failure. Scripted answers and the timers that close modal windows must be in place
// before the click that needs them.
const QString RESULT = db::kReportResult;

class HubScreen : public test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // The hub opens on the month before the clock's: a day in May of Reiwa 6 gives April, the
        // month the states below are set for.
        Clock::setFixed(QDateTime(QDate(2024, 5, 9), QTime(10, 0)));
        addHubPatient(
            1, QStringLiteral("0001"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"));
        addHubPatient(
            2, QStringLiteral("0002"), QStringLiteral("阿部 一郎"), QStringLiteral("アベ イチロウ"));
        addHubPatient(3, QStringLiteral("0003"), QStringLiteral("上田 清"), QStringLiteral("ウエダ キヨシ"));
        setState(1, "2024-04-01", RESULT, "1");
        setState(2, "2024-04-01", RESULT, "1");
        setState(3, "2024-04-01", RESULT, "0"); // results entered, not fixed
        // Patient 3 is kept out of the opening list by the 0 in April, and turns up only when
        // March is searched with the filter off.
        setState(3, "2024-03-01", RESULT, "3"); // printed
        menu.setObjectName(QStringLiteral("menu"));
    }
    void TearDown() override
    {
        // The window goes before the clock and the database it works on are reset. The QPointer is
        // null if the hub is already gone, and deleting null does nothing.
        delete w;
        Clock::setFixed(QDateTime());
        HubTest::TearDown();
    }

    // The hub as the menu opens it for the statements.
    frmSelectReportPat* open()
    {
        w = frmSelectReportPat::instance();
        w->setCSVMode(false);
        w->setReportType(kRptStatements);
        w->setFormToReturn(&menu);
        menu.hide();
        w->show();
        // Stands in for the real builder and has to be set after instance() has made the window.
        // It notes patient, office and append flag (a bool prints as 0 or 1), moves the state as a
        // real build would, and returns an empty string for success. It fills no work tables,
        // which is why successful runs in this fixture also meet the "no data" message.
        w->nibBuilder = [this](qint32 pat, const QString& office, const QDate& month, bool append,
                            db::ReportStatRecorder* recorder) {
            built << QStringLiteral("%1 %2 %3").arg(pat).arg(office).arg(append);
            movePrinting(pat, month, recorder);
            return QString();
        };
        return w;
    }
    QStringList column(int col) const
    {
        QStringList out;
        // Grid rows count from 1 to maxRows() inclusive, so an index into the returned list is the
        // row minus one.
        for (int r = 1; r <= w->vasList->maxRows(); ++r)
            out << w->vasList->text(col, r);
        return out;
    }
    // Ticks the row's box as a click does.
    void tick(int row)
    {
        // The grid counts rows and columns from 1, the Qt model from 0, hence both subtractions:
        // tick(2) clicks model row 1. The click goes to the viewport because visualRect() is in
        // viewport coordinates.
        const QModelIndex index = w->vasList->model()->index(row - 1, frmSelectReportPat::kColMark - 1);
        QTest::mouseClick(w->vasList->viewport(), Qt::LeftButton, {}, w->vasList->visualRect(index).center());
    }
    void keepShot(const QString& name)
    {
        // For a look at the screen: TVN_SHOT_DIR=/some/folder keeps pictures.
        const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
        if (!shots.isEmpty()) {
            QApplication::processEvents();
            w->grab().save(shots + QStringLiteral("/") + name + QStringLiteral(".png"));
        }
    }

    QWidget menu;
    QPointer<frmSelectReportPat> w;
    QStringList built;
};

TEST_F(HubScreen, OpensOnTheMonthsFixedPatientsWithTheirStates)
{
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("介護給付費明細書(居宅介護支援以外) 印刷選択・修正画面"));
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("令和"));
    EXPECT_EQ(w->imNumLiteYM[0]->intValue(), 6);
    EXPECT_EQ(w->imNumLiteYM[1]->intValue(), 4);
    EXPECT_EQ(w->cboRptType->currentText(), QStringLiteral("介護給付費明細書"));
    // The order follows the kana names, not the ids: patient 2 is in row 1 and patient 1 in row 2.
    // The later tests rely on this when they tick or select by row.
    EXPECT_EQ(column(frmSelectReportPat::kColPatNm),
        (QStringList { QStringLiteral("阿部 一郎"), QStringLiteral("山田 花子") }));
    EXPECT_EQ(column(frmSelectReportPat::kColYm),
        (QStringList { QStringLiteral("令6年04月"), QStringLiteral("令6年04月") }));
    EXPECT_TRUE(w->cmdJob[3]->isEnabled());
    EXPECT_TRUE(w->cmdJob[5]->isEnabled());
    EXPECT_FALSE(w->imDateBillDate->isVisible());
    keepShot(QStringLiteral("frmSelectReportPat"));

    // All months: the printed March shows its state.
    w->chkNotYet->setChecked(false);
    // Setting the month alone is not relied on to refresh the list; the search button is pressed
    // before the rows are read.
    w->setChosenMonth(QDate(2024, 3, 1));
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(column(frmSelectReportPat::kColPatNm), QStringList { QStringLiteral("上田 清") });
    EXPECT_EQ(column(frmSelectReportPat::kColState), QStringList { QStringLiteral("明済") });

    // The statements, the invoice and the patient bills print so far.
    w->setReportType(kRptInvoice);
    EXPECT_TRUE(w->cmdJob[3]->isEnabled());
    w->setReportType(kRptMedInvoices);
    EXPECT_FALSE(w->cmdJob[3]->isEnabled());
    w->setReportType(kRptInvoice);
    EXPECT_TRUE(w->imDateBillDate->isVisible());

    QTest::mouseClick(w->cmdJob[1], Qt::LeftButton);
    EXPECT_TRUE(menu.isVisible()) << "the menu comes back";
}

TEST_F(HubScreen, TheMonthBoxesTakeEraYearsAndStepOverTheYear)
{
    open();
    // Era years are turned into calendar years by plain counting, even past the era's end: Heisei
    // 31 is 1988 + 31 = 2019, and its December is accepted although Reiwa had begun by then.
    w->cboEra->setCurrentText(QStringLiteral("平成"));
    w->imNumLiteYM[0]->setValue(31);
    w->imNumLiteYM[1]->setValue(12);
    EXPECT_EQ(w->chosenMonth(), QDate(2019, 12, 1));
    // Stepping on from 12 carries into the next year, and the boxes are rewritten in the era valid
    // for the new month: January 2020 shows as Reiwa 2.
    w->imNumLiteYM[1]->stepBy(1);
    EXPECT_EQ(w->chosenMonth(), QDate(2020, 1, 1));
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("令和"));
    EXPECT_EQ(w->imNumLiteYM[0]->intValue(), 2);
    w->imNumLiteYM[1]->stepBy(-1);
    EXPECT_EQ(w->chosenMonth(), QDate(2019, 12, 1));
    // Stepping the year keeps the month, so December 2019 becomes December 2020.
    w->imNumLiteYM[0]->stepBy(1);
    EXPECT_EQ(w->chosenMonth(), QDate(2020, 12, 1));
}

TEST_F(HubScreen, PrintingTheTickedPatientsAndConfirmingMovesTheirStatesTo3)
{
    open();
    // State 2 with 1 as the state before it, in March: a row this run does not own. Confirming
    // must not carry it along to 3, even though it belongs to a listed patient.
    setState(2, "2024-03-01", RESULT, "2", "1"); // another workstation's run under way
    tick(2);
    ScriptedMessages msgs;
    // One answer for each box in the order they appear: OK to the "no data" message, Yes to the
    // confirmation. With a row ticked, the question about printing everything does not come.
    msgs.then(win::vbOK).then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);

    // One ticked patient times two own offices gives two builder calls.
    EXPECT_EQ(built.size(), 2) << built.join(u';').toStdString();
    EXPECT_TRUE(built[0].startsWith(QStringLiteral("1 ")));
    EXPECT_EQ(msgs.prompts(),
        (QStringList { QStringLiteral("データはありませんでした。"),
            QStringLiteral("印刷履歴を確定してよろしいですか？") }));
    ASSERT_EQ(msgs.asked().size(), 2);
    EXPECT_EQ(msgs.asked()[1].title, QStringLiteral("印刷履歴確定"));
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("3"));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("1")) << "not ticked";
    EXPECT_EQ(state(2, "2024-03-01"), QStringLiteral("2")) << "left to its own run";
    // Row 1 was not ticked and stays blank; row 2 shows the mark for printed in this session,
    // which differs from the mark a stored 3 gets when the list is loaded.
    EXPECT_EQ(column(frmSelectReportPat::kColState), (QStringList { QString(), QStringLiteral("印刷") }));
    keepShot(QStringLiteral("frmSelectReportPat_printed"));
}

TEST_F(HubScreen, RefusingTheConfirmationPutsTheStatesAndTheListBack)
{
    open();
    ScriptedMessages msgs;
    // Nothing is ticked, so the first Yes accepts printing everything listed, OK closes the "no
    // data" message, and No refuses the confirmation.
    msgs.then(win::vbYes).then(win::vbOK).then(win::vbNo);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    ASSERT_EQ(msgs.prompts().size(), 3);
    EXPECT_EQ(msgs.prompts()[0],
        QStringLiteral("印刷欄にチェックがついていません。\r\n表示されている全ての帳票を印刷しますか？"));
    EXPECT_EQ(built.size(), 4) << "both rows, both own offices";
    // The stub had moved both rows to 2; the refusal has to bring back the state they held before
    // the run, here 1.
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(column(frmSelectReportPat::kColState), (QStringList { QString(), QString() }));
}

TEST_F(HubScreen, AFailedBuildStopsWithoutTheQuestion)
{
    open();
    // Replaces the stub that open() installed, so it must come after open(). Rows are built in
    // list order: patient 2 succeeds and moves to 2 first, then patient 1 fails. That leaves an
    // earlier success for the rollback to undo.
    w->nibBuilder
        = [](qint32 pat, const QString&, const QDate& month, bool, db::ReportStatRecorder* recorder) {
              movePrinting(pat, month, recorder);
              return pat == 1 ? QStringLiteral("!書き込めません") : QString();
          };
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    // The leading "!" of the builder's result marks a failure and is not shown to the user. Two
    // prompts in total also prove that the confirmation was not asked.
    EXPECT_EQ(msgs.prompts(),
        (QStringList {
            QStringLiteral("印刷欄にチェックがついていません。\r\n表示されている全ての帳票を印刷しますか？"),
            QStringLiteral("印刷できませんでした\r\n書き込めません") }));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("1")) << "the run's rows rolled back";
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("1"));
}

// Another workstation that has the file open keeps the run from holding it:
// the refusal names who, and nothing is built.
TEST_F(HubScreen, ARunRefusedBecauseAnotherPcHasTheFileNamesIt)
{
    open();
    test::OtherProcess other(dbPath, "hold-shared");
    // Waiting for "ready" makes sure the other process already holds the file when the click
    // comes; without it the run could start first and succeed.
    ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    ASSERT_EQ(msgs.prompts().size(), 2);
    // The process id ties the refusal to this very holder, where a general "file in use" text
    // would not.
    EXPECT_TRUE(msgs.prompts()[1].contains(QStringLiteral("プロセス %1").arg(other.pid())))
        << msgs.prompts()[1].toStdString();
    EXPECT_TRUE(built.isEmpty());
}

TEST_F(HubScreen, TheRightClickMenuSetsTheStatesOfTheSelectedRows)
{
    open();
    EXPECT_EQ(w->mnuVASRClickHist[2]->text(), QStringLiteral("明細書出力済(&D)"));
    EXPECT_EQ(w->mnuVASRClickHist[3]->text(), QStringLiteral("請求書出力済(&T)"));
    EXPECT_FALSE(w->mnuVASRClickHist[0]->isVisible());
    // The block is column, row, column, row: column 4 from row 1 to row 2, so both patients are
    // selected.
    w->vasList->selectBlock({ 4, 1, 4, 2 });
    bool shown = false;
    // The right-click call does not return until the menu closes, so the work on the open menu is
    // queued beforehand and runs inside the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        shown = popup == w->mnuVASRClick;
        const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
        if (popup && !shots.isEmpty()) {
            QApplication::processEvents();
            popup->grab().save(shots + QStringLiteral("/mnuVASRClick.png"));
            keepShot(QStringLiteral("frmSelectReportPat_menu"));
        }
        if (popup) {
            w->mnuVASRClickHist[2]->trigger();
            // Triggering an action from code does not close the popup; without this the
            // right-click call would keep waiting.
            popup->close();
        }
    });
    w->vasList_RightClick(4, 2);
    EXPECT_TRUE(shown);
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("3"));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("3"));
    EXPECT_EQ(column(frmSelectReportPat::kColState),
        (QStringList { QStringLiteral("明済"), QStringLiteral("明済") }));

    // A click in the first column or on a row outside the selection.
    w->vasList_RightClick(1, 1);
    QTimer::singleShot(0, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            w->mnuVASRClickHist[1]->trigger();
            popup->close();
        }
    });
    w->vasList->selectBlock({ 4, 1, 4, 1 });
    // The arguments are column, then row, so this is row 2. The clicked row replaces the selection
    // as the target: patient 1 goes back to 1 while patient 2, though selected, keeps its 3.
    w->vasList_RightClick(5, 2); // 山田, outside the selection of 阿部
    EXPECT_EQ(state(1, "2024-04-01"), QStringLiteral("1"));
    EXPECT_EQ(state(2, "2024-04-01"), QStringLiteral("3"));
    EXPECT_EQ(column(frmSelectReportPat::kColState), (QStringList { QStringLiteral("明済"), QString() }));
}

TEST_F(HubScreen, ReviewOpensTheClaimChooserForTheActiveRow)
{
    open();
    QStringList asked;
    bool answer = false;
    // Takes the place of the chooser window and notes what it is asked for. The answer is captured
    // by reference, so changing it below alters what the second click gets.
    w->openClaimChooser = [&](QWidget* from, qint32 pat, const QDate& month, const QString& kind) {
        asked << QStringLiteral("%1 %2 %3 %4")
                     .arg(from == w ? "hub" : "?")
                     .arg(pat)
                     .arg(month.toString(Qt::ISODate), kind);
        return answer;
    };
    // Column 4, row 2: the active cell picks patient 1, with no tick needed.
    w->vasList->setActiveCell(4, 2);
    QTest::mouseClick(w->cmdJob[5], Qt::LeftButton);
    EXPECT_EQ(asked, QStringList { QStringLiteral("hub 1 2024-04-01 npb") });
    EXPECT_TRUE(w->isVisible()) << "the chooser found nothing";
    answer = true;
    QTest::mouseClick(w->cmdJob[5], Qt::LeftButton);
    EXPECT_FALSE(w->isVisible()) << "hidden while the chooser is open";
}

// The whole road with the real work tables and pages: a fixed claim of June
// 2020 listed, ticked, printed into the preview, written as a PDF and
// confirmed.
class HubStatementRun : public test::StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        // A day in July makes the hub open on June, the month of the claim set up below.
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        // Gives the run a printer to find, whatever is installed on the machine running the tests.
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        addPatient(1, "0000012345", 90);
        addBase(1, "1");
        addDtl(1, "1", "131111", 467, 8);
        addDtl(1, "1", "134111", -47, 8);
        addSum(1, "1", "13", 46000, 5111);
        // State 1 marks the claim as fixed, which the hub's opening filter asks for; without this
        // row the list would be empty.
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                            "VALUES (1, ?, 'RESULT', '1')"),
            { month() });
    }
    void TearDown() override
    {
        delete w;
        // The injected fault and the printer list outlive a single test, so both are cleared here,
        // also for tests that never set them.
        setStatementFillFaultForTests(std::nullopt);
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        StatementTest::TearDown();
    }
    // The hub on the statements with the month's row ticked.
    void openTicked()
    {
        w = frmSelectReportPat::instance();
        w->setReportType(kRptStatements);
        w->show();
        // ASSERT_EQ returns from this helper only, not from the test that called it; that is also
        // why the helper has to be void.
        ASSERT_EQ(w->vasList->maxRows(), 1);
        w->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);
    }
    QString resultState()
    {
        // value(0) gives an empty string when no row matches, so a lost row fails the comparison
        // instead of stopping the test with an index error.
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"),
            QStringLiteral("pat_id=1 AND report_type='RESULT'"))
            .value(0);
    }
    QPointer<frmSelectReportPat> w;
};

TEST_F(HubStatementRun, TheTickedStatementIsPreviewedWrittenAsPdfAndConfirmed)
{
    w = frmSelectReportPat::instance();
    w->setReportType(kRptStatements);
    w->show();
    ASSERT_EQ(w->vasList->maxRows(), 1);
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColPatNm, 1), QStringLiteral("山田花子"));
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColYm, 1), QStringLiteral("令2年06月"));
    w->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("statements.pdf"));
    int pages = 0;
    bool written = false;
    // The preview is modal and holds up the click below, so its handling is queued first and runs
    // in the dialog's event loop. If no preview is active by then, pages stays 0 and written stays
    // false, and the checks after the click fail.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        pages = dlg->pageCount();
        // savePdf() asks for a file name; the scripted dialog answers with the temporary path, and
        // has to exist before the call.
        win::ScriptedFileDialogs files;
        files.then(pdf);
        written = dlg->savePdf();
        const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
        if (!shots.isEmpty()) {
            dlg->resize(1200, 740);
            QApplication::processEvents();
            dlg->grab().save(shots + QStringLiteral("/statement_preview.png"));
        }
        // Closing the preview lets the run go on to its confirmation question.
        dlg->accept();
    });
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);

    EXPECT_EQ(pages, 1);
    ASSERT_TRUE(written);
    // The real builder filled the work tables, so the "no data" message of the stubbed runs does
    // not appear.
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(
        rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"), QStringLiteral("pat_id=1")),
        QStringList { QStringLiteral("3") });
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
    QString text = test::pdfText(pdf);
    // Text taken from a PDF may have gaps between characters placed one by one; dropping all white
    // space lets names and numbers match as whole strings.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // 3736 is the first detail line worked out, 467 × 8; the other values are taken as they were
    // entered.
    for (const char* t : { "0000012345", "山田花子", "131111", "134111", "3736", "46000" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

TEST_F(HubStatementRun, AValueThatDoesNotFitIsToldBeforeTheConfirmation)
{
    addDtl(1, "1", "131112", 15432, 8); // 123456 units: one digit more than the boxes
    w = frmSelectReportPat::instance();
    w->setReportType(kRptStatements);
    w->show();
    ASSERT_EQ(w->vasList->maxRows(), 1);
    // The preview still opens although a value does not fit; accepting it lets the run reach the
    // message about that value.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget()))
            dlg->accept();
    });
    ScriptedMessages msgs;
    // Yes to printing everything, as no row is ticked; OK to the message naming the patient; No to
    // the confirmation, which puts the state back to 1.
    msgs.then(win::vbYes).then(win::vbOK).then(win::vbNo);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    ASSERT_EQ(msgs.prompts().size(), 3);
    EXPECT_TRUE(msgs.prompts()[1].contains(QStringLiteral("山田花子"))) << msgs.prompts()[1].toStdString();
    EXPECT_EQ(msgs.prompts()[2], QStringLiteral("印刷履歴を確定してよろしいですか？"));
    EXPECT_EQ(
        rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"), QStringLiteral("pat_id=1")),
        QStringList { QStringLiteral("1") });
}

// A statement run that ended between its pages and its question (the
// program closed with the preview open) left its row at 2: the next run of
// the same row settles it.
TEST_F(HubStatementRun, AStatementLeftUnderWayIsSettledByTheNextRun)
{
    // Set before the hub opens, so that the list is loaded with the row at 2. The old state 1 is
    // what a refusal would go back to.
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='2', old_reported_stat='1'"));
    openTicked();
    test::PreviewCloser previews;
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(previews.pages, QList<int> { 1 });
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    // Reaching 3 shows that the new run took over the leftover row, unlike a row under way that is
    // not part of the run.
    EXPECT_EQ(resultState(), QStringLiteral("3"));
}

// A page whose fields cannot be filled is no statement: the run says so, as
// the invoice's does, shows no preview and puts its state back.
TEST_F(HubStatementRun, APageWhoseFieldsCannotBeFilledFailsTheRun)
{
    // Makes filling the page fail with this text, after the real builder has done its work on the
    // tables.
    setStatementFillFaultForTests(QStringLiteral("明細書の欄を埋められませんでした。"));
    openTicked();
    test::PreviewCloser previews;
    ScriptedMessages msgs;
    msgs.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_TRUE(previews.pages.isEmpty());
    // A single prompt carries the fault's text under the general failure line, and the
    // confirmation is not asked.
    EXPECT_EQ(msgs.prompts(),
        QStringList { QStringLiteral("印刷できませんでした\r\n明細書の欄を埋められませんでした。") });
    EXPECT_EQ(resultState(), QStringLiteral("1"));
    // The list must agree with the stored state: a failed run may not leave the printed mark on
    // the row.
    EXPECT_NE(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
}

} // namespace
} // namespace tvn::claimout
