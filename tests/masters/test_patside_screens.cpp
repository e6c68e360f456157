/*
 * Drives the entitlement screen, its kind dialog and the instruction history screen by mouse
 * clicks, then checks widgets, messages and database rows. Each test starts from the patient
 * stored by the fixture and builds its screen after the rows it should load are in place. A click
 * that raises a message or a modal dialog does not return until that is answered, so answers are
 * queued first: messages through ScriptedMessages, dialogs through a zero-delay timer. Results are
 * read back by SQL, for saved entitlements through a second opening of the file.
 */
#include "common/DbHelpers.h"
#include "masters/PubExpKinds.h"
#include "masters/frmInsdPubExpMaster.h"
#include "masters/frmKouhiJouhouHenkou.h"
#include "masters/frmMedSijisho.h"
#include "tests/masters/MastersTest.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

// Dates must be given as yyyy-MM-dd; other text yields an invalid QDate rather than an error.
QDate q(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Sends a press and a release through the button's normal event handling, so a disabled button
// does not react, just as for a user.
void click(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Takes grid coordinates counted from 1 and turns them into a model index counted from 0: column
// 1, row 3 becomes index(2, 0). A row of 0, which rowWith returns for no match, would become -1
// and give an invalid index.
void clickCell(controls::SpreadGrid* grid, int col, int row)
{
    const QModelIndex i = grid->model()->index(row - 1, col - 1);
    // Scrolling comes first because visualRect is in viewport coordinates; a cell outside the
    // visible part would otherwise be clicked at a point the viewport does not cover.
    grid->scrollTo(i);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
}

// The grid row whose column holds the text; 0 when none.
int rowWith(const controls::SpreadGrid* grid, int col, const QString& text)
{
    // Searches from the top and compares the whole cell text, so with duplicates the first row
    // wins.
    for (int row = 1; row <= grid->maxRows(); ++row)
        if (grid->text(col, row) == text)
            return row;
    // Grid rows start at 1, which leaves 0 free to mean not found.
    return 0;
}

// Fills the kind dialog that opens next and confirms it.
void answerKindDialog(const QString& law, const QString& name, const QString& rate, QString* title = nullptr)
{
    // Call this before the click that opens the dialog: the timer fires inside the dialog's own
    // event loop while that click is still blocked. The strings are captured by value because this
    // function has returned by then. The title pointer is copied too, so its target must live
    // until the dialog closes.
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<frmKouhiJouhouHenkou*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // Read before the fields are filled, so the text is what the dialog showed on opening.
        // Window title and old-value label are joined by a bar so that one comparison covers both.
        if (title)
            *title = dlg->windowTitle() + u'|' + dlg->lblOldInfo->text();
        dlg->txtEdit[0]->setText(law);
        dlg->txtEdit[1]->setText(name);
        dlg->txtEdit[2]->setText(rate);
        click(dlg->cmdJob[0]);
    });
}

// Shared fixture: adds one patient to the base class's database and offers queries on the open
// connection and on a fresh one.
class PatsideScreens : public MastersTest {
protected:
    void SetUp() override
    {
        // The base set-up must run first, since the insert below needs its database. Here
        // hidden_pat '1' marks a shown patient; the user-kind test switches it to '0' to get the
        // hidden case.
        MastersTest::SetUp();
        exec(QStringLiteral(
            "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat) VALUES (3, 'P003', '山田 花子', '1')"));
    }
    // Returns the first column of the first row, so it serves for a single value such as a rate as
    // well as for COUNT(*). The query must yield a row.
    qint64 count(const QString& sql, const QList<Value>& params = {})
    {
        return conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params)->value(0).toInt();
    }
    // The screen's entitlement rows after opening the database again.
    qint64 storedRows(const QString& where)
    {
        // A second opening by path does not depend on the state of the screen's own connection, so
        // the count shows what has reached the file. The condition is pasted into the SQL as it
        // stands; "1=1" counts the whole table.
        auto again = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        return again
            ->OpenRecordset(
                QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_hist WHERE ") + where, dao::dbOpenSnapshot)
            ->value(0)
            .toInt();
    }
    // A null date argument clears that end of the period, making it open. Rate and amount are left
    // alone, so they keep what picking the kind or the test has set.
    void fillEntry(frmInsdPubExpMaster& w, const char* from, const char* thru)
    {
        w.imDate1[0]->setDate(from ? std::optional(q(from)) : std::nullopt);
        w.imDate1[1]->setDate(thru ? std::optional(q(thru)) : std::nullopt);
        w.imText1[0]->setText(QStringLiteral("54136012"));
        w.imText1[1]->setText(QStringLiteral("1234567"));
    }
};

} // namespace

