// The receipt editor: a month without receipts is made from the insurance
// periods on Yes, a line and a 保険外 line are edited, "全ページ印刷する(&A)"
// stores every receipt made on the screen with the number and issue date it
// showed and prints them all; the stored rows and the printed pages agree.
// Also the rules of the editor that need no screen.

#include "db/ReportStat.h"
#include "medical/MedBillEditor.h"
#include "medical/frmMedBillForPat.h"
#include "medical/rptMedBillForPat.h"
#include "platform/report/Pdf.h"
#include "platform/win/MsgBox.h"
#include "platform/win/MsgBoxUi.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/ShareRefusal.h"
#include "tests/medical/Yen.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/PlainTextShown.h"
#include "tests/support/ScreenFit.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

const QString kOffice = QStringLiteral("1310000001");
const QDate kApril(2014, 4, 1);

// Run by hand under a real display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb):
// a picture of the whole screen.
void shot(const char* name)
{
    const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
}

QString squeezed(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    return s;
}

class MedReceiptEditor : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2014, 5, 12), QTime(9, 0)));
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, 'P001', '山田')"));
        exec(QStringLiteral(
                 "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, '訪問看護ステーション青空', "
                 "'2')"),
            { kOffice });
    }
    void TearDown() override
    {
        Clock::setFixed({});
        EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u" / ").toStdString();
        MastersTest::TearDown();
    }

    void addIns(const char* from, const char* thru, const Value& rate, qint32 pat = 1)
    {
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                            "VALUES (?, '06130012', '協会けんぽ', 'A', ?, ?, '1', ?, '1')"),
            { pat, date(from), date(thru), rate });
    }

    win::ScriptedMessages messages;
    QTemporaryDir tmp;
};

} // namespace

TEST(MedReceiptEditorRules, FutanAndRows)
{
    EXPECT_EQ(MedBillFutanInput(QStringLiteral("15")), QStringLiteral("10割"));
    EXPECT_EQ(MedBillFutanInput(QStringLiteral("0")), QString());
    EXPECT_EQ(MedBillFutanInput(QStringLiteral("-2")), QString());
    EXPECT_EQ(MedBillFutanInput(QStringLiteral("3")), QStringLiteral("3割"));
    EXPECT_EQ(MedBillFutanInput(QStringLiteral("3割")), QStringLiteral("3割"));

    // 1,050 yen taxed in a period from 2014-04-01: 84 yen; without the flag no tax.
    MedBillRowTexts row { QStringLiteral("おむつ代"), QStringLiteral("1,050"), QStringLiteral("1"), {},
        QStringLiteral("1"), {} };
    MedBillRecalcRow(row, true, 3, QDate(2014, 4, 1), QDate(2014, 4, 30));
    EXPECT_EQ(row.kingaku, QStringLiteral("1050"));
    EXPECT_EQ(row.tax, QStringLiteral("84"));
    row.taxFlg = QStringLiteral("0");
    MedBillRecalcRow(row, true, 5, QDate(2014, 4, 1), QDate(2014, 4, 30));
    EXPECT_EQ(row.tax, QString());
    // An amount typed over a product stands until price or quantity change.
    row.kingaku = QStringLiteral("abc");
    clsMedBillForPatDetail line;
    MedBillLineFromRow(line, row, true);
    EXPECT_EQ(line.MBD_Kingaku, Currency()) << "an amount that is no number counts 0";
    EXPECT_FALSE(line.MBD_TaxFlg);
    MedBillLineFromRow(line,
        { QStringLiteral("基本"), QStringLiteral("5550"), QStringLiteral("2"), QStringLiteral("11100"),
            QStringLiteral("1"), QStringLiteral("5") },
        false);
    EXPECT_EQ(line.MBD_Kingaku, yen(11100));
    EXPECT_FALSE(line.MBD_TaxFlg) << "an insured line has no tax";
    EXPECT_EQ(line.MBD_Shouhizei, Currency());
    EXPECT_EQ(MedStatementFutan(Value(7), Value()), QStringLiteral("3割"));
    EXPECT_EQ(MedStatementFutan(Value(7), Value(100)), QString());

    // 区分: the kind by f05 modulo 8, then the public expenses inside their
    // parentheses while the text stays within 13 characters.
    const struct {
        Value f05, f06, f114, f116;
        const char* kubun;
    } kinds[] = {
        { Value(1), Value(), Value(), Value(), "社保" },
        { Value(10), Value(2), Value(), Value(), "退職" },
        { Value(2), Value(1), Value(QStringLiteral("(54)難病")), Value(), "国保 54" },
        { Value(3), Value(), Value(QStringLiteral("生活保護")), Value(), "公費 生活保護" },
        { Value(4), Value(), Value(QStringLiteral("特定疾患(51")), Value(QStringLiteral("障害者医療費助成)")),
            "後期 51" },
        { Value(), Value(), Value(QStringLiteral("12")), Value(), "12" },
    };
    for (const auto& k : kinds)
        EXPECT_EQ(MedStatementKubun(k.f05, k.f06, k.f114, k.f116), QString::fromUtf8(k.kubun)) << k.kubun;
}

