// The patient bills printed from the hub as the user prints them: the office
// question, the options dialog, the pages in the preview and the
// confirmation, and the runs that end without printing, which put the
// patients' "INSDBILL" states back without asking.

#include "claimout/frmSelectReportPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/StatementFixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using win::ScriptedMessages;

// The fixture has two own offices: 1310000001 is asked first.
const QString kFirstQuestion
    = QStringLiteral("事業所1310000001(1310000001) の請求書または領収書を出力しますか?");
// The second prompt of each run. The tests refuse the first office, so the answer given here
// decides whether the run has an office at all.
const QString kOfficeQuestion
    = QStringLiteral("訪問看護ステーション本店(1370000001) の請求書または領収書を出力しますか?");

// SetUp() seeds two patients with a RESULT row each, open() shows the hub with both rows ticked,
// and a click on cmdJob[3] runs the whole print inside that one call. Everything the run will ask
// for therefore has to be in place before the click: the message answers, the options hook and,
// where pages are expected, the timer of closePreview().
class HubBillRun : public test::StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        // The clock is fixed before open() creates the window, so a date the hub takes from today
        // is the same on each test run.
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        for (qint32 pat : { 1, 2 }) {
            addPatient(pat, "0000012345", 90, nullptr, {}, pat == 1 ? "山田花子" : "阿部一郎");
            // The shares differ, 5001 for patient 1 and 5002 for patient 2, so the two patients'
            // amounts can be told apart.
            addSum(pat, "1", "13", 46000, 5000 + pat);
            // Only RESULT rows are seeded. The INSDBILL rows billStates() finds were written by
            // the run, or inserted by the test itself.
            exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                                "VALUES (?, ?, 'RESULT', '1')"),
                { pat, month() });
        }
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down. If it has already been destroyed,
        // the QPointer is null and the delete does nothing.
        delete w;
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        StatementTest::TearDown();
    }
    // A negative kind plays a dialog that was closed; 0 or above is handed on as the chosen kind,
    // with two different dates. A failed ASSERT in here leaves only open(), so the calling test
    // would go on with no row ticked.
    void open(int kind)
    {
        w = frmSelectReportPat::instance();
        w->setReportType(kRptPatientBills);
        w->show();
        // The hook takes the place of the modal dialog and counts its calls. It outlives open(),
        // which is why kind is captured by value.
        w->askInsdBillOptions = [this, kind](QWidget*) {
            ++asked;
            return kind < 0
                ? ClosedInsdBillOptions()
                : InsdBillOptionsOf({ kind, true, false, false }, QDate(2020, 7, 10), QDate(2020, 7, 15));
        };
        ASSERT_EQ(w->vasList->maxRows(), 2);
        for (int r = 1; r <= 2; ++r)
            w->vasList->setChecked(frmSelectReportPat::kColMark, r, true);
    }
    // One string per row, patient number then state, in patient order: "1 3" is patient 1 at state
    // 3.
    QStringList billStates()
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, reported_stat"),
            QStringLiteral("report_type = 'INSDBILL'"), {}, QStringLiteral("pat_id"));
    }
    // Counts the pages of the preview and closes it.
    void closePreview()
    {
        // Must be armed before the click, because the click does not return while the modal
        // preview is open; the timer fires in the preview's own event loop. If no preview is
        // active at that moment nothing is closed and pages keeps its value.
        QTimer::singleShot(0, [this] {
            if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
                pages = dlg->pageCount();
                dlg->accept();
            }
        });
    }

    QPointer<frmSelectReportPat> w;
    int asked = 0;
    // -1 tells a run that showed no preview from a preview with zero pages.
    int pages = -1;
};

