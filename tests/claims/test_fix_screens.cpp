/*
 * Drives the fixing screen, the claim chooser and the editors behind it with simulated clicks and
 * keys, then compares what the windows show with what the database holds. Control runs as it does
 * for a user: a search fills the grid, a button starts the fixing or opens the chooser, the
 * chooser opens an editor, and closing a window shows the one before it again. Message boxes are
 * answered from a script shared by the fixture, so the answers must be queued before the click
 * that raises them. Refusals by the database are produced with SQLite triggers that abort a
 * statement.
 */
#include "claims/ClaimChooser.h"
#include "claims/frmEditInsdBill.h"
#include "claims/frmFixResult.h"
#include "claims/frmSelectNpb.h"
#include "common/ListDialog.h"
#include "common/frmMsgBox.h"
#include "masters/frmPatMaster.h"
#include "medical/Form2H2804.h"
#include "medical/ReceiptOffer.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/claims/FixScreensFixture.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::claims;
using namespace tvn::win;
using tvn::test::OWN;

namespace {

// Types text as key presses; characters beyond ASCII go as key events that
// carry only their text, as an input method's plain keys do.
void typeText(QWidget* w, const QString& text)
{
    // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two events.
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        // Key code 0 leaves the text as the one thing a widget can act on. sendEvent delivers at
        // once and does not take ownership, so the events can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// The grid counts columns and rows from 1 and its model from 0: column 5, row 1 is model index (0,
// 4). The point is in viewport coordinates, so clicks on it must go to viewport(), not to the grid
// itself.
QPoint cellCentre(controls::SpreadGrid* g, int col, int row)
{
    return g->visualRect(g->model()->index(row - 1, col - 1)).center();
}

// Types into a cell as a user does: the first key opens the editor, Enter
// ends the edit.
void typeInto(controls::SpreadGrid* g, int col, int row, const QString& text)
{
    // Keyboard focus belongs to the active window; without this focusWidget() below could answer
    // nothing or a widget of another window.
    QApplication::setActiveWindow(g->window());
    g->setFocus();
    g->setActiveCell(col, row);
    // The first character goes to the grid and the rest to the editor it opens: "1200" is sent as
    // "1" and then "200". The focus widget must therefore be read after this key, not before.
    typeText(g, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    // ASSERT leaves this helper and not the calling test, which goes on with the cell unchanged;
    // the failure is still recorded.
    ASSERT_TRUE(editor && editor != g) << "no editor opened";
    typeText(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets work that the end of the edit has queued run before the caller reads the cell or its
    // totals.
    QApplication::processEvents();
}

// The rows of a grid as the user sees them, the cells of the given columns
// joined by "|".
QStringList shown(const controls::SpreadGrid* g, std::initializer_list<int> cols)
{
    // Cells come in the order of cols, and an empty cell still keeps its separator: columns 2 and
    // 6 of a row not yet fixed give "|佐藤花子". Hidden columns can be read as well, and a grid
    // without rows gives an empty list.
    QStringList out;
    for (int row = 1; row <= g->maxRows(); ++row) {
        QStringList cells;
        for (int c : cols)
            cells << g->text(c, row);
        out << cells.join(u'|');
    }
    return out;
}

// Answers the first visible top-level window of type W, or nullptr. A closed window that still
// exists is hidden and so is passed over, which lets a test take nullptr to mean that the window
// has closed.
template <class W> W* openWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Run by hand under a real display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb):
// a picture of the whole screen.
void shot(const char* name)
{
    // Without the variable this does nothing, so ordinary runs neither wait nor need a display.
    const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // Gives the window time to be painted before the picture is taken.
    QTest::qWait(400);
    // execute() waits for the tool to end, so the screen does not change under it. Its result is
    // not looked at: a picture that fails does not fail the test.
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
}

class FixScreens : public tvn::test::FixScreensTest {
protected:
    void SetUp() override
    {
        FixScreensTest::SetUp();
        // The screen derives its first month from today: 8 April less ten days is 29 March, so
        // March is chosen. A fixed clock keeps this the same on whatever day the tests run.
        Clock::setFixed(QDateTime(QDate(2019, 4, 8), QTime(9, 0))); // ten days back: 平成31年3月
        // Starts hidden, so that a test finding it visible knows that a closing screen has shown
        // it.
        menu = new QWidget;
        menu->setObjectName(QStringLiteral("frmReportMenu"));
        menu->hide();
    }
    void TearDown() override
    {
        // Deleting a window deletes its own top-level children (popups) too.
        QList<QPointer<QWidget>> screens;
        // The windows are collected before any is deleted. Deleting one may take others of the
        // list with it; their QPointers then turn null, and deleting null does nothing. Plain
        // pointers would be deleted twice.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmFixResult*>(w) || qobject_cast<frmSelectNpb*>(w)
                || qobject_cast<frmEditInsdBill*>(w) || qobject_cast<frmMsgBox*>(w))
                screens << w;
        for (const QPointer<QWidget>& w : screens)
            delete w.data();
        // Goes after the screens, which were given it as the form to return to.
        delete menu;
        // A message box the test did not provide for fails the test here, and the failure lists
        // the prompts that were asked.
        EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u" / ").toStdString();
        FixScreensTest::TearDown();
    }

    // Each call makes a new window, and fixing follows the latest one. An earlier window is not
    // deleted here; TearDown finds it among the top-level widgets.
    frmFixResult* openFixing()
    {
        fixing = new frmFixResult;
        fixing->setFormToReturn(menu);
        fixing->show();
        return fixing;
    }
    void rightClick(controls::SpreadGrid* g, int col, int row)
    {
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, cellCentre(g, col, row));
    }

    // The patient of the issue: 山田, insured number 0123456789.
    void addYamada()
    {
        addListPatient(101, "0101", "0123456789", "山田", "やまだ");
        addPatientRows(101);
    }
    // An unfixed February 2019 for one patient: its history, a service line and a medical
    // statement. The last two are no part of the history, and a test checks that they survive its
    // deletion.
    void addPatientRows(qint32 pat)
    {
        addHistory(pat, "2019-02-01");
        // Has to follow addHistory, since an UPDATE reaches just the rows already there. State 0
        // makes the month unfixed, so a search with the box ticked lists it.
        exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='0' WHERE pat_id=?"), { pat });
        addLine(pat, OWN, "2019-02-05", "131111", 500);
        addStatement(pat, OWN, "2019-02-01");
    }