// Adding, changing and deleting entitlements of a stored patient; a medical
// kind takes the burden rate; the rows are in the file afterwards.
TEST_F(PatsideScreens, PubExpScreenAddsChangesAndDeletesEntitlements)
{
    frmInsdPubExpMaster w(3, QStringLiteral("P003"), QStringLiteral("山田 花子"));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("利用者別公費情報"));
    EXPECT_EQ(w.lblPatID->text(), QStringLiteral("P003"));
    EXPECT_EQ(w.lblPatFullNm->text(), QStringLiteral("山田 花子"));
    EXPECT_EQ(w.currentTab(), 1);
    EXPECT_TRUE(w.cmdJob[2]->isVisible());

    // Column 2 of the kind list holds the kind number, column 1 the caption. Looking the row up by
    // number keeps the test independent of the list order.
    const int nanbyou = rowWith(w.vasPubExp, 2, QStringLiteral("5402"));
    ASSERT_GT(nanbyou, 0);
    clickCell(w.vasPubExp, 1, nanbyou);
    EXPECT_EQ(w.cmbPubExp->currentText(), QStringLiteral("[医] 54:難病医療"));
    EXPECT_EQ(w.lblRate->text(), QStringLiteral("負担率(%)"));
    EXPECT_EQ(w.imRate->intValue(), 20);
    fillEntry(w, "2019-04-01", "2019-09-30");
    w.imNumLite1->setValue(2500);
    {
        // The object has its own scope so that its prompt list covers this one click and ends
        // before the next step sets up another.
        ScriptedMessages msgs;
        click(w.cmdHist[0]);
        EXPECT_TRUE(msgs.prompts().isEmpty()) << msgs.prompts().join(u'/').toStdString();
    }
    EXPECT_EQ(w.vasHistory->maxRows(), 1);
    EXPECT_EQ(w.vasHistory->text(5, 1), QStringLiteral("2019/04/01"));
    // The panel takes the patient's burden but the row stores the benefit: 100 - 20 = 80.
    EXPECT_EQ(count(QStringLiteral("SELECT rate FROM m_pub_exp_hist WHERE pat_id=3")), 80);
    // The added row becomes the current one, which the change button further down relies on.
    EXPECT_GT(w.currentRowid(), 0);

    // The same kind a day into the first: refused, nothing written.
    fillEntry(w, "2019-09-30", "2020-03-31");
    {
        ScriptedMessages msgs;
        click(w.cmdHist[0]);
        // Both ends of a period count as covered. The stored period ends on 2019-09-30 and the new
        // one starts that day, so a single shared day is an overlap.
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("期間が重複しています。") });
    }
    // Changing the current one.
    fillEntry(w, "2019-04-01", "2020-03-31");
    w.imRate->setValue(10);
    click(w.cmdHist[1]);
    // The refused addition left the first row current, so the change lands there. A burden of 10
    // is stored as 100 - 10 = 90.
    EXPECT_EQ(storedRows(QStringLiteral("pat_id=3 AND valid_thru='2020-03-31' AND rate=90")), 1);

    // A long-term-care kind beside it.
    w.selectTab(0);
    EXPECT_FALSE(w.cmdJob[2]->isVisible());
    const int care = rowWith(w.vasPubExp, 2, QStringLiteral("1001"));
    clickCell(w.vasPubExp, 1, care);
    EXPECT_EQ(w.lblRate->text(), QStringLiteral("給付率(%)"));
    // For this kind the field holds the benefit rate itself, with no conversion from 100.
    EXPECT_EQ(w.imRate->intValue(), 95);
    fillEntry(w, nullptr, nullptr);
    click(w.cmdHist[0]);
    EXPECT_EQ(w.vasHistory->maxRows(), 2);
    EXPECT_EQ(w.vasHistory->text(3, 1), QStringLiteral("介")) << "open starts first";

    // Deleting the current one after the question.
    clickCell(w.vasHistory, 5, rowWith(w.vasHistory, 2, QStringLiteral("1001")));
    {
        ScriptedMessages msgs;
        // The answer has to be queued before the click, because the question is asked while the
        // click is being handled.
        msgs.then(win::vbYes);
        click(w.cmdHist[2]);
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("履歴削除"));
    }
    EXPECT_EQ(storedRows(QStringLiteral("pat_id=3")), 1);

    // Opened again, the screen shows the stored row in its panel.
    frmInsdPubExpMaster again(3, QStringLiteral("P003"), QStringLiteral("山田 花子"));
    // The constructor alone loads the rows; this second screen is never shown.
    EXPECT_EQ(again.vasHistory->maxRows(), 1);
    EXPECT_EQ(again.imDate1[1]->date(), q("2020-03-31"));
    EXPECT_EQ(again.imText1[0]->text(), QStringLiteral("54136012"));
    // The stored row has 90, which would convert to a burden of 10; the panel has 20, the value
    // the kind brought when it was first picked.
    EXPECT_EQ(again.imRate->intValue(), 20) << "the kind's burden rate, not the row's";
    EXPECT_EQ(again.imNumLite1->value(), Currency::fromInt(2500));
}

