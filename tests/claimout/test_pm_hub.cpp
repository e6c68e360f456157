// The hub's benefit-management runs (report type 32) as the user drives
// them: the vouchers checked in the progress window, the sheets printed in
// the preview and confirmed, and, with the hub in CSV mode (no menu opens
// it so; the test sets the mode as the menu would), the "821" set written
// through the writer screen.

#include "claimout/frmCSVwrite.h"
#include "claimout/frmSelectReportPat.h"
#include "common/frmMsgBox.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"
#include "platform/types/Sjis.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/CsvGolden.h"
#include "tests/claimout/PMFixture.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::OWN;
using test::SVC1;
using test::SVC2;
using win::ScriptedMessages;

class PMHub : public test::PMTest {
protected:
    void SetUp() override
    {
        PMTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2015, 4, 10), QTime(10, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        db::programContext().IniFilePath = QDir(db::AppPath()).filePath(QStringLiteral("tavenna.ini"));
        csvOutputDefaults() = {};
        csvOutputDefaults().CSVDefaultPath = folder.path();
    }
    void TearDown() override
    {
        delete hub;
        if (frmMsgBox* box = frmMsgBox::current())
            delete box;
        csvOutputDefaults() = {};
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        PMTest::TearDown();
    }

    // A patient of March 2015 with a printed voucher (PMRSLT 3) whose sheet
    // has the given class-1 lines.
    void addSheetPatient(qint32 pat, const char* nm, const char* insrNo,
        const QList<std::tuple<QString, const char*, int>>& lines, const QString& planner = OWN)
    {
        addPMPatient(pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')).toLatin1().constData(), nm,
            insrNo, "1", planner);
        setState(pat, "2015-03-01", db::kReportPmResult, "3");
        const qint32 id = addSheetVoucher(pat, "2015-03-01");
        int n = 0;
        for (const auto& [pvd, type, pts] : lines)
            addDtl1(id, ++n, pvd, type, pts);
    }

    frmSelectReportPat* openHub(bool csv)
    {
        hub = frmSelectReportPat::instance();
        hub->setCSVMode(csv);
        hub->setReportType(kRptBenefitSheets);
        hub->show();
        return hub;
    }

    // Closes the progress window once it is left open for the person.
    void closeProgressWhenShown(QString* text)
    {
        QTimer::singleShot(0, [text] {
            if (frmMsgBox* box = frmMsgBox::current()) {
                *text = box->text();
                test::KeepShot(box, QStringLiteral("frmMsgBox_vouchers"));
                QTest::mouseClick(box->cmdJob[1], Qt::LeftButton);
            }
        });
    }

    QTemporaryDir folder;
    QPointer<frmSelectReportPat> hub;
};

// CSV mode for type 32: the marked rows' sheets are built, the office's
// set written through the writer screen as a file of data kind "821" whose
// summary counts two sheets of kind 1 and one of kind 3, and the
// confirmation settles their states at 5.
TEST_F(PMHub, TheCsvModeWritesTheBenefitSetAndSettlesItsSheets)
{
    addSheetPatient(1, "山田太郎", "271001", { { SVC1, "13", 500 }, { OWN, "13", 60 } });
    addSheetPatient(2, "鈴木一郎", "271001", { { SVC2, "15", 300 } });
    addSheetPatient(3, "田中花子", "271001", { { SVC1, "11", 1000 }, { SVC2, "17", 200 } });
    openHub(true);
    EXPECT_EQ(hub->windowTitle(), QStringLiteral("給付管理票 CSV出力選択画面"));
    ASSERT_EQ(hub->vasList->maxRows(), 3);
    EXPECT_FALSE(hub->vasList->isColumnHidden(frmSelectReportPat::kColKubun));
    EXPECT_TRUE(hub->cmdJob[0]->isVisible());
    EXPECT_TRUE(hub->cmdJob[0]->isEnabled());
    // The third patient's sheet cancels an earlier one (取消).
    int cancelled = 0;
    for (int r = 1; r <= 3; ++r)
        if (hub->vasList->text(frmSelectReportPat::kColPatId, r) == u"3") {
            hub->vasList->setListIndex(frmSelectReportPat::kColKubun, r, 2);
            cancelled = r;
        }
    ASSERT_GT(cancelled, 0);
    test::KeepShot(hub, QStringLiteral("frmSelectReportPat_32csv"));

    QString shown;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmCSVwrite*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w) << "the writer screen is shown";
        w->optBaitai[0]->setChecked(true);
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
        shown = w->lblEnd->text();
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
    });
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbYes).then(win::vbOK).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(),
        (QStringList {
            QStringLiteral("選択欄にチェックがついていません。\r\n表示されている全員のCSVを作成しますか？"),
            QStringLiteral("事業所 訪問看護ステーション本店(1370000001) の給付管理票CSVを作成します"),
            QStringLiteral("CSV作成が終了しました"), QStringLiteral("CSV作成履歴を確定しますか？") }));
    EXPECT_EQ(msgs.asked()[2].title, QStringLiteral("CSV作成"));
    EXPECT_EQ(frmMsgBox::current(), nullptr) << "every voucher was there: the window closed itself";
    const QString written = QDir::toNativeSeparators(folder.filePath(QStringLiteral("f2704a.csv")));
    EXPECT_EQ(shown, QStringLiteral("出力は正常終了しました。ファイル名：") + written);
    ASSERT_TRUE(QFile::exists(written));
    // The list's order (by reading) does not change the set's order, which
    // is the queue's: the file is the reference of the set's own test.
    const QByteArray bytes = test::FileBytes(written);
    const QString text = fromCp932(bytes);
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    EXPECT_EQ(toCp932(text), bytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("1,000000001,000,000000009,\"821\",00,\"000000\",1370000001,00,\"4\",201504,")))
        << lines[0].toStdString();
    const QStringList summary = lines[1].split(u',');
    EXPECT_EQ(summary[2], QStringLiteral("\"8211\""));
    EXPECT_EQ(summary[2 + 5], QStringLiteral("000002"));
    EXPECT_EQ(summary[2 + 7], QStringLiteral("000001"));
    EXPECT_EQ(lines.last(), QStringLiteral("3,000000011"));
    for (qint32 pat = 1; pat <= 3; ++pat)
        EXPECT_EQ(state(pat, "2015-03-01", db::kReportPmResult), QStringLiteral("5"));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(hub->vasList->text(frmSelectReportPat::kColState, r), QStringLiteral("CSV"));
}