    // Answers are used in the order then() queues them. Prompts pile up over the whole test, so
    // later checks skip the earlier ones with mid() or an index.
    ScriptedMessages messages;
    // Has no parent; TearDown deletes it.
    QWidget* menu = nullptr;
    // Turns null by itself when the window is deleted.
    QPointer<frmFixResult> fixing;
};

TEST_F(FixScreens, OpensOnTheMonthTenDaysBackWithJobsDisabled)
{
    // One insurer number has six digits and the other eight with a leading zero; the copy into the
    // text field has to keep that zero.
    exec(QStringLiteral(
        "INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131001', '新宿区'), ('01131002', '中野区')"));
    frmFixResult* w = openFixing();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("実績確定"));
    EXPECT_EQ(w->lblEra->text(), QStringLiteral("対象年月: 平成"));
    EXPECT_EQ(w->imNumLiteYM[0]->value(), 31);
    EXPECT_EQ(w->imNumLiteYM[1]->value(), 3);
    EXPECT_TRUE(w->chkUnfixed->isChecked());
    // With nothing listed there is nobody to work on, so these buttons wait for a search that
    // finds rows.
    for (int i : { 2, 4, 5, 6 })
        EXPECT_FALSE(w->cmdJob[i]->isEnabled()) << i;
    EXPECT_TRUE(w->cmdJob[0]->isHidden());
    EXPECT_TRUE(w->cmdJob[3]->isHidden());
    EXPECT_TRUE(w->cmdJob[6]->isHidden());
    EXPECT_EQ(w->vasList->maxRows(), 0);
    // Picking an insurer copies its number.
    w->cboInsr->setCurrentIndex(1);
    // setCurrentIndex from code does not emit activated, which Qt keeps for a choice by the user,
    // so the test emits it.
    emit w->cboInsr->activated(1);
    EXPECT_EQ(w->imTextInsrNo->text(), QStringLiteral("01131002"));
    // Spinning the month past 平成31年4月 goes on in 令和; the year field
    // takes a typed 令和 year.
    w->imNumLiteYM[1]->stepBy(1);
    // Two steps from March lead over April to May 2019, the first month of 令和.
    w->imNumLiteYM[1]->stepBy(1);
    EXPECT_EQ(w->lblEra->text(), QStringLiteral("対象年月: 令和"));
    EXPECT_EQ(w->month(), QDate(2019, 5, 1));
    w->imNumLiteYM[0]->setValue(7);
    // setValue does not end an edit, so the signal is sent by hand. The 7 is then read in the era
    // now shown: 令和7年 is 2018 + 7 = 2025.
    emit w->imNumLiteYM[0]->editingFinished();
    EXPECT_EQ(w->month(), QDate(2025, 5, 1));
    shot("frmFixResult_empty");
}

TEST_F(FixScreens, UnfixedOnlyListsEarlierMonthAndRightClickDeletesItsHistory)
{
    addYamada();
    addListPatient(102, "0102", "0000000002", "佐藤", "さとう");
    // State 1 in March: this patient must stay out of the list while the box is ticked and appear
    // once it is cleared.
    addReport(102, "2019-03-01", "RESULT", "1"); // fixed in the chosen month
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    // February is listed although March is chosen, because it is still unfixed. The first cell is
    // empty, as "済" marks fixed months.
    ASSERT_EQ(shown(w->vasList, { 2, 4, 5, 6, 9 }), QStringList({ "|0101|0123456789|山田|平成31年02月" }));
    EXPECT_TRUE(w->cmdJob[2]->isEnabled());
    shot("frmFixResult_list");

    // A right click outside "確定" does nothing.
    rightClick(w->vasList, frmFixResult::ColPatNm, 1);
    // No: nothing is deleted.
    messages.then(vbNo);
    rightClick(w->vasList, frmFixResult::ColFixed, 1);
    ASSERT_EQ(
        messages.prompts(), QStringList({ "山田さん (0123456789) の 平成31年2月 の履歴を削除しますか？" }));
    EXPECT_EQ(messages.asked().last().icon(), vbQuestion);
    EXPECT_EQ(w->vasList->maxRows(), 1);
    EXPECT_NE(historyCounts(101, "2019-02-01"), noHistory());

    // Two boxes follow one click: the question and then the notice that the history is gone.
    messages.then(vbYes).then(vbOK);
    rightClick(w->vasList, frmFixResult::ColFixed, 1);
    // The question answered with No is still the first prompt, so the comparison starts after it.
    EXPECT_EQ(messages.prompts().mid(1),
        QStringList({ "山田さん (0123456789) の 平成31年2月 の履歴を削除しますか？", "履歴を削除しました" }));
    EXPECT_EQ(w->vasList->maxRows(), 0);
    EXPECT_EQ(historyCounts(101, "2019-02-01"), noHistory());
    // Deleting the history leaves the month's service line and medical statement in place.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_dtl WHERE pat_id=101")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_work01 WHERE f00=101")), 1);

    // The month is no longer listed; without the box the fixed month of the
    // chosen month is.
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(w->vasList->maxRows(), 0);
    EXPECT_FALSE(w->cmdJob[2]->isEnabled());
    w->chkUnfixed->setChecked(false);
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    // Without the box the chosen month itself is listed, fixed or not: 佐藤's March with its "済".
    EXPECT_EQ(shown(w->vasList, { 2, 6, 9 }), QStringList({ "済|佐藤|平成31年03月" }));
}

TEST_F(FixScreens, AFailedDeletionSaysSoAndKeepsTheRow)
{
    addYamada();
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(w->vasList->maxRows(), 1);
    // RAISE(ABORT) makes the DELETE on npb_sum fail. The trigger fires per row, so it needs a
    // history that has a row in that table, which addYamada provides.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER refuse BEFORE DELETE ON npb_sum BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Yes to the question, OK to the error message that takes the place of the success notice.
    messages.then(vbYes).then(vbOK);
    rightClick(w->vasList, frmFixResult::ColFixed, 1);
    ASSERT_EQ(messages.prompts().size(), 2);
    EXPECT_TRUE(messages.prompts()[1].startsWith(QStringLiteral("処理中にエラーが発生しました\r\n")))
        << messages.prompts()[1].toStdString();
    EXPECT_EQ(messages.asked()[1].icon(), vbCritical);
    EXPECT_EQ(w->vasList->maxRows(), 1);
    // The month's four state rows are all still there: a deletion that fails part way leaves the
    // history as it was.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_report_printed WHERE pat_id=101")), 4);
}