// A save the database refuses shows the error; the entry stays as typed.
TEST_F(PatsideScreens, PubExpScreenShowsARefusedSaveAndKeepsTheEntry)
{
    // The trigger aborts every insert into the table, so a well-formed entry passes the screen's
    // checks and fails only at the database.
    ASSERT_EQ(
        sqlite3_exec(conn->handle(),
            "CREATE TRIGGER no_add BEFORE INSERT ON m_pub_exp_hist BEGIN SELECT RAISE(ABORT, 'no'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    frmInsdPubExpMaster w(3, QStringLiteral("P003"), QStringLiteral("山田 花子"));
    clickCell(w.vasPubExp, 1, rowWith(w.vasPubExp, 2, QStringLiteral("5402")));
    fillEntry(w, "2019-04-01", "2019-09-30");
    ScriptedMessages msgs;
    click(w.cmdHist[0]);
    EXPECT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(w.vasHistory->maxRows(), 0);
    EXPECT_EQ(w.imDate1[0]->date(), q("2019-04-01"));
    EXPECT_EQ(w.imText1[1]->text(), QStringLiteral("1234567"));
    EXPECT_EQ(storedRows(QStringLiteral("1=1")), 0);
}

// Closing offers the public-expense-only row to a patient with medical
// public expenses and no medical insurance: Cancel stays, Yes adds the row.
TEST_F(PatsideScreens, PubExpScreenOffersThePublicExpenseOnlyRowOnClosing)
{
    // The open-ended medical entitlement is stored before the screen is built, and the patient has
    // no insurance row, which together bring up the question on closing.
    addPubExp(3, 5402, "2019-04-01", nullptr);
    frmInsdPubExpMaster w(3, QStringLiteral("P003"), QStringLiteral("山田 花子"));
    w.show();
    {
        ScriptedMessages msgs;
        msgs.then(win::vbCancel);
        click(w.cmdJob[1]);
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.asked()[0].prompt,
            QStringLiteral(
                "医療公費が登録されていますが、医療保険の履歴が登録されていません。\r\n公費単独で登録して"
                "よろしいですか？"));
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("公費単独チェック"));
    }
    EXPECT_TRUE(w.isVisible());
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        w.close(); // the close box asks as the button does
        EXPECT_EQ(msgs.asked().size(), 1);
    }
    EXPECT_FALSE(w.isVisible());
    // The row added on Yes has type '3', a rate of 10 and an open start.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM m_med_ins_hist WHERE pat_id=3 AND med_ins_type='3' AND "
                             "med_ins_rate=10 AND valid_from IS NULL")),
        1);

    // A patient with long-term-care entitlements only closes without a question.
    exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (4, 'P004', '佐藤')"));
    // Kind 1001 is the long-term-care kind of the first test, so the missing medical insurance
    // does not matter for this patient.
    addPubExp(4, 1001, "2019-04-01", nullptr);
    frmInsdPubExpMaster care(4, QStringLiteral("P004"), QStringLiteral("佐藤"));
    care.show();
    ScriptedMessages msgs;
    click(care.cmdJob[1]);
    EXPECT_TRUE(msgs.asked().isEmpty());
    EXPECT_FALSE(care.isVisible());
}