TEST_F(MedReceiptEditor, AMonthWithoutReceiptsIsMadeEditedStoredAndPrintedAsShown)
{
    // Two insurance periods: two receipts.
    addIns("2014-01-01", "2014-04-15", 7);
    addIns("2014-04-16", "2014-12-31", 9);
    messages.then(win::vbYes);
    frmMedBillForPat f;
    ASSERT_TRUE(f.load(1, kApril, kOffice));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(
        messages.asked()[0].prompt.startsWith(QStringLiteral("利用者向け請求書データがありません。")));
    f.show();
    ASSERT_EQ(f.cmbPage->count(), 2);
    EXPECT_EQ(f.lblPages->text(), QStringLiteral("/2ページ"));
    EXPECT_TRUE(f.chkAllPage->isEnabled());
    EXPECT_TRUE(f.chkAllPage->isChecked());
    EXPECT_EQ(f.imPatNm->text(), QStringLiteral("山田"));
    EXPECT_EQ(f.imTerm1->date(), QDate(2014, 4, 1));
    EXPECT_EQ(f.imTerm2->date(), QDate(2014, 4, 15));
    EXPECT_EQ(f.imIssueDate->date(), QDate(2014, 5, 12));
    EXPECT_EQ(f.imBillNo->text(), QStringLiteral("1"));
    EXPECT_EQ(f.vasList[0]->rowCount(), 0);
    EXPECT_EQ(f.dayCell(30) != nullptr, true);
    EXPECT_EQ(f.dayCell(31), nullptr) << "April has no 31st";

    // Page 2: an insured line; its 保険外 grid is closed.
    f.cmbPage->setCurrentIndex(1);
    EXPECT_EQ(f.imBillNo->text(), QStringLiteral("2"));
    EXPECT_FALSE(f.vasList[1]->isEnabled());
    QTest::mouseClick(f.cmdAdd[0], Qt::LeftButton);
    f.editCell(0, 1, 1, QStringLiteral("基本療養費I(看護師等)"));
    f.editCell(0, 1, 2, QStringLiteral("5550"));
    f.editCell(0, 1, 3, QStringLiteral("2"));
    EXPECT_EQ(f.vasList[0]->item(0, 3)->text(), QStringLiteral("11100"));
    EXPECT_EQ(f.imKingaku11->value(), yen(1110)) << "1割";

    // Page 1: an insured line and a 保険外 line of 1,050 yen with tax.
    f.cmbPage->setCurrentIndex(0);
    EXPECT_TRUE(f.vasList[1]->isEnabled());
    QTest::mouseClick(f.cmdAdd[0], Qt::LeftButton);
    f.editCell(0, 1, 1, QStringLiteral("基本療養費I(看護師等)"));
    f.editCell(0, 1, 2, QStringLiteral("5550"));
    f.editCell(0, 1, 3, QStringLiteral("3"));
    EXPECT_EQ(f.imKingaku11->value(), yen(5000)) << "3割 of 16,650 is 4,995, rounded to 5,000";
    QTest::mouseClick(f.cmdAdd[1], Qt::LeftButton);
    f.editCell(1, 1, 1, QStringLiteral("おむつ代"));
    f.editCell(1, 1, 5, QStringLiteral("1"));
    f.editCell(1, 1, 2, QStringLiteral("1,050"));
    f.editCell(1, 1, 3, QStringLiteral("1"));
    EXPECT_EQ(f.vasList[1]->item(0, 3)->text(), QStringLiteral("1050"));
    EXPECT_EQ(f.vasList[1]->item(0, 5)->text(), QStringLiteral("84"));
    EXPECT_EQ(f.imKingaku12->value(), yen(1050));
    EXPECT_EQ(f.imKingaku22->value(), yen(84));
    EXPECT_EQ(f.imKingakuKei->value(), yen(6134));
    f.dayCell(3)->setCurrentIndex(1);
    f.imBikou->setText(QStringLiteral("四月分"));
    shot("frmMedBillForPat");

    report::Pages printed;
    f.showPages = [&printed](acrA4_Base& pages) { printed = pages.pages(); };
    ASSERT_TRUE(f.chkAllPage->isChecked());
    QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1) << messages.prompts().join(u" / ").toStdString();

    // Both receipts were stored with the numbers and the issue date shown.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT bill_no, pat_no, pat_nm, FORMAT(issue_date, 'yyyy/mm/dd'), "
                            "FORMAT(seikyuufrom, 'yyyy/mm/dd'), FORMAT(seikyuuto, 'yyyy/mm/dd'), "
                            "kingaku11, kingaku12, kingaku22, kingakukei, bikou, MID(svc_days_list, 1, 4) "
                            "FROM t_med_bill_header ORDER BY mbid")),
        QStringList(
            { QStringLiteral("1|P001|山田|2014/05/12|2014/04/01|2014/04/15|5000|1050|84|6134|四月分|0010"),
                QStringLiteral("2|P001|山田|2014/05/12|2014/04/16|2014/04/30|1110|0|0|1110||0000") }));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT line_no, hokengai, item_name, tanka, suuryou, kingaku, taxflg, shouhizei "
                            "FROM t_med_bill_detail ORDER BY mbid, hokengai DESC, line_no")),
        QStringList({ QStringLiteral("1|False|基本療養費I(看護師等)|5550|3|16650|False|0"),
            QStringLiteral("1|True|おむつ代|1050|1|1050|True|84"),
            QStringLiteral("1|False|基本療養費I(看護師等)|5550|2|11100|False|0") }));

    // The pages print what was stored.
    ASSERT_EQ(printed.count(), 2);
    const QString pdf = tmp.filePath(QStringLiteral("editor.pdf"));
    ASSERT_TRUE(report::writePdf(printed, pdf));
    keepSamplePdf(pdf, QStringLiteral("medreceipt_editor.pdf"));
    const QString one = squeezed(pdfText(pdf, 1));
    const QString two = squeezed(pdfText(pdf, 2));
    EXPECT_TRUE(one.contains(QStringLiteral("訪問看護療養費請求書兼領収書")));
    EXPECT_TRUE(one.contains(QStringLiteral("領収書No.1"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("平成26年5月12日")));
    EXPECT_TRUE(one.contains(QStringLiteral("おむつ代1,05011,050○84")));
    EXPECT_TRUE(one.contains(QStringLiteral("6,134")));
    EXPECT_TRUE(one.contains(QStringLiteral("山田様")));
    EXPECT_TRUE(two.contains(QStringLiteral("領収書No.2")));
    EXPECT_TRUE(two.contains(QStringLiteral("1,110")));
    EXPECT_EQ(rows(QStringLiteral("SELECT pat_id, FORMAT(ym, 'yyyy/mm/dd'), report_type, reported_stat FROM "
                                  "t_report_printed")),
        QStringList({ QStringLiteral("1|2014/04/01|MedINSD|3") }));
}