TEST_F(FixScreens, SeveralRowsAreDeletedUpToTheFirstFailure)
{
    addYamada();
    // The readings やまだ, やまだb and やまだc fix the order of the list, which decides which row the
    // failure meets second.
    addListPatient(102, "0102", "0000000002", "佐藤", "やまだb");
    addPatientRows(102);
    addListPatient(103, "0103", "0000000003", "鈴木", "やまだc");
    addPatientRows(103);
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(shown(w->vasList, { 6 }), QStringList({ "山田", "佐藤", "鈴木" }));
    // Refuses patient 102 alone, the middle row, so there is one row before the failure and one
    // after it.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER refuse BEFORE DELETE ON npb_sum WHEN old.pat_id=102 BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The right click lands inside this block, so the question is about all three rows and not
    // just the one under the mouse.
    w->vasList->selectBlock({ frmFixResult::ColFixed, 1, frmFixResult::ColFixed, 3 });
    messages.then(vbYes).then(vbOK);
    rightClick(w->vasList, frmFixResult::ColFixed, 2);
    ASSERT_EQ(messages.prompts().size(), 2);
    EXPECT_EQ(messages.prompts()[0], QStringLiteral("選択されている 3件の履歴を削除しますか？"));
    EXPECT_TRUE(messages.prompts()[1].startsWith(QStringLiteral("処理中にエラーが発生しました")));
    // Rows are deleted one after another. The first is gone and stays gone, the second fails and
    // keeps its row, and the third is not tried.
    EXPECT_EQ(shown(w->vasList, { 6 }), QStringList({ "佐藤", "鈴木" }));
    EXPECT_EQ(historyCounts(101, "2019-02-01"), noHistory());
    EXPECT_NE(historyCounts(103, "2019-02-01"), noHistory());
}

TEST_F(FixScreens, FixingWithNoRowTickedAsksThenFixesEveryRow)
{
    addPatient(7, "0123456789", 90);
    addCare(7, "21", "2018-04-01", "2020-03-31");
    // An unfixed March, so that the search with the ticked box has one row to offer.
    addReport(7, "2019-03-01", "RESULT", "0");
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(w->vasList->maxRows(), 1);

    messages.then(vbNo);
    QTest::mouseClick(w->cmdJob[2], Qt::LeftButton);
    EXPECT_EQ(messages.prompts(),
        QStringList(
            { "集計欄にチェックがついていません。\r\n表示されている全員の実績を確定・集計しますか？" }));
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("利用者が選択されていません"));
    // No leaves the ticks as they were, and no progress window is opened.
    EXPECT_EQ(w->CountTickedRows(frmFixResult::ColTick), 0);
    EXPECT_EQ(frmMsgBox::current(), nullptr);

    // Yes to taking everybody, Yes to starting, OK to the closing notice. With a row already
    // ticked the first question is not asked, and two answers are enough.
    messages.then(vbYes).then(vbYes).then(vbOK);
    QTest::mouseClick(w->cmdJob[2], Qt::LeftButton);
    EXPECT_EQ(messages.prompts().mid(1),
        QStringList({ "集計欄にチェックがついていません。\r\n表示されている全員の実績を確定・集計しますか？",
            "集計欄にチェックのついている利用者の実績を確定し、集計処理を行います", "集計が終了しました" }));
    EXPECT_EQ(messages.asked()[2].title, QStringLiteral("実績確定と集計"));
    EXPECT_EQ(messages.asked()[3].icon(), vbInformation);
    // Yes to taking everybody really ticks the rows, so the user can see who was included.
    EXPECT_EQ(w->CountTickedRows(frmFixResult::ColTick), 1);
    ASSERT_NE(frmMsgBox::current(), nullptr);
    EXPECT_TRUE(frmMsgBox::current()->text().contains(
        QStringLiteral("山田花子(0007) の 平成31年3月 の 実績を集計します")))
        << frmMsgBox::current()->text().toStdString();
    shot("frmFixResult_fixed");
    // A row the run reports fixed shows "済".
    FixListProgress progress(w->vasList);
    // The run's callback is called directly, so the mark is checked without relying on what the
    // run made of this patient. The number is the grid row, counted from 1.
    progress.fixed(1);
    EXPECT_EQ(w->vasList->text(frmFixResult::ColFixed, 1), QStringLiteral("済"));
}

