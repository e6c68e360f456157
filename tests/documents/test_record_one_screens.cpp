// Nursing record I as the user reaches it: the document chooser, 選択 with
// the editor Form6 and its save, print and close rules, and the batch print
// of ticked patients.

#include "documents/DocumentKinds.h"
#include "documents/DocumentPrint.h"
#include "documents/rptF4b.h"
#include "documents/rptF5.h"
#include "documents/rptF6.h"
#include "documents/rptF7.h"
#include "documents/rptF8.h"
#include "platform/controls/ImText.h"
#include "platform/report/PreviewUi.h"
#include "platform/win/FileDialog.h"
#include "tests/documents/ChooserFixture.h"

namespace tvn::documents {
namespace {

using test::date;
using test::text;
using win::ScriptedMessages;
using win::vbCancel;
using win::vbNo;
using win::vbYes;

// Drives the patient chooser and the editor Form6 with simulated clicks and keys, then checks the
// f06 rows, the messages asked and the pages printed. A test opens the chooser, searches to fill
// its list, and calls choose() with a patient code and a callback that works in the opened editor.
// Answers to message boxes are queued in ScriptedMessages before the step that asks. Pages from
// the editor arrive in printed and those of the batch in batchPages. The editor's key is saved
// inside the callback, so the row can be read after the editor has closed.
class RecordOne : public test::ChooserTest {
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02");
        addPatient(2, "佐藤一郎", "さとういちろう", "1", "1950-03-04");
        // The last argument marks this patient as hidden; it is stored as '2' in hidden_pat. The
        // patient appears only when the chooser is told to list everyone.
        addPatient(3, "鈴木次郎", "すずきじろう", "1", "1945-05-06", "1", "21", "2");
    }
    int f06() { return count("f06"); }
};

TEST_F(RecordOne, TheChooserListsThePatientsItsSearchFinds)
{
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("「訪問看護記録書Ⅰ」 作成 利用者選択画面"));
    EXPECT_EQ(w->vasList->maxRows(), 0) << "the list is empty until 検索";
    EXPECT_FALSE(w->cmbJouhouTeikyousaki->isVisibleTo(w));
    EXPECT_TRUE(w->cmdJob[4]->isVisibleTo(w));
    EXPECT_FALSE(w->cmdJob[6]->isVisibleTo(w));
    EXPECT_EQ(w->cmbPvd[0]->currentText(), QStringLiteral("訪問看護ステーション本店"));
    EXPECT_EQ(w->cmbPvd[0]->toolTip(), test::kOwnOffice);
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("令和"));
    // The chooser opens on July of 令和2, that is 2020-07. Tests that need another month set it
    // themselves.
    EXPECT_EQ(w->imNumLiteYM[0]->intValue(), 2);
    EXPECT_EQ(w->imNumLiteYM[1]->intValue(), 7);

    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_FALSE(w->SelDone) << "選択 without a listed row does nothing";
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList { "0002 佐藤一郎", "0001 山田花子" })) << "listed patients by reading";
    w->chkAll->setValue(1);
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList { "0002 佐藤一郎", "0003 鈴木次郎", "0001 山田花子" }));
    EXPECT_EQ(w->vasList->foreColor(3, 2), QColor(Qt::red)) << "a hidden patient is red";

    // The tick belongs to the batch functions; hiding stays in the master.
    QTest::mouseClick(w->vasList->viewport(), Qt::LeftButton, {},
        w->vasList->visualRect(w->vasList->model()->index(1, 0)).center());
    // The model index counts rows and columns from 0, while the list's own calls take column and
    // row from 1, so the click on index (1, 0) ticks the cell (1, 2), the hidden patient.
    EXPECT_TRUE(w->vasList->isChecked(1, 2));
    EXPECT_EQ(rows(QStringLiteral("m_insd"), QStringLiteral("hidden_pat"), QStringLiteral("pat_id=3"), {},
                  QStringLiteral("pat_id")),
        QStringList { "2" });

    // Header clicks: ascending, descending, ascending again.
    emit w->vasList->headerClicked(3);
    EXPECT_EQ(listed().first(), QStringLiteral("0002 佐藤一郎"));
    emit w->vasList->headerClicked(3);
    // The name column sorts by its characters, not by the reading: 鈴木 is last by character code
    // and so comes first when descending, whereas by reading it would be 山田. The search itself
    // orders by reading.
    EXPECT_EQ(listed().first(), QStringLiteral("0003 鈴木次郎"));
    EXPECT_EQ(f06(), 0) << "searching prepares nothing";
}