TEST_F(HubBillRun, BillsAndReceiptsArePreviewedAndConfirmed)
{
    open(2);
    closePreview();
    ScriptedMessages msgs;
    // Answers are used in the order of the prompts: No to the first office, Yes to the second, Yes
    // to the confirmation.
    msgs.then(win::vbNo).then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // Kind 2 prints both papers, so two patients with two pages each make 4.
    EXPECT_EQ(pages, 4) << "bill and receipt of each patient";
    EXPECT_EQ(msgs.prompts(),
        (QStringList {
            kFirstQuestion, kOfficeQuestion, QStringLiteral("印刷履歴を確定してよろしいですか？") }));
    EXPECT_EQ(billStates(), (QStringList { QStringLiteral("1 3"), QStringLiteral("2 3") }));
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
    // The refused office leaves no trace in the queue: each patient stands there once, under the
    // office that was accepted.
    EXPECT_EQ(rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id, pvd_no"), QStringLiteral("1=1"),
                  {}, QStringLiteral("pat_id")),
        (QStringList { QStringLiteral("1 1370000001"), QStringLiteral("2 1370000001") }));
}

// A bill run that ended between its pages and its question left its rows at
// 2: the next run of the same patients settles them.
TEST_F(HubBillRun, BillsLeftUnderWayAreSettledByTheNextRun)
{
    for (qint32 pat : { 1, 2 })
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat, "
                            "old_reported_stat) VALUES (?, ?, 'INSDBILL', '2', '1')"),
            { pat, month() });
    open(2);
    closePreview();
    ScriptedMessages msgs;
    msgs.then(win::vbNo).then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(pages, 4);
    // Exactly two entries, so the seeded rows themselves moved from 2 to 3 and no second row was
    // added beside them.
    EXPECT_EQ(billStates(), (QStringList { QStringLiteral("1 3"), QStringLiteral("2 3") }));
}

TEST_F(HubBillRun, ClosingTheOptionsPrintsNothingAsksNothingAndPutsTheStatesBack)
{
    open(-1);
    ScriptedMessages msgs;
    msgs.then(win::vbNo).then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    // The options are asked once for the run, not once per patient.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(msgs.prompts(), (QStringList { kFirstQuestion, kOfficeQuestion })) << "no confirmation";
    // An absent row passes as well as one put back; what is ruled out is a row left at 2, under
    // way, or at 3, confirmed.
    for (const QString& s : billStates())
        EXPECT_FALSE(s.endsWith(u'2') || s.endsWith(u'3')) << s.toStdString();
    EXPECT_TRUE(w->vasList->text(frmSelectReportPat::kColState, 1).isEmpty());
}

TEST_F(HubBillRun, NoOfficeChosenStopsTheRun)
{
    open(0);
    ScriptedMessages msgs;
    // The third answer only dismisses the message that the run was stopped.
    msgs.then(win::vbNo).then(win::vbNo).then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    // The offices are asked before the options, so the kind given to open() is not used here.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(msgs.prompts(),
        (QStringList { kFirstQuestion, kOfficeQuestion,
            QStringLiteral("印刷対象の事業所がないため印刷を中止しました") }));
    // No state may be written before an office has been accepted, hence no row at all rather than
    // a restored one.
    EXPECT_TRUE(billStates().isEmpty());
}

TEST_F(HubBillRun, NoChargeAnywhereTellsThereWasNoDataAndPutsTheStatesBack)
{
    // Both patients stay listed, as the row count in open() checks, so the run starts normally and
    // finds out only later that there is nothing to bill.
    exec(QStringLiteral("DELETE FROM npb_sum"));
    open(0);
    ScriptedMessages msgs;
    // The last answer belongs to the no-data message, which comes in place of the confirmation.
    msgs.then(win::vbNo).then(win::vbYes).then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(),
        (QStringList { kFirstQuestion, kOfficeQuestion, QStringLiteral("データがありませんでした") }));
    for (const QString& s : billStates())
        EXPECT_FALSE(s.endsWith(u'2') || s.endsWith(u'3')) << s.toStdString();
}

} // namespace
} // namespace tvn::claimout