// The receipt state cannot be written (the file refuses it): the receipt
// stays saved and printed, and after the preview the user is told, with
// the cause, that its print history was not recorded.
TEST_F(MedReceiptEditor, AStateThatCannotBeWrittenIsToldAfterThePrintWhichStaysDone)
{
    addIns("2014-01-01", "2014-12-31", 7);
    exec(QStringLiteral("CREATE TRIGGER refuse_receipt_state BEFORE INSERT ON t_report_printed "
                        "BEGIN SELECT RAISE(ABORT, 'the file refused the state'); END"));
    messages.then(win::vbYes).then(win::vbOK);
    frmMedBillForPat f;
    ASSERT_TRUE(f.load(1, kApril, kOffice));
    f.show();
    QTest::mouseClick(f.cmdAdd[0], Qt::LeftButton);
    f.editCell(0, 1, 1, QStringLiteral("基本療養費I(看護師等)"));
    f.editCell(0, 1, 2, QStringLiteral("5550"));
    f.editCell(0, 1, 3, QStringLiteral("1"));
    int boxesBeforePreview = -1;
    int pages = 0;
    f.showPages = [&](acrA4_Base& printed) {
        boxesBeforePreview = int(messages.asked().size());
        pages = int(printed.pages().count());
    };
    QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);

    EXPECT_EQ(pages, 1) << "the receipt printed";
    EXPECT_EQ(boxesBeforePreview, 1) << "only the question of the new month came before the preview";
    EXPECT_EQ(rows(QStringLiteral("SELECT kingaku11 FROM t_med_bill_header")),
        QStringList { QStringLiteral("1670") })
        << "the receipt stays saved";
    ASSERT_EQ(messages.asked().size(), 2) << messages.prompts().join(u" / ").toStdString();
    const win::MsgBoxRequest& told = messages.asked()[1];
    EXPECT_TRUE(told.prompt.startsWith(kReceiptStateNotWritten + QStringLiteral("\r\n")))
        << told.prompt.toStdString();
    EXPECT_TRUE(told.prompt.contains(QStringLiteral("the file refused the state")))
        << told.prompt.toStdString();
    EXPECT_EQ(told.icon(), win::vbExclamation);
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM t_report_printed")).isEmpty());
    EXPECT_TRUE(f.isVisible()) << "the editor stays open";
}

