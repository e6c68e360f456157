// The care plan as the user reaches it: the document chooser, 選択 with the
// editor Form8, its problem/solution list with the states of its lines, the
// form type, the authors, the hidden plan history and the print.

#include "documents/DocumentKinds.h"
#include "documents/Form8.h"
#include "documents/frmKeikakushoRireki.h"
#include "tests/documents/ChooserFixture.h"
#include "tests/support/ScreenFit.h"

namespace tvn::documents {
namespace {

using test::date;
using test::text;
using win::ScriptedMessages;
using win::vbNo;
using win::vbYes;

// Drives Form8 through its controls and compares two views of a plan's lines: lines() reads the
// editor's list with its unsaved states, storedLines() reads the f08sub rows in the database. In
// the editor comCom[1] saves, comCom[0] closes, comCom[2] prints, comVsf[0] adds a line and
// comVsf[1] deletes the current one.
class CarePlanScreen : public test::FormTypeChooserTest {
protected:
    void openPlans() { openAt(kDocCarePlan, QDate(2020, 6, 1)); }
    // Returns after the editor has closed, so drive may capture the test's locals by reference. An
    // ASSERT that fails within drive leaves only drive; the test itself goes on with whatever was
    // set until then.
    void plan(const char* code, const std::function<void(Form8*)>& drive) { choose<Form8>(code, drive); }

    static void typeMemo(Form8* e, controls::ImTextMulti* m, const QString& text)
    {
        // The focus goes into the field before the text is set and out of it afterwards, so the
        // editor sees the same focus changes as when a user types.
        showTabOf(e, m);
        m->setFocus();
        QApplication::processEvents();
        m->setText(text);
        leave(e);
    }
    // A new line through 追　　加 with the date typed as the user types it
    // (era text, or nothing) and its two texts.
    static void addLine(Form8* e, const QString& typedDate, const QString& problem, const QString& evaluation)
    {
        // The date is sent as key strokes to imDate2, the two texts are set whole. Moving the
        // focus from field to field, and at last to the buttons, is part of the entry, so keep
        // this order.
        showTabOf(e, e->comVsf[0]);
        QTest::mouseClick(e->comVsf[0], Qt::LeftButton);
        EXPECT_TRUE(e->imDate2->hasFocus()) << "追加 goes to the date";
        if (!typedDate.isEmpty())
            QTest::keyClicks(e->imDate2, typedDate);
        e->imText2->setFocus();
        QApplication::processEvents();
        e->imText2->setText(problem);
        e->imText3->setFocus();
        QApplication::processEvents();
        e->imText3->setText(evaluation);
        leave(e);
    }
    // The list's lines as "state date|problem|evaluation".
    static QStringList lines(Form8* e)
    {
        // Row 0 is the heading, so a plan without lines gives an empty list. The leading digit is
        // the line's state, as the tests below expect it: 0 as stored, 1 added since the last
        // save, 2 stored but edited.
        QStringList out;
        for (int r = 1; r < e->vsFlexArray1->rows(); ++r)
            out << e->vsFlexArray1->textMatrix(r, Form8::kColEdit) + u' '
                    + e->vsFlexArray1->textMatrix(r, Form8::kColDate) + u'|'
                    + e->vsFlexArray1->textMatrix(r, Form8::kColProblem) + u'|'
                    + e->vsFlexArray1->textMatrix(r, Form8::kColEvaluation);
        return out;
    }
    static void selectLine(Form8* e, int row)
    {
        // Rows count from 1 below the heading. The events are processed so that the fields under
        // the list show the selected line before the caller reads or edits them.
        showTabOf(e, e->vsFlexArray1);
        e->vsFlexArray1->setFocus();
        e->vsFlexArray1->select(row, Form8::kColProblem);
        QApplication::processEvents();
    }
    // Takes the plan's ID, not its key_id. SQLite sorts null dates first, so undated lines lead;
    // lines of the same day follow in the order of their IDs.
    QStringList storedLines(qint32 planId)
    {
        return rows(QStringLiteral("f08sub"), QStringLiteral("d00, t00, t01"), QStringLiteral("F8_ID=?"),
            { planId }, QStringLiteral("d00, ID"));
    }
    // The lines hang on f08.ID while the editor knows the plan by key_id, so this turns one into
    // the other. Without such a plan row() gives "none", which converts to 0.
    qint32 planIdOf(qint32 key) { return row(QStringLiteral("f08"), QStringLiteral("ID"), key).toInt(); }
};

// A plan is prepared, filled with goals and lines, saved and closed; the
// next preparation shows it again with its lines, which the user edits,
// deletes and adds to; the earlier plan's lines stay as they were.
TEST_F(CarePlanScreen, LinesAreAddedEditedDeletedAndShownAgain)
{
    openPlans();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("「訪問看護計画書」 作成 利用者選択画面"));
    // An answer is queued with then() before the click that raises the question, and prompts()
    // keeps the questions that were asked.
    ScriptedMessages msgs;
    qint32 first = -1;
    plan("0001", [&](Form8* e) {
        // The key is taken while the editor is open, since the database checks after plan() need
        // it.
        first = e->key();
        EXPECT_EQ(e->windowTitle(), QStringLiteral("訪問看護計画書"));
        EXPECT_EQ(e->imText1[0]->text(), QStringLiteral("山田花子"));
        EXPECT_EQ(e->imText1[3]->text(), QStringLiteral("訪問看護ステーション本店"));
        EXPECT_EQ(e->imText1[2]->text(), QStringLiteral("管理太郎"));
        // The fixture's care level 21 runs from April 2020 to March 2021 and so covers the chosen
        // June; the option's index 4 is what the save writes to o10.
        EXPECT_TRUE(e->Option1[4]->isChecked()) << "要介護1, the month's care level";
        EXPECT_TRUE(e->Option2[0]->isChecked()) << "long-term care for a care level without the diseases";
        // The chosen month is June, but a plan with no earlier one to copy from takes the fixed
        // clock's day.
        EXPECT_EQ(e->imDate1[1]->date(), QDate(2020, 7, 9)) << "dated today";
        EXPECT_EQ(e->vsFlexArray1->rows(), 1) << "only the heading";
        EXPECT_FALSE(e->comVsf[1]->isEnabled()) << "削除 needs a line";
        EXPECT_FALSE(e->comCom[1]->isEnabled());

        shot("care_plan_opened");
        const Form8 fresh;
        EXPECT_TRUE(test::FitsA1366x768Screen(fresh, *e));
        typeMemo(e, e->imMemo1[5], QStringLiteral("転倒せずに自宅で過ごせる"));
        // R2 is the second year of 令和, 2020; the list shows the same day with two-digit numbers,
        // and the database keeps it as 2020-06-03.
        addLine(e, QStringLiteral("R2/6/3"), QStringLiteral("転倒の危険がある"), QStringLiteral("継続"));
        addLine(e, QString(), QStringLiteral("服薬の管理"), QString());
        shot("care_plan_lines");
        showTabOf(e, e->imText1[10]);
        shot("care_plan_hygiene");
        // Until the plan is opened anew the list keeps the order of entry, with the undated line
        // last.
        EXPECT_EQ(
            lines(e), (QStringList { "1 令和 02 年 06 月 03 日|転倒の危険がある|継続", "1 |服薬の管理|" }));
        EXPECT_TRUE(e->comVsf[1]->isEnabled());
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_EQ(
            lines(e), (QStringList { "0 令和 02 年 06 月 03 日|転倒の危険がある|継続", "0 |服薬の管理|" }))
            << "saved lines are stored";
        // No answer is queued here: the save just before left nothing changed, so closing asks
        // nothing. The count of prompts at the end relies on it.
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("t05, o10, form_type, d01"), first),
        QStringLiteral("転倒せずに自宅で過ごせる 4 1 2020-07-09"));
    // The undated line has "-" for its null date and ends with a blank, because the evaluation
    // left empty is stored as empty text and not as null.
    EXPECT_EQ(
        storedLines(planIdOf(first)), (QStringList { "- 服薬の管理 ", "2020-06-03 転倒の危険がある 継続" }))
        << "a line without a date comes first";