// Typed texts reach the search as bound parameters: a wildcard or a quote
// matches itself.
TEST_F(RecordOne, TypedWildcardsAndQuotesMatchThemselves)
{
    // The code 125 is a decoy: if * worked as a wildcard, "1*" would find it besides 1*5. The name
    // O'Neil does the same for a quote that would end an SQL text early.
    exec(QStringLiteral(
        "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, hidden_pat) VALUES (7, '1*5', "
        "'星', 'ほし', '1'), (8, '125', '数', 'かず', '1'), (9, 'O''Neil', 'オニール', 'おにーる', '1')"));
    open();
    // The code is matched from its beginning. "*" and "'" find nothing although 1*5 and O'Neil
    // contain them, because no code starts with either, while "12" finds 125.
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        { "1*", { "1*5 星" } },
        { "*", {} },
        { "12", { "125 数" } },
        { "O'", { "O'Neil オニール" } },
        { "'", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedMessages msgs;
        w->imTextID->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
        EXPECT_EQ(listed(), c.found);
        // A search that failed in the database could also leave the list empty, so the cases
        // without a match need this check that nothing was reported.
        EXPECT_TRUE(msgs.prompts().isEmpty());
    }
}

// The year box counts in the era shown beside it, through 令和.
TEST_F(RecordOne, TheMonthSpinsOverTheTurnOfTheEra)
{
    open();
    w->setChosenMonth(QDate(2019, 4, 1));
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("平成"));
    EXPECT_EQ(w->imNumLiteYM[0]->text(), QStringLiteral("31"));
    // One step from April of 平成31 has to change three fields together: the month to 5, the year to
    // 1 and the era to 令和.
    w->imNumLiteYM[1]->stepBy(1);
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("令和"));
    EXPECT_EQ(w->imNumLiteYM[0]->text(), QStringLiteral("1")) << "year 1 in digits";
    EXPECT_EQ(w->imNumLiteYM[1]->intValue(), 5);
    EXPECT_EQ(w->chosenMonth(), QDate(2019, 5, 1));
    w->imNumLiteYM[1]->stepBy(-1);
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("平成"));
    EXPECT_EQ(w->chosenMonth(), QDate(2019, 4, 1));
    // The year steps by calendar year and not by the number shown: April of 平成31 becomes April of
    // 令和2. Stepping back returns to April 2019, which lies before the change of era and is not
    // year 1 of 令和.
    w->imNumLiteYM[0]->stepBy(1);
    EXPECT_EQ(w->chosenMonth(), QDate(2020, 4, 1));
    EXPECT_EQ(w->cboEra->currentText(), QStringLiteral("令和"));
    EXPECT_EQ(w->imNumLiteYM[0]->text(), QStringLiteral("2"));
    w->imNumLiteYM[0]->stepBy(-1);
    EXPECT_EQ(w->chosenMonth(), QDate(2019, 4, 1));
    w->setChosenMonth(QDate(2019, 12, 1));
    w->imNumLiteYM[1]->stepBy(1);
    EXPECT_EQ(w->chosenMonth(), QDate(2020, 1, 1)) << "December steps into the next year";
    // The month prepared is taken in the era shown.
    w->cboEra->setCurrentText(QStringLiteral("平成"));
    w->imNumLiteYM[0]->setValue(std::int64_t(30));
    w->imNumLiteYM[1]->setValue(std::int64_t(6));
    // Year 30 of 平成 is 1988 + 30 = 2018.
    EXPECT_EQ(w->chosenMonth(), QDate(2018, 6, 1));
}