TEST_F(FixScreens, ARunThatCannotStartShowsItsFaultNotTheEnd)
{
    addYamada();
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(w->vasList->maxRows(), 1);
    // This button ticks the listed rows, which spares the question about unticked rows below.
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    EXPECT_EQ(w->CountTickedRows(frmFixResult::ColTick), 1);
    // Another program holds the file exclusively: the run cannot open it.
    conn.reset();
    // The run opens the file that DbFilePath names, so a path without a database makes it fail
    // before the first patient.
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    messages.then(vbYes).then(vbOK);
    QTest::mouseClick(w->cmdJob[2], Qt::LeftButton);
    ASSERT_EQ(messages.prompts().size(), 2);
    EXPECT_NE(messages.prompts()[1], QStringLiteral("集計が終了しました"));
    EXPECT_EQ(messages.asked()[1].icon(), vbCritical);
    // A run that never started must not mark a row as fixed.
    EXPECT_EQ(w->vasList->text(frmFixResult::ColFixed, 1), QString());
    // The path and the connection are put back, so the rest of the fixture works on the same file
    // as before.
    db::DbFilePath = dbPath;
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

// The database refuses the totals of the second patient's month: the run
// rolls that month back, says so in the progress window, fixes the other
// patient and ends with the error (not "集計が終了しました"); only the other
// row shows "済".
TEST_F(FixScreens, AMonthTheDatabaseRefusesIsRolledBackAndTheRunEndsWithTheError)
{
    // Both patients have the same insured number; the rows and the trigger tell them apart by
    // pat_id.
    for (qint32 pat : { 7, 8 }) {
        addPatient(pat, "0123456789", 90, nullptr, {}, pat == 7 ? "山田花子" : "佐藤花子");
        addCare(pat, "21", "2018-04-01", "2020-03-31");
        addReport(pat, "2019-03-01", "RESULT", "0");
        addVisit(pat, "2019-03-05", "13", "", OWN);
    }
    // Refuses the totals of patient 8 and lets those of patient 7 through, so one run has a good
    // month and a bad one.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER refuse BEFORE INSERT ON npb_sum WHEN NEW.pat_id=8 BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(shown(w->vasList, { 6 }), QStringList({ "山田花子", "佐藤花子" }));
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    messages.then(vbYes).then(vbOK);
    QTest::mouseClick(w->cmdJob[2], Qt::LeftButton);
    ASSERT_EQ(messages.prompts().size(), 2);
    // The number counts the months that failed: one of the two.
    EXPECT_TRUE(messages.prompts()[1].startsWith(
        QStringLiteral("データベースのエラーのため、1 件の実績を確定できませんでした。\r\n")))
        << messages.prompts()[1].toStdString();
    EXPECT_EQ(messages.asked()[1].icon(), vbCritical);
    EXPECT_EQ(shown(w->vasList, { 2, 6 }), QStringList({ "済|山田花子", "|佐藤花子" }));
    ASSERT_NE(frmMsgBox::current(), nullptr);
    EXPECT_TRUE(frmMsgBox::current()->text().contains(
        QStringLiteral("→データベースのエラーのため、この月の実績確定を取り消しました")))
        << frmMsgBox::current()->text().toStdString();
    shot("frmFixResult_refused");
    // No lines, no base record and no details are left of the refused month, while the totals of
    // patient 7 remain. Each month stands or falls by itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_dtl WHERE pat_id=8")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM npb_base WHERE pat_id=8")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM npb_dtl WHERE pat_id=8")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM npb_sum WHERE pat_id=7")), 1);
}

TEST_F(FixScreens, CheckOpensTheChooserOfTheFilterMonthAndClosingReturns)
{
    addYamada();
    // The form belongs to March while the listed row is February's. The chooser finds it only if
    // it is opened for the month in the filter and not for that of the row.
    addForm(101, OWN, "2019-03-01", "1");
    frmFixResult* w = openFixing();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(w->vasList->maxRows(), 1); // the row of 2019-02
    // The active row tells the button which patient to check; no tick is needed.
    w->vasList->setActiveCell(frmFixResult::ColPatNm, 1);
    QTest::mouseClick(w->cmdJob[5], Qt::LeftButton);
    frmSelectNpb* chooser = frmSelectNpb::current();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(chooser->kind(), QStringLiteral("npb"));
    EXPECT_EQ(shown(chooser->vasList, { 2, 5 }), QStringList({ "H31年03月|2" }));
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    // The closed chooser is no longer the current one, so a later opening starts with a new
    // window.
    EXPECT_EQ(frmSelectNpb::current(), nullptr);

    // Closing the fixing screen shows the menu again.
    QTest::mouseClick(w->cmdJob[1], Qt::LeftButton);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(FixScreens, ChooserListsFormsInOrderAndSaysWhenThereIsNothing)
{
    addPatient(7, "0123456789", 90);
    // Added out of order, with the medical statement between the forms, so that the sorted list
    // below cannot come from the order of insertion.
    addForm(7, OWN, "2019-01-01", "4");
    addForm(7, OWN, "2019-01-01", "1");
    const qint32 statement = addStatement(7, OWN, "2019-01-01");
    addForm(7, OWN, "2019-01-01", "6");
    QWidget opener;
    opener.show();
    // The kind is passed in capitals and kind() answers it in small letters.
    ASSERT_TRUE(OpenClaimChooser(&opener, 7, QDate(2019, 1, 1), QStringLiteral("MED")));
    frmSelectNpb* w = frmSelectNpb::current();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("帳票(様式)・事業所選択"));
    EXPECT_EQ(w->kind(), QStringLiteral("med"));
    EXPECT_EQ(w->lblPatNm->text(), QStringLiteral("利用者名: 山田花子 (ID:0007)"));
    // The last column is the id: 0 for the forms, the number of the statement for the row "医".
    // Form "1" is shown as 2.
    EXPECT_EQ(shown(w->vasList, { 1, 2, 3, 4, 5, 6 }),
        QStringList({ "7|H31年01月|1370000001|訪問看護ステーション本店|2|0",
            "7|H31年01月|1370000001|訪問看護ステーション本店|2-2|0",
            "7|H31年01月|1370000001|訪問看護ステーション本店|5|0",
            QStringLiteral("7|H31年01月|1370000001|訪問看護ステーション本店|医|%1").arg(statement) }));
    EXPECT_TRUE(w->vasList->isColumnHidden(frmSelectNpb::ColId));
    EXPECT_TRUE(w->cmdMedBillForPat->isEnabled());
    EXPECT_TRUE(w->cmdBillForPat->isEnabled());
    shot("frmSelectNpb");
    // A statement of form 2 opens the statement editor, which finds no
    // lines in this fixture and shows the chooser again; the medical
    // statement opens in its own editor, which shows the chooser again when
    // it closes.
    messages.then(vbOK);
    w->vasList->setActiveCell(frmSelectNpb::ColMonth, 1);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    // Row 4 is the medical statement. It raises no message, so the one prompt checked below comes
    // from row 1.
    w->vasList->setActiveCell(frmSelectNpb::ColMonth, 4);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList({ "明細情報レコード,集計情報レコード,が見つかりません" }));
    EXPECT_FALSE(w->isVisible());
    medical::Form2H2804* editor = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<medical::Form2H2804*>(top); e && e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    // Nothing has been edited yet, so there is nothing to save and the editor closes without a
    // question.
    EXPECT_FALSE(editor->cmdSave->isEnabled());
    editor->close();
    EXPECT_TRUE(w->isVisible());
    // The receipt editor opens over the chooser for the row's month and
    // office; the month has no receipts, and declining closes it again.
    messages.then(vbNo);
    QTest::mouseClick(w->cmdMedBillForPat, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().mid(1),
        QStringList({ QStringLiteral("利用者向け請求書データがありません。\r\n作成しますか？") }));
    EXPECT_TRUE(w->isVisible());
    w->close();

    // Nothing in the month; a patient who is not there.
    messages.then(vbOK).then(vbOK);
    // Hidden first, so that its being visible afterwards shows that the failed opening brought it
    // back.
    opener.hide();
    EXPECT_FALSE(OpenClaimChooser(&opener, 7, QDate(2025, 3, 1), QStringLiteral("npb")));
    EXPECT_TRUE(opener.isVisible());
    EXPECT_FALSE(OpenClaimChooser(&opener, 99, QDate(2019, 1, 1), QStringLiteral("npb")));
    EXPECT_EQ(messages.prompts().mid(2),
        QStringList({ "該当するデータはありません", "該当する利用者は登録されていません" }));
    EXPECT_EQ(messages.asked()[2].title, QStringLiteral("データなし"));
    EXPECT_EQ(messages.asked()[3].title, QStringLiteral("利用者情報が見つかりません"));
    EXPECT_EQ(frmSelectNpb::current(), nullptr);
}

