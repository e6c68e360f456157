// The home-care guidance document as the user reaches it: the document
// chooser of type 5, 選択 with the editor Form4b, its options, check boxes,
// visit days and doctor's name, its two-page print, and the batch print.

#include "documents/DocumentKinds.h"
#include "documents/Form4b.h"
#include "tests/documents/ChooserFixture.h"
#include "tests/documents/PrintMarks.h"
#include "tests/support/ScreenFit.h"

namespace tvn::documents {
namespace {

using test::circledInRows;
using test::date;
using win::ScriptedMessages;
using win::vbCancel;
using win::vbNo;
using win::vbYes;

// Fixture for the guidance editor reached through the chooser: SetUp adds the offices and two
// patients, openMonth lists a month, and edit opens one patient's document and drives it. Form4b's
// widgets are looked at inside the drive callback. Database rows and captured print pages are
// checked after edit returns, which is why the tests copy the document's key out of the callback.
class Guidance : public test::ChooserTest {
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        // The station offers in-home medical management; another office
        // offers only home-visit nursing under medical insurance.
        exec(QStringLiteral("UPDATE m_pvd SET svc31_flg='2'"));
        // Added after the UPDATE above, which has no WHERE and would otherwise give this office
        // svc31_flg '2' as well. The first test counts on the chooser leaving it out and listing
        // one office.
        addOffice(QStringLiteral("1370000009"), "医療保険の訪問看護だけの事業所", "2", "1");
        // The two patients differ in sex and care level so that each expected value belongs to one
        // of them: "21" becomes o010 = 2 (要介護１), "13" becomes o010 = 1 (要支援).
        addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02", "1", "21");
        addPatient(2, "佐藤一郎", "さとういちろう", "1", "1950-03-04", "1", "13");
        exec(QStringLiteral("UPDATE m_insd SET valid_thru=?, disease='脳梗塞' WHERE pat_id=1"),
            { date("2021-03-31") });
    }
    int f04b() { return count("f04b"); }

    // The month has to be set before the search click, since the search lists for the month it
    // finds. Call this before edit, which picks its patient from the list.
    void openMonth(const QDate& month)
    {
        open(kDocGuidance);
        w->setChosenMonth(month);
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    }
    // The code is the patient number padded to four digits, such as "0001". Each drive in these
    // tests ends by clicking comCom[0], which closes the editor.
    void edit(const char* code, const std::function<void(Form4b*)>& drive) { choose<Form4b>(code, drive); }

