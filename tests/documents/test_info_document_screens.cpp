// The information document as the user reaches it: the document chooser of
// 訪問看護の情報提供書, 選択 with the editor Form5, its recipient picker, its
// care level and its print, and the batch print of ticked patients.

#include "documents/DocumentKinds.h"
#include "documents/Form5.h"
#include "documents/frmSelectJouhouteikyousaki.h"
#include "tests/documents/ChooserFixture.h"
#include "tests/documents/PrintMarks.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/ScreenFit.h"

namespace tvn::documents {
namespace {

using test::circled;
using test::date;
using win::ScriptedMessages;
using win::vbCancel;
using win::vbNo;
using win::vbRetry;
using win::vbYes;

class InfoDocument : public test::ChooserTest {
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02");
        addPatient(2, "佐藤一郎", "さとういちろう", "1", "1950-03-04");
    }
    int f05() { return count("f05"); }

    // Chooses the patient's row on the chooser of the month and drives Form5.
    void edit(const char* code, const std::function<void(Form5*)>& drive) { choose<Form5>(code, drive); }
    // Runs act on the recipient picker as soon as an action opens it.
    static void onPicker(const std::function<void(frmSelectJouhouteikyousaki*)>& act)
    {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            auto* d = qobject_cast<frmSelectJouhouteikyousaki*>(QApplication::activeModalWidget());
            if (!d)
                return;
            poll->stop();
            poll->deleteLater();
            act(d);
        });
        poll->start();
    }
    static QStringList listOf(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    void openMonth(const QDate& month)
    {
        open(kDocInfo);
        w->setChosenMonth(month);
        w->chkAll->setValue(1);
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    }
};