// The station's own kinds: added through the dialog, changed and deleted by
// picking them in the list; standard kinds are refused and keep the pick mode.
TEST_F(PatsideScreens, UserKindsAreAddedChangedAndDeletedFromTheMedicalTab)
{
    frmInsdPubExpMaster w(3, QStringLiteral("P003"), QStringLiteral("山田 花子"));
    w.show();
    {
        ScriptedMessages msgs;
        // This OK is for the notice after the dialog. Both answers are prepared up front, because
        // the one click runs through the dialog and the notice before it returns.
        msgs.then(win::vbOK);
        QString title;
        answerKindDialog(QStringLiteral("99"), QStringLiteral("市独自医療"), QStringLiteral("90"), &title);
        click(w.cmdJob[3]);
        EXPECT_EQ(title, QStringLiteral("公費新規追加|【新規追加】"));
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("追加しました。") });
    }
    // The first kind the station adds is numbered 10000, and the steps below find it by that
    // number even after its law number and name change.
    const int own = rowWith(w.vasPubExp, 2, QStringLiteral("10000"));
    ASSERT_GT(own, 0);
    EXPECT_EQ(w.vasPubExp->text(1, own), QStringLiteral("99 市独自医療"));
    EXPECT_GE(w.cmbPubExp->findData(10000), 0);

    // The button only switches the list into pick mode; the next click on a kind then chooses what
    // to change instead of starting an entitlement. Mode 0 means no pick is pending.
    click(w.cmdJob[2]);
    EXPECT_EQ(w.pickMode(), 2);
    EXPECT_TRUE(w.txtMsg->isVisible());
    {
        ScriptedMessages msgs;
        clickCell(w.vasPubExp, 1, rowWith(w.vasPubExp, 2, QStringLiteral("5402")));
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("標準公費は編集できません。") });
    }
    EXPECT_EQ(w.pickMode(), 2);
    {
        ScriptedMessages msgs;
        msgs.then(win::vbOK);
        QString title;
        answerKindDialog(QStringLiteral("98"), QStringLiteral("市独自医療B"), QStringLiteral("80"), &title);
        clickCell(w.vasPubExp, 1, rowWith(w.vasPubExp, 2, QStringLiteral("10000")));
        EXPECT_EQ(title, QStringLiteral("公費情報変更|99 : 市独自医療 (90%)"));
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("変更しました。") });
    }
    EXPECT_EQ(w.pickMode(), 0);
    EXPECT_EQ(w.vasPubExp->text(1, rowWith(w.vasPubExp, 2, QStringLiteral("10000"))),
        QStringLiteral("98 市独自医療B"));
    EXPECT_EQ(GetPubExpRate(2, 10000), Currency::fromInt(80)) << "the lookups read the kinds again";

    // Used by a shown patient: refused.
    addPubExp(3, 10000, "2019-04-01", nullptr);
    // The entitlement was added while the screen was already open, so the in-use check has to look
    // at the data at the time of the pick.
    click(w.cmdJob[4]);
    {
        ScriptedMessages msgs;
        clickCell(w.vasPubExp, 1, rowWith(w.vasPubExp, 2, QStringLiteral("10000")));
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("この公費は使用中です。") });
    }
    // Used by hidden patients only: asked with the two lines, then deleted with their rows.
    exec(QStringLiteral("UPDATE m_insd SET hidden_pat='0' WHERE pat_id=3"));
    click(w.cmdJob[4]);
    {
        ScriptedMessages msgs;
        // Answers are used in order: Yes for the question, then OK for the notice that the kind is
        // gone.
        msgs.then(win::vbYes).then(win::vbOK);
        clickCell(w.vasPubExp, 1, rowWith(w.vasPubExp, 2, QStringLiteral("10000")));
        EXPECT_EQ(msgs.prompts(),
            (QStringList {
                QStringLiteral("【98 市独自医療B】\r\nを削除しますか？\r\nこの公費は使用中です。\r\n(ただし、"
                               "すべて非表示の利用者です)"),
                QStringLiteral("【98 市独自医療B】を削除しました。") }));
    }
    EXPECT_EQ(rowWith(w.vasPubExp, 2, QStringLiteral("10000")), 0);
    // Neither entitlements nor matrix rows may be left pointing at the removed kind number.
    EXPECT_EQ(storedRows(QStringLiteral("pub_exp_no=10000")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix WHERE pub_exp_no=10000")), 0);
}

// The kind dialog: the burden rate follows the rate, the checks refuse, Cancel answers 2.
TEST_F(PatsideScreens, KindDialogChecksItsEntry)
{
    frmKouhiJouhouHenkou dlg;
    // Preparing the dialog directly, without running it modally, lets the test set fields and
    // click in plain sequence with no timer.
    dlg.prepare(0, QString(), 100, true);
    EXPECT_EQ(dlg.cmdJob[0]->text(), QStringLiteral("追加(&A)"));
    dlg.txtEdit[2]->setText(QStringLiteral("80"));
    // Field 3 is derived from field 2 as soon as the text changes: 100 - 80 = 20.
    EXPECT_EQ(dlg.txtEdit[3]->text(), QStringLiteral("20"));
    dlg.txtEdit[1]->setText(QStringLiteral("市独自"));
    // 101 is the first whole number above the allowed range. The name is already filled in, so the
    // rate is the one thing to complain about.
    dlg.txtEdit[2]->setText(QStringLiteral("101"));
    {
        ScriptedMessages msgs;
        click(dlg.cmdJob[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("給付率は0～100の数字で設定してください。") });
    }
    // OpenForm blocks until the dialog closes, so the Cancel click is queued beforehand and runs
    // inside its event loop.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<frmKouhiJouhouHenkou*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        click(d->cmdJob[1]);
    });
    UserPubExpKind kind;
    EXPECT_EQ(frmKouhiJouhouHenkou::OpenForm(nullptr, 54, QStringLiteral("難病"), 80, false, &kind), 2);
}