// The path of a nursing record: chosen, filled, saved, printed, closed.
TEST_F(RecordOne, ChosenFilledSavedPrintedAndKept)
{
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ScriptedMessages msgs;
    qint32 key = -1;
    choose("0001", [&](Form6* e) {
        key = e->key();
        EXPECT_EQ(e->windowTitle(), QStringLiteral("訪問看護記録書Ⅰ"));
        EXPECT_EQ(e->imText1[0]->text(), QStringLiteral("山田花子"));
        EXPECT_EQ(e->Combo1[0]->currentText(), QStringLiteral("女"));
        EXPECT_EQ(e->imDate1[0]->date(), QDate(1940, 1, 2));
        // Born on 2 January 1940, the patient is 80 in July 2020.
        EXPECT_EQ(e->LabelT->text(), QStringLiteral("(80歳)"));
        EXPECT_EQ(e->imText1[1]->text(), QStringLiteral("東京都新宿区1-2-3"));
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "a loaded document is clean";

        type(e, e->imText1[3], QStringLiteral("看護一郎"));
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        // The field gets the focus before its value is set, because the editor judges a change
        // when the focus leaves a field. A value set without this visit would not stand for user
        // input.
        e->imDate1[1]->setFocus();
        e->imDate1[1]->setDate(QDate(2020, 6, 3));
        e->imTime1[0]->setFocus();
        e->imTime1[0]->setTime(QTime(9, 30));
        e->imTime1[1]->setFocus();
        e->imTime1[1]->setTime(QTime(10, 15));
        // The field's tab is brought forward first, since a field on a hidden tab cannot be worked
        // as a user would.
        showTabOf(e, e->imMemo1[4]);
        e->imMemo1[4]->setFocus();
        e->imMemo1[4]->setText(QStringLiteral("脳梗塞後遺症"));
        type(e, e->imText1[9], QStringLiteral("山田太郎"));
        showTabOf(e, e->imNumber1[0]);
        e->imNumber1[0]->setFocus();
        e->imNumber1[0]->setValue(std::int64_t(82));
        // Ends the visit to the last field, so that its value counts as a change before the option
        // is clicked.
        leave(e);
        showTabOf(e, e->Option1[14]);
        QTest::mouseClick(e->Option1[14], Qt::LeftButton); // 入浴: 全面介助
        // Saving asks for confirmation, so the answer has to be queued before the click.
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "saved";
        // This flag is what lets the row outlive the editor: closing removes a prepared row that
        // was never written.
        EXPECT_TRUE(e->KeptFlag());

        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        ASSERT_EQ(printed.size(), 1u);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    // One question in all, that of 保存. Printing and closing find the document clean and ask
    // nothing.
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("データを保存しますか？") });
    // The clicked option is stored as o40 = 3, while the untouched group o10 stays 0. The two
    // times lie under the date 1899-12-30, and b00 is 2 for 女.
    EXPECT_EQ(row(QStringLiteral("f06"),
                  QStringLiteral("pat_id, t03, d01, d02, d03, t04, t09, n00, o40, o10, b00"), key),
        QStringLiteral(
            "1 看護一郎 2020-06-03 1899-12-30 09:30:00 1899-12-30 10:15:00 脳梗塞後遺症 山田太郎 82 3 0 2"));

    // The ASSERT inside the callback leaves only the callback, so the size is checked again here
    // before front() is called.
    ASSERT_EQ(printed.size(), 1u);
    const report::Pages& pages = printed.front();
    ASSERT_EQ(pages.count(), 2) << "two A4 pages";
    for (const report::Page& p : pages)
        EXPECT_FALSE(p.isLandscape());
    // The text covers the whole PDF in spite of the variable's name, which is why ＮＯ．２ is expected
    // in it as well.
    const QString page1 = pdfText(pages, QStringLiteral("record1.pdf"));
    for (const char16_t* t :
        { u"訪問看護記録書Ⅰ", u"ＮＯ．１", u"ＮＯ．２", u"山田花子", u"看護一郎", u"令和02年06月03日（水）",
            u"09時30分～10時15分", u"脳梗塞後遺症", u"昭和15年01月02日", u"(80歳)" })
        EXPECT_TRUE(page1.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
    EXPECT_EQ(pages[1].findText(QStringLiteral("ＮＯ．２")) != nullptr, true)
        << "ＮＯ．２ heads the second page";
    // One circle of the ADL on the second page: 入浴 (fourth column), 全面介助 (third row).
    std::vector<const report::ShapeItem*> circles;
    for (const report::ShapeItem* s : pages[1].shapes())
        if (s->kind == report::ShapeKind::Ellipse)
            circles.push_back(s);
    // Exactly one circle also proves that the options left unchosen draw none.
    ASSERT_EQ(circles.size(), 1u);
    const report::TextItem* bath = pages[1].findText(QStringLiteral("入　浴"));
    const report::TextItem* full = pages[1].findText(QStringLiteral("全面介助"));
    ASSERT_TRUE(bath && full);
    // The circle is tested against the printed labels and not against fixed coordinates: its
    // centre has to lie within the width of the column heading and the height of the row label. A
    // shift of the whole table therefore does not break the test.
    EXPECT_TRUE(bath->rect.left() < circles[0]->rect.center().x()
        && circles[0]->rect.center().x() < bath->rect.right());
    EXPECT_TRUE(full->rect.top() < circles[0]->rect.center().y()
        && circles[0]->rect.center().y() < full->rect.bottom());
    // The sex circle over 女 on the first page.
    int firstPageCircles = 0;
    for (const report::ShapeItem* s : pages[0].shapes())
        firstPageCircles += s->kind == report::ShapeKind::Ellipse;
    EXPECT_EQ(firstPageCircles, 1);

    // The next preparation starts from this record.
    choose("0001", [&](Form6* e) {
        // This editor works on a new row copied from the saved one, so the values seen here come
        // from the copy.
        EXPECT_EQ(e->imText1[3]->text(), QStringLiteral("看護一郎"));
        EXPECT_EQ(e->imNumber1[0]->text(), QStringLiteral("82"));
        EXPECT_EQ(e->imNumber1[1]->text(), QStringLiteral("0")) << "an empty age shows 0";
        EXPECT_TRUE(e->Option1[14]->isChecked());
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(f06(), 1) << "closed unchanged: the second preparation is gone";
}

// Whether closing keeps the prepared row: kept once it was written.
TEST_F(RecordOne, ClosingRemovesThePreparedRowUnlessItWasWritten)
{
    // The flags say what is done in the editor before it is closed, answers is what the message
    // boxes are told, and asked is the full list of questions expected.
    struct Case {
        const char* name;
        bool edit;
        bool save;
        bool print;
        std::vector<int> answers;
        QStringList asked;
        bool kept;
    };
    const QString q = QStringLiteral("データを保存しますか？");
    // Saving asks once, and the closing after it asks nothing more. Printing writes pending edits
    // without a question, so the row is kept; printing without edits writes nothing, and the row
    // goes when the editor closes.
    const Case cases[] = {
        { "unchanged", false, false, false, {}, {}, false },
        { "changed, No", true, false, false, { vbNo }, { q }, false },
        { "changed, Yes", true, false, false, { vbYes }, { q }, true },
        { "saved, then closed", true, true, false, { vbYes }, { q }, true },
        { "printed unchanged", false, false, true, {}, {}, false },
        { "printed with edits", true, false, true, {}, {}, true },
    };
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text differs in each case because a kept row is copied into the next preparation.
        // The same text again would be no change and would leave 保存 disabled.
        const QString typed = QStringLiteral("区役所%1").arg(++n);
        const int before = f06();
        ScriptedMessages msgs;
        for (int a : c.answers)
            msgs.then(a);
        qint32 key = -1;
        choose("0002", [&](Form6* e) {
            key = e->key();
            if (c.edit) {
                type(e, e->imText1[41], typed);
                EXPECT_TRUE(e->comCom[1]->isEnabled());
            }
            if (c.save)
                QTest::mouseClick(e->comCom[1], Qt::LeftButton);
            if (c.print)
                QTest::mouseClick(e->comCom[2], Qt::LeftButton);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        EXPECT_EQ(msgs.prompts(), c.asked);
        EXPECT_EQ(f06(), before + (c.kept ? 1 : 0));
        if (c.kept) {
            EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("t41"), key), typed);
        }
    }
    // Cancel keeps the editor open with its edits; No then closes.
    ScriptedMessages msgs;
    // Both answers are queued at once: Cancel for the first attempt to close, No for the second.
    msgs.then(vbCancel).then(vbNo);
    choose("0002", [&](Form6* e) {
        type(e, e->imText1[42], QStringLiteral("担当"));
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->imText1[42]->text(), QStringLiteral("担当"));
        // Closing the window directly goes through the same question as the close button, which
        // makes two prompts in all.
        e->close();
    });
    EXPECT_EQ(msgs.prompts().size(), 2);
}

// An emptied date or time is stored empty; "No" on Save empties the screen
// before the row is read again, so nothing discarded stays to be saved.
TEST_F(RecordOne, EmptiedDatesAreStoredEmptyAndNoDiscardsEverything)
{
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    // Inserted after the search and before the choice, so the editor opens on a copy of this row,
    // with a start time and no end time.
    exec(
        QStringLiteral("INSERT INTO f06 (key_id, pat_id, d01, d02, o40, t03) VALUES (0, 1, ?, ?, 0, '前任')"),
        { date("2020-05-01"), Value(DateTime::fromTime(QTime(9, 0))) });
    ScriptedMessages msgs;
    msgs.then(vbNo).then(vbYes);
    qint32 key = -1;
    choose("0001", [&](Form6* e) {
        key = e->key();
        EXPECT_EQ(e->imDate1[1]->date(), QDate(2020, 5, 1));
        // Discarded: an option and a time typed into the empty end time.
        showTabOf(e, e->Option1[12]);
        QTest::mouseClick(e->Option1[12], Qt::LeftButton);
        e->imTime1[1]->setFocus();
        e->imTime1[1]->setTime(QTime(11, 0));
        leave(e);
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        // No at 保存 does not mean going on with the edits: it throws them away and loads the row
        // again. The start time of 9:00 returns, and the end time is empty once more.
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // No
        EXPECT_FALSE(e->Option1[12]->isChecked()) << "the discarded option is gone";
        EXPECT_TRUE(e->imTime1[1]->isNull()) << "the discarded time is gone";
        EXPECT_EQ(e->imDate1[0]->date(), QDate(1940, 1, 2));
        EXPECT_EQ(e->imTime1[0]->time(), QTime(9, 0));
        EXPECT_FALSE(e->comCom[1]->isEnabled());
        // Emptied and saved: the row is empty too.
        e->imDate1[1]->setFocus();
        // F2 empties the date field; the same key empties the time field below.
        QTest::keyClick(e->imDate1[1], Qt::Key_F2);
        e->imTime1[0]->setFocus();
        QTest::keyClick(e->imTime1[0], Qt::Key_F2);
        leave(e);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // Yes
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    // Empty fields must overwrite the copied date and time, so both columns end as "-", while t03,
    // which was not touched, keeps 前任 through the discard and the save.
    EXPECT_EQ(
        row(QStringLiteral("f06"), QStringLiteral("d01, d02, o50, t03"), key), QStringLiteral("- - 0 前任"));
}

// Save follows real changes only, and the keyboard reaches every tab.
TEST_F(RecordOne, OnlyARealChangeEnablesSaveAndTabsFollowTheFocus)
{
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    choose("0001", [&](Form6* e) {
        e->imText1[2]->setFocus();
        // Lets the pending focus events run, since the colour is set in answer to them.
        QApplication::processEvents();
        EXPECT_EQ(e->imText1[2]->palette().color(QPalette::Base), documents::DocumentEditor::focusColor());
        leave(e);
        EXPECT_NE(e->imText1[2]->palette().color(QPalette::Base), documents::DocumentEditor::focusColor());
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "a visit without a change";
        // The text is compared with what it was on entry, so a character typed and deleted again
        // is no change.
        e->imText1[2]->setFocus();
        QTest::keyClicks(e->imText1[2], QStringLiteral("9"));
        QTest::keyClick(e->imText1[2], Qt::Key_Backspace);
        leave(e);
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "typed and restored";
        e->Combo1[0]->setFocus();
        QApplication::processEvents();
        // The key changes the list from 女 to 男 at once, but the change counts only when the focus
        // leaves the list.
        QTest::keyClick(e->Combo1[0], Qt::Key_Up);
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "a list counts when it is left";
        leave(e);
        EXPECT_TRUE(e->comCom[1]->isEnabled()) << "the sex was changed";
        EXPECT_EQ(e->Combo1[0]->currentText(), QStringLiteral("男"));
        e->Combo1[0]->setFocus();
        QTest::keyClick(e->Combo1[0], Qt::Key_Down);
        leave(e);
        win::ScriptedMessages msgs;
        // No reloads the row and leaves the editor clean, so the part about the tabs starts
        // without pending changes.
        msgs.then(vbNo);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_FALSE(e->comCom[1]->isEnabled());

        // Tab from the last field of the second tab goes to the third tab.
        e->SSTab1->setCurrentIndex(1);
        e->imMemo1[34]->setFocus();
        QApplication::processEvents();
        // The next field lies on a tab that is not shown, so the tab has to change together with
        // the focus.
        QTest::keyClick(e->imMemo1[34], Qt::Key_Tab);
        EXPECT_EQ(e->SSTab1->currentIndex(), 2);
        EXPECT_TRUE(e->imMemo1[35]->hasFocus());
        // Here the focus is set without showing the tab first, and the editor is expected to bring
        // the tab forward by itself.
        e->imText1[41]->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(e->SSTab1->currentIndex(), 3);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
}

// Two ticked patients print four pages in one preview; their rows stay.
TEST_F(RecordOne, TickedPatientsPrintIntoOnePreview)
{
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    // The lines below address rows 1 and 2, so the test stops here if the search found anything
    // else.
    ASSERT_EQ(w->vasList->maxRows(), 2);
    ScriptedMessages msgs;
    w->vasList->setChecked(1, 1, true);
    w->vasList->setChecked(1, 2, true);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_TRUE(msgs.prompts().isEmpty());
    ASSERT_EQ(batchPages.size(), 1u);
    // Two pages for each of the two patients, joined in one preview.
    EXPECT_EQ(batchPages[0].count(), 4);
    EXPECT_EQ(f06(), 2) << "the printed rows are kept";
    const QString text = pdfText(batchPages[0], QStringLiteral("batch.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("佐藤一郎")) && text.contains(QStringLiteral("山田花子")));

    // Nothing ticked: asked first; Yes ticks and prints everyone listed.
    for (int r = 1; r <= 2; ++r)
        w->vasList->setChecked(1, r, false);
    msgs.then(vbYes);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("対象者が選択されていません。\r\n全員を印刷しますか？"));
    ASSERT_EQ(batchPages.size(), 2u);
    EXPECT_EQ(batchPages[1].count(), 4);
    // The second batch prepares a new row for each patient instead of printing the first ones
    // again: 2 + 2 = 4.
    EXPECT_EQ(f06(), 4);
}

// A print whose run fails (the engine cannot finish its pages) is told with
// its cause, from the editor's 印刷 and from the chooser's batch print alike,
// and no preview of the pages laid out until then passes as the print; the
// batch names the patient whose document failed and ends there.
TEST_F(RecordOne, APrintWhoseRunFailsIsToldAndShowsNoPreview)
{
    const QString cause = QStringLiteral("ページを組めませんでした。");
    // Set before anything prints, so it reaches both the editor's print and the batch.
    setDocumentPrintFaultForTests(cause);
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ScriptedMessages msgs;
    choose("0001", [&](Form6* e) {
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        EXPECT_TRUE(e->isVisible()) << "the editor stays open";
        // Nothing was edited, so closing asks no question and removes the prepared row. That
        // leaves the row count at the end to the batch alone.
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_TRUE(printed.empty());

    w->vasList->setChecked(1, 1, true);
    w->vasList->setChecked(1, 2, true);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_TRUE(batchPages.empty());
    // One message from the editor and one from the batch. If the batch went on after 佐藤, the first
    // patient listed, the second ticked patient would add a third.
    ASSERT_EQ(msgs.asked().size(), 2) << msgs.prompts().join(u'|').toStdString();
    EXPECT_EQ(msgs.prompts()[0], QStringLiteral("印刷できませんでした\r\n") + cause);
    EXPECT_EQ(msgs.prompts()[1], QStringLiteral("印刷できませんでした\r\n0002 佐藤一郎\r\n") + cause);
    for (const win::MsgBoxRequest& box : msgs.asked())
        EXPECT_EQ(box.icon(), win::vbCritical);
    EXPECT_EQ(f06(), 1) << "the batch ended at the first patient listed";
}

// The batch preview of every document type, and the PDF saved from it,
// carry the name the document's own print carries, never the container's.
TEST_F(RecordOne, TheBatchPreviewAndItsPdfAreNamedByTheDocument)
{
    exec(QStringLiteral("UPDATE m_pvd SET svc31_flg='2'"));
    // In batch, an information document or a report is made only for a patient who already has one
    // of the month. Without these two June rows, there would be nothing to preview for these
    // types.
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00) VALUES (0, 1, ?)"), { date("2020-06-05") });
    exec(QStringLiteral("INSERT INTO f07 (key_id, pat_id, d02, form_type) VALUES (0, 1, ?, '1')"),
        { date("2020-06-01") });
    struct Case {
        int type;
        QString single; // the name of the document's own print
    };
    // The expected names are taken from the print classes themselves and then compared with
    // DocumentName(), so the two sources cannot drift apart unnoticed.
    const Case cases[] = {
        { kDocInfo, rptF5().documentName },
        { kDocRecord1, rptF6().documentName },
        { kDocCarePlan, rptF8KaigoH3004().documentName },
        { kDocReport, rptF7KaigoH3004().documentName },
        { kDocGuidance, rptF4b().documentName },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.single, DocumentName(c.type));
        // The chooser as the menu shows it, with its own preview.
        w = frmSelectPat4Report::instance();
        w->setReportType(c.type);
        w->show();
        // June is the month of the seeded rows; the chooser would otherwise stay on the month it
        // opens with.
        w->setChosenMonth(QDate(2020, 6, 1));
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
        w->vasList->setChecked(1, rowOf("0001"), true);
        QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
        auto* preview = w->findChild<report::PreviewDialog*>();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), c.single);

        // Each type writes a file of its own, so a PDF left by the round before cannot be read in
        // its place.
        const QString pdf = dir.file(QStringLiteral("batch%1.pdf").arg(c.type));
        win::ScriptedFileDialogs files;
        files.then(pdf);
        ASSERT_TRUE(preview->savePdf());
        ASSERT_EQ(files.asked().size(), 1);
        // The dialog has to offer a name made from the document's name, although the scripted
        // answer then sends the file to the test folder.
        EXPECT_EQ(files.asked()[0].fileName, report::PdfFilePathFor(c.single, report::DocumentsFolder()));
        // The title is read from the finished file with the external program pdfinfo, which has to
        // be installed: if it does not start, its output is empty and the check below fails. The
        // encoding is given because the names are Japanese.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf });
        info.waitForFinished(60000);
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("Title:\\s+") + c.single + u'\n')));
        // Deleting the chooser takes its preview along, so findChild() in the next round cannot
        // return the one of this round.
        delete w.data();
    }
}

// The information document's chooser also asks for the recipient of the
// patient's newest information document; an older one does not count.
TEST_F(RecordOne, TheRecipientListsThePatientsWhoseNewestDocumentNamesIt)
{
    // Patient 2 has two documents, 新宿区 and then 中野区. The later row decides, so a search for 新宿区
    // must leave this patient out.
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, t14) VALUES (0, 1, '新宿区'), (0, 2, '新宿区'), "
                        "(0, 2, '中野区'), (0, 3, '新宿区')"));
    open(kDocInfo);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("「訪問看護の情報提供書」 作成 利用者選択画面"));
    EXPECT_TRUE(w->cmbJouhouTeikyousaki->isVisibleTo(w));
    // Patient 3 is hidden and would otherwise be missing for a reason that has nothing to do with
    // the recipient.
    w->chkAll->setValue(1);
    w->cmbJouhouTeikyousaki->setEditText(QStringLiteral("新宿区"));
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList { "0003 鈴木次郎", "0001 山田花子" }));
    // The percent sign matches only itself, so 新宿% does not find 新宿区.
    w->cmbJouhouTeikyousaki->setEditText(QStringLiteral("新宿%"));
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());
    // The 4 are the seeded information documents; f06 adds none.
    EXPECT_EQ(f06() + count("f05"), 4) << "searching prepares nothing";
}