// The path of an information document: chosen, filled from the station,
// the patient and the month's visits, edited, printed on 別紙様式１, kept.
TEST_F(InfoDocument, ChosenFilledPrintedAndKept)
{
    addCare(1, "21", "2020-01-01", "2021-06-30");
    addVisit(1, "2020-06-03", "00");
    addVisit(1, "2020-06-03", "00");
    addVisit(1, "2020-06-10", "00");
    openMonth(QDate(2020, 6, 1));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("「訪問看護の情報提供書」 作成 利用者選択画面"));
    ScriptedMessages msgs;
    qint32 key = -1;
    edit("0001", [&](Form5* e) {
        key = e->key();
        EXPECT_EQ(e->windowTitle(), QStringLiteral("訪問看護の情報提供書"));
        EXPECT_TRUE(test::FitsA1366x768Screen(Form5(), *e));
        EXPECT_EQ(e->imDate1[0]->date(), QDate(2020, 7, 9)) << "a first document is dated today";
        EXPECT_EQ(e->Combo1[0]->currentText(), QStringLiteral("訪問看護"));
        EXPECT_EQ(e->imText1[0]->text(), QStringLiteral("東京都新宿区西新宿1-1"));
        EXPECT_EQ(e->imText1[1]->text(), QStringLiteral("訪問看護ステーション本店"));
        EXPECT_EQ(e->imText1[2]->text(), QStringLiteral("03-1111-2222"));
        EXPECT_EQ(e->imText1[3]->text(), QStringLiteral("管理太郎"));
        EXPECT_EQ(e->imText1[4]->text(), QStringLiteral("山田花子"));
        EXPECT_EQ(e->Combo1[1]->currentText(), QStringLiteral("女"));
        EXPECT_EQ(e->imDate1[1]->date(), QDate(1940, 1, 2));
        EXPECT_EQ(e->LabelT->text(), QStringLiteral("(80歳)"));
        EXPECT_EQ(e->imNumber1[0]->text(), QStringLiteral("3")) << "the month's medical visits";
        EXPECT_EQ(e->imNumber1[1]->text(), QStringLiteral("2")) << "on two days";
        EXPECT_TRUE(e->Option1[22]->isChecked()) << "要介護１ on the document's date";
        EXPECT_EQ(e->fncSelectedCareLevel(), QStringLiteral("21"));
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "a loaded document is clean";

        type(e, e->imText1[8], QStringLiteral("主治医一郎"));
        EXPECT_EQ(e->SSTab1->currentIndex(), 0);
        QTest::mouseClick(e->Option1[4], Qt::LeftButton); // 排泄: 一部介助
        QTest::mouseClick(e->Option1[17], Qt::LeftButton); // 整容: 全面介助
        showTabOf(e, e->imMemo1[15]);
        e->imMemo1[15]->setFocus();
        EXPECT_EQ(e->SSTab1->currentIndex(), 1);
        e->imMemo1[15]->setText(QStringLiteral("病状は安定している。"));
        leave(e);
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "the print saved the edits";
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_TRUE(msgs.prompts().isEmpty()) << "printed: nothing to ask";
    EXPECT_EQ(row(QStringLiteral("f05"), QStringLiteral("t08, o10, o20, o60, n00, n01, d00, t15"), key),
        QStringLiteral("主治医一郎 0 2 3 3 2 2020-07-09 病状は安定している。"));

    ASSERT_EQ(printed.size(), 1u);
    const report::Pages& pages = printed.front();
    ASSERT_EQ(pages.count(), 1);
    EXPECT_FALSE(pages[0].isLandscape());
    EXPECT_EQ(circled(pages[0]),
        (QStringList { "性別:女", "排泄:一部介助", "整容:全面介助", "生年月日:昭", "要介護:１" }));
    const QString text = pdfText(pages, QStringLiteral("info.pdf"));
    for (const char16_t* t :
        { u"別紙様式１", u"令和02年07月09日", u"訪問看護の情報提供書", u"（情報提供先市町村等）殿",
            u"指定訪問看護ステーションの所在地及び名称", u"訪問看護ステーション本店", u"管理者氏名管理太郎",
            u"山田花子", u"15年01月02日生(80歳)", u"主治医一郎", u"自立・一部介助・全面介助",
            u"病状は安定している。", u"2日（3回）", u"【記入上の注意】" })
        EXPECT_TRUE(text.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
}

// The care-level buttons show the patient's level on the document's date,
// and the print circles what they show.
TEST_F(InfoDocument, CareLevelButtonsShowTheLevelOfTheDocumentsDate)
{
    struct Case {
        const char* name;
        const char* month;
        const char* d00;
        std::vector<std::array<const char*, 3>> levels;
        int ticked; // index of Option1, -1 none
        bool transitionalShown;
        const char* mark;
    };
    const Case cases[] = {
        { "要介護３ before the change", "2020-06-01", "2020-06-05",
            { { "23", "2020-01-01", "2020-06-14" }, { "21", "2020-06-15", "2021-06-30" } }, 24, false,
            "要介護:３" },
        { "要介護１ after it", "2020-06-01", "2020-06-20",
            { { "23", "2020-01-01", "2020-06-14" }, { "21", "2020-06-15", "2021-06-30" } }, 22, false,
            "要介護:１" },
        { "経過的要介護 before April 2010", "2010-03-01", "2010-03-10",
            { { "11", "2009-04-01", "2011-03-31" } }, 19, true, nullptr },
        { "経過的要介護 from April 2010 is 要支援１", "2010-04-01", "2010-04-10",
            { { "11", "2009-04-01", "2011-03-31" } }, 20, false, "要支援:１" },
        { "要支援２", "2020-06-01", "2020-06-05", { { "13", "2020-01-01", "2021-06-30" } }, 21, false,
            "要支援:２" },
        { "no certified level", "2020-06-01", "2020-06-05", {}, 18, false, ":自立" },
    };
    qint32 pat = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++pat;
        addPatient(pat, "河野", "こうの", "1", "1930-05-05");
        for (const auto& l : c.levels)
            addCare(pat, l[0], l[1], l[2]);
        exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00) VALUES (0, ?, ?)"), { pat, date(c.d00) });
        openMonth(QDate::fromString(QString::fromLatin1(c.month), Qt::ISODate));
        edit(QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')).toLatin1().constData(), [&](Form5* e) {
            for (int i = Form5::kCareLevelFirst; i <= Form5::kCareLevelFirst + 8; ++i)
                EXPECT_EQ(e->Option1[i]->isChecked(), i == c.ticked) << i;
            EXPECT_EQ(e->Option1[19]->isVisible(), c.transitionalShown);
            EXPECT_FALSE(e->comCom[1]->isEnabled()) << "the care level is shown, not changed";
            QTest::mouseClick(e->comCom[2], Qt::LeftButton);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        ASSERT_FALSE(printed.empty());
        const QStringList marks = circled(printed.back()[0]);
        const QStringList care = marks.filter(QRegularExpression(QStringLiteral("^(要介護|要支援|):")));
        EXPECT_EQ(care, c.mark ? QStringList { QString::fromUtf8(c.mark) } : QStringList());
        delete w.data();
    }
}

// A recipient picked with 検索 is an edit: closing asks, and the pick prints
// with "殿". The picker offers each stored recipient once, in text order,
// without empty ones.
TEST_F(InfoDocument, ARecipientPickedWithSearchIsAskedForAndPrinted)
{
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, t14) VALUES (0, 2, '中野区'), (0, 2, '新宿区'), "
                        "(0, 2, '中野区'), (0, 2, ''), (0, 2, NULL), (0, 2, 'あきる野市')"));
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00) VALUES (0, 1, ?)"), { date("2020-06-05") });
    openMonth(QDate(2020, 6, 1));
    const QStringList recipients = { "あきる野市", "中野区", "新宿区" };

    // Picked and kept: asked on closing, Yes.
    ScriptedMessages msgs;
    msgs.then(vbYes);
    qint32 key = -1;
    edit("0001", [&](Form5* e) {
        key = e->key();
        QStringList offered;
        onPicker([&](frmSelectJouhouteikyousaki* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("情報提供先設定"));
            offered = listOf(d->cmbJouhouTeikyousaki);
            EXPECT_EQ(d->cmbJouhouTeikyousaki->currentText(), QString()) << "the document's empty recipient";
            d->cmbJouhouTeikyousaki->setCurrentIndex(1);
            QTest::mouseClick(d->cmdSet, Qt::LeftButton);
        });
        QTest::mouseClick(e->cmdJouhouTeikyousaki, Qt::LeftButton);
        EXPECT_EQ(offered, recipients);
        EXPECT_EQ(e->imText1[14]->text(), QStringLiteral("中野区"));
        EXPECT_TRUE(e->comCom[1]->isEnabled()) << "the pick is an edit";
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("データを保存しますか？") });
    EXPECT_EQ(row(QStringLiteral("f05"), QStringLiteral("t14"), key), QStringLiteral("中野区"));

    // Cancelled: nothing changed, nothing asked, the unchanged row goes.
    const int before = f05();
    edit("0001", [&](Form5* e) {
        EXPECT_EQ(e->imText1[14]->text(), QStringLiteral("中野区")) << "copied from the kept document";
        onPicker([&](frmSelectJouhouteikyousaki* d) {
            EXPECT_EQ(d->cmbJouhouTeikyousaki->currentText(), QStringLiteral("中野区"));
            d->cmbJouhouTeikyousaki->setEditText(QStringLiteral("杉並区"));
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        });
        QTest::mouseClick(e->cmdJouhouTeikyousaki, Qt::LeftButton);
        EXPECT_EQ(e->imText1[14]->text(), QStringLiteral("中野区"));
        EXPECT_FALSE(e->comCom[1]->isEnabled());
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts().size(), 1) << "nothing more asked";
    EXPECT_EQ(f05(), before);

    // A typed recipient, printed: "殿" follows it.
    edit("0001", [&](Form5* e) {
        onPicker([&](frmSelectJouhouteikyousaki* d) {
            d->cmbJouhouTeikyousaki->setEditText(QStringLiteral("杉並区"));
            QTest::mouseClick(d->cmdSet, Qt::LeftButton);
        });
        QTest::mouseClick(e->cmdJouhouTeikyousaki, Qt::LeftButton);
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(pdfText(printed[0], QStringLiteral("recipient.pdf"))
                    .contains(QStringLiteral("（情報提供先市町村等）杉並区殿")));

    // The chooser's recipient box offers the recipients named since each
    // time it is active again, keeping what was typed in it.
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, t14) VALUES (0, 2, '品川区')"));
    w->cmbJouhouTeikyousaki->setEditText(QStringLiteral("杉"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(listOf(w->cmbJouhouTeikyousaki),
        (QStringList { "あきる野市", "中野区", "品川区", "新宿区", "杉並区" }));
    EXPECT_EQ(w->cmbJouhouTeikyousaki->currentText(), QStringLiteral("杉"));
}

// A list value out of range, an empty option group, visits of 0 and the
// Esc key on the option buttons.
TEST_F(InfoDocument, ListsGroupsAndEscFollowTheirRules)
{
    addPatient(5, "森", "もり", "");
    addPatient(6, "林", "はやし", "");
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00, b01, o30, n00, n01) VALUES "
                        "(0, 5, ?, 5, 3, 0, 0), (0, 6, ?, -1, 1, 0, 0)"),
        { date("2020-06-05"), date("2020-06-05") });
    addCare(5, "22", "2020-01-01", "2021-06-30");
    openMonth(QDate(2020, 6, 1));
    ScriptedMessages msgs;
    qint32 key = -1;
    edit("0005", [&](Form5* e) {
        key = e->key();
        EXPECT_EQ(e->Combo1[0]->currentIndex(), 0);
        EXPECT_EQ(e->Combo1[1]->currentIndex(), -1) << "a value past the list shows none";
        EXPECT_TRUE(e->Option1[8]->isChecked()) << "着替: 全面介助";
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(circled(printed[0][0]), (QStringList { "生年月日:昭", "着替:全面介助", "要介護:２" }))
            << "no mark for the sex of 5";
        const QString text = pdfText(printed[0], QStringLiteral("zero.pdf"));
        EXPECT_TRUE(text.contains(QStringLiteral("訪問日数日（回）"))) << "visits of 0 print empty";

        // Esc on any option button sets every one off; the cleared ADL is an edit.
        showTabOf(e, e->Option1[0]);
        e->Option1[0]->setFocus();
        QTest::keyClick(e->Option1[0], Qt::Key_Escape);
        EXPECT_TRUE(e->isVisible()) << "Esc does not close the editor";
        for (int i = 0; i <= 26; ++i)
            EXPECT_FALSE(e->Option1[i]->isChecked()) << i;
        EXPECT_EQ(e->fncSelectedCareLevel(), QStringLiteral("00"));
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_EQ(circled(printed[1][0]), QStringList { "生年月日:昭" }) << "no ADL, no care level";
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_TRUE(msgs.prompts().isEmpty());
    EXPECT_EQ(
        row(QStringLiteral("f05"), QStringLiteral("b00, b01, o10, o30"), key), QStringLiteral("0 -1 0 0"))
        << "no selection is saved as -1, an empty group as 0";

    edit("0006", [&](Form5* e) {
        EXPECT_EQ(e->Combo1[1]->currentIndex(), 0) << "a negative value is the first entry";
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
}

// The frame's rules hold for the information document: an unchanged
// document goes on closing, an emptied date is stored empty, No on Save
// reads the row again.
TEST_F(InfoDocument, TheFramesRulesHold)
{
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00, t05, o40) VALUES (0, 1, ?, '無職', 2)"),
        { date("2020-06-05") });
    openMonth(QDate(2020, 6, 1));
    const int before = f05();
    edit("0001", [&](Form5* e) { QTest::mouseClick(e->comCom[0], Qt::LeftButton); });
    EXPECT_EQ(f05(), before) << "unchanged: the prepared row is gone";

    ScriptedMessages msgs;
    msgs.then(vbNo).then(vbYes);
    qint32 key = -1;
    edit("0001", [&](Form5* e) {
        key = e->key();
        type(e, e->imText1[5], QStringLiteral("農業"));
        QTest::mouseClick(e->Option1[9], Qt::LeftButton); // 食事: 自立
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // No
        EXPECT_EQ(e->imText1[5]->text(), QStringLiteral("無職"));
        EXPECT_FALSE(e->Option1[9]->isChecked());
        EXPECT_TRUE(e->Option1[10]->isChecked());
        EXPECT_FALSE(e->comCom[1]->isEnabled());
        e->imDate1[1]->setFocus();
        QTest::keyClick(e->imDate1[1], Qt::Key_F2);
        leave(e);
        EXPECT_EQ(e->LabelT->text(), QStringLiteral("(0歳)"));
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // Yes
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts().size(), 2);
    EXPECT_EQ(row(QStringLiteral("f05"), QStringLiteral("d01, t05, o40"), key), QStringLiteral("- 無職 2"))
        << "the emptied birth date is stored empty";
}

// The batch print takes the ticked patients who have a document of the
// month; each printed one is kept as a new version.
TEST_F(InfoDocument, TickedPatientsWithADocumentOfTheMonthPrint)
{
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00, t14) VALUES (0, 1, ?, '中野区'), (0, 2, ?, "
                        "'新宿区')"),
        { date("2020-06-05"), date("2020-05-20") });
    openMonth(QDate(2020, 6, 1));
    ScriptedMessages msgs;
    w->vasList->setChecked(1, rowOf("0001"), true);
    w->vasList->setChecked(1, rowOf("0002"), true);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    ASSERT_EQ(batchPages.size(), 1u);
    EXPECT_EQ(batchPages[0].count(), 1) << "the May document is not of the month";
    EXPECT_EQ(f05(), 3);
    EXPECT_TRUE(pdfText(batchPages[0], QStringLiteral("batch.pdf")).contains(QStringLiteral("中野区殿")));

    w->setChosenMonth(QDate(2020, 8, 1));
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("印刷対象がありませんでした。"));
    EXPECT_EQ(f05(), 3);
}