// The instruction history: period buttons, adding, deleting and saving; the
// close box asks as the close button does.
TEST_F(PatsideScreens, InstructionHistoryAddsDeletesAndSaves)
{
    exec(
        QStringLiteral(
            "INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) VALUES (3, 1, ?, ?)"),
        { date("2019-04-14"), date("2019-04-27") });
    // The index of the grids, date fields and add, change and delete buttons is the history type
    // stored in hist_type. The row inserted above has type 1, so group 1 starts filled and group 0
    // empty.
    frmMedSijisho w;
    w.load(3);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("訪問看護指示書・特別指示書履歴設定"));
    EXPECT_EQ(w.imDateStart[1]->date(), q("2019-04-14")) << "the last row in the editors";
    EXPECT_TRUE(w.cmdHistDelete[1]->isEnabled());
    EXPECT_TRUE(w.lblExplain[1]->isEnabled());
    // Adding is off while the editors still hold the loaded row. It has to come on once the dates
    // differ, or the overlap check below would never be reached.
    EXPECT_FALSE(w.cmdHistAdd[1]->isEnabled());
    EXPECT_FALSE(w.lblExplain[0]->isVisible());
    EXPECT_FALSE(w.cmdHistDelete[0]->isEnabled());

    w.imDateStart[0]->setDate(q("2019-01-31"));
    click(w.cmdTerm[0]);
    // A start on the last day of January ends on the last day of February, as 2019 has no later
    // day in that month.
    EXPECT_EQ(w.imDateEnd[0]->date(), q("2019-02-28"));
    EXPECT_TRUE(w.cmdHistAdd[0]->isEnabled());
    click(w.cmdHistAdd[0]);
    EXPECT_EQ(w.vasHist[0]->maxRows(), 1);
    // The grid shows the Japanese era year: Heisei 31 is 1988 + 31 = 2019.
    EXPECT_EQ(w.vasHist[0]->text(3, 1), QStringLiteral("H31/01/31"));
    EXPECT_TRUE(w.changed());

    w.imDateStart[1]->setDate(q("2019-04-01"));
    // In the period buttons used here the tens digit is the history type, so 10 belongs to type 1
    // and 22 to type 2. This one gives 14 days counting both ends, 1 to 14 April.
    click(w.cmdTerm[10]);
    EXPECT_EQ(w.imDateEnd[1]->date(), q("2019-04-14"));
    {
        ScriptedMessages msgs;
        click(w.cmdHistAdd[1]);
        // The new period ends on 14 April, the day the stored one starts; one common day is enough
        // to refuse it.
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("期間の重なりがあります。") });
    }
    // Deleting the only row greys its buttons and the explanation.
    clickCell(w.vasHist[1], 3, 1);
    click(w.cmdHistDelete[1]);
    EXPECT_FALSE(w.cmdHistDelete[1]->isEnabled());
    EXPECT_FALSE(w.cmdHistUpdate[1]->isEnabled());
    EXPECT_FALSE(w.lblExplain[1]->isEnabled());

    // Additions and deletions are held in the screen until this save writes them together: the
    // type 1 row goes and the type 0 row appears.
    click(w.cmdJob[0]);
    EXPECT_FALSE(w.changed());
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM m_med_sijisho_hist WHERE pat_id=3 AND hist_type=1")), 0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM m_med_sijisho_hist WHERE pat_id=3 AND hist_type=0 AND "
                             "valid_thru='2019-02-28'")),
        1);

    // An unsaved addition: the close box asks; No leaves the table as it was.
    w.imDateStart[2]->setDate(q("2019-04-01"));
    click(w.cmdTerm[22]);
    click(w.cmdHistAdd[2]);
    {
        ScriptedMessages msgs;
        msgs.then(win::vbNo);
        w.close();
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.asked()[0].prompt, QStringLiteral("変更を保存しますか？"));
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("保存確認"));
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM m_med_sijisho_hist WHERE pat_id=3 AND hist_type=2")), 0);
}