TEST_F(MedReceiptEditor, TheHiddenReloadTakesTheStatementsItems)
{
    addIns("2014-01-01", "2014-12-31", 7);
    exec(QStringLiteral(
             "INSERT INTO print_work01 (pat_id, f02, pvd_no, f08, f16, pubrate, f94) VALUES (1, ?, ?, "
             "'1', 7, 0, '0100000000000000000000000000000')"),
        { Value(DateTime::fromDate(kApril)), kOffice });
    auto id = conn->OpenRecordset(QStringLiteral("SELECT MAX(id) FROM print_work01"));
    const Value statement = id->value(0);
    // 基本療養費I 4 x 5,550 yen, an empty 緊急訪問看護加算, 24時間 2,500 yen.
    exec(QStringLiteral(
             "INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (?, 11001, 5550), (?, 11002, 4), "
             "(?, 11000, 22200), (?, 16001, 2650), (?, 16000, 0), (?, 23000, 2500)"),
        { statement, statement, statement, statement, statement, statement });
    messages.then(win::vbYes);
    frmMedBillForPat f;
    ASSERT_TRUE(f.load(1, kApril, kOffice));
    f.imBillNo->clear();
    f.cmdReload_Click();
    ASSERT_EQ(f.vasList[0]->rowCount(), 2);
    EXPECT_EQ(f.vasList[0]->item(0, 0)->text(), QStringLiteral("基本療養費I(看護師等)"));
    EXPECT_EQ(f.vasList[0]->item(0, 2)->text(), QStringLiteral("4"));
    EXPECT_EQ(f.vasList[0]->item(0, 3)->text(), QStringLiteral("22200"));
    EXPECT_EQ(f.vasList[0]->item(1, 0)->text(), QStringLiteral("24時間連絡体制加算"));
    EXPECT_EQ(f.vasList[0]->item(1, 3)->text(), QStringLiteral("2500"));
    EXPECT_EQ(f.imFutan->text(), QStringLiteral("3割"));
    EXPECT_EQ(f.imKubun->text(), QString()) << "the statement has no insurance kind";
    EXPECT_FALSE(f.chkKubunHenkou->isChecked());
    EXPECT_EQ(f.imBillNo->text(), QStringLiteral("1"));
    EXPECT_EQ(f.dayCell(2)->currentIndex(), 1);
    EXPECT_EQ(f.imKingaku11->value(), yen(7410)) << "3割 of 24,700";
}