// 一括設定 is never shown; pressed by program it sets one recipient on the
// month's information document of every patient taken, as a new version,
// and passes over the patients without one.
class RecipientBatch : public InfoDocument {
protected:
    void SetUp() override
    {
        InfoDocument::SetUp();
        addPatient(3, "阿部三郎", "あべさぶろう", "1", "1945-05-06");
        // 0001 and 0003 have a document of June, 0002 only one of May.
        exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00, t14, t10) VALUES (0, 1, ?, '新宿区', "
                            "'肺炎'), (0, 2, ?, '新宿区', NULL), (0, 3, ?, NULL, '骨折')"),
            { date("2020-06-05"), date("2020-05-20"), date("2020-06-10") });
    }
    // Presses the hidden 一括設定; the picker, when it opens, gets the text
    // and 設定, or キャンセル for a null text.
    void setBatch(const char* recipient)
    {
        bool picked = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<frmSelectJouhouteikyousaki*>(QApplication::activeModalWidget());
            if (!d)
                return;
            poll.stop();
            picked = true;
            EXPECT_EQ(d->cmbJouhouTeikyousaki->currentText(), QString()) << "the picker opens empty";
            if (!recipient) {
                QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
                return;
            }
            d->cmbJouhouTeikyousaki->setEditText(QString::fromUtf8(recipient));
            QTest::mouseClick(d->cmdSet, Qt::LeftButton);
        });
        poll.start();
        ASSERT_TRUE(w->cmdJob[6]->isHidden());
        w->cmdJob[6]->click();
        EXPECT_EQ(picked, w->vasList->maxRows() > 0) << "the picker opens for a listed row only";
        EXPECT_TRUE(w->BatchRecipient.isEmpty());
    }
    // Each patient's documents as "pat_id d00 t14 t10", oldest first.
    QStringList documents()
    {
        return rows(QStringLiteral("f05"), QStringLiteral("pat_id, d00, t14, t10"), QStringLiteral("1=1"), {},
            QStringLiteral("pat_id, ID"));
    }
};

