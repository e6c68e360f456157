/*
 * Drives the medical statement editor through its real widgets against a test database and checks
 * the fields, the message boxes and the stored rows. SetUp stores statement 7, its items and a
 * receipt linked to it; a test then opens the editor, types, and clicks save, print or close.
 * Answers to message boxes are scripted and must be queued before the action that asks, because
 * the box is answered inside that action. Recalculation is tied to leaving a field, so typing goes
 * through one helper that moves the focus away. TearDown closes a leftover editor and fails the
 * test on an unscripted message.
 */
#include "common/acrA4_Base.h"
#include "medical/Form2H2804.h"
#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"
#include "medical/MedStatementEditor.h"
#include "platform/win/MsgBox.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/ScreenFit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace tvn::medical {
namespace {

using namespace tvn::test;
using win::vbCancel;
using win::vbNo;
using win::vbOK;
using win::vbYes;

// The statements and the receipt month are created under this same number, so both belong to one
// office.
const QString kPvd = QStringLiteral("1371234567");

// Run by hand under a display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb): a
// picture of the screen for looking at the window.
void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
    // With the variable unset an ordinary run neither waits nor starts a process.
    if (dir.isEmpty())
        return;
    // Gives the window time to be painted, since the picture is taken from the root window and not
    // from the widget.
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + name + QStringLiteral(".png") });
}

// Looks among the top-level widgets for an editor that is visible; a closed one that still exists
// does not count. Returns null when none is shown, which the tests also use to prove that the
// editor is closed.
Form2H2804* openEditor()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<Form2H2804*>(w); e && e->isVisible())
            return e;
    return nullptr;
}

// Fixture with one consistent statement: count, price, line total and claim agree, so a test can
// change one value and work out the others. The chooser and the message script are members and
// therefore outlive the editor that TearDown closes.
class MedStatementEditorScreen : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // The day string has one character a day from the 1st: here day 7 holds 1 and day 8 holds
        // i.
        addStatement(7, "2025-05-01", "0000001i");
        // Price 5550 times count 3 gives 16650; with the 2650 of item 16000 that makes 19300, the
        // claim addStatement writes to f84.
        exec(QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (7, 11001, 5550), "
                            "(7, 11002, 3), (7, 11000, 16650), (7, 16000, 2650)"));
        clsMedBillForPatHeaderCollection month;
        month.InitClass(1, day(2025, 5, 1), kPvd);
        MedBillHeaderPtr r = month.GetNewHeader();
        r->MBH_SeikyuuFrom = day(2025, 5, 1);
        r->MBH_SeikyuuTo = day(2025, 5, 31);
        r->MBH_Futan = QStringLiteral("3割");
        // Gives the receipt its one line, which receiptLines reads back as count 3 and amount
        // 16650 as long as no save has gone through.
        r->ReplaceDetail(*CreateMedBillForPatDetail(0, 3, false));
        month.Add(r);
        ASSERT_FALSE(month.SaveToDB(*conn).failed());
        // Ties the receipt to statement 7. receiptLines finds it through this column, and the
        // update needs no condition because the month holds a single header.
        exec(QStringLiteral("UPDATE t_med_bill_header SET meisaishoid = 7"));
        chooser.setWindowTitle(QStringLiteral("chooser"));
    }
    void TearDown() override
    {
        if (Form2H2804* e = openEditor()) {
            // An editor with unsaved edits asks when it closes; No lets it close without saving.
            // The answer has to be queued before close().
            messages.then(vbNo);
            e->close();
        }
        QApplication::processEvents();
        // The prompts seen so far are added to the failure text, so an unscripted message can be
        // identified from the log.
        EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u" / ").toStdString();
        MastersTest::TearDown();
    }

    // Inserts a statement for patient 1 with a fixed claim of 19300; just the id, the month and
    // the day string vary. No item rows are added, so a test that needs items has to insert them
    // itself.
    void addStatement(qint32 id, const char* month, const char* days)
    {
        exec(QStringLiteral(
                 "INSERT INTO print_work01 (id, f00, pat_id, pvd_no, f02, f05, f06, f07, f08, f15, "
                 "f18, f84, f94) VALUES (?, 1, 1, ?, ?, 1, 0, 1, 1, '06130012', '看護 花子', 19300, ?)"),
            { id, Value(kPvd), date(month), text(days) });
    }

    // Opens the editor as the chooser would and returns it, or null if none is visible. The
    // chooser is hidden first, so finding it visible after a close shows that closing brought it
    // back. A message raised while opening must be queued before this call.
    Form2H2804* open(qint32 id)
    {
        chooser.hide();
        OpenMedStatementEditor(&chooser, id);
        Form2H2804* e = openEditor();
        if (e) {
            // Focus events reach a widget only in an active window, and type() depends on them.
            // The result of the wait is dropped, so a timeout does not fail the test here.
            e->activateWindow();
            (void)QTest::qWaitForWindowActive(e);
        }
        return e;
    }

    // Types into a field as a user does: focus, replace the text, leave.
    void type(Form2H2804* e, int key, const QString& text)
    {
        QLineEdit* f = e->field(key);
        // A fatal assertion in a helper leaves the helper alone; the calling test goes on after
        // it.
        ASSERT_NE(f, nullptr) << key;
        f->setFocus();
        // Handles the focus change before typing, as focusing a field also brings its tab page to
        // the front.
        QApplication::processEvents();
        f->selectAll();
        // With the old text selected, Delete empties the field and typed keys replace it. The next
        // comparison is true for pure ASCII: kanji become question marks in Latin-1 but three
        // bytes each in UTF-8, so the two differ.
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        else if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(f, text);
        else
            f->insert(text); // the test keyboard types only ASCII
        // Moving the focus on makes the edited field lose it, which is when dependent totals are
        // recomputed. Field 18 is merely the landing place, so typing into key 18 itself would not
        // count as leaving.
        e->field(18)->setFocus();
        QApplication::processEvents();
    }

    // Reads the receipt of statement 7 as text: name, count and amount separated by spaces, lines
    // joined by a bar in line order. The inner join yields nothing for a receipt without detail
    // lines, so that case gives an empty string.
    QString receiptLines()
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT d.item_name, d.suuryou, d.kingaku FROM t_med_bill_detail d INNER JOIN "
                           "t_med_bill_header h "
                           "ON d.mbid = h.mbid WHERE h.meisaishoid = 7 ORDER BY d.line_no"));
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString() + u' ' + rs->value(1).toString() + u' ' + rs->value(2).toString();
        return out.join(u'|');
    }

    QWidget chooser;
    win::ScriptedMessages messages;
};