// Print mode: the vouchers are checked in the progress window (another
// office's plan is listed, unmarked and its state row deleted), the person
// goes on, the sheets of the others are previewed, written as a PDF and
// confirmed at 5.
TEST_F(PMHub, ThePrintChecksTheVouchersPrintsTheSheetsAndConfirmsThem)
{
    addSheetPatient(1, "山田太郎", "131001", { { SVC1, "13", 500 } }, SVC1);
    addSheetPatient(2, "鈴木一郎", "131001", { { SVC1, "13", 500 }, { OWN, "13", 60 }, { SVC2, "15", 300 } });
    addSheetPatient(3, "田中花子", "131001", { { SVC2, "15", 200 } });
    openHub(false);
    EXPECT_EQ(hub->windowTitle(), QStringLiteral("給付管理票 印刷選択画面"));
    EXPECT_EQ(hub->cboRptType->currentIndex(), -1) << "the type has no item of the list";
    EXPECT_FALSE(hub->imDateBillDate->isVisible());
    EXPECT_TRUE(hub->vasList->isColumnHidden(frmSelectReportPat::kColKubun));
    ASSERT_EQ(hub->vasList->maxRows(), 3);
    ASSERT_TRUE(hub->cmdJob[3]->isEnabled());
    test::KeepShot(hub, QStringLiteral("frmSelectReportPat_32"));
    for (int r = 1; r <= 3; ++r)
        hub->vasList->setChecked(frmSelectReportPat::kColMark, r, true);

    QString progress;
    closeProgressWhenShown(&progress);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
    int pages = 0;
    bool saved = false;
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbYes);
    // The preview comes after the question: it is looked for once the
    // question was answered.
    std::function<void()> onPreview = [&] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            QTimer::singleShot(10, onPreview);
            return;
        }
        pages = dlg->pageCount();
        test::KeepShot(dlg, QStringLiteral("preview_32"));
        win::ScriptedFileDialogs files;
        files.then(pdf);
        saved = dlg->savePdf();
        dlg->accept();
    };
    QTimer::singleShot(10, onPreview);
    QTest::mouseClick(hub->cmdJob[3], Qt::LeftButton);

    EXPECT_TRUE(progress.contains(QStringLiteral(
        "■ 山田太郎(0001) の平成27年3月の利用票は自動集計できませんでした(他事業所または被保険者自己作成)")))
        << progress.toStdString();
    EXPECT_TRUE(progress.endsWith(
        QStringLiteral("チェックが終了しました。0 件の利用票は正しく作成できませんでした。")))
        << progress.toStdString();
    EXPECT_EQ(msgs.prompts(),
        (QStringList {
            QStringLiteral("利用票を作成できなかった利用者については、個別に利用票を作成してください。\r\n"
                           "それ以外の利用者について給付管理票を印刷しますか？"),
            QStringLiteral("印刷履歴を確定してよろしいですか？") }));
    EXPECT_EQ(pages, 2);
    ASSERT_TRUE(saved);
    EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("none"));
    EXPECT_EQ(state(2, "2015-03-01", db::kReportPmResult), QStringLiteral("5"));
    EXPECT_EQ(state(3, "2015-03-01", db::kReportPmResult), QStringLiteral("5"));
    for (int r = 1; r <= 3; ++r) {
        const bool other = hub->vasList->text(frmSelectReportPat::kColPatId, r) == u"1";
        EXPECT_EQ(hub->vasList->isChecked(frmSelectReportPat::kColMark, r), !other) << r;
        EXPECT_EQ(hub->vasList->text(frmSelectReportPat::kColState, r),
            other ? QStringLiteral("利済") : QStringLiteral("印刷"));
    }
    QString text = test::pdfText(pdf, 1);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(QStringLiteral("給付管理票（平成27年3月分）"))) << text.toStdString();
    test::keepSamplePdf(pdf, QStringLiteral("benefit_hub.pdf"));
}