TEST_F(RecipientBatch, IsHiddenForEveryTypeAndAsksBeforeItSets)
{
    {
        ScriptedMessages officeWarning; // no own office of type 5's service
        for (int type = kDocInfo; type <= kDocGuidance; ++type) {
            open(type);
            EXPECT_TRUE(w->cmdJob[6]->isHidden()) << type;
            EXPECT_EQ(w->cmdJob[6]->text(), QStringLiteral("一括設定"));
        }
    }
    open(kDocInfo);
    const QStringList stored = documents();
    ScriptedMessages msgs;
    setBatch("中野区");
    ASSERT_EQ(msgs.prompts(), QStringList { QStringLiteral("設定対象がありません。") }) << "an empty list";
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbExclamation);

    openMonth(QDate(2020, 6, 1));
    setBatch(nullptr);
    EXPECT_EQ(msgs.prompts().size(), 1) << "cancelled in the picker: nothing asked";
    msgs.then(vbNo);
    setBatch("中野区");
    ASSERT_EQ(msgs.prompts().size(), 2);
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("表示されている全利用者の市町村を一括設定しますか？"));
    EXPECT_EQ(msgs.asked()[1].style, win::vbYesNo | win::vbQuestion);
    EXPECT_EQ(documents(), stored) << "nothing set";
    EXPECT_TRUE(msgs.allAnswered());
}