TEST_F(MedStatementEditorScreen, ACountChangedIsRecomputedSavedReopenedAndOnTheReceipt)
{
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(e->field(11000)->text(), QStringLiteral("16650"));
    // Nothing has been edited yet, so there is nothing to save.
    EXPECT_FALSE(e->cmdSave->isEnabled());
    EXPECT_FALSE(e->cmdPrint->isVisible());
    EXPECT_FALSE(e->comLoad->isVisible());

    // The new count gives 5550 x 4 = 22200 for the line, and adding the untouched 2650 gives a
    // claim of 24850.
    type(e, 11002, QStringLiteral("4"));
    EXPECT_EQ(e->SSTab1->currentIndex(), kMedPageKihon) << "the field's page came to the front";
    EXPECT_EQ(e->field(11000)->text(), QStringLiteral("22200"));
    EXPECT_EQ(e->field(84)->text(), QStringLiteral("24850"));
    EXPECT_TRUE(e->cmdSave->isEnabled());

    messages.then(vbYes);
    QTest::mouseClick(e->cmdSave, Qt::LeftButton);
    ASSERT_EQ(messages.prompts(), QStringList { QStringLiteral("データを保存しますか？") });
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("メッセージ"));
    EXPECT_FALSE(e->cmdSave->isEnabled());
    // The one save also rewrote the receipt line, not just the statement.
    EXPECT_EQ(receiptLines(), QStringLiteral("基本療養費Ⅰ(看護師等) 4 22200"));

    e->close(); // nothing left to save: no question
    QApplication::processEvents();
    EXPECT_TRUE(chooser.isVisible());
    // Still the single question from the save, so the close asked nothing.
    EXPECT_EQ(messages.prompts().size(), 1);

    // Opening again loads the values from the database, which shows that the recomputed totals
    // were stored and not just displayed.
    e = open(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->field(11002)->text(), QStringLiteral("4"));
    EXPECT_EQ(e->field(11000)->text(), QStringLiteral("22200"));
    EXPECT_EQ(e->field(84)->text(), QStringLiteral("24850"));

    // A count of 0 takes the line off the receipt; closing asks to save.
    type(e, 11002, QStringLiteral("0"));
    EXPECT_EQ(e->field(11000)->text(), QStringLiteral("0"));
    messages.then(vbYes);
    e->close();
    QApplication::processEvents();
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(receiptLines(), QString());
}