    // Replaces the whole content of a number field as a user would. The field is left at the end
    // because callers check what depends on it right after, such as the joined day list.
    static void typeNumber(Form4b* e, controls::ImNumber* f, const QString& text)
    {
        // The field's tab must be in front first, as a widget on a hidden page does not take the
        // focus.
        showTabOf(e, f);
        f->setFocus();
        QApplication::processEvents();
        // Without the selection the keys would be added to a number already in the field.
        f->selectAll();
        // keyClicks with an empty text sends no key at all, so emptying a field needs Delete on
        // the selection.
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        else
            QTest::keyClicks(f, text);
        leave(e);
    }
    static void click(Form4b* e, QAbstractButton* b)
    {
        showTabOf(e, b);
        // Some buttons lie on a second tab widget nested in the first, so its page has to be
        // turned too before the button is visible. At most one page contains the button.
        if (auto* inner = e->SSTab2; inner->isAncestorOf(b))
            for (int i = 0; i < inner->count(); ++i)
                if (inner->widget(i)->isAncestorOf(b))
                    inner->setCurrentIndex(i);
        // A real mouse click, not setChecked: a disabled button ignores it, and the first test
        // relies on that for 胃ろう.
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

// The path of a guidance document: chosen, filled from the patient and the
// month before, edited, saved, printed on two sheets.
TEST_F(Guidance, ChosenFilledSavedAndPrintedOnTwoSheets)
{
    // The source is dated the first of the month before, so its plan t01 '3,10,17' moves to this
    // month's t19, its own t19 '1,2' is dropped, and the new t01 starts empty.
    exec(QStringLiteral(
             "INSERT INTO f04b (key_id, pat_id, d00, t00, t04, t01, t19, o020, c10) VALUES (0, 1, ?, "
             "'医師太郎', '医師太郎', '3,10,17', '1,2', 3, '')"),
        { date("2020-05-01") });
    openMonth(QDate(2020, 6, 1));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("「居宅療養管理指導書」 作成 利用者選択画面"));
    EXPECT_EQ(w->cmbPvd[0]->count(), 1) << "only the offices of in-home medical management";
    EXPECT_EQ(w->cmbPvd[0]->currentText(), QStringLiteral("訪問看護ステーション本店"));
    EXPECT_FALSE(w->cmbJouhouTeikyousaki->isVisibleTo(w));

    // The single Yes answers the question of the Save button. Printing and closing come after the
    // save and ask nothing, so the prompt list checked below has one entry.
    ScriptedMessages msgs;
    msgs.then(vbYes);
    qint32 key = -1;
    edit("0001", [&](Form4b* e) {
        key = e->key();
        EXPECT_EQ(e->windowTitle(), QStringLiteral("在宅療養生活のポイント"));
        EXPECT_TRUE(test::FitsA1366x768Screen(Form4b(), *e));
        EXPECT_FALSE(e->LabelT->isVisible()) << "no age";
        EXPECT_EQ(e->imText1[0]->text(), QStringLiteral("山田花子"));
        EXPECT_EQ(e->imText1[1]->text(), QStringLiteral("脳梗塞"));
        EXPECT_EQ(e->Combo1[1]->currentText(), QStringLiteral("女"));
        EXPECT_EQ(e->imDate1[0]->date(), QDate(1940, 1, 2));
        EXPECT_EQ(e->imDate1[2]->date(), QDate(2021, 3, 31));
        EXPECT_EQ(e->imDate1[3]->date(), QDate(2020, 6, 1)) << "作成年月 of the patient's sheet";
        EXPECT_EQ(e->imDate1[4]->date(), QDate(2020, 7, 9));
        // In the option groups the stored value is the button's index plus one, and group n goes
        // with column o0n0: o010 = 2 checks group(1)[1], o020 = 3 checks group(2)[2].
        EXPECT_TRUE(e->group(1)[1]->isChecked()) << "要介護１";
        EXPECT_TRUE(e->group(2)[2]->isChecked()) << "Ｊ２ copied";
        EXPECT_EQ(e->imNumber1[1]->text(), QStringLiteral("6"));
        // Last month's plan is this month's visit days; next month is empty.
        EXPECT_EQ(e->imNumber1[11]->text(), QStringLiteral("3"));
        // This month's days fill the fields from index 11 on, next month's from index 5 on. Three
        // stored days leave index 14 null.
        EXPECT_EQ(e->imNumber1[12]->text(), QStringLiteral("10"));
        EXPECT_EQ(e->imNumber1[13]->text(), QStringLiteral("17"));
        EXPECT_TRUE(e->imNumber1[14]->isNull());
        EXPECT_TRUE(e->imNumber1[5]->isNull());
        // Values filled in by the preparation and the load must not count as edits, or an
        // untouched document would ask to be saved on closing.
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "a loaded document is clean";
        EXPECT_EQ(e->SSTab1->currentIndex(), 0);

        // The doctor's name is one name in two fields.
        type(e, e->imText1[2], QStringLiteral("医師次郎"));
        EXPECT_EQ(e->imText1[5]->text(), QStringLiteral("医師次郎"));
        type(e, e->imText1[5], QStringLiteral("医師三郎"));
        EXPECT_EQ(e->imText1[2]->text(), QStringLiteral("医師三郎"));
        // Next month's plan: an empty field between is passed over.
        typeNumber(e, e->imNumber1[5], QStringLiteral("1"));
        // Index 6 stays empty between the two days; the joined text must be "1,15" and not
        // "1,,15".
        typeNumber(e, e->imNumber1[7], QStringLiteral("15"));
        EXPECT_EQ(e->imText1[18]->text(), QStringLiteral("1,15"));
        showTabOf(e, e->imMemo1[3]);
        e->imMemo1[3]->setFocus();
        e->imMemo1[3]->setText(QStringLiteral("水分をこまめにとりましょう。"));
        type(e, e->imText1[4], QStringLiteral("みどりクリニック"));

        // The care manager's sheet.
        type(e, e->imText1[7], QStringLiteral("介護花子"));
        click(e, e->group(7)[1]); // 介助あれば可能
        click(e, e->group(8)[1]); // 悪化 (printed at 通所)
        click(e, e->group(9)[1]); // 問題行動がある
        type(e, e->imText1[12], QStringLiteral("夜間の徘徊"));
        // Clicked before its parent choice on purpose. The same click works below, once 嚥下不能 has
        // enabled the group.
        click(e, e->group(11)[1]);
        EXPECT_FALSE(e->group(11)[1]->isChecked()) << "胃ろう waits for 嚥下不能";
        click(e, e->group(10)[0]); // 嚥下不能
        click(e, e->group(11)[1]); // 胃ろう
        // The box comes before its numbers, because the blood pressure fields are enabled only
        // while it is ticked; the same goes for 発熱 and the temperature.
        click(e, e->Check1[0]); // 血圧不安定
        typeNumber(e, e->imNumber1[2], QStringLiteral("150"));
        typeNumber(e, e->imNumber1[3], QStringLiteral("90"));
        click(e, e->Check1[2]); // 発熱
        typeNumber(e, e->imNumber1[4], QStringLiteral("37.5"));
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "saved";
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("データを保存しますか？") });
    EXPECT_EQ(row(QStringLiteral("f04b"), QStringLiteral("t00, t04, t01, t19, t02, t03, t06, t13"), key),
        QStringLiteral("医師三郎 医師三郎 1,15 3,10,17 水分をこまめにとりましょう。 みどりクリニック "
                       "介護花子 夜間の徘徊"));
    // The options clicked above as index plus one: group(7)[1] gives o070 = 2, group(10)[0] gives
    // o100 = 1. In c10 boxes 0 and 2 are ticked and box 1 is not, hence "101".
    EXPECT_EQ(row(QStringLiteral("f04b"),
                  QStringLiteral("o010, o020, o070, o080, o090, o100, o110, c10, n02, n03, n04"), key),
        QStringLiteral("2 3 2 2 2 1 2 101 150 90 37.5"));

    ASSERT_EQ(printed.size(), 1u);
    const report::Pages& pages = printed.front();
    ASSERT_EQ(pages.count(), 2) << "the patient's sheet and the care manager's";
    EXPECT_TRUE(pages[0].findText(QStringLiteral("[居宅療養管理指導」（利用者用）")));
    EXPECT_TRUE(pages[1].findText(QStringLiteral("[居宅療養管理指導」（介護支援専門員用）")));
    EXPECT_TRUE(circledInRows(pages[0]).isEmpty());
    // The sub-option of group 8 is circled in the bathing row as 通所, and the birth date has its
    // era circled instead of printed.
    EXPECT_EQ(circledInRows(pages[1]),
        (QStringList { "利用者氏名:女", "生年月日:昭", "要介護認定:要介護１", "障害老人日常生活自立度:Ｊ２",
            "＜その他注意点＞:発熱", "＜その他注意点＞:血圧不安定", "＜入浴＞:介助あれば可能",
            "＜入浴＞:通所", "＜摂食＞:嚥下不能", "＜摂食＞:胃ろう", "＜精神の状態＞:問題行動がある" }));
    // Years come out in two calendars: 2020 is 令和02 and 1940 is year 15 of 昭和, while the
    // certificate's end keeps the western year and drops its day. The unused day field between 1
    // and 15 leaves no gap.
    const QString text = pdfText(pages, QStringLiteral("guidance.pdf"));
    for (const char16_t* t : { u"在宅療養生活のポイント", u"令和02年06月",
             u"あなたの主治医は、私、医師三郎です。", u"今月の訪問日3日10日17日", u"来月の訪問予定1日15日",
             u"（6）月のアドバイス", u"水分をこまめにとりましょう。", u"医療機関名みどりクリニック",
             u"居宅療養管理指導書", u"介護花子殿", u"令和02年07月09日", u"15年01月02日", u"2021年03月まで）",
             u"問題行動がある（→夜間の徘徊）", u"要連絡血圧H150／L90", u"要連絡体温37.5℃" })
        EXPECT_TRUE(text.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
}

// The guidance document keeps every row it opens; Cancel keeps it open,
// No closes without writing.
TEST_F(Guidance, ClosingNeverDeletesThePreparedRow)
{
    openMonth(QDate(2020, 6, 1));
    ScriptedMessages msgs;
    edit("0002", [&](Form4b* e) { QTest::mouseClick(e->comCom[0], Qt::LeftButton); });
    EXPECT_EQ(f04b(), 1) << "closed unchanged: kept";
    EXPECT_TRUE(msgs.prompts().isEmpty());

    // Answers are used up in order: Cancel for the first click on close, No for the second.
    msgs.then(vbCancel).then(vbNo);
    qint32 key = -1;
    edit("0002", [&](Form4b* e) {
        key = e->key();
        type(e, e->imText1[6], QStringLiteral("03-0000-0000"));
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        EXPECT_TRUE(e->isVisible()) << "Cancel";
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts().size(), 2);
    // Choosing the patient again made a second row although June already had one, so each 選択 adds
    // a row.
    EXPECT_EQ(f04b(), 2) << "No: kept all the same";
    EXPECT_EQ(row(QStringLiteral("f04b"), QStringLiteral("NULLIF(t05, '')"), key), QStringLiteral("-"));
}

// The frame's rules hold for the guidance document too: No on Save throws
// every edit away (a button set on a group of 0 goes off again, the day
// fields are read again), and an emptied date is stored empty.
TEST_F(Guidance, NoThrowsTheEditsAwayAndAnEmptiedDateIsStoredEmpty)
{
    // This source is dated in the chosen month itself, so t19 '5' stays this month's visits
    // instead of being replaced by a plan.
    exec(QStringLiteral("INSERT INTO f04b (key_id, pat_id, d00, d03, t19, o060) VALUES (0, 2, ?, ?, '5', 0)"),
        { date("2020-06-01"), date("2019-12-24") });
    openMonth(QDate(2020, 6, 1));
    ScriptedMessages msgs;
    // No goes to the first Save, Yes to the second. The close after the second finds nothing
    // unsaved and asks nothing.
    msgs.then(vbNo).then(vbYes);
    qint32 key = -1;
    edit("0002", [&](Form4b* e) {
        key = e->key();
        EXPECT_EQ(e->imDate1[1]->date(), QDate(2019, 12, 24));
        click(e, e->group(6)[0]); // 常時介助が必要
        typeNumber(e, e->imNumber1[12], QStringLiteral("20"));
        EXPECT_EQ(e->imText1[19]->text(), QStringLiteral("5,20"));
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // No
        // A stored 0 names no button, so the reload has to switch the clicked one off; only
        // switching on the stored choice would leave it checked.
        EXPECT_FALSE(e->group(6)[0]->isChecked()) << "the group of 0 has no button on";
        // The day fields are split again from the stored '5': index 11 gets 5 and index 12 goes
        // back to null.
        EXPECT_TRUE(e->imNumber1[12]->isNull());
        EXPECT_EQ(e->imNumber1[11]->text(), QStringLiteral("5"));
        EXPECT_FALSE(e->comCom[1]->isEnabled());

        e->imDate1[1]->setFocus();
        // F2 empties the date field; the date is then stored as NULL, which row shows as "-".
        QTest::keyClick(e->imDate1[1], Qt::Key_F2);
        leave(e);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // Yes
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts().size(), 2);
    EXPECT_EQ(row(QStringLiteral("f04b"), QStringLiteral("d03, o060, t19"), key), QStringLiteral("- 0 5"));
}

// Sub-options, the problem behaviour's text and the measured values follow
// the choices they belong to; クリア sets a frame's sub-option off.
TEST_F(Guidance, DependentControlsFollowTheirChoices)
{
    // Starts with choices already made: 不安定 with its sub-option 改善, and c10 '1', which ticks the
    // first box alone, so the blood pressure fields open enabled and the temperature field
    // disabled.
    exec(QStringLiteral(
             "INSERT INTO f04b (key_id, pat_id, d00, o040, o050, c10, n02, n03) VALUES (0, 2, ?, 2, 1, "
             "'1', 140, 80)"),
        { date("2020-06-01") });
    openMonth(QDate(2020, 6, 1));
    ScriptedMessages msgs;
    msgs.then(vbYes);
    qint32 key = -1;
    edit("0002", [&](Form4b* e) {
        key = e->key();
        EXPECT_TRUE(e->group(5)[0]->isChecked() && e->group(5)[0]->isEnabled()) << "改善 under 不安定";
        EXPECT_FALSE(e->group(8)[0]->isEnabled()) << "nothing under 介助あれば可能 yet";
        EXPECT_FALSE(e->group(11)[0]->isEnabled());
        EXPECT_FALSE(e->imText1[12]->isEnabled());
        EXPECT_TRUE(e->imNumber1[2]->isEnabled()) << "血圧不安定 ticked";
        EXPECT_FALSE(e->imNumber1[4]->isEnabled()) << "発熱 not ticked";

        // クリア without a sub-option on does nothing.
        click(e, e->cmdClear[1]);
        EXPECT_FALSE(e->comCom[1]->isEnabled());
        click(e, e->cmdClear[0]);
        EXPECT_FALSE(e->group(5)[0]->isChecked());
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        // Switched on again so that the next click can show 安定 taking it away.
        click(e, e->group(5)[0]);
        click(e, e->group(4)[0]); // 安定: 改善 goes off
        EXPECT_FALSE(e->group(5)[0]->isChecked());
        EXPECT_FALSE(e->group(5)[0]->isEnabled());

        click(e, e->group(9)[1]);
        type(e, e->imText1[12], QStringLiteral("暴言"));
        click(e, e->group(9)[2]); // 特になし: the text goes
        EXPECT_TRUE(e->imText1[12]->text().isEmpty());
        EXPECT_FALSE(e->imText1[12]->isEnabled());

        click(e, e->Check1[0]); // 血圧不安定 off
        // Unticking empties both measured values as well as disabling them, so no number stays
        // behind a box that is off.
        EXPECT_TRUE(e->imNumber1[2]->isNull() && e->imNumber1[3]->isNull());
        EXPECT_FALSE(e->imNumber1[2]->isEnabled() || e->imNumber1[3]->isEnabled());
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    // Printing stores the pending edits without a question, and the close after it finds a clean
    // document.
    EXPECT_TRUE(msgs.prompts().isEmpty()) << "the print saved";
    // 安定 gives o040 = 1, and its sub-option falls to 0. The short c10 '1' is filled up to three
    // places with its first one off, '000', and the emptied numbers are stored as 0.
    EXPECT_EQ(
        row(QStringLiteral("f04b"), QStringLiteral("o040, o050, o090, NULLIF(t13, ''), c10, n02, n03"), key),
        QStringLiteral("1 0 3 - 000 0 0"));
    ASSERT_EQ(printed.size(), 1u);
    const QString text = pdfText(printed[0], QStringLiteral("dependent.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("要連絡血圧H／L"))) << "nothing printed for 0";
}

// Every check box keeps its own position in c10, on a new row too.
TEST_F(Guidance, EveryCheckBoxKeepsItsPosition)
{
    struct Case {
        const char* name;
        const char* stored; // c10 of the earlier document; nullptr: none
        std::vector<int> ticks; // boxes clicked
        const char* c10;
    };
    // A click flips one position and leaves the others: '1' is filled up and becomes "110", while
    // in "0101" the second place goes from 1 to 0 and the fourth is kept, giving "0001".
    const Case cases[] = {
        { "血圧不安定 on a new row", nullptr, { 0 }, "100" },
        { "糖尿病 on a new row", nullptr, { 1 }, "010" },
        { "発熱 on a new row", nullptr, { 2 }, "001" },
        { "all three", nullptr, { 0, 1, 2 }, "111" },
        { "a short stored text", "1", { 1 }, "110" },
        { "a longer stored text keeps its tail", "0101", { 1 }, "0001" },
    };
    // Numbers start at 11, clear of the two patients SetUp adds.
    qint32 pat = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPatient(++pat, "河野", "こうの");
        if (c.stored)
            exec(QStringLiteral("INSERT INTO f04b (key_id, pat_id, d00, c10) VALUES (0, ?, ?, ?)"),
                { pat, date("2020-06-01"), QString::fromLatin1(c.stored) });
        openMonth(QDate(2020, 6, 1));
        ScriptedMessages msgs;
        qint32 key = -1;
        // Patient 11 becomes "0011". The temporary byte array lives until the whole call has
        // ended, so the pointer stays valid while the editor is driven.
        edit(QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')).toLatin1().constData(), [&](Form4b* e) {
            key = e->key();
            for (int box : c.ticks) {
                click(e, e->Check1[box]);
                // The box is left after each click because its new value counts as an edit on
                // leaving.
                leave(e);
            }
            EXPECT_TRUE(e->comCom[1]->isEnabled()) << "a box left with another value is an edit";
            QTest::mouseClick(e->comCom[2], Qt::LeftButton);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        EXPECT_EQ(row(QStringLiteral("f04b"), QStringLiteral("c10"), key), QString::fromLatin1(c.c10));
        // The chooser is deleted so that the next case opens a new one, which lists the patient
        // added for it.
        delete w.data();
    }
}

// One document of two sheets for every ticked patient.
TEST_F(Guidance, TickedPatientsPrintTwoSheetsEach)
{
    openMonth(QDate(2020, 6, 1));
    ScriptedMessages msgs;
    msgs.then(vbYes);
    // With no patient ticked the button asks whether to print everyone, and Yes takes both
    // patients.
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(),
        QStringList { QStringLiteral("対象者が選択されていません。\r\n全員を印刷しますか？") });
    ASSERT_EQ(batchPages.size(), 1u);
    // Two patients with two sheets each, in one print job. Neither had a document, so the batch
    // also prepared one row per patient.
    EXPECT_EQ(batchPages[0].count(), 4);
    EXPECT_EQ(f04b(), 2);
    // Pages go in pairs, so index 1 is the care manager's sheet of the first patient printed. A
    // newly prepared document has no options chosen, which leaves sex, era and care level as the
    // circles.
    EXPECT_EQ(circledInRows(batchPages[0][1]),
        (QStringList { "利用者氏名:男", "生年月日:昭", "要介護認定:要支援" }))
        << "佐藤一郎, 要支援２ in the document's code 1";
}

} // namespace
} // namespace tvn::documents