namespace {

// A caption as the words of a message name it: without its mnemonic "(&N)".
QString captionNamed(QString caption)
{
    // Matches one character after "&" and only at the end, so brackets elsewhere in a caption
    // stay: "検索(&S)" would become "検索". Being static, the pattern is compiled once.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)$"));
    return caption.remove(mnemonic);
}

} // namespace

// A stored medical share that cannot price the month (70) is refused where
// the clerk meets it: in the fixing's progress, at 作成 on the receipt editor
// of a month fixed for its long-term-care part, and in the receipt offer's
// list. The clerk mends the share on 利用者情報修正 with 更新 and then does on
// a fixing screen opened afresh exactly what the words say, step by step in
// the order they are named, and nothing else: the patient is listed, and the
// fixing makes the month's receipt of 3割 with its lines. Each step's caption
// is on the screen as the words name it.
TEST_F(FixScreens, TheWordsAfterARefusedShareLeadFromTheMendToTheReceipt)
{
    // February with two parts: the visit of the 12th under long-term care and the one of the 5th
    // under the medical insurance. Both states are 0, so the month is listed as unfixed and the
    // first part can be fixed even when the second is refused.
    const auto addMedicalPatient = [&](qint32 pat, const char* name) {
        addPatient(pat, "0123456789", 90, nullptr, {}, name);
        addCare(pat, "23", "2018-04-01", "2020-03-31");
        addVisit(pat, "2019-02-12", "13", "", OWN);
        addMedIns("2018-04-01", nullptr, "06130012", pat);
        medVisit("2019-02-05", pat);
        for (const char* type : { "RESULT", "MedRSLT" })
            addReport(pat, "2019-02-01", type, "0");
    };
    const auto setShare = [&](qint32 pat, const Value& share) {
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=? WHERE pat_id=?"), { share, pat });
    };
    // Answers 0 for a patient who is not listed, which no grid row can be, as they count from 1.
    const auto rowOf = [](frmFixResult* w, const QString& name) {
        for (int row = 1; row <= w->vasList->maxRows(); ++row)
            if (w->vasList->text(frmFixResult::ColPatNm, row) == name)
                return row;
        return 0;
    };
    // The clerk fixes the patient's February as usual: the long-term-care
    // part is fixed, the medical part refused. Answers the progress.
    const auto fixFebruary = [&](const QString& name) {
        // The screen opens on March of 平成31年, so setting the month alone reaches February.
        frmFixResult* w = openFixing();
        w->imNumLiteYM[1]->setValue(2);
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
        const int row = rowOf(w, name);
        EXPECT_GT(row, 0);
        QTest::mouseClick(
            w->vasList->viewport(), Qt::LeftButton, {}, cellCentre(w->vasList, frmFixResult::ColTick, row));
        // The row is ticked already, so there are two boxes: the start and the end of the run.
        messages.then(vbYes).then(vbOK);
        QTest::mouseClick(w->cmdJob[2], Qt::LeftButton);
        // The row is marked even when the medical part was refused. This is why the box for
        // unfixed patients later hides the patient.
        EXPECT_EQ(w->vasList->text(frmFixResult::ColFixed, row), QStringLiteral("済"));
        // The progress window stays open, so that a case can still take its picture; each case
        // closes it afterwards.
        return frmMsgBox::current() ? frmMsgBox::current()->text() : QString();
    };
    const auto closeProgress = [] {
        if (frmMsgBox* progress = frmMsgBox::current())
            progress->close();
    };

    enum class Refused { InTheFixing, AtTheReceiptEditor, InTheOffer };
    struct Case {
        const char* where;
        Refused refused;
        qint32 pat;
        const char* name;
    };
    const Case cases[] = {
        { "the fixing's progress", Refused::InTheFixing, 21, "山田一郎" },
        { "作成 on the receipt editor", Refused::AtTheReceiptEditor, 22, "佐藤二郎" },
        { "the receipt offer's list", Refused::InTheOffer, 23, "鈴木三郎" },
    };
    // Each case has a patient of its own, so a receipt made in one cannot satisfy the checks of
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QString name = QString::fromUtf8(c.name);
        addMedicalPatient(c.pat, c.name);
        QString words;
        if (c.refused == Refused::InTheFixing) {
            setShare(c.pat, 70);
            const QString progress = fixFebruary(name);
            // The medical part of the office OWN, where the visits are.
            const qsizetype from = progress.indexOf(
                QStringLiteral("→医療保険分：["), progress.indexOf(QStringLiteral("(") + OWN + u')'));
            ASSERT_GE(from, 0) << progress.toStdString();
            // Takes the refusal from its heading up to the closing bracket, so that words from
            // other parts of the progress cannot name a step.
            words = progress.mid(from, progress.indexOf(u']', from) - from);
            ASSERT_NE(frmMsgBox::current(), nullptr);
            tvn::test::KeepShot(frmMsgBox::current(), QStringLiteral("frmMsgBox_share_refused"));
            closeProgress();
            fixing->close();
        } else if (c.refused == Refused::AtTheReceiptEditor) {
            setShare(c.pat, 70);
            fixFebruary(name);
            closeProgress();
            // 確認・修正, then 訪問看護療養費領収書 of the month's claim.
            fixing->vasList->setActiveCell(frmFixResult::ColPatNm, rowOf(fixing, name));
            QTest::mouseClick(fixing->cmdJob[5], Qt::LeftButton);
            frmSelectNpb* chooser = frmSelectNpb::current();
            ASSERT_NE(chooser, nullptr);
            // The button works on the office and month of the active row, here the claim of the
            // long-term-care part.
            chooser->vasList->setActiveCell(frmSelectNpb::ColForm, 1);
            // Earlier cases have left messages in the list, so the two expected here are counted
            // from this point.
            const qsizetype asked = messages.asked().size();
            // Yes to making the missing receipt, then OK to the refusal. The second box holds the
            // words to follow.
            messages.then(vbYes).then(vbOK);
            QTest::mouseClick(chooser->cmdMedBillForPat, Qt::LeftButton);
            ASSERT_EQ(messages.asked().size(), asked + 2) << messages.prompts().join(u" / ").toStdString();
            words = messages.asked()[asked + 1].prompt;
            chooser->close();
            fixing->close();
        } else {
            // A month fixed before receipts were kept: its statement has
            // none, and the share was changed since.
            fixFebruary(name);
            closeProgress();
            fixing->close();
            // Lines first, then their headers. A table name cannot be bound as a parameter, so it
            // is put into the text, while the patient is bound.
            for (const char* table : { "t_med_bill_detail", "t_med_bill_header" })
                exec(QStringLiteral("DELETE FROM %1 WHERE pat_id=?").arg(QLatin1String(table)), { c.pat });
            // Changed after the fixing, so the statement exists and the share is met for the first
            // time when a receipt is to be made.
            setShare(c.pat, 70);
            QList<ListDialogRequest> lists;
            // The handler keeps references to locals of this block, so the saved one must be put
            // back before the block ends.
            const ListDialogHandler saved = setListDialogHandler([&](const ListDialogRequest& r) {
                lists << r;
                return vbYes;
            });
            EXPECT_TRUE(medical::MakeReceiptData(*conn, QDate(2019, 3, 14)));
            setListDialogHandler(saved);
            // The first list is the offer, answered with Yes; the second tells which receipts
            // could not be made.
            ASSERT_EQ(lists.size(), 2);
            // A step may be named in the message or in an item, so both are searched.
            words = lists[1].message + QStringLiteral("\r\n") + lists[1].items.join(QStringLiteral("\r\n"));
        }
        ASSERT_TRUE(words.contains(QStringLiteral("登録されている値：70"))) << words.toStdString();
        // There must be no receipt yet, or the one found at the end would prove nothing about the
        // steps.
        ASSERT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("mbid"),
                      QStringLiteral("pat_id=?"), { c.pat }),
            QStringList());

        // The mend: the row of the stored value selected, 7 typed, 更新.
        QPointer<masters::frmPatMaster> patient = new masters::frmPatMaster;
        patient->setPatID(c.pat);
        patient->show();
        EXPECT_EQ(patient->windowTitle(), QStringLiteral("利用者情報修正"));
        EXPECT_EQ(patient->cmdMedHist[1]->text(), QStringLiteral("更新"));
        // Selecting the history row loads its values into the boxes, which the check for "70"
        // confirms; 更新 then works on that row.
        QTest::mouseClick(
            patient->vasMedHist->viewport(), Qt::LeftButton, {}, cellCentre(patient->vasMedHist, 5, 1));
        ASSERT_EQ(patient->cboMedInsRate->currentText(), QStringLiteral("70"));
        QLineEdit* share = patient->cboMedInsRate->lineEdit();
        share->setFocus();
        share->selectAll();
        // insert() replaces the selected text. Without selectAll the 7 would be added to the 70.
        share->insert(QStringLiteral("7"));
        QTest::mouseClick(patient->cmdMedHist[1], Qt::LeftButton);
        ASSERT_EQ(rows(QStringLiteral("m_med_ins_hist"), QStringLiteral("med_ins_rate"),
                      QStringLiteral("pat_id=?"), { c.pat }),
            QStringList({ "7" }));
        QTest::mouseClick(patient->cmdJob[2], Qt::LeftButton);
        // Carries out a deletion the window may have put off with deleteLater. If that has
        // happened the QPointer is null and the delete below does nothing; otherwise the delete
        // removes the window.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete patient.data();

        // The fixing screen as the menu opens it, and the words' steps.
        frmFixResult* w = openFixing();
        // The box is ticked on a screen opened afresh, and the month already counts as fixed.
        // Words that forgot to have it cleared would leave the patient unlisted.
        ASSERT_TRUE(w->chkUnfixed->isChecked());
        // Ties a phrase of the refusal to the caption it relies on and to the action a clerk would
        // take on reading it.
        struct Step {
            QString words;
            QString screen; // the caption the screen shows
            QString named; // as the words name it
            std::function<void()> act;
        };
        const QList<Step> steps {
            { QStringLiteral("対象年月を平成31年2月度にし"), w->lblEra->text() + u' ' + w->Label1->text(),
                QStringLiteral("対象年月: 平成 月度"),
                [&] {
                    w->imNumLiteYM[0]->setValue(31);
                    w->imNumLiteYM[1]->setValue(2);
                } },
            { QStringLiteral("「未確定の利用者だけを表示」のチェックを外して"),
                captionNamed(w->chkUnfixed->text()), QStringLiteral("未確定の利用者だけを表示"),
                [&] {
                    // A click toggles the box, so one that is already clear must be left alone.
                    if (w->chkUnfixed->isChecked())
                        QTest::mouseClick(w->chkUnfixed, Qt::LeftButton);
                } },
            { QStringLiteral("［検索］を押し"), captionNamed(w->cmdSearch->text()), QStringLiteral("検索"),
                [&] { QTest::mouseClick(w->cmdSearch, Qt::LeftButton); } },
            { QStringLiteral("この利用者の「選択」欄にチェックを付けて"),
                w->vasList->columnHeader(frmFixResult::ColTick), QStringLiteral("選択"),
                [&] {
                    // If an earlier step was missing the patient is not listed and nothing is
                    // ticked; the check after the steps then reports it with the words.
                    if (const int row = rowOf(w, name); row > 0)
                        QTest::mouseClick(w->vasList->viewport(), Qt::LeftButton, {},
                            cellCentre(w->vasList, frmFixResult::ColTick, row));
                } },
            { QStringLiteral("［実績確定・集計］を"), captionNamed(w->cmdJob[2]->text()),
                QStringLiteral("実績確定・集計"),
                [&] {
                    // Queued inside the step, so that no answers are left over when the words do
                    // not name it.
                    messages.then(vbYes).then(vbOK);
                    QTest::mouseClick(w->cmdJob[2], Qt::LeftButton);
                } },
        };
        QList<const Step*> named;
        for (const Step& s : steps) {
            // Captions are compared for every step, even one these words leave out, so a renamed
            // button is noticed in each case.
            EXPECT_EQ(s.screen, s.named);
            if (words.contains(s.words))
                named << &s;
        }
        // The table's order is not trusted: the steps are done in the order in which their phrases
        // stand in the words, so a message naming them wrongly fails.
        std::sort(named.begin(), named.end(),
            [&](const Step* a, const Step* b) { return words.indexOf(a->words) < words.indexOf(b->words); });
        for (const Step* s : std::as_const(named))
            s->act();
        EXPECT_GT(rowOf(w, name), 0) << "the patient is listed; the words: " << words.toStdString();
        // 5,550 for the visit and 7,400 for the first day's management make 12,950 yen. 3割 of that
        // is 3,885, which the receipt shows as 3,890.
        EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("futan, kingaku11"),
                      QStringLiteral("pat_id=?"), { c.pat }),
            QStringList({ QStringLiteral("3割 3890") }));
        EXPECT_EQ(
            rows(QStringLiteral("t_med_bill_detail"), QStringLiteral("item_name, tanka, suuryou, kingaku"),
                QStringLiteral("pat_id=?"), { c.pat }, QStringLiteral("line_no")),
            QStringList({ QStringLiteral("基本療養費Ⅰ(看護師等) 5550 1 5550"),
                QStringLiteral("管理療養費(1日目) 7400 1 7400") }));
        closeProgress();
        w->close();
    }
}