    qint32 second = -1;
    plan("0001", [&](Form8* e) {
        second = e->key();
        EXPECT_EQ(e->imMemo1[5]->toPlainText(), QStringLiteral("転倒せずに自宅で過ごせる"));
        // The new plan starts with copies of the earlier lines, in state 0 because the preparation
        // has already stored them, and now in date order.
        EXPECT_EQ(
            lines(e), (QStringList { "0 |服薬の管理|", "0 令和 02 年 06 月 03 日|転倒の危険がある|継続" }));
        EXPECT_EQ(e->imText2->toPlainText(), QStringLiteral("服薬の管理")) << "the first line is current";
        // Edit the second line, delete the first, add a third.
        selectLine(e, 2);
        EXPECT_EQ(e->imText2->toPlainText(), QStringLiteral("転倒の危険がある"));
        e->imText3->setFocus();
        QApplication::processEvents();
        e->imText3->setText(QStringLiteral("改善"));
        leave(e);
        // An edit takes the stored line from state 0 to 2.
        EXPECT_EQ(lines(e).last(), QStringLiteral("2 令和 02 年 06 月 03 日|転倒の危険がある|改善"));
        // Once row 1 is deleted, the edited line moves up into its place and becomes the current
        // one, which the next check reads from imText2.
        selectLine(e, 1);
        QTest::mouseClick(e->comVsf[1], Qt::LeftButton);
        EXPECT_EQ(e->imText2->toPlainText(), QStringLiteral("転倒の危険がある")) << "the next line shows";
        addLine(e, QStringLiteral("R2/6/20"), QStringLiteral("入浴の介助"), QString());
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton); // asks, Yes saves
    });
    // One save on closing carries out all three changes: the undated line is gone, the edited one
    // is rewritten and the June 20 line is inserted.
    EXPECT_EQ(storedLines(planIdOf(second)),
        (QStringList { "2020-06-03 転倒の危険がある 改善", "2020-06-20 入浴の介助 " }));
    // Had the second plan shared rows with the first instead of copying them, the edit and the
    // deletion would show up here.
    EXPECT_EQ(
        storedLines(planIdOf(first)), (QStringList { "- 服薬の管理 ", "2020-06-03 転倒の危険がある 継続" }))
        << "the earlier plan's lines are its own";
    // Two questions in all: the save in the first editor and the close with changes in the second.
    EXPECT_EQ(msgs.prompts(), (QStringList(2, QStringLiteral("データを保存しますか？"))));
}