// Alt and a letter inside a field presses the letter's button or nothing,
// and the field never takes the letter: 保存 is still disabled while the
// focus has not left the field, so Alt+S does nothing; Alt+P prints (and so
// saves) and Alt+C closes with the save question.
TEST_F(RecordOne, AltAndALetterInAFieldPressesItsButtonAndNeverTypes)
{
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ScriptedMessages msgs;
    // The single answer is meant for closing. Printing saves without a question, so an extra
    // prompt would show in the list compared at the end.
    msgs.then(vbYes);
    qint32 key = -1;
    choose("0001", [&](Form6* e) {
        key = e->key();
        controls::ImText* nurse = e->imText1[3]; // 看護師等 氏名
        nurse->setFocus();
        // The keys go straight to the field and the focus stays there, unlike with type(), after
        // which 保存 is enabled.
        QTest::keyClicks(nurse, QStringLiteral("abc"));
        QTest::keyClick(nurse, 's', Qt::AltModifier);
        EXPECT_EQ(nurse->text(), QStringLiteral("abc"));
        EXPECT_FALSE(e->comCom[1]->isEnabled()) << "保存 waits for the focus to leave the field";

        QTest::keyClick(nurse, 'p', Qt::AltModifier);
        // The button may act only after the key event has returned, so the test waits up to two
        // seconds for the result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !printed.empty(); }, 2000)) << "Alt+P prints";
        EXPECT_EQ(nurse->text(), QStringLiteral("abc"));

        nurse->setFocus();
        // Moves the cursor to the end before typing, so that the d follows abc.
        nurse->end(false);
        QTest::keyClicks(nurse, QStringLiteral("d"));
        QTest::keyClick(nurse, 'c', Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !e->isVisible(); }, 2000)) << "Alt+C closes";
        EXPECT_EQ(nurse->text(), QStringLiteral("abcd"));
    });
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("データを保存しますか？") });
    EXPECT_EQ(printed.size(), 1u);
    // The final d was typed after the print, so it reached the row through the Yes given on
    // closing.
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("t03"), key), QStringLiteral("abcd"));
}

TEST_F(RecordOne, WithoutAnOwnOfficeOfTheServiceNothingCanBeChosen)
{
    exec(QStringLiteral("UPDATE m_pvd SET svc00_flg='1'"));
    // Set up before open(), because the message already appears while the chooser is opening.
    ScriptedMessages msgs;
    open();
    EXPECT_EQ(
        msgs.prompts(), QStringList { QStringLiteral("該当するサービスを提供する自事業所がありません") });
    EXPECT_FALSE(w->cmdJob[0]->isEnabled());
    EXPECT_FALSE(w->cmdSearch->isEnabled());
    // The batch button still answers without an own office. The queued Yes is there for the
    // question asked when no one is ticked, and the run then reports that there was nothing to
    // print.
    msgs.then(vbYes);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("印刷対象がありませんでした。"));
    EXPECT_TRUE(batchPages.empty());
}

} // namespace
} // namespace tvn::documents