// Adds what the bill editor needs: patient 7 with a claim for March 2025, two care-planning
// offices to choose from and a visible window to open the chooser from.
class BillEditorScreen : public FixScreens {
protected:
    void SetUp() override
    {
        FixScreens::SetUp();
        addPatient(7, "0123456789", 90, "1", QStringLiteral("1310000009"));
        // さくら居宅 is the office stored with the patient and so the first choice; あおば居宅 is there so
        // that a test can pick another.
        exec(QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, svc43_flg) VALUES ('1310000009', 'さくら居宅', '2'), "
            "('1310000008', 'あおば居宅', '2')"));
        addForm(7, OWN, "2025-03-01", "1");
        // The share of 1,000 yen is what the editor's total starts from before any line is typed.
        exec(QStringLiteral(
                 "INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, pat_share) VALUES (7, ?, ?, "
                 "'13', 1000)"),
            { OWN, tvn::test::date("2025-03-01") });
        opener.show();
    }
    // Reaches the editor through the chooser, as a user does, and answers nullptr if either window
    // does not open. The chooser must be hidden meanwhile; this is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    frmEditInsdBill* openEditor()
    {
        if (!OpenClaimChooser(&opener, 7, QDate(2025, 3, 1), QStringLiteral("npb")))
            return nullptr;
        frmSelectNpb* chooser = frmSelectNpb::current();
        chooser->vasList->setActiveCell(frmSelectNpb::ColForm, 1);
        QTest::mouseClick(chooser->cmdBillForPat, Qt::LeftButton);
        EXPECT_FALSE(chooser->isVisible());
        return openWindow<frmEditInsdBill>();
    }
    // Sorted by line number, so the editor's own rows with negative numbers come before the typed
    // lines.
    QStringList stored(const QString& table)
    {
        return rows(table, QStringLiteral("line_no, item_name, amount"), QStringLiteral("pat_id=7"), {},
            QStringLiteral("line_no"));
    }
    QWidget opener;
};