// Only the lines changed since the last save are written; a line added and
// deleted before a save writes nothing; a stored line deleted stays when
// the plan is closed without saving.
TEST_F(CarePlanScreen, OnlyChangedLinesAreWritten)
{
    // The newest plan that the preparation copies. Its lines get neither date nor evaluation, so
    // both stay null and the list follows the order of insertion.
    exec(QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id, d01, form_type) VALUES (1, 1, 1, ?, '1')"),
        { date("2020-05-01") });
    for (const char* t : { "一", "二", "三" })
        exec(QStringLiteral("INSERT INTO f08sub (F8_ID, t00) VALUES (1, ?)"), { text(t) });
    openPlans();
    ScriptedMessages msgs;
    qint32 key = -1;
    plan("0001", [&](Form8* e) {
        key = e->key();
        // The heading and the three copied lines; the row numbers used below depend on it.
        ASSERT_EQ(e->vsFlexArray1->rows(), 4);
        // Behind the editor's back the third line's row changes.
        const qint32 third = e->vsFlexArray1->textMatrix(3, Form8::kColId).toInt();
        // The editor still holds an empty evaluation for this line. If the save wrote unchanged
        // lines too, it would replace this text, and the check after closing would fail.
        exec(QStringLiteral("UPDATE f08sub SET t01='他で変更' WHERE ID=?"), { third });
        selectLine(e, 2);
        e->imText2->setFocus();
        QApplication::processEvents();
        e->imText2->setText(QStringLiteral("二の二"));
        leave(e);
        EXPECT_EQ(e->vsFlexArray1->textMatrix(2, Form8::kColEdit), QStringLiteral("2"));
        EXPECT_EQ(e->vsFlexArray1->textMatrix(3, Form8::kColEdit), QStringLiteral("0"));
        addLine(e, QString(), QStringLiteral("消す行"), QString());
        // The line just added is the current one, so the delete button takes that line and leaves
        // the stored ones alone.
        QTest::mouseClick(e->comVsf[1], Qt::LeftButton);
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    const qint32 id = planIdOf(key);
    // The first line keeps its null evaluation ("-") because it was not written. The second was,
    // and its null became empty text, hence the trailing blank.
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("t00, t01"), QStringLiteral("F8_ID=?"), { id }),
        (QStringList { "一 -", "二の二 ", "三 他で変更" }))
        << "the unchanged third line is not written over";

    // A stored line deleted and the plan closed with No: the line stays.
    plan("0001", [&](Form8* e) {
        // This preparation copies the plan saved above, so there are again three lines below the
        // heading; neither the deleted new line nor a second copy came along.
        EXPECT_EQ(e->vsFlexArray1->rows(), 4);
        selectLine(e, 1);
        QTest::mouseClick(e->comVsf[1], Qt::LeftButton);
        // Deleting a stored line is a change by itself and enables the save button, though no line
        // in the list has a new state.
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        msgs.then(vbNo);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    // The two are the plan inserted by the test and the first preparation.
    EXPECT_EQ(count("f08"), 2) << "the unsaved preparation is gone";
    // Here id is still the first preparation, the plan that the second one was copied from; its
    // three lines are counted.
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("COUNT(*)"), QStringLiteral("F8_ID=?"), { id }),
        QStringList { "3" });
}