// The latest earlier receipt that carries its hand-changed 負担割合 and 区分
// on gives them to the reload in place of the statement's.
TEST_F(MedReceiptEditor, TheHiddenReloadTakesTextsChangedByHandOnAnEarlierReceipt)
{
    addIns("2014-01-01", "2014-12-31", 7);
    exec(QStringLiteral("INSERT INTO print_work01 (pat_id, f02, pvd_no, f05, f08, f16, pubrate) "
                        "VALUES (1, ?, ?, 1, '1', 7, 0)"),
        { Value(DateTime::fromDate(kApril)), kOffice });
    exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, futan, kubun, kubunhikitugimode) "
                        "VALUES (1, ?, ?, '2割', '社保 手入力', 1), (1, ?, ?, '1割', '古い', 0)"),
        { Value(DateTime::fromDate(kApril.addMonths(-1))), kOffice,
            Value(DateTime::fromDate(kApril.addMonths(-2))), kOffice });
    messages.then(win::vbYes);
    frmMedBillForPat f;
    ASSERT_TRUE(f.load(1, kApril, kOffice));
    f.cmdReload_Click();
    EXPECT_TRUE(f.chkKubunHenkou->isChecked());
    EXPECT_EQ(f.imFutan->text(), QStringLiteral("2割"));
    EXPECT_EQ(f.imKubun->text(), QStringLiteral("社保 手入力"));

    exec(QStringLiteral("UPDATE t_med_bill_header SET kubunhikitugimode=0 WHERE futan='2割'"));
    f.cmdReload_Click();
    EXPECT_FALSE(f.chkKubunHenkou->isChecked());
    EXPECT_EQ(f.imFutan->text(), QStringLiteral("3割")) << "the statement's";
    EXPECT_EQ(f.imKubun->text(), QStringLiteral("社保"));
}

