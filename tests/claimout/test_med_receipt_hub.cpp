// The receipts printed from the hub as the user prints them: separate bill
// and receipt with the chosen date mode, the pages in the preview, the
// settings kept, and the confirmation that settles the run's "MedINSD"
// states; a month without receipts tells there was nothing to print.

#include "claimout/frmSelectReportPat.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "medical/MedBillForPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/PreviewCloser.h"
#include "tests/claimout/StatementFixture.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace tvn::claimout {
namespace {

class HubReceiptRun : public test::StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        db::programContext().IniFilePath = dir.file(QStringLiteral("tavenna.ini"));
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        for (qint32 pat : { 1, 2 }) {
            addPatient(pat, "0000012345", 90, nullptr, {}, pat == 1 ? "山田" : "阿部一郎");
            exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                                "VALUES (?, ?, 'MedRSLT', '1')"),
                { pat, month() });
        }
    }
    void TearDown() override
    {
        previews.reset();
        delete w;
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        StatementTest::TearDown();
    }
    void storeReceipt(qint32 pat)
    {
        medical::clsMedBillForPatHeaderCollection coll;
        coll.InitClass(pat, DateTime::fromDate(test::kStatementMonth), test::OWN);
        medical::MedBillHeaderPtr r = coll.GetNewHeader();
        r->MBH_Futan = QStringLiteral("3割");
        r->AddNewDetail(medical::kInsuredLines)
            ->SetValues(1, false, QStringLiteral("基本療養費I(看護師等)"), Currency::fromInt(5550),
                Currency::fromInt(4), Currency::fromInt(22200), false, {});
        r->CalcKingaku(medical::kBothLists);
        ASSERT_FALSE(r->SaveToDB(*conn).failed());
    }
    void open()
    {
        w = frmSelectReportPat::instance();
        w->setReportType(kRptMedReceipts);
        w->show();
        ASSERT_EQ(w->vasList->maxRows(), 2);
        for (int r = 1; r <= 2; ++r)
            w->vasList->setChecked(frmSelectReportPat::kColMark, r, true);
    }
    QStringList states()
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, reported_stat"),
            QStringLiteral("report_type = 'MedINSD'"), {}, QStringLiteral("pat_id"));
    }
    // From now on every preview is closed, its pages noted.
    void closePreview() { previews.emplace(); }
    // The pages of the first preview; -1 when none was shown.
    int pages() const { return previews && !previews->pages.isEmpty() ? previews->pages.first() : -1; }

    test::TempDir dir;
    QPointer<frmSelectReportPat> w;
    std::optional<test::PreviewCloser> previews;
};

TEST_F(HubReceiptRun, SeparateBillsAndReceiptsArePreviewedAndConfirmed)
{
    storeReceipt(1);
    storeReceipt(2);
    open();
    w->chkDivideRyoushuushoSeikyuusho->setChecked(true);
    ASSERT_EQ(w->cmbHidukeMode->count(), 3);
    w->cmbHidukeMode->setCurrentIndex(2);
    closePreview();
    win::ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(pages(), 4) << "a bill and a receipt of each patient";
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(states(), (QStringList { QStringLiteral("1 3"), QStringLiteral("2 3") }));
    EXPECT_EQ(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
    EXPECT_TRUE(db::LoadSeikyuuRyoushuuBetu());
    EXPECT_EQ(db::LoadBlankIssueDate(), 2);
    // Mode 2 dates the receipts that had no issue date.
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("pat_id, issue_date"),
                  QStringLiteral("1=1"), {}, QStringLiteral("pat_id")),
        (QStringList { QStringLiteral("1 2020-07-09"), QStringLiteral("2 2020-07-09") }));
}

TEST_F(HubReceiptRun, NoReceiptsTellsThereWasNoDataAndPutsTheStatesBack)
{
    open();
    win::ScriptedMessages msgs;
    msgs.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("データがありませんでした") });
    for (const QString& s : states())
        EXPECT_FALSE(s.endsWith(u'2') || s.endsWith(u'3')) << s.toStdString();
}

// A receipt state that cannot be written fails the run: no preview, no
// question, nothing of the run kept (states and issue dates).
TEST_F(HubReceiptRun, AStateThatCannotBeWrittenFailsTheRun)
{
    storeReceipt(1);
    storeReceipt(2);
    exec(QStringLiteral("CREATE TRIGGER refuse_receipt_state BEFORE INSERT ON t_report_printed "
                        "WHEN NEW.report_type='MedINSD' AND NEW.pat_id=2 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    open();
    closePreview();
    win::ScriptedMessages msgs;
    msgs.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(pages(), -1) << "no preview";
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts()[0].startsWith(QStringLiteral("印刷できませんでした")))
        << msgs.prompts()[0].toStdString();
    EXPECT_TRUE(states().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("pat_id, issue_date"),
                  QStringLiteral("1=1"), {}, QStringLiteral("pat_id")),
        (QStringList { QStringLiteral("1 -"), QStringLiteral("2 -") }));
    EXPECT_NE(w->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("印刷"));
}

// A receipt run that ended between its pages and its question left its
// states at 2: the next run of the same patients settles them.
TEST_F(HubReceiptRun, AReceiptLeftUnderWayIsSettledByTheNextRun)
{
    storeReceipt(1);
    storeReceipt(2);
    for (qint32 pat : { 1, 2 })
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat, "
                            "old_reported_stat) VALUES (?, ?, 'MedINSD', '2', '1')"),
            { pat, month() });
    open();
    closePreview();
    win::ScriptedMessages msgs;
    msgs.then(win::vbYes);
    QTest::mouseClick(w->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(states(), (QStringList { QStringLiteral("1 3"), QStringLiteral("2 3") }));
}

} // namespace
} // namespace tvn::claimout