// Nothing ticked and Yes: every listed patient is taken and the box counts
// them all; only the documents of the month get a new version.
TEST_F(RecipientBatch, SetsTheMonthsDocumentsOfEveryListedPatient)
{
    openMonth(QDate(2020, 6, 1));
    ASSERT_EQ(listed(), (QStringList { "0003 阿部三郎", "0002 佐藤一郎", "0001 山田花子" }));
    ScriptedMessages msgs;
    msgs.then(vbYes);
    setBatch("中野区");
    ASSERT_EQ(msgs.prompts().size(), 2);
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("3人の利用者の市町村情報を\r\n中野区 に一括設定しました。"));
    EXPECT_EQ(msgs.asked()[1].title, QStringLiteral("一括設定"));
    EXPECT_EQ(msgs.asked()[1].icon(), win::vbInformation);
    EXPECT_EQ(documents(),
        (QStringList { "1 2020-06-05 新宿区 肺炎", "1 2020-06-05 中野区 肺炎", "2 2020-05-20 新宿区 -",
            "3 2020-06-10 - 骨折", "3 2020-06-10 中野区 骨折" }));

    // Ticked rows only; the search by the new recipient finds the new versions.
    w->vasList->setChecked(1, rowOf("0001"), true);
    w->vasList->setChecked(1, rowOf("0002"), true);
    setBatch("杉並区");
    EXPECT_EQ(
        msgs.prompts().last(), QStringLiteral("2人の利用者の市町村情報を\r\n杉並区 に一括設定しました。"));
    EXPECT_EQ(rows(QStringLiteral("f05"), QStringLiteral("t14"), QStringLiteral("pat_id=1"), {},
                  QStringLiteral("ID DESC"))
                  .first(),
        QStringLiteral("杉並区"));
    EXPECT_EQ(count("f05"), 6) << "0002 has no document of June";
    w->cmbJouhouTeikyousaki->setEditText(QStringLiteral("中野区"));
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList { "0003 阿部三郎" });
}