TEST_F(MedReceiptEditor, ThreeStoredReceiptsTypedAmountsAndClosingWithoutPrinting)
{
    for (int k = 0; k < 3; ++k) {
        clsMedBillForPatHeaderCollection coll;
        coll.InitClass(1, DateTime::fromDate(kApril), kOffice);
        MedBillHeaderPtr r = coll.GetNewHeader();
        r->MBH_Futan = QStringLiteral("3割");
        r->MBH_SeikyuuFrom = DateTime::fromDate(kApril.addDays(10 * k));
        r->MBH_SeikyuuTo = DateTime::fromDate(kApril.addDays(10 * k + 9));
        r->AddNewDetail(kInsuredLines)
            ->SetValues(1, false, QStringLiteral("基本療養費"), yen(5550), yen(2), yen(11100), false, {});
        r->CalcKingaku(kBothLists);
        ASSERT_FALSE(r->SaveToDB(*conn).failed());
    }
    const QStringList stored = rows(QStringLiteral("SELECT * FROM t_med_bill_header ORDER BY mbid"))
        + rows(QStringLiteral("SELECT * FROM t_med_bill_detail ORDER BY mbid, line_no"));
    {
        frmMedBillForPat f;
        ASSERT_TRUE(f.load(1, kApril, kOffice));
        f.show();
        EXPECT_TRUE(messages.asked().isEmpty()) << "stored receipts ask nothing";
        EXPECT_EQ(f.cmbPage->count(), 3);
        EXPECT_EQ(f.lblPages->text(), QStringLiteral("/3ページ"));
        EXPECT_TRUE(f.chkAllPage->isEnabled());
        EXPECT_TRUE(f.chkAllPage->isChecked());
        EXPECT_TRUE(f.cmdAdd[1]->isEnabled());
        f.cmbPage->setCurrentIndex(2);
        EXPECT_FALSE(f.cmdAdd[1]->isEnabled());
        EXPECT_FALSE(f.vasList[1]->isEnabled());
        f.cmbPage->setCurrentIndex(0);

        // A typed share stands and the total follows; editing an insured
        // line recalculates the share.
        f.imKingaku11->setValue(yen(1500));
        EXPECT_EQ(f.imKingakuKei->value(), yen(1500));
        f.editCell(0, 1, 3, QStringLiteral("3"));
        EXPECT_EQ(f.imKingaku11->value(), yen(5000));
        // A line typed with a negative quantity (visits taken back) gives a
        // negative share: 3割 of -16,650 is -4,995; half a ten added is
        // -4,990, cut toward zero.
        f.editCell(0, 1, 3, QStringLiteral("-3"));
        EXPECT_EQ(f.vasList[0]->item(0, 3)->text(), QStringLiteral("-16650"));
        EXPECT_EQ(f.imKingaku11->value(), yen(-4990));
        EXPECT_EQ(f.imKingakuKei->value(), yen(-4990));
        // Deleting the only insured line leaves the share 0.
        f.vasList[0]->setCurrentCell(0, 0);
        QTest::mouseClick(f.cmdDel[0], Qt::LeftButton);
        EXPECT_EQ(f.vasList[0]->rowCount(), 0);
        EXPECT_EQ(f.imKingaku11->value(), yen(0));
        // 15 becomes 10割; 0 empties the field.
        f.imFutan->setText(QStringLiteral("15"));
        emit f.imFutan->editingFinished();
        EXPECT_EQ(f.imFutan->text(), QStringLiteral("10割"));
        f.imFutan->setText(QStringLiteral("0"));
        emit f.imFutan->editingFinished();
        EXPECT_EQ(f.imFutan->text(), QString());
        QTest::mouseClick(f.cmdJob[1], Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_med_bill_header ORDER BY mbid"))
            + rows(QStringLiteral("SELECT * FROM t_med_bill_detail ORDER BY mbid, line_no")),
        stored)
        << "closing keeps nothing that was not printed";
}

// The tax of a 保険外 line follows the 請求期間 as the screen shows it: a
// receipt stored for April 2014 (8 %) whose period is changed on the screen
// to begin in March taxes a line at 5 %. A 負担割合 typed without a leading
// number is emptied, and the share follows.
TEST_F(MedReceiptEditor, TheTaxFollowsThePeriodShownAndAFutanWithoutANumberIsEmptied)
{
    clsMedBillForPatHeaderCollection coll;
    coll.InitClass(1, DateTime::fromDate(kApril), kOffice);
    MedBillHeaderPtr r = coll.GetNewHeader();
    r->MBH_Futan = QStringLiteral("3割");
    r->MBH_SeikyuuFrom = DateTime::fromDate(kApril);
    r->MBH_SeikyuuTo = DateTime::fromDate(QDate(2014, 4, 30));
    r->AddNewDetail(kInsuredLines)
        ->SetValues(1, false, QStringLiteral("基本療養費"), yen(5550), yen(2), yen(11100), false, {});
    r->CalcKingaku(kBothLists);
    ASSERT_FALSE(r->SaveToDB(*conn).failed());

    frmMedBillForPat f;
    ASSERT_TRUE(f.load(1, kApril, kOffice));
    f.show();
    EXPECT_EQ(f.imKingaku11->value(), yen(3330));
    f.imTerm1->setDate(QDate(2014, 3, 25));
    QTest::mouseClick(f.cmdAdd[1], Qt::LeftButton);
    f.editCell(1, 1, 1, QStringLiteral("おむつ代"));
    f.editCell(1, 1, 5, QStringLiteral("1"));
    f.editCell(1, 1, 2, QStringLiteral("1,050"));
    f.editCell(1, 1, 3, QStringLiteral("1"));
    EXPECT_EQ(f.vasList[1]->item(0, 5)->text(), QStringLiteral("52")) << "5 % of 1,050";
    EXPECT_EQ(f.imKingaku22->value(), yen(52));
    f.imTerm1->clear();
    f.editCell(1, 1, 3, QStringLiteral("2"));
    EXPECT_EQ(f.vasList[1]->item(0, 5)->text(), QStringLiteral("168")) << "8 % of 2,100 by the last day";

    f.imFutan->setText(QStringLiteral("三割"));
    emit f.imFutan->editingFinished();
    EXPECT_EQ(f.imFutan->text(), QString());
    EXPECT_EQ(f.imKingaku11->value(), yen(0));
    f.imFutan->setText(QStringLiteral(" 2.5割"));
    emit f.imFutan->editingFinished();
    EXPECT_EQ(f.imFutan->text(), QStringLiteral("2.5割"));
    EXPECT_EQ(f.imKingaku11->value(), yen(2780)) << "2,775 rounded to 10 yen";
    QTest::mouseClick(f.cmdJob[1], Qt::LeftButton);
}

// A stored benefit share outside 0 to 10 tenths, a fraction, or one that is
// no number, cannot price the month: Yes to "作成しますか？" makes no receipt,
// stores nothing, names the stored value, where it is mended and the month's
// fixing after the mend that makes the receipt, in a box whole on the screen,
// and leaves the screen closed. The patient beside with a sound share still gets his
// receipt, and the ends of the domain price as before.
TEST_F(MedReceiptEditor, AShareThatCannotPriceTheMonthMakesNoReceiptAndIsTold)
{
    exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (2, 'P002', '佐藤')"));
    addIns("2014-01-01", "2014-12-31", 7, 2);
    addIns("2014-01-01", "2014-12-31", 7);
    // Patient 1's receipt of March, stored before.
    clsMedBillForPatHeaderCollection march;
    march.InitClass(1, DateTime::fromDate(kApril.addMonths(-1)), kOffice);
    MedBillHeaderPtr r = march.GetNewHeader();
    r->MBH_Futan = QStringLiteral("3割");
    r->AddNewDetail(kInsuredLines)
        ->SetValues(1, false, QStringLiteral("基本療養費"), yen(5550), yen(2), yen(11100), false, {});
    r->CalcKingaku(kBothLists);
    ASSERT_FALSE(r->SaveToDB(*conn).failed());
    const auto stored = [this] {
        return rows(QStringLiteral("SELECT * FROM t_med_bill_header ORDER BY mbid"))
            + rows(QStringLiteral("SELECT * FROM t_med_bill_detail ORDER BY mbid, line_no"));
    };
    const QStringList before = stored();

    const struct {
        Value share;
        const char* refusedAs; // the stored value the refusal names; null when priced
        const char* futan; // of the receipt made
        int kingaku11; // its share of one insured line of 11,100 yen
    } cases[] = {
        { 0, nullptr, "10割", 11100 },
        { 10, nullptr, "", 0 },
        { 70, "70", nullptr, 0 },
        { 11, "11", nullptr, 0 },
        { -3, "-3", nullptr, 0 },
        { -1, "-1", nullptr, 0 },
        { Value(), "未入力", nullptr, 0 },
        // A fraction is no share, never rounded into the domain.
        { 10.5, "10.5", nullptr, 0 },
        { 7.5, "7.5", nullptr, 0 },
        { -0.4, "-0.4", nullptr, 0 },
        { QStringLiteral("7割"), "7割", nullptr, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share.isNull() ? std::string("null") : c.share.toString().toStdString());
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=? WHERE pat_id=1"), { c.share });
        const qsizetype asked = messages.asked().size();
        if (c.refusedAs) {
            messages.then(win::vbYes).then(win::vbOK);
            frmMedBillForPat f;
            EXPECT_FALSE(f.load(1, kApril, kOffice)) << "the screen does not open";
            ASSERT_EQ(messages.asked().size(), asked + 2) << messages.prompts().join(u" / ").toStdString();
            EXPECT_EQ(messages.asked()[asked + 1].prompt,
                ShareRefusal(
                    QString::fromUtf8(c.refusedAs), QStringLiteral("平成26年4月"), MedMonthRead::FixedMonth));
            EXPECT_EQ(messages.asked()[asked + 1].icon(), win::vbCritical);
            EXPECT_EQ(f.cmbPage->count(), 0) << "no receipt was made";

            // The patient beside gets his.
            messages.then(win::vbYes);
            frmMedBillForPat beside;
            ASSERT_TRUE(beside.load(2, kApril, kOffice));
            EXPECT_EQ(messages.asked().size(), asked + 3);
            EXPECT_EQ(beside.cmbPage->count(), 1);
            EXPECT_EQ(beside.imFutan->text(), QStringLiteral("3割"));
        } else {
            messages.then(win::vbYes);
            frmMedBillForPat f;
            ASSERT_TRUE(f.load(1, kApril, kOffice));
            f.show();
            EXPECT_EQ(messages.asked().size(), asked + 1);
            ASSERT_EQ(f.cmbPage->count(), 1);
            EXPECT_EQ(f.imFutan->text(), QString::fromUtf8(c.futan));
            QTest::mouseClick(f.cmdAdd[0], Qt::LeftButton);
            f.editCell(0, 1, 1, QStringLiteral("基本療養費I(看護師等)"));
            f.editCell(0, 1, 2, QStringLiteral("5550"));
            f.editCell(0, 1, 3, QStringLiteral("2"));
            EXPECT_EQ(f.imKingaku11->value(), yen(c.kingaku11));
            QTest::mouseClick(f.cmdJob[1], Qt::LeftButton);
        }
        EXPECT_EQ(stored(), before) << "nothing is stored before a print";
    }

    // The boxes as the program shows them: "作成しますか？" answered はい, then
    // the refusal, whole (no line cut) on a 1366x768 screen.
    {
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=70 WHERE pat_id=1"));
        win::WidgetMessageService boxes;
        win::MessageService* scripted = win::setMessageService(&boxes);
        QStringList shown;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            shown << box->text();
            QMessageBox::ButtonRole role = QMessageBox::YesRole;
            if (shown.size() == 2) {
                KeepShot(box, QStringLiteral("msgbox_share_refused"));
                EXPECT_TRUE(ShownWholeOnA1366x768Screen(*box));
                EXPECT_TRUE(ShowsItsPromptWholeAsWritten(*box));
                role = QMessageBox::AcceptRole;
            }
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role) {
                    b->click();
                    return;
                }
        });
        answer.start(0);
        frmMedBillForPat f;
        EXPECT_FALSE(f.load(1, kApril, kOffice));
        answer.stop();
        win::setMessageService(scripted);
        EXPECT_EQ(shown,
            QStringList({ QStringLiteral("利用者向け請求書データがありません。\r\n作成しますか？"),
                ShareRefusal(
                    QStringLiteral("70"), QStringLiteral("平成26年4月"), MedMonthRead::FixedMonth) }));
        EXPECT_EQ(stored(), before);
    }

    // A read of the periods that fails is a failure of the database, told
    // with its own error and never as a share to mend; it makes no receipt.
    exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=7"));
    exec(QStringLiteral("ALTER TABLE m_med_ins_hist RENAME TO m_med_ins_hist_gone"));
    const qsizetype asked = messages.asked().size();
    messages.then(win::vbYes).then(win::vbOK);
    frmMedBillForPat f;
    f.load(1, kApril, kOffice);
    ASSERT_EQ(messages.asked().size(), asked + 2) << messages.prompts().join(u" / ").toStdString();
    const QString told = messages.asked()[asked + 1].prompt;
    EXPECT_TRUE(told.contains(QStringLiteral("m_med_ins_hist"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("給付割合"))) << told.toStdString();
    EXPECT_EQ(messages.asked()[asked + 1].icon(), win::vbCritical);
    EXPECT_EQ(f.cmbPage->count(), 0) << "no receipt was made";
    EXPECT_EQ(stored(), before);
}