// Dates typed in any era read back as the same day, and as the same text.
TEST_F(CarePlanScreen, LineDatesOfEveryEraReadBack)
{
    openPlans();
    ScriptedMessages msgs;
    qint32 key = -1;
    plan("0001", [&](Form8* e) {
        key = e->key();
        // The days lie at the edges of the eras: H31/4/30 is the last day of 平成 and R1/5/1, the
        // day after it, the first of 令和. Both fall in 2019, so the era cannot be told from the
        // year alone.
        addLine(e, QStringLiteral("S63/12/31"), QStringLiteral("昭和"), QString());
        addLine(e, QStringLiteral("H31/4/30"), QStringLiteral("平成"), QString());
        addLine(e, QStringLiteral("R1/5/1"), QStringLiteral("令和"), QString());
        // A year typed in the western style is taken as it is, so 2020 is not read as a year of an
        // era.
        addLine(e, QStringLiteral("2020/6/3"), QStringLiteral("西暦"), QString());
        EXPECT_EQ(e->vsFlexArray1->textMatrix(1, Form8::kColDate), QStringLiteral("昭和 63 年 12 月 31 日"));
        EXPECT_EQ(e->vsFlexArray1->textMatrix(3, Form8::kColDate), QStringLiteral("令和 01 年 05 月 01 日"));
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    // The column holds plain calendar days: 昭和 63 is 1925 + 63 = 1988, 平成 31 is 1988 + 31 = 2019.
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("d00, t00"), QStringLiteral("F8_ID=?"),
                  { planIdOf(key) }, QStringLiteral("d00")),
        (QStringList { "1988-12-31 昭和", "2019-04-30 平成", "2019-05-01 令和", "2020-06-03 西暦" }));
    plan("0001", [&](Form8* e) {
        // Sorted by date, the 平成 line is again the second one, this time read from the database
        // and turned back into era text.
        EXPECT_EQ(e->vsFlexArray1->textMatrix(2, Form8::kColDate), QStringLiteral("平成 31 年 04 月 30 日"));
        selectLine(e, 2);
        EXPECT_EQ(e->imDate2->date(), QDate(2019, 4, 30));
        // Only a line was selected, which is no change, so no answer is queued for the close.
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
}

// 精神科 and the insurance choose the form type; the authors belong to
// long-term care and keep their values while hidden.
TEST_F(CarePlanScreen, TheFormTypeFollowsTheInsuranceAndThePsychiatricBox)
{
    // The insurance and the psychiatric box make four types: 1 long-term care, 2 medical, 3
    // psychiatric under long-term care, 4 psychiatric and medical. The test walks 1, 3, 4, 2 and
    // saves after each step.
    openPlans();
    ScriptedMessages msgs;
    qint32 key = -1;
    plan("0001", [&](Form8* e) {
        key = e->key();
        showTabOf(e, e->imText1[10]);
        EXPECT_TRUE(e->imText1[10]->isVisible());
        type(e, e->imText1[10], QStringLiteral("看護花子"));
        QTest::mouseClick(e->chkSakuseishaShokushu[0], Qt::LeftButton);
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        // Each digit of t11 and t13 is one profession box, 2 when ticked and 1 when not. The click
        // on the first box gives 21; the second author's three boxes stay 111.
        EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("form_type, t10, t11, t13"), key),
            QStringLiteral("1 看護花子 21 111"));

        QTest::mouseClick(e->chkSeisinka, Qt::LeftButton);
        EXPECT_TRUE(e->comCom[1]->isEnabled()) << "精神科 alone is a change";
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("form_type"), key), QStringLiteral("3"));

        QTest::mouseClick(e->Option2[1], Qt::LeftButton);
        EXPECT_FALSE(e->imText1[10]->isVisible()) << "医療保険 hides the authors";
        EXPECT_FALSE(e->chkSakuseishaShokushu[0]->isVisible());
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        // The type goes from 3 to 4 while the name and the professions keep their values, so a
        // user who switches the insurance back loses nothing.
        EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("form_type, t10, t11, t13"), key),
            QStringLiteral("4 看護花子 21 111"))
            << "the hidden authors are written unchanged";
        QTest::mouseClick(e->chkSeisinka, Qt::LeftButton);
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("form_type"), key), QStringLiteral("2"));
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });

    // The care level: none chosen is stored as -1; 経過的要介護 is gone from
    // April 2010 and shown before.
    plan("0002", [&](Form8* e) {
        // From here on key is the plan of patient 2, not the one checked above.
        key = e->key();
        EXPECT_TRUE(e->Option2[1]->isChecked()) << "medical for a patient without a care level";
        EXPECT_TRUE(e->Option1[0]->isChecked()) << "自立";
        EXPECT_FALSE(e->Option1[1]->isVisible());
        e->Option1[0]->setFocus();
        // Escape on the focused option clears the whole group, which leaves none of the nine
        // checked; a click could only move the choice.
        QTest::keyClick(e->Option1[0], Qt::Key_Escape);
        leave(e);
        for (int i = 0; i < 9; ++i)
            EXPECT_FALSE(e->Option1[i]->isChecked()) << i;
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("o10"), key), QStringLiteral("-1"));
    // The clock still stands in 2020, so the option's visibility must follow the chosen month and
    // not today.
    w->setChosenMonth(QDate(2010, 3, 1));
    plan("0002", [&](Form8* e) {
        EXPECT_TRUE(e->Option1[1]->isVisible()) << "経過的要介護 before April 2010";
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
}

// The hidden 履歴読込: an earlier plan is previewed and copied into the open
// plan, which stays the plan being edited and printed; the earlier plan's
// rows are not changed.
TEST_F(CarePlanScreen, TheHistoryCopiesAnEarlierPlanIntoTheOpenOne)
{
    // Two plans with fixed IDs, so that the checks at the end can name them as 1 (April) and 2
    // (May).
    exec(QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id, d01, t05, form_type) VALUES (1, 1, 1, ?, "
                        "'四月の目標', '1'), (2, 2, 1, ?, '五月の目標', '1')"),
        { date("2020-04-01"), date("2020-05-01") });
    exec(QStringLiteral(
             "INSERT INTO f08sub (F8_ID, d00, t00) VALUES (1, ?, '四月の問題'), (2, ?, '五月の問題')"),
        { date("2020-04-02"), date("2020-05-02") });
    openPlans();
    ScriptedMessages msgs;
    qint32 key = -1;
    std::vector<report::Pages> previews;
    QStringList history;
    plan("0001", [&](Form8* e) {
        key = e->key();
        // The preparation has copied the newest plan, May; loading April later must therefore
        // replace texts and lines that are already there.
        EXPECT_EQ(e->imMemo1[5]->toPlainText(), QStringLiteral("五月の目標"));
        EXPECT_FALSE(e->cmdLoadHist->isVisibleTo(e)) << "the history is not offered";
        // Queued before the click because the history window is modal: click() does not return
        // until it closes, so the timer has to fire inside the window's own event loop.
        QTimer::singleShot(0, [&] {
            auto* h = qobject_cast<frmKeikakushoRireki*>(QApplication::activeModalWidget());
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->windowTitle(), QStringLiteral("訪問看護計画書履歴"));
            for (int r = 1; r < h->vfaHistory->rows(); ++r)
                history << h->vfaHistory->textMatrix(r, 1);
            // Keeps the preview's pages for the check below instead of showing them in a window.
            h->showPreview = [&](report::Report& design, QWidget*) { previews.push_back(design.pages()); };
            // The newest date stands in row 1, so row 2 is the April plan. The preview comes
            // before the load, which ends the window.
            h->vfaHistory->select(2, 1);
            QTest::mouseClick(h->cmdPreview, Qt::LeftButton);
            QTest::mouseClick(h->cmdLoad, Qt::LeftButton);
        });
        // The button is hidden and cannot be reached by a mouse event, so it is clicked through
        // its method.
        e->cmdLoadHist->click();
        // The editor must be the active window again, or the focus check in addLine would fail
        // after the history window closes.
        e->activateWindow();
        (void)QTest::qWaitForWindowActive(e);
        EXPECT_EQ(e->imMemo1[5]->toPlainText(), QStringLiteral("四月の目標"));
        // State 1 and not 0: the loaded lines are not yet rows of the open plan and are inserted
        // by the next save.
        EXPECT_EQ(lines(e), QStringList { "1 令和 02 年 04 月 02 日|四月の問題|" })
            << "the earlier plan's lines as new lines of the open plan";
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        addLine(e, QString(), QStringLiteral("追加した問題"), QString());
        // Printing stores the changes without a question, so the close after it has nothing to
        // ask; the empty prompts at the end confirm both.
        QTest::mouseClick(e->comCom[2], Qt::LeftButton); // prints: saves first
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(history, (QStringList { "2020/05/01", "2020/04/01" }))
        << "one line per plan date, newest first";
    ASSERT_EQ(previews.size(), 1u);
    const QString preview = pdfText(previews[0], QStringLiteral("history.pdf"));
    EXPECT_TRUE(
        preview.contains(QStringLiteral("四月の目標")) && preview.contains(QStringLiteral("四月の問題")));

    const qint32 id = planIdOf(key);
    // The load must not put the earlier plan's ID or key in place of the open plan's, or the save
    // would overwrite that plan.
    EXPECT_EQ(id, key);
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("t05"), key), QStringLiteral("四月の目標"));
    EXPECT_EQ(storedLines(id), (QStringList { "- 追加した問題 ", "2020-04-02 四月の問題 " }))
        << "the copied May line went, the April line and the added one belong to the open plan";
    // The null evaluation still reads "-" here, while the copy saved in the open plan has empty
    // text: a sign that the earlier rows were not written.
    EXPECT_EQ(storedLines(1), QStringList { "2020-04-02 四月の問題 -" });
    EXPECT_EQ(storedLines(2), QStringList { "2020-05-02 五月の問題 -" });
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("t05"), 1), QStringLiteral("四月の目標"));
    ASSERT_EQ(printed.size(), 1u);
    const QString print = pdfText(printed[0], QStringLiteral("copied.pdf"));
    EXPECT_TRUE(
        print.contains(QStringLiteral("追加した問題")) && print.contains(QStringLiteral("四月の問題")));
    EXPECT_FALSE(print.contains(QStringLiteral("五月の問題")));
    EXPECT_TRUE(msgs.prompts().isEmpty());
}