// A write refused midway ends the batch: the patients set before it stay
// set, the rest are not touched, and the box says how many were set.
TEST_F(RecipientBatch, AFailureEndsTheBatchAndSaysHowManyWereSet)
{
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00) VALUES (0, 2, ?)"), { date("2020-06-15") });
    exec(QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON f05 WHEN NEW.pat_id = 2 "
                        "BEGIN SELECT RAISE(ABORT, '書き込みが拒否されました'); END"));
    openMonth(QDate(2020, 6, 1));
    const int stored = count("f05");
    for (int r = 1; r <= 3; ++r)
        w->vasList->setChecked(1, r, true);
    ScriptedMessages msgs;
    msgs.then(vbRetry).then(vbCancel);
    setBatch("中野区");
    const QStringList prompts = msgs.prompts();
    ASSERT_EQ(prompts.size(), 3) << prompts.join(u'|').toStdString();
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("書き込みが拒否されました")));
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("MakeData")) << "the preparation's offer to try again";
    EXPECT_EQ(prompts[1], prompts[0]);
    const QString stopped = QStringLiteral("エラーが発生したため一括設定を中断しました。\r\n")
        + QStringLiteral("中断までに%1人の利用者の市町村情報を設定しました。\r\n");
    EXPECT_TRUE(prompts[2].startsWith(stopped.arg(1))) << prompts[2].toStdString();
    EXPECT_TRUE(prompts[2].contains(QStringLiteral("書き込みが拒否されました")));
    EXPECT_EQ(msgs.asked()[2].title, QStringLiteral("一括設定"));
    EXPECT_EQ(msgs.asked()[2].icon(), win::vbCritical);
    EXPECT_EQ(count("f05"), stored + 1);
    EXPECT_EQ(rows(QStringLiteral("f05"), QStringLiteral("pat_id, t14"), QStringLiteral("t14='中野区'")),
        QStringList { "3 中野区" })
        << "the first listed patient is set, the one after the failure is not";

    // Another program writing to the file: given up at once, nothing is set.
    exec(QStringLiteral("DROP TRIGGER refuse_second"));
    exec(QStringLiteral("CREATE TABLE t_big (body TEXT)")); // what the other program writes
    {
        test::OtherProcess other(dbPath, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        msgs.then(vbCancel);
        setBatch("杉並区");
        ASSERT_EQ(msgs.prompts().size(), 5);
        EXPECT_TRUE(msgs.prompts()[4].startsWith(stopped.arg(0)));
        other.finish();
    }
    EXPECT_EQ(count("f05"), stored + 1);
    setBatch("杉並区");
    EXPECT_EQ(
        msgs.prompts().last(), QStringLiteral("3人の利用者の市町村情報を\r\n杉並区 に一括設定しました。"));
    EXPECT_EQ(count("f05"), stored + 4);
    EXPECT_TRUE(msgs.allAnswered());
}

} // namespace
} // namespace tvn::documents