TEST_F(BillEditorScreen, SavesRowsAndLinesAndShowsThemOnReopening)
{
    frmEditInsdBill* w = openEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("利用者向け請求詳細編集画面"));
    EXPECT_EQ(w->DateLabel->text(), QStringLiteral("令和7年03月分請求"));
    EXPECT_EQ(w->lblPatNm->text(), QStringLiteral("山田花子"));
    EXPECT_EQ(w->lblPvdNm->text(), QStringLiteral("訪問看護ステーション本店"));
    EXPECT_EQ(w->cmbKyotaku->currentText(), QStringLiteral("さくら居宅"));
    EXPECT_EQ(w->txtTotal->text(), QStringLiteral("1000"));
    EXPECT_TRUE(w->cmdJob[0]->isEnabled());
    EXPECT_FALSE(w->IsBillChanged());

    typeInto(w->vaSpreadCoverAll, 1, 1, QStringLiteral("おむつ代"));
    typeInto(w->vaSpreadCoverAll, 2, 1, QStringLiteral("1200"));
    // Row 2 is left empty on purpose: the line must be stored as number 3 and come back in row 3.
    typeInto(w->vaSpreadCoverAll, 1, 3, QStringLiteral("交通費"));
    typeInto(w->vaSpreadCoverAll, 2, 3, QStringLiteral("300"));
    typeInto(w->vaSpreadService, 1, 2, QStringLiteral("複写代"));
    typeInto(w->vaSpreadService, 2, 2, QStringLiteral("40"));
    EXPECT_TRUE(w->IsBillChanged());
    EXPECT_EQ(w->vaSpreadCoverAll->text(2, 4), QStringLiteral("1,500"));
    // 1,000 for the share, 1,500 for the first grid and 40 for the second make 2,540.
    EXPECT_EQ(w->txtTotal->text(), QStringLiteral("2540"));
    w->txtShouhizei->setFocus();
    // The tax is kept beside the total and not added to it: after reopening the total is still
    // 2,540.
    typeText(w->txtShouhizei, QStringLiteral("110"));
    w->cmbKyotaku->setCurrentIndex(0); // あおば居宅
    shot("frmEditInsdBill");

    messages.then(vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList({ "データベースに登録しました" }));
    EXPECT_EQ(openWindow<frmEditInsdBill>(), nullptr);
    ASSERT_NE(frmSelectNpb::current(), nullptr);
    EXPECT_TRUE(frmSelectNpb::current()->isVisible());
    // Single fields are stored as rows with negative numbers: -3 carries the office in its name,
    // -2 the deductible amount, -1 the tax. The typed lines keep their grid rows 1 and 3.
    EXPECT_EQ(stored(kBillCoverAll),
        QStringList({ "-3 あおば居宅 0", "-2 医療費控除対象額 0", "-1 消費税 110", "1 おむつ代 1200",
            "3 交通費 300" }));
    EXPECT_EQ(stored(kBillForPat), QStringList({ "2 複写代 40" }));

    // Closed so that openEditor starts from a new chooser and the editor has to read everything
    // from the database.
    frmSelectNpb::current()->close();
    w = openEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shown(w->vaSpreadCoverAll, { 1, 2 }),
        QStringList({ "おむつ代|1,200", "|", "交通費|300", "小計|1,500" }));
    EXPECT_EQ(shown(w->vaSpreadService, { 1, 2 }).mid(0, 2), QStringList({ "|", "複写代|40" }));
    EXPECT_EQ(w->txtShouhizei->value(), Currency::fromInt(110));
    EXPECT_EQ(w->cmbKyotaku->itemText(0), QStringLiteral("あおば居宅"));
    // The office saved with the bill now goes before さくら居宅, the one stored with the patient.
    EXPECT_EQ(w->cmbKyotaku->currentIndex(), 0);
    EXPECT_EQ(w->txtTotal->text(), QStringLiteral("2540"));
    // Filling the fields from the database must not count as an edit, or closing would ask about
    // changes nobody made.
    EXPECT_FALSE(w->IsBillChanged());
    // The item column offers every name saved before.
    EXPECT_TRUE(w->vaSpreadCoverAll->cellFormat(1, 2).items.contains(QStringLiteral("交通費")));
    w->close();
    EXPECT_TRUE(frmSelectNpb::current()->isVisible());
}