// The plan's prints from the Print button, in the four form types: their
// titles, goal labels, closing sentences and, for long-term care, the
// authors; the circles of the care level, the birth era, the hygiene
// materials and the professions.
TEST_F(CarePlanScreen, TheFourFormTypesPrintTheirTitlesAndClosingSentences)
{
    // The values behind the circles: o10 4 is 要介護１, t11 21 ticks the first of two professions, t13
    // 122 the second and third of three.
    exec(
        QStringLiteral(
            "INSERT INTO f08 (ID, key_id, pat_id, d01, t05, t06, t07, t10, t11, t12, t13, o10, o20, "
            "form_type, t04) VALUES (1, 1, 1, ?, '自宅で過ごす', '備考の文', '褥瘡の処置', '看護花子', '21', "
            "'理学太郎', '122', 4, '2', '1', '主治医一郎')"),
        { date("2020-05-01") });
    exec(QStringLiteral("INSERT INTO f08sub (F8_ID, d00, t00, t01) VALUES (1, ?, '転倒の危険', '継続')"),
        { date("2020-05-02") });
    struct Case {
        const char* formType;
        bool medical;
        bool psychiatric;
        const char16_t* title;
        const char16_t* goals;
        const char16_t* closing;
    };
    // Medical insurance puts 指定 into the closing sentence; the psychiatric types change the title,
    // shorten the goal label and leave out 又は看護サービスの提供.
    const Case cases[] = {
        { "1", false, false, u"訪問看護計画書", u"看護・リハビリテーションの目標",
            u"上記の訪問看護計画書に基づき訪問看護又は看護サービスの提供を実施いたします。" },
        { "2", true, false, u"訪問看護計画書", u"看護・リハビリテーションの目標",
            u"上記の訪問看護計画書に基づき指定訪問看護又は看護サービスの提供を実施いたします。" },
        { "3", false, true, u"精神科訪問看護計画書", u"看護の目標",
            u"上記の訪問看護計画書に基づき訪問看護を実施いたします。" },
        { "4", true, true, u"精神科訪問看護計画書", u"看護の目標",
            u"上記の訪問看護計画書に基づき指定訪問看護を実施いたします。" },
    };
    openPlans();
    ScriptedMessages msgs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formType);
        // Emptied for each case, so that a size of 1 means this case printed once.
        printed.clear();
        plan("0001", [&](Form8* e) {
            QTest::mouseClick(e->Option2[c.medical ? 1 : 0], Qt::LeftButton);
            // The box is clicked only when its state differs from the case, because a click
            // toggles it and the prepared plan can come with either state.
            if ((e->chkSeisinka->value() == 1) != c.psychiatric)
                QTest::mouseClick(e->chkSeisinka, Qt::LeftButton);
            EXPECT_EQ(e->fncGetFormType(), QString::fromLatin1(c.formType));
            QTest::mouseClick(e->comCom[2], Qt::LeftButton);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        ASSERT_EQ(printed.size(), 1u);
        const report::Pages& pages = printed[0];
        ASSERT_EQ(pages.count(), 1);
        const report::Page& p = pages[0];
        for (const char16_t* t : { c.title, c.goals, c.closing })
            EXPECT_NE(p.findText(QString::fromUtf16(t)), nullptr) << QString::fromUtf16(t).toStdString();
        EXPECT_NE(p.findText(c.medical ? QStringLiteral("患者氏名") : QStringLiteral("利用者氏名")), nullptr);
        // Comparing both sides as booleans checks the presence in long-term care and the absence
        // in medical plans with one line.
        EXPECT_EQ(p.findText(QStringLiteral("作 成 者 ①")) != nullptr, !c.medical)
            << "authors in long-term care";
        EXPECT_EQ(p.findText(QStringLiteral("看護花子")) != nullptr, !c.medical);
        // The date looked for in the PDF is the stored plan's 1 May: a copied plan keeps its date
        // instead of taking today's. Blanks are stripped from the text, so the date reads as one
        // word.
        const QString pdf = pdfText(pages, QStringLiteral("plan_%1.pdf").arg(QLatin1String(c.formType)));
        for (const char16_t* t : { c.title, c.closing, u"転倒の危険", u"自宅で過ごす", u"褥瘡の処置",
                 u"主治医一郎", u"訪問看護ステーション本店", u"令和02年05月01日" })
            EXPECT_TRUE(pdf.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();

        // The circles: 昭 of the birth date, 要介護１, 有 of the hygiene
        // materials and, in long-term care, 看護師, 作業療法士 and 言語聴覚士.
        std::vector<QRectF> circles;
        for (const report::ShapeItem* s : p.shapes())
            if (s->kind == report::ShapeKind::Ellipse)
                circles.push_back(s->rect);
        // Three circles are common to the four types: era, care level and hygiene materials.
        // Long-term care adds the three ticked professions.
        EXPECT_EQ(circles.size(), c.medical ? 3u : 6u);
        // Tells whether a circle's centre lies on a part of a label. The part's left and right
        // edges are found by measuring the text before it and up to its end, so from and length
        // count characters. A missing label gives false, so the check fails instead of crashing.
        const auto circled = [&](const report::TextItem* label, int from, int length) {
            if (!label)
                return false;
            const QRectF r = label->rect;
            const double x0 = r.left() + report::measureText(label->font, label->text.left(from)).width();
            const double x1
                = r.left() + report::measureText(label->font, label->text.left(from + length)).width();
            for (const QRectF& o : circles)
                if (o.center().x() > x0 && o.center().x() < x1 && o.center().y() > r.top()
                    && o.center().y() < r.bottom())
                    return true;
            return false;
        };
        // 昭 is the character at index 9, counting from 0 and including the wide blank at 4 and the
        // dots.
        EXPECT_TRUE(circled(p.findText(QStringLiteral("生年月日　明・大・昭・平")), 9, 1)) << "昭";
        const report::TextItem* kaigo = p.findText(QStringLiteral("要介護"));
        // Several texts may be just １, so those left of 要介護 are passed over and the last one found
        // to its right is taken.
        const report::TextItem* one = nullptr;
        for (const report::TextItem* t : p.texts())
            if (t->text == u"１" && kaigo && t->rect.left() > kaigo->rect.left())
                one = t;
        EXPECT_TRUE(circled(one, 0, 1)) << "要介護１";
        EXPECT_TRUE(circled(p.findText(QStringLiteral("有")), 0, 1));
        if (!c.medical) {
            // 看護師 starts at 4 and 保健師 at 8. With t11 at 21 only the first is circled.
            EXPECT_TRUE(circled(p.findText(QStringLiteral("職種：　看護師・保健師")), 4, 3));
            EXPECT_FALSE(circled(p.findText(QStringLiteral("職種：　看護師・保健師")), 8, 3));
            const report::TextItem* jobs2
                = p.findText(QStringLiteral("職種：　理学療法士・作業療法士・言語聴覚士"));
            // The three professions start at 4, 10 and 16 and are five characters long; t13 at 122
            // leaves the first without a circle.
            EXPECT_FALSE(circled(jobs2, 4, 5));
            EXPECT_TRUE(circled(jobs2, 10, 5));
            EXPECT_TRUE(circled(jobs2, 16, 5));
        }
    }
    EXPECT_TRUE(msgs.prompts().isEmpty());
}

// A long plan runs over as many pages as its lines need, each page with the
// header and the footer block, and no page without lines.
TEST_F(CarePlanScreen, ALongPlanRepeatsItsHeaderAndFooterOnEveryPage)
{
    struct Case {
        int lines;
        const char* formType;
        // Lines expected on each page; its size is the number of pages. 14 and 28 fill their pages
        // exactly and must not start an empty one, 15 goes one line over. The plan without lines
        // has a 1 that stands for its single page.
        std::vector<int> perPage;
    };
    // A long-term-care page holds 14 lines, a medical one 16.
    const Case cases[] = {
        { 0, "1", { 1 } },
        { 14, "1", { 14 } },
        { 15, "1", { 14, 1 } },
        { 28, "1", { 14, 14 } },
        { 40, "1", { 14, 14, 12 } },
        { 40, "2", { 16, 16, 8 } },
    };
    openPlans();
    ScriptedMessages msgs;
    int plans = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 lines, form type %2")
                         .arg(c.lines)
                         .arg(QLatin1String(c.formType))
                         .toStdString());
        ++plans;
        // The plans get IDs from 1001 up and share one patient and date; each print must show the
        // lines of the plan just inserted.
        exec(QStringLiteral(
                 "INSERT INTO f08 (ID, key_id, pat_id, d01, t05, form_type) VALUES (?, ?, 2, ?, '目標', ?)"),
            { 1000 + plans, 1000 + plans, date("2020-06-01"), text(c.formType) });
        for (int i = 1; i <= c.lines; ++i)
            exec(QStringLiteral("INSERT INTO f08sub (F8_ID, d00, t00, t01) VALUES (?, ?, ?, '評価')"),
                { 1000 + plans, Value(DateTime::fromDate(QDate(2020, 6, 1).addDays(i / 2))),
                    QStringLiteral("問題%1").arg(i, 2, 10, QLatin1Char('0')) });
        printed.clear();
        // No option is clicked, so the print takes the form type that the stored plan carries.
        plan("0002", [&](Form8* e) {
            QTest::mouseClick(e->comCom[2], Qt::LeftButton);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        ASSERT_EQ(printed.size(), 1u);
        const report::Pages& pages = printed[0];
        ASSERT_EQ(pages.count(), int(c.perPage.size()));
        // Runs on over the pages, so a line that is lost, repeated or out of order at a page break
        // shows up as a wrong number.
        int line = 0;
        for (int n = 0; n < pages.count(); ++n) {
            SCOPED_TRACE(n + 1);
            const report::Page& p = pages[n];
            EXPECT_NE(p.findText(QStringLiteral("訪問看護計画書")), nullptr) << "the header";
            EXPECT_NE(p.findText(QStringLiteral("佐藤一郎")), nullptr);
            EXPECT_NE(p.findText(QStringLiteral("目標")), nullptr);
            const report::TextItem* closing = nullptr;
            // Compares only the beginning of the sentence, which the form types have in common.
            for (const report::TextItem* t : p.texts())
                if (t->text.startsWith(QStringLiteral("上記の訪問看護計画書に基づき")))
                    closing = t;
            ASSERT_NE(closing, nullptr) << "the footer block";
            const report::TextItem* station = p.findText(QStringLiteral("訪問看護ステーション本店"));
            ASSERT_NE(station, nullptr);
            int onPage = 0;
            // The inserted problems have four characters, 問題01 to 問題40; the length keeps longer
            // texts that begin with the same word out of the count.
            for (const report::TextItem* t : p.texts())
                if (t->text.startsWith(QStringLiteral("問題")) && t->text.size() == 4) {
                    ++onPage;
                    EXPECT_EQ(t->text, QStringLiteral("問題%1").arg(++line, 2, 10, QLatin1Char('0')));
                    EXPECT_LT(t->rect.bottom(), closing->rect.top()) << "the lines stay above the block";
                }
            // A plan without lines has none to count, so 1 is put in to match its table entry; the
            // page itself was checked above.
            EXPECT_EQ(c.lines == 0 ? 1 : onPage, c.perPage[std::size_t(n)]);
        }
        EXPECT_EQ(line, c.lines);
        if (c.lines == 40 && QLatin1String(c.formType) == QLatin1String("1")) {
            const QString pdf = pdfText(pages, QStringLiteral("plan_40_lines.pdf"));
            // With blanks removed, the caption and the name join into one word, which the header
            // prints once on each of the three pages.
            EXPECT_EQ(pdf.count(QStringLiteral("利用者氏名佐藤一郎")), 3) << "the header on each page";
            EXPECT_EQ(pdf.count(QStringLiteral("上記の訪問看護計画書に基づき")), 3)
                << "the footer on each page";
            EXPECT_TRUE(pdf.contains(QStringLiteral("問題40")));
        }
    }
    EXPECT_TRUE(msgs.prompts().isEmpty());
}

// Ticked patients' plans go into one preview, each plan on its own pages.
TEST_F(CarePlanScreen, TickedPatientsPlansPrintIntoOnePreview)
{
    exec(QStringLiteral(
             "INSERT INTO f08 (ID, key_id, pat_id, d01, t05, form_type) VALUES (1, 1, 1, ?, '花子の目標', "
             "'1'), (2, 2, 2, ?, '一郎の目標', '2')"),
        { date("2020-05-01"), date("2020-05-01") });
    openPlans();
    ScriptedMessages msgs;
    // Column 1 holds the tick box; both listed patients are ticked.
    w->vasList->setChecked(1, 1, true);
    w->vasList->setChecked(1, 2, true);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    // One preview with two pages, not one preview for each patient.
    ASSERT_EQ(batchPages.size(), 1u);
    ASSERT_EQ(batchPages[0].count(), 2);
    // The plan of patient 2 comes first despite the higher code, which agrees with the kana order
    // of the names, さとう before やまだ.
    EXPECT_NE(batchPages[0][0].findText(QStringLiteral("一郎の目標")), nullptr);
    EXPECT_NE(batchPages[0][0].findText(QStringLiteral("患者氏名")), nullptr) << "the medical layout";
    EXPECT_NE(batchPages[0][1].findText(QStringLiteral("花子の目標")), nullptr);
    EXPECT_NE(batchPages[0][1].findText(QStringLiteral("作 成 者 ①")), nullptr);
    // The two inserted plans and one prepared for each ticked patient.
    EXPECT_EQ(count("f08"), 4) << "the printed plans are kept";
    EXPECT_TRUE(msgs.prompts().isEmpty());
}

} // namespace
} // namespace tvn::documents