// A patient whose home lies in a special area: the fixing run priced the
// base fee at 8,325 yen on the statement and the receipt; a count changed in
// the editor keeps the receipt at that price, on its one line.
TEST_F(MedStatementEditorScreen, ASpecialAreaPatientsReceiptKeepsTheRaisedPrice)
{
    // Patient 1 is the one addStatement uses, so this row belongs to statement 7.
    exec(QStringLiteral(
        "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, med_sp_area) VALUES (1, 'P1', '看護 花子', "
        "'2')"));
    // The raised price is put in all three places before opening: 8325 x 3 = 24975 on the
    // statement and on the receipt.
    exec(QStringLiteral("UPDATE med_meisai SET itemvalue = 8325 WHERE id = 7 AND itemid = 11001"));
    exec(QStringLiteral("UPDATE med_meisai SET itemvalue = 24975 WHERE id = 7 AND itemid = 11000"));
    exec(QStringLiteral("UPDATE t_med_bill_detail SET tanka = 8325, kingaku = 24975"));
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    // 8325 x 4 = 33300; falling back to the ordinary price would give 22200.
    type(e, 11002, QStringLiteral("4"));
    EXPECT_EQ(e->field(11000)->text(), QStringLiteral("33300"));
    messages.then(vbYes);
    QTest::mouseClick(e->cmdSave, Qt::LeftButton);
    EXPECT_EQ(receiptLines(), QStringLiteral("基本療養費Ⅰ(看護師等) 4 33300"));
}

TEST_F(MedStatementEditorScreen, ThePrintButtonSavesWithoutAskingAndPrintsTheStatementShown)
{
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    // Minus one tells a callback that never ran from one that received no pages.
    int pages = -1;
    QStringList texts;
    // Takes the place of showing the pages and copies the texts out. The lambda refers to locals
    // of this test, so it may run only while the test body does.
    e->showPages = [&](acrA4_Base& c) {
        pages = c.pages().count();
        if (pages > 0)
            texts = c.pages()[0].textList();
    };
    type(e, 11002, QStringLiteral("4"));
    ASSERT_TRUE(e->cmdSave->isEnabled());
    // Called directly because the button is not visible and a mouse click could not reach it.
    e->cmdPrint_Click();
    EXPECT_EQ(messages.prompts(), QStringList()) << "saved without asking";
    EXPECT_FALSE(e->cmdSave->isEnabled());
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT itemvalue FROM med_meisai WHERE id = 7 AND itemid = 11000"));
    EXPECT_EQ(rs->value(0).toInt(), 22200);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("22,200"))) << "the page shows what was saved";
    EXPECT_FALSE(e->cmdPrint->isVisible());

    // A statement of a month before the form of April 2016 is not printed.
    addStatement(8, "2015-05-01", "0");
    messages.then(vbNo);
    e->close();
    e = open(8);
    ASSERT_NE(e, nullptr);
    // The value 99 marks that pages were shown; the hook is set on the editor opened for the old
    // statement.
    e->showPages = [&](acrA4_Base&) { pages = 99; };
    messages.then(vbOK);
    e->cmdPrint_Click();
    EXPECT_NE(pages, 99);
    // Stops here if no message came, since last() must not be called on an empty list.
    ASSERT_FALSE(messages.prompts().isEmpty());
    // The message names the patient and the month in the Japanese era: 2015 - 1988 = 27.
    EXPECT_TRUE(messages.prompts().last().contains(QStringLiteral("看護 花子 平成27年5月")))
        << messages.prompts().last().toStdString();
}