// A sheet whose lines cannot be written is told with the builder's title
// and left out: the others print and are confirmed, its state stays and
// nothing of it is kept.
TEST_F(PMHub, ASheetThatCannotBeWrittenIsToldAndLeftOut)
{
    addSheetPatient(1, "山田太郎", "131001", { { SVC1, "13", 500 } });
    addSheetPatient(2, "鈴木一郎", "131001", { { SVC2, "15", 300 } });
    exec(QStringLiteral("CREATE TRIGGER no_line BEFORE INSERT ON present_mng WHEN NEW.pvd_no='1310000004' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    openHub(false);
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    for (int r = 1; r <= 2; ++r)
        hub->vasList->setChecked(frmSelectReportPat::kColMark, r, true);
    int pages = 0;
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
            pages = dlg->pageCount();
            dlg->accept();
        }
    });
    ScriptedMessages msgs;
    msgs.then(win::vbOK).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[3], Qt::LeftButton);
    ASSERT_EQ(msgs.prompts().size(), 2) << msgs.prompts().join(u'|').toStdString();
    EXPECT_TRUE(
        msgs.prompts()[0].startsWith(QStringLiteral("鈴木一郎(0002) の給付管理票は作成されませんでした。")))
        << msgs.prompts()[0].toStdString();
    EXPECT_TRUE(msgs.prompts()[0].contains(QStringLiteral("disk full")));
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("Create_PMTable"));
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("印刷履歴を確定してよろしいですか？"));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("5"));
    EXPECT_EQ(state(2, "2015-03-01", db::kReportPmResult), QStringLiteral("3"));
    EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("pat_id"), QStringLiteral("1=1")),
        QStringList { QStringLiteral("1") });
}

// Refusing the confirmation puts the sheets' states back; a refusal after
// the vouchers' problems prints nothing and asks nothing more.
TEST_F(PMHub, RefusalsPutTheStatesBack)
{
    addSheetPatient(1, "山田太郎", "131001", { { SVC1, "13", 500 } });
    addSheetPatient(2, "鈴木一郎", "131001", { { SVC1, "13", 500 } }, SVC1);
    openHub(false);
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    {
        QString progress;
        closeProgressWhenShown(&progress);
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbNo);
        QTest::mouseClick(hub->cmdJob[3], Qt::LeftButton);
        ASSERT_EQ(msgs.prompts().size(), 2) << msgs.prompts().join(u'|').toStdString();
        EXPECT_EQ(msgs.prompts()[0],
            QStringLiteral("印刷欄にチェックがついていません。\r\n表示されている全ての帳票を印刷しますか？"));
        EXPECT_TRUE(
            msgs.prompts()[1].endsWith(QStringLiteral("それ以外の利用者について給付管理票を印刷しますか？")));
        EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("3"));
        EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("pat_id"), QStringLiteral("1=1")),
            QStringList());
    }
    hub->cmdSearch_Click();
    ASSERT_EQ(hub->vasList->maxRows(), 1);
    hub->vasList->setChecked(frmSelectReportPat::kColMark, 1, true);
    QTimer::singleShot(10, [] {
        if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget()))
            dlg->accept();
    });
    ScriptedMessages msgs;
    msgs.then(win::vbNo);
    QTest::mouseClick(hub->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("印刷履歴を確定してよろしいですか？") });
    EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("3"));
    EXPECT_EQ(hub->vasList->text(frmSelectReportPat::kColState, 1), QStringLiteral("利済"));
}

} // namespace
} // namespace tvn::claimout