// A failed save is shown and the editor stays open with its changes.
TEST_F(PatsideScreens, InstructionHistoryShowsAFailedSave)
{
    frmMedSijisho w;
    w.load(3);
    w.show();
    w.imDateStart[3]->setDate(q("2019-04-01"));
    click(w.cmdTerm[30]);
    click(w.cmdHistAdd[3]);
    // The trigger can come after the add button because adding does not touch the table yet; the
    // insert, and so the failure, happens at the save.
    ASSERT_EQ(
        sqlite3_exec(conn->handle(),
            "CREATE TRIGGER no_add BEFORE INSERT ON m_med_sijisho_hist BEGIN SELECT RAISE(ABORT, 'no'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    ScriptedMessages msgs;
    // Yes starts the save from the closing question, and OK dismisses the error that follows.
    msgs.then(win::vbYes).then(win::vbOK);
    click(w.cmdJob[1]);
    EXPECT_EQ(msgs.asked().size(), 2) << "the question, then the error";
    // Closing has to be called off when the save fails, or the unsaved addition would be lost with
    // the window.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.changed());
}

// A history that cannot be read is reported, not shown as empty in silence.
TEST_F(PatsideScreens, InstructionHistoryShowsALoadFailure)
{
    // With the table renamed, the query itself fails, which differs from a patient who simply has
    // no rows.
    ASSERT_EQ(sqlite3_exec(
                  conn->handle(), "ALTER TABLE m_med_sijisho_hist RENAME TO gone", nullptr, nullptr, nullptr),
        SQLITE_OK);
    frmMedSijisho w;
    // Must exist before load runs, since the failure message is raised inside that call.
    ScriptedMessages msgs;
    EXPECT_FALSE(w.load(3));
    EXPECT_EQ(msgs.asked().size(), 1);
}