TEST_F(MedStatementEditorScreen, NoRevertsToTheOpenStatementAndCancelKeepsTheScreen)
{
    // Another patient's statement of the same month and insurer comes first
    // in the month search; No must bring back the statement that is open.
    addStatement(3, "2025-05-01", "0");
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    type(e, 17, QStringLiteral("別の名前"));
    EXPECT_TRUE(e->cmdSave->isEnabled());

    // Cancel must stop the close itself: the editor stays up and the chooser stays hidden.
    messages.then(vbCancel);
    e->close();
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(chooser.isVisible());

    messages.then(vbNo);
    QTest::mouseClick(e->cmdSave, Qt::LeftButton);
    // The stored statement has no f17, so reverting empties the field, and the count returns to
    // the stored 3.
    EXPECT_EQ(e->field(17)->text(), QString());
    EXPECT_EQ(e->field(11002)->text(), QStringLiteral("3"));
    EXPECT_FALSE(e->cmdSave->isEnabled());
}

TEST_F(MedStatementEditorScreen, AFailedSaveIsShownKeepsTheEditsAndLeavesSaveEnabled)
{
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    // Makes the database refuse receipt lines while the statement's own tables still accept
    // writes, so the save fails partway.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_med_bill_detail BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"));
    type(e, 11002, QStringLiteral("4"));
    // Yes answers the save question, OK closes the failure message that follows.
    messages.then(vbYes).then(vbOK);
    QTest::mouseClick(e->cmdSave, Qt::LeftButton);
    ASSERT_EQ(messages.prompts().size(), 2);
    EXPECT_TRUE(messages.prompts()[1].contains(QStringLiteral("refused")))
        << messages.prompts()[1].toStdString();
    EXPECT_TRUE(e->cmdSave->isEnabled());
    EXPECT_EQ(e->field(11002)->text(), QStringLiteral("4"));
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT itemvalue FROM med_meisai WHERE id = 7 AND itemid = 11002"));
    // The item row is in a table the trigger does not touch, yet it must keep the old count: a
    // failed save leaves no half of itself behind.
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("3"));
    exec(QStringLiteral("DROP TRIGGER refuse"));
}

TEST_F(MedStatementEditorScreen, OptionsBoxesAndEraFollowTheStatement)
{
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->txtEraYear->text(), QStringLiteral("7")) << "令和7, from the statement's month";
    // The list at index 6 stands for day 7, as the boxes count from 0. Its mark comes from the 1
    // in the day string, the combined mark of day 8 from the i.
    EXPECT_EQ(e->cboDay[6]->currentText(), QStringLiteral("○"));
    EXPECT_EQ(e->cboDay[7]->currentText(), QStringLiteral("△□"));
    EXPECT_GT(e->cboDay[7]->currentIndex(), 29);
    EXPECT_EQ(e->cboDay[0]->currentIndex(), 0);
    EXPECT_FALSE(e->field(86)->isVisible()) << "the 基本 fields are for months before April 2004";

    // "2 公費" with "1 単独": an amount goes to the public-expense-1 claim.
    QTest::mouseClick(e->optF05->button(3), Qt::LeftButton);
    EXPECT_TRUE(e->cmdSave->isEnabled());
    type(e, 11002, QStringLiteral("4"));
    // The total 22200 + 2650 = 24850 lands in field 88, while field 84 keeps the 19300 it was
    // loaded with.
    EXPECT_EQ(e->field(88)->text(), QStringLiteral("24850"));
    EXPECT_EQ(e->field(84)->text(), QStringLiteral("19300"));

    // Esc takes back the 減額 unit.
    QTest::mouseClick(e->optF112->button(1), Qt::LeftButton);
    EXPECT_TRUE(e->optF112->button(1)->isChecked());
    // Esc must clear the checked button without closing the window, which the check on visibility
    // covers.
    QTest::keyClick(e->optF112->button(1), Qt::Key_Escape);
    EXPECT_FALSE(e->optF112->button(1)->isChecked());
    EXPECT_TRUE(e->isVisible());

    // 3 後期 beside 1 社, 特記事項 7 without detail, a day mark.
    QTest::mouseClick(e->optF05->button(1), Qt::LeftButton);
    QTest::mouseClick(e->optF06->button(1), Qt::LeftButton);
    // A simulated click needs a widget that is on show, so the page holding the boxes is brought
    // forward first.
    e->SSTab1->setCurrentIndex(kMedPageCalendar);
    QTest::mouseClick(e->chkTokki[6], Qt::LeftButton);
    e->cboDay[1]->setCurrentIndex(1);
    e->SSTab1->setCurrentIndex(kMedPageBasics);
    QTest::mouseClick(e->optKijun->button(2), Qt::LeftButton);
    messages.then(vbYes);
    QTest::mouseClick(e->cmdSave, Qt::LeftButton);
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT f05, f06, tokki7, f94, kijunkokuji2_1, f112 FROM print_work01 WHERE id = 7"));
    // Button ids are not the stored values: button 1 of optF05, with button 1 of optF06, is stored
    // as 4.
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("4"));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("1"));
    // A tab separates the mark from its detail and stays even when the detail is empty.
    EXPECT_EQ(rs->value(2).toString(), QStringLiteral("7 同一日\t"));
    // Index 1 chosen for day 2 is stored as 1 in the second place; days 7 and 8 keep their codes.
    EXPECT_EQ(rs->value(3).toString().left(8), QStringLiteral("0100001i"));
    EXPECT_EQ(rs->value(4).toString(), QStringLiteral("20"));
    EXPECT_EQ(rs->value(5).toString(), QStringLiteral("0"));
}