TEST_F(BillEditorScreen, AFailedSaveKeepsTheEditorOpenWithTheError)
{
    frmEditInsdBill* w = openEditor();
    ASSERT_NE(w, nullptr);
    typeInto(w->vaSpreadService, 1, 1, QStringLiteral("複写代"));
    typeInto(w->vaSpreadService, 2, 1, QStringLiteral("40"));
    // The refused table is not the one that takes the typed line, so the check of kBillForPat
    // below shows that a failed save leaves nothing behind in the other table either.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER refuse BEFORE INSERT ON t_bill_cover_all BEGIN SELECT RAISE(ABORT, "
                  "'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    messages.then(vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    ASSERT_EQ(messages.prompts().size(), 1);
    EXPECT_NE(messages.prompts()[0], QStringLiteral("データベースに登録しました"));
    EXPECT_TRUE(messages.prompts()[0].contains(QStringLiteral("refused")))
        << messages.prompts()[0].toStdString();
    EXPECT_TRUE(w->isVisible());
    // The edits still count as unsaved, so the user can try again and is warned on closing.
    EXPECT_TRUE(w->IsBillChanged());
    EXPECT_TRUE(stored(kBillForPat).isEmpty());

    // Closing asks before the edits are lost; Cancel keeps the editor.
    messages.then(vbCancel);
    // Cancel refuses the close; the second close, answered with OK, gives the edits up.
    w->close();
    EXPECT_TRUE(w->isVisible());
    messages.then(vbOK);
    w->close();
    EXPECT_EQ(openWindow<frmEditInsdBill>(), nullptr);
    EXPECT_TRUE(frmSelectNpb::current()->isVisible());
}

// An amount beyond what its box holds is refused at the save with the field
// named; nothing is written and the editor stays open on it. Typed below
// the 小計 it reached the save as typed, not as the value before.
TEST_F(BillEditorScreen, AnAmountItsBoxCannotHoldIsRefusedAtTheSave)
{
    frmEditInsdBill* w = openEditor();
    ASSERT_NE(w, nullptr);
    typeInto(w->vaSpreadCoverAll, 1, 1, QStringLiteral("おむつ代"));
    typeInto(w->vaSpreadCoverAll, 2, 1, QStringLiteral("1200"));
    typeInto(w->vaSpreadService, 1, 2, QStringLiteral("複写代"));
    // One more than the largest amount allowed, 999,999,999. The grid takes and formats it; the
    // save is what refuses it.
    typeInto(w->vaSpreadService, 2, 2, QStringLiteral("1000000000"));
    EXPECT_EQ(w->vaSpreadService->text(2, 2), QStringLiteral("1,000,000,000"));
    messages.then(vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(messages.prompts(),
        QStringList(
            { "「その他 2行目の利用料」に入力された値（1000000000）は登録できません。\n-99,999,999から"
              "999,999,999までの整数を入力してください。" }));
    EXPECT_TRUE(stored(kBillForPat).isEmpty());
    ASSERT_EQ(openWindow<frmEditInsdBill>(), w) << "the editor stays open";
    // The refused cell is made the active one, so the user can correct it at once.
    EXPECT_EQ(w->vaSpreadService->activeRow(), 2);
    EXPECT_EQ(w->vaSpreadService->activeCol(), 2);
    EXPECT_TRUE(stored(kBillCoverAll).isEmpty());

    // The first amount is mended so that the next save gets as far as the single field, which is
    // one below the least amount allowed, -99,999,999.
    typeInto(w->vaSpreadService, 2, 2, QStringLiteral("40"));
    w->txtIryouhikoujo->setFocus();
    typeText(w->txtIryouhikoujo, QStringLiteral("-100000000"));
    messages.then(vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    // value() answers an empty string when there is no second message, so a missing one fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(messages.prompts().value(1),
        QStringLiteral(
            "「うち医療費控除対象額」に入力された値（-100000000）は登録できません。\n-99,999,999から"
            "999,999,999までの整数を入力してください。"));
    EXPECT_EQ(QApplication::focusWidget(), w->txtIryouhikoujo);
    EXPECT_TRUE(stored(kBillCoverAll).isEmpty());

    w->txtIryouhikoujo->selectAll();
    typeText(w->txtIryouhikoujo, QStringLiteral("1240"));
    messages.then(vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(messages.prompts().value(2), QStringLiteral("データベースに登録しました"));
    EXPECT_EQ(stored(kBillForPat), QStringList({ "2 複写代 40" }));
    // The second row in line order is -2, the deductible amount.
    EXPECT_EQ(stored(kBillCoverAll).value(1), QStringLiteral("-2 医療費控除対象額 1240"));
}

TEST_F(BillEditorScreen, AnOfficeThatIsNotRegisteredReturnsToTheChooser)
{
    // Removed before the chooser opens. The claim is still listed, as it names the office by
    // number; it is the editor that cannot go on without the office's record.
    exec(QStringLiteral("DELETE FROM m_pvd WHERE pvd_no=?"), { OWN });
    messages.then(vbOK);
    ASSERT_TRUE(OpenClaimChooser(&opener, 7, QDate(2025, 3, 1), QStringLiteral("npb")));
    frmSelectNpb* chooser = frmSelectNpb::current();
    // The office column is empty: the claim's office is not registered.
    chooser->vasList->setActiveCell(frmSelectNpb::ColForm, 1);
    QTest::mouseClick(chooser->cmdBillForPat, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList({ "該当する事業所は登録されていません" }));
    EXPECT_EQ(openWindow<frmEditInsdBill>(), nullptr);
    EXPECT_TRUE(chooser->isVisible());
}

} // namespace