TEST_F(MedStatementEditorScreen, AnOldMonthShowsTheKihonFieldsAndAMissingStatementIsSaid)
{
    addStatement(9, "2003-05-01", "0");
    Form2H2804* e = open(9);
    ASSERT_NE(e, nullptr);
    // 2003 - 1988 = 15, the year in the era before the current one.
    EXPECT_EQ(e->txtEraYear->text(), QStringLiteral("15"));
    EXPECT_TRUE(e->field(86)->isVisible());
    e->close();
    // The message appears while the editor is opening, so its answer is queued ahead of open().
    messages.then(vbOK);
    e = open(99);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(messages.prompts().last().startsWith(QStringLiteral("データが見つかりませんでした。")));
    // The editor still comes up for an unknown id, but its field is disabled.
    EXPECT_FALSE(e->field(18)->isEnabled());
}

// Without the picture directory shot() returns at once, and the test still walks through each tab
// page.
TEST_F(MedStatementEditorScreen, EveryPageAsShown)
{
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    e->resize(1366, 740);
    e->move(0, 0);
    for (int p = 0; p < e->SSTab1->count(); ++p) {
        e->SSTab1->setCurrentIndex(p);
        shot(QStringLiteral("Form2H2804_%1").arg(p + 1));
    }
}

// Letters, a count below 0, a fraction of a count, a count or amount its
// box cannot hold: the save is refused with the field named, nothing is
// written, the field is shown for correcting; a count the boxes hold is
// saved as whole yen.
TEST_F(MedStatementEditorScreen, ACountOrAmountItsBoxCannotHoldIsRefusedAtTheSave)
{
    struct Case {
        const char* name;
        int key;
        const char* typed;
        const char* message;
    };
    // Text that is no number gets a message without a range; a number that is negative, fractional
    // or too large gets the range of its box: 0 to 999 for a count, 0 to 99,999,999 for an amount,
    // 0 to 31 for visit days. The value 99999999999 does not even fit a 32-bit integer.
    const Case cases[] = {
        { "a count below 0", 11002, "-3",
            "「110 (11) 看護師等 "
            "日数」に入力された値（-3）は登録できません。\n0から999までの整数を入力してください。" },
        { "a fraction of a count", 11002, "3.5",
            "「110 (11) 看護師等 "
            "日数」に入力された値（3.5）は登録できません。\n0から999までの整数を入力してくだ"
            "さい。" },
        { "an absurd count", 11002, "99999999999",
            "「110 (11) 看護師等 "
            "日数」に入力された値（99999999999）は登録できません。\n0から999までの整数を入力"
            "してください。" },
        { "letters in a price", 11001, "abc",
            "「110 (11) 看護師等 単価」に数値でない値（abc）が入力されています。\n数値を入力してください。" },
        { "letters in the claim", 84, "abc",
            "「保険 請求」に数値でない値（abc）が入力されています。\n数値を入力してください。" },
        { "an amount beyond its box", 85, "100000000",
            "「保険 "
            "負担金額」に入力された値（100000000）は登録できません。\n0から99,999,999までの整数を入力してく"
            "ださい。" },
        { "visit days beyond a month", 73, "32",
            "「実日数 保険」に入力された値（32）は登録できません。\n0から31までの整数を入力してください。" },
    };
    // Takes the items and the three edited columns as text, so one comparison shows whether a
    // refused save wrote to them.
    auto storedNow = [this] {
        QStringList out;
        auto items = conn->OpenRecordset(
            QStringLiteral("SELECT itemid, itemvalue FROM med_meisai WHERE id = 7 ORDER BY itemid"));
        for (; !items->Eof(); items->MoveNext())
            out << items->value(0).toString() + u'=' + items->value(1).toString();
        auto row = conn->OpenRecordset(QStringLiteral("SELECT f84, f85, f73 FROM print_work01 WHERE id = 7"));
        for (int i = 0; i < 3; ++i)
            out << row->value(i).toString();
        return out;
    };
    const QStringList before = storedNow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form2H2804* e = open(7);
        ASSERT_NE(e, nullptr);
        type(e, c.key, QString::fromLatin1(c.typed));
        // The prompts pile up over the cases, so the position is noted and only the later ones are
        // compared.
        const qsizetype asked = messages.prompts().size();
        messages.then(vbYes).then(vbOK);
        QTest::mouseClick(e->cmdSave, Qt::LeftButton);
        EXPECT_EQ(messages.prompts().mid(asked),
            (QStringList { QStringLiteral("データを保存しますか？"), QString::fromUtf8(c.message) }));
        EXPECT_EQ(storedNow(), before);
        ASSERT_EQ(openEditor(), e) << "the editor stays open";
        // The focus had moved to field 18 and the save button; the refusal has to bring it back to
        // the field at fault.
        EXPECT_EQ(QApplication::focusWidget(), e->field(c.key));
        EXPECT_TRUE(e->cmdSave->isEnabled()) << "the edit is still to be saved";
        EXPECT_EQ(receiptLines(), QStringLiteral("基本療養費Ⅰ(看護師等) 3 16650"));
        messages.then(vbNo);
        e->close();
        QApplication::processEvents();
        // openEditor returns the first visible editor, so one left open here could be mistaken for
        // the next case's.
        ASSERT_EQ(openEditor(), nullptr);
    }

    // The largest count and price the boxes hold; a claim near the largest
    // its box holds is stored as whole yen.
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    type(e, 11001, QStringLiteral("99999"));
    type(e, 11002, QStringLiteral("999"));
    // 99999 x 999 = 99899001, which still fits the eight digits of the amount box.
    EXPECT_EQ(e->field(11000)->text(), QStringLiteral("99899001"));
    // A line total can also be typed directly: 99990000 + 2650 = 99992650, the claim expected
    // below.
    type(e, 11000, QStringLiteral("99990000"));
    messages.then(vbYes);
    QTest::mouseClick(e->cmdSave, Qt::LeftButton);
    EXPECT_FALSE(e->cmdSave->isEnabled());
    auto rs = conn->OpenRecordset(QStringLiteral("SELECT f84 FROM print_work01 WHERE id = 7"));
    // Compared as text, so a value stored in exponent form or with a fraction would fail.
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("99992650"));
}

// On a 1366x768 screen with a taskbar the editor opens inside the work area
// with its title bar and can be moved.
TEST_F(MedStatementEditorScreen, FitsA1366x768Screen)
{
    // The window is judged at the size and place it opened with, unlike the page pictures, which
    // resize it first.
    Form2H2804* e = open(7);
    ASSERT_NE(e, nullptr);
    shot(QStringLiteral("Form2H2804_as_opened"));
    EXPECT_TRUE(FitsA1366x768Screen(Form2H2804(), *e));
}

} // namespace
} // namespace tvn::medical
