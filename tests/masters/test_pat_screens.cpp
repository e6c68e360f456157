/*
 * Drives the patient master screen and the dialogs it opens as a user would, with clicks, typing,
 * focus events and scripted answers to message boxes, and then compares the widgets, the prompts
 * and the database rows. The tests share one fixture, which fixes the clock, reads single values
 * back by SQL and can create a saved patient with one care-level row and one medical row. Answers
 * and dialog actions have to be queued before the click that needs them, because that click
 * returns only after the question or dialog has ended. Several tests install an SQLite trigger to
 * make a write fail, or write rows directly, to reach states that the screen itself does not
 * produce.
 */
#include "masters/frmInputValidThru.h"
#include "masters/frmInsdPubExpMaster.h"
#include "masters/frmMedBillInfo.h"
#include "masters/frmMedSijisho.h"
#include "masters/frmNursHist.h"
#include "masters/frmPatMaster.h"
#include "masters/frmSippeiJoutaiCd.h"
#include "platform/controls/ImText.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

// The question a patient without a stored record gets before a row button or a sub-screen button
// goes on. Prompts are compared whole, so the line break has to stay a carriage return plus line
// feed.
const QString kEnsureSaved
    = QStringLiteral("先に利用者基本情報を登録する必要があります。\r\n登録してよろしいですか？");

// Fixture for the patient screens. The connection conn comes from the base class; the helpers
// below read through it while the screens write, so a value read here has reached the database and
// is not just sitting in a widget.
class PatScreens : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // Proposals that depend on today's date become predictable with a fixed clock. The date
        // dialog, for example, has to offer 2024/06/01 in the tests below.
        Clock::setFixed(QDateTime(QDate(2024, 6, 17), QTime(10, 0)));
    }
    // Counts the rows that meet a condition. The default condition 1 = 1 is true for each row, so
    // the statement keeps its WHERE and counts the whole table. Table and condition are pasted
    // into the SQL text, so literals must arrive already quoted.
    qint64 count(const char* table, const QString& where = QStringLiteral("1 = 1"))
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(table), where),
            dao::dbOpenSnapshot);
        return rs->value(0).toInt();
    }
    // Reads one column of the first row that matches. There is no ORDER BY, so the condition
    // should select a single row. A missing row gives the text "<no row>", which keeps it apart
    // from a row whose column is NULL, expected by the tests as an empty Value.
    Value column(const char* table, const char* col, const QString& where)
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(col), QLatin1String(table), where),
            dao::dbOpenSnapshot);
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    // The medical share of the row as the file holds it (7.5, not 8).
    Value storedShare(const char* table, const QString& where)
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT med_ins_rate FROM %1 WHERE %2").arg(QLatin1String(table), where),
            dao::dbOpenSnapshot);
        // Goes through storedValue and the column name instead of value(0), so that a fraction
        // such as 7.5 or a text such as 7割 is compared in the form in which it was written.
        return rs->Eof() ? Value(QStringLiteral("<no row>"))
                         : rs->storedValue(QStringLiteral("med_ins_rate"));
    }
    // Sends a real press and release to the button, so a disabled button does not react. A test
    // can therefore click without first proving the button enabled, but the click then has no
    // effect.
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Types into a field as a user does (the field reports an edit).
    static void type(QLineEdit* t, const QString& text)
    {
        t->setFocus();
        // Selecting the old text makes insert replace it instead of adding to it.
        t->selectAll();
        // An empty text deletes the selection. On a field that is already empty, del has nothing
        // to remove, so no edit is reported.
        if (text.isEmpty())
            t->del();
        else
            t->insert(text);
    }
    // Fills in the basic patient fields but no care-level or medical input. The insured number is
    // typed with a small a on purpose; the stored value is expected to be A000000123.
    static void fillPatient(frmPatMaster& w, const QString& name)
    {
        type(w.imTextPatNm, name);
        type(w.imTextPatKnm, QStringLiteral("ほうもん"));
        click(w.optSex[1]);
        w.imDatePatBirthday->setDate(QDate(1938, 5, 5));
        type(w.imTextPatAddress, QStringLiteral("東京都新宿区西新宿2-8-1"));
        type(w.imTextInsdNo, QStringLiteral("a000000123"));
    }
    // Runs action when the next modal dialog shows.
    static void onNextModal(std::function<void(QWidget*)> action)
    {
        // A zero timer fires as soon as an event loop runs, which is the dialog's own loop once it
        // is modal. Call this before the click that opens the dialog. The action has to end the
        // dialog, or that click does not return.
        QTimer::singleShot(0, [action] {
            QWidget* w = QApplication::activeModalWidget();
            // A fatal assertion inside the lambda leaves only the lambda; the test around it
            // continues.
            ASSERT_NE(w, nullptr);
            action(w);
        });
    }
    // A new patient with one care-level row and one medical row, saved
    // through the row buttons. Answers the patient number.
    qint32 addPatientThroughRows()
    {
        // The screen deletes itself after closing. QPointer turns null at that moment, which the
        // end of this helper relies on.
        QPointer<frmPatMaster> w = new frmPatMaster;
        w->setIsNewPat(true);
        w->show();
        fillPatient(*w, QStringLiteral("訪問 花子"));
        w->imDateNursStat->setDate(QDate(2024, 4, 1));
        w->imDateValidThru->setDate(QDate(2025, 3, 31));
        w->cboSinseiKubun->setListIndex(0);
        w->cboNursStat->setListIndex(5); // 要介護２
        ScriptedMessages msgs;
        // The answer is queued before the click because the question is asked while the click is
        // being handled.
        msgs.then(win::vbYes);
        // Adding a row needs a patient number. The screen therefore asks to save the patient,
        // stores it, leaves the new-patient state and only then adds the care-level row, all
        // within this one click.
        click(w->cmdNSHist[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { kEnsureSaved });
        EXPECT_FALSE(w->IsNewPat());
        const qint32 id = qint32(w->PatID());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("利用者情報修正"));
        EXPECT_EQ(w->vasNSHist->maxRows(), 1);
        // The entered values are now stored as a row, so the add button is off.
        EXPECT_FALSE(w->cmdNSHist[0]->isEnabled());

        type(w->imTextMedInsrNo, QStringLiteral("06130012"));
        type(w->imTextMedInsdNo, QStringLiteral("記号・番号"));
        click(w->optInsType[0]);
        click(w->optInsSelfFlg[1]);
        // The share was not typed: choosing the insurance type and the relation to the insured
        // person filled in 7.
        EXPECT_EQ(w->cboMedInsRate->currentText(), QStringLiteral("7"));
        EXPECT_TRUE(w->cmdMedHist[0]->isEnabled());
        // The patient has its number by now, so this add asks nothing. That is why the prompt
        // count is still 1 at the end.
        click(w->cmdMedHist[0]);
        EXPECT_EQ(w->vasMedHist->maxRows(), 1);
        // The row buttons write their rows at once and leave no unsaved change behind, so the
        // close button that follows has nothing to ask.
        EXPECT_FALSE(w->DataChanged());
        click(w->cmdJob[2]);
        EXPECT_EQ(msgs.prompts().size(), 1) << msgs.prompts().join(u'|').toStdString();
        // No event loop runs here, so the deferred deletion would stay pending and the pointer
        // would not be null yet. Sending the DeferredDelete events carries it out now.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << "the screen is gone after closing";
        return id;
    }
};

} // namespace

// A new patient is saved by the row buttons, with a care-level row and a
// medical row; opened again, everything shows from the database file.
TEST_F(PatScreens, NewPatientWithRowsIsStoredAndShownWhenOpenedAgain)
{
    const qint32 id = addPatientThroughRows();
    ASSERT_GT(id, 0);
    EXPECT_EQ(column("m_insd", "pat_nm", QStringLiteral("pat_id = %1").arg(id)), Value("訪問 花子"));
    EXPECT_EQ(column("m_insd", "insd_no", QStringLiteral("pat_id = %1").arg(id)), Value("A000000123"))
        << "letters typed into the insured number become capitals";
    // The options count from 0 and the stored codes from 1: optSex[1] is stored as 2, and so is
    // optInsSelfFlg[1] below.
    EXPECT_EQ(column("m_insd", "pat_sex", QStringLiteral("pat_id = %1").arg(id)), Value("2"));
    // List index 5, 要介護２, is stored as the code 22, not as its index.
    EXPECT_EQ(column("m_nurs_stat_hist", "nurs_stat", QStringLiteral("pat_id = %1").arg(id)), Value("22"));
    EXPECT_EQ(column("m_med_ins_hist", "med_ins_rate", QStringLiteral("pat_id = %1").arg(id)), Value(7));
    EXPECT_EQ(column("m_med_ins_hist", "ins_self_flg", QStringLiteral("pat_id = %1").arg(id)), Value("2"));

    auto* w = new frmPatMaster;
    // The spy has to be connected before the screen closes, as the signal is sent during closing.
    QSignalSpy closed(w, &frmPatMaster::closedToChooser);
    // Setting the number loads the patient. The assertion after it stops the test when loading
    // failed, since the field checks would then say nothing about storage.
    w->setPatID(id);
    ASSERT_TRUE(w->PatInfoLoaded());
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("利用者情報修正"));
    EXPECT_EQ(w->imTextPatNm->text(), QStringLiteral("訪問 花子"));
    EXPECT_TRUE(w->optSex[1]->value());
    EXPECT_EQ(w->imDatePatBirthday->date(), QDate(1938, 5, 5));
    EXPECT_EQ(w->imTextInsdNo->text(), QStringLiteral("A000000123"));
    EXPECT_EQ(w->cboNursStat->currentText(), QStringLiteral("要介護２"));
    EXPECT_EQ(w->imDateValidThru->date(), QDate(2025, 3, 31));
    // The grid takes the column first and then the row, and its data rows count from 1.
    EXPECT_EQ(w->vasNSHist->text(2, 1), QStringLiteral("新規"));
    EXPECT_EQ(w->imTextMedInsdNo->text(), QStringLiteral("記号・番号"));
    EXPECT_TRUE(w->optInsType[0]->value());
    EXPECT_TRUE(w->optInsSelfFlg[1]->value());
    // Filling the fields from the database must not count as an edit, so the save and row buttons
    // stay off until the user changes something.
    EXPECT_FALSE(w->cmdJob[0]->isEnabled());
    EXPECT_FALSE(w->cmdNSHist[0]->isEnabled());
    EXPECT_FALSE(w->cmdNSHist[1]->isEnabled());
    EXPECT_FALSE(w->cmdMedHist[0]->isEnabled());
    EXPECT_FALSE(w->cmdJob[1]->isVisible());

    // Nothing changed: closing asks nothing and tells the chooser once.
    ScriptedMessages msgs;
    click(w->cmdJob[2]);
    EXPECT_TRUE(msgs.prompts().isEmpty());
    EXPECT_EQ(closed.count(), 1);
}

// Editing a stored patient: the care-level row is updated, a second row is
// added, the patient itself is saved with its record.
TEST_F(PatScreens, StoredPatientIsEditedAndSaved)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    // 更新 of the row with another level.
    w->cboNursStat->setListIndex(6);
    EXPECT_TRUE(w->cmdNSHist[1]->isEnabled());
    ScriptedMessages msgs;
    click(w->cmdNSHist[1]);
    EXPECT_TRUE(msgs.prompts().isEmpty()) << msgs.prompts().join(u'|').toStdString();
    // The update button rewrites the selected row in place. The count stays 1 while the code goes
    // from 22 to 23, following list index 6.
    EXPECT_EQ(count("m_nurs_stat_hist"), 1);
    EXPECT_EQ(column("m_nurs_stat_hist", "nurs_stat", QStringLiteral("pat_id = %1").arg(id)), Value("23"));
    // A renewal proposes the next period.
    w->cboSinseiKubun->setListIndex(1);
    // The stored period runs from 2024/04/01 to 2025/03/31. The renewal starts on the day after
    // its end, 2025/04/01, and runs for another twelve months to 2026/03/31.
    EXPECT_EQ(w->imDateNursStat->date(), QDate(2025, 4, 1));
    EXPECT_EQ(w->imDateValidThru->date(), QDate(2026, 3, 31));
    click(w->cmdNSHist[0]);
    EXPECT_EQ(count("m_nurs_stat_hist"), 2);
    EXPECT_EQ(w->vasNSHist->text(4, 1), QStringLiteral("2025/04/01")) << "newest first";

    type(w->imTextPatTel, QStringLiteral("03-0000-1111"));
    EXPECT_TRUE(w->cmdJob[0]->isEnabled());
    // A save closes the screen and may delete it during the click. Afterwards only this guarded
    // pointer may be asked, and it is tested for null before isVisible is called.
    QPointer<frmPatMaster> alive(w);
    msgs.then(win::vbYes);
    click(w->cmdJob[0]);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("被保険者データを更新しますか？"));
    EXPECT_FALSE(alive && alive->isVisible()) << "a save closes the screen";
    EXPECT_EQ(column("m_insd", "pat_tel", QStringLiteral("pat_id = %1").arg(id)), Value("03-0000-1111"));
    // No benefit rate was entered in this test, so 90 is the value the screen supplies itself.
    EXPECT_EQ(column("m_insd", "ins_rate", QStringLiteral("pat_id = %1").arg(id)), Value(90));
    // The insurance type was chosen for the medical row, yet the patient row holds it too: option
    // 0 is stored as 1.
    EXPECT_EQ(column("m_insd", "med_ins_type", QStringLiteral("pat_id = %1").arg(id)), Value("1"));
    EXPECT_EQ(column("m_insd", "planner", QStringLiteral("pat_id = %1").arg(id)), Value());
    EXPECT_EQ(count("m_insd"), 1);
}

// A public-assistance-only patient (insured number "H…"): the screen asks
// whether the rate becomes 0 (No saves nothing), then the check of the
// patient's public expenses refuses the save with its warning, both before
// the save's own question.
TEST_F(PatScreens, APublicAssistanceNumberAsksForTheRateAndChecksTheExpenses)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    type(w->imTextInsdNo, QStringLiteral("H0000001"));
    const QString question = ZeroRateQuestion();
    ScriptedMessages msgs;
    msgs.then(win::vbNo);
    click(w->cmdJob[0]);
    EXPECT_EQ(msgs.prompts(), QStringList { question });
    // Checks buttons and icon together: a question icon with Yes and No.
    EXPECT_EQ(msgs.asked()[0].style, win::vbQuestion | win::vbYesNo);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(column("m_insd", "ins_rate", QStringLiteral("pat_id = %1").arg(id)), Value(90));

    // The screen does not remember the earlier No, so the second try asks about the rate again.
    // Yes answers that question and OK the warning that follows.
    msgs.then(win::vbYes).then(win::vbOK);
    click(w->cmdJob[0]);
    // The script keeps collecting prompts over both clicks. Skipping the first one leaves those of
    // the second try.
    EXPECT_EQ(
        msgs.prompts().mid(1), QStringList({ question, QStringLiteral("生保の公費が設定されていません") }));
    EXPECT_EQ(msgs.asked().last().icon(), win::vbExclamation);
    EXPECT_TRUE(w->isVisible()) << "nothing is saved";
    EXPECT_EQ(column("m_insd", "insd_no", QStringLiteral("pat_id = %1").arg(id)), Value("A000000123"));
    EXPECT_TRUE(msgs.allAnswered());
    w->close();
}

// On a first start the screen does not close after a save. It empties itself and stays in the
// new-patient state, so the next save inserts another patient instead of updating the one just
// stored.
TEST_F(PatScreens, FirstStartRegistersOnePatientAfterAnother)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1', '居宅', '1')"));
    auto* w = new frmPatMaster;
    // The first-start flag is set before the new-patient state and before the screen is shown.
    w->setFirstBoot(true);
    w->setIsNewPat(true);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("利用者情報新規登録"));
    EXPECT_FALSE(w->cmdJob[0]->isEnabled());
    EXPECT_FALSE(w->cmdNSHist[0]->isEnabled()) << "nothing entered for a row yet";
    EXPECT_FALSE(w->cmdMedHist[0]->isEnabled());
    // An index of -1 means that no list entry is selected.
    EXPECT_EQ(w->cboNursStat->listIndex(), -1);
    EXPECT_EQ(w->cboSinseiKubun->listIndex(), -1);
    // The second round starts from whatever the first save left on the screen, so a reset that
    // missed something would show here. The script is new in each round and holds just that
    // round's prompt.
    for (const QString& name : { QStringLiteral("一番 太郎"), QStringLiteral("二番 次郎") }) {
        fillPatient(*w, name);
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        click(w->cmdJob[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("被保険者データを追加しますか？") });
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->IsNewPat());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("利用者情報新規登録"));
        EXPECT_TRUE(w->imTextPatNm->text().isEmpty());
        // The rate goes back to its starting value of 90 and not to 0, which would count as public
        // assistance only.
        EXPECT_EQ(w->imNumLiteInsRate->intValue(), 90);
    }
    EXPECT_EQ(count("m_insd"), 2);
    EXPECT_EQ(count("m_insd", QStringLiteral("pat_nm = '二番 次郎'")), 1);
    w->close();
}

// There are two ways out with different questions. The close button offers to save, with Yes, No
// and Cancel; closing the window only asks whether the changes may be dropped.
TEST_F(PatScreens, ClosingAsksBeforeChangesAreLost)
{
    const qint32 id = addPatientThroughRows();
    {
        // 閉じる with Yes and an empty name: refused, the screen stays.
        auto* w = new frmPatMaster;
        w->setPatID(id);
        w->show();
        type(w->imTextPatNm, QString());
        ScriptedMessages msgs;
        // Yes starts a normal save with its checks. The empty name stops it, so the second prompt
        // comes from the save and the screen stays open with the cursor in the name field.
        msgs.then(win::vbYes);
        click(w->cmdJob[2]);
        EXPECT_EQ(msgs.prompts(),
            (QStringList { QStringLiteral("変更されていますが保存しますか？"),
                QStringLiteral("氏名を入力してください。") }));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), w->imTextPatNm);
        // The close box: the discard question with Cancel preselected.
        msgs.then(win::vbCancel);
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(msgs.asked().last().prompt,
            QStringLiteral("更新した内容は破棄されます。終了してもよろしいですか?"));
        EXPECT_EQ(msgs.asked().last().defaultAnswer(), win::vbCancel);
        msgs.then(win::vbOK);
        w->close();
        EXPECT_FALSE(w->isVisible());
    }
    // Neither the refused save nor the discarded edit reached the database, so the old name is
    // still there.
    EXPECT_EQ(column("m_insd", "pat_nm", QStringLiteral("pat_id = %1").arg(id)), Value("訪問 花子"));
    {
        // A new patient with entries is asked about too.
        auto* w = new frmPatMaster;
        QSignalSpy closed(w, &frmPatMaster::closedToChooser);
        w->setIsNewPat(true);
        w->show();
        type(w->imTextPatNm, QStringLiteral("新規 三郎"));
        ScriptedMessages msgs;
        msgs.then(win::vbCancel);
        click(w->cmdJob[2]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("変更されていますが保存しますか？") });
        EXPECT_TRUE(w->isVisible());
        // The earlier Cancel kept the entries. No drops them, closes the screen and sends the
        // chooser signal once.
        msgs.then(win::vbNo);
        click(w->cmdJob[2]);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(closed.count(), 1);
    }
    EXPECT_EQ(count("m_insd"), 1);
}

// Even the delete button for medical rows first asks to save a new patient. Answering Yes with
// empty fields stores nothing, and the patient stays new.
TEST_F(PatScreens, RowButtonsOfANewPatientWithNothingEnteredDoNothing)
{
    auto* w = new frmPatMaster;
    w->setIsNewPat(true);
    w->show();
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    click(w->cmdMedHist[2]);
    EXPECT_EQ(msgs.prompts(), QStringList { kEnsureSaved });
    EXPECT_EQ(count("m_insd"), 0);
    EXPECT_TRUE(w->IsNewPat());
    w->close();
}

// Adding an open-ended insurance closes the open-ended one on the day before
// the new start that the date dialog asks for; cancelling stores nothing.
TEST_F(PatScreens, ASecondOpenEndedInsuranceClosesTheFirst)
{
    // The helper sets no end date for the medical row, so this patient starts with one open-ended
    // insurance.
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    // Each option click can propose a new share. Type 2 brings 10; type 3 with the first relation
    // keeps 10; the fifth relation brings it down to 7.
    click(w->optInsType[2]);
    EXPECT_TRUE(w->optInsSelfFlg[0]->value()) << "公費単独 is the insured person's own";
    EXPECT_EQ(w->cboMedInsRate->currentText(), QStringLiteral("10"));
    click(w->optInsType[3]);
    click(w->optInsSelfFlg[0]);
    EXPECT_EQ(w->cboMedInsRate->currentText(), QStringLiteral("10")) << "後期 and 本人 keep the share";
    click(w->optInsSelfFlg[4]);
    EXPECT_EQ(w->cboMedInsRate->currentText(), QStringLiteral("7"));
    type(w->imTextMedInsdNo, QStringLiteral("後期000001"));

    const QString question
        = QStringLiteral("有効期間設定なしの履歴を複数登録することはできません。\r\n既存の履歴の有効期"
                         "限を設定しますか？");
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        // Registered before the click below, which opens the date dialog after the Yes. Cancelling
        // there has to undo the whole add: one row remains and its end is still NULL.
        onNextModal([](QWidget* d) { static_cast<frmInputValidThru*>(d)->cmdCancel->click(); });
        click(w->cmdMedHist[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { question });
        EXPECT_EQ(count("m_med_ins_hist"), 1);
        EXPECT_TRUE(column("m_med_ins_hist", "valid_thru", QStringLiteral("pat_id = %1").arg(id)).isNull());
    }
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbOK);
        // Captured by reference, which is sound because the lambda runs while the click below is
        // still being handled, so the variable is alive.
        QDate shown;
        onNextModal([&shown](QWidget* d) {
            auto* dlg = static_cast<frmInputValidThru*>(d);
            shown = dlg->imDateValue->date().value_or(QDate());
            // The date asked for is the start of the new insurance. Entering 2024/04/01 ends the
            // old row one day earlier, on 2024/03/31, as the count below confirms.
            dlg->imDateValue->setDate(QDate(2024, 4, 1));
            dlg->cmdOK->click();
        });
        click(w->cmdMedHist[0]);
        EXPECT_EQ(shown, QDate(2024, 6, 1)) << "the 1st of the current month";
        EXPECT_EQ(msgs.prompts(),
            (QStringList {
                question, QStringLiteral("既存の保険の有効期限を書き換えます。よろしいですか？") }));
    }
    EXPECT_EQ(count("m_med_ins_hist"), 2);
    EXPECT_EQ(count("m_med_ins_hist", QStringLiteral("valid_thru = #2024/03/31#")), 1);
    // Only one row may have no end, so valid_thru IS NULL is enough to pick out the new insurance.
    // The checks below use the same condition.
    EXPECT_EQ(
        column("m_med_ins_hist", "med_insd_no", QStringLiteral("valid_thru IS NULL")), Value("後期000001"));
    EXPECT_EQ(w->vasMedHist->text(3, 1), QStringLiteral("後期000001")) << "the open-ended row first";
    EXPECT_EQ(w->vasMedHist->text(4, 2), QStringLiteral("2024/03/31"));

    // Updating the open-ended row itself asks nothing; an emptied share is refused.
    {
        ScriptedMessages msgs;
        // Sets the editable text of the box directly, so it ends up empty without choosing a list
        // entry. The update is refused and the stored share stays 7.
        w->cboMedInsRate->setEditText(QString());
        type(w->imTextMedInsrNo, QStringLiteral("39131015"));
        click(w->cmdMedHist[1]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("給付割合を数字で入力してください。") });
        EXPECT_EQ(column("m_med_ins_hist", "med_ins_rate", QStringLiteral("valid_thru IS NULL")), Value(7));
        w->cboMedInsRate->setEditText(QStringLiteral("8"));
        click(w->cmdMedHist[1]);
        // Still 1 from the refused attempt: the update with share 8 went through without a further
        // prompt.
        EXPECT_EQ(msgs.prompts().size(), 1);
        EXPECT_EQ(
            column("m_med_ins_hist", "med_insr_no", QStringLiteral("valid_thru IS NULL")), Value("39131015"));
        // The same end as another row.
        w->imDateMedValidThru->setDate(QDate(2024, 3, 31));
        // The closed row already ends on 2024/03/31. Adding a period with the same end is refused
        // as overlapping, and the row count stays at 2.
        click(w->cmdMedHist[0]);
        EXPECT_EQ(msgs.prompts().mid(1), QStringList { QStringLiteral("有効期間が重複しています。") });
    }
    EXPECT_EQ(count("m_med_ins_hist"), 2);
    // Deleting the selected row.
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    click(w->cmdMedHist[2]);
    EXPECT_EQ(msgs.prompts(),
        QStringList { QStringLiteral("選択中の医療保険履歴を削除します。\r\nよろしいですか？") });
    EXPECT_EQ(count("m_med_ins_hist"), 1);
    EXPECT_EQ(w->vasMedHist->maxRows(), 1);
    w->close();
}

// An emoji in a patient's name is refused as it is typed, and named; the
// name is never stored with it.
TEST_F(PatScreens, ANameGetsNoCharacterThatShiftJisLacks)
{
    auto* w = new frmPatMaster;
    w->setIsNewPat(true);
    w->show();
    ScriptedMessages msgs;
    msgs.then(win::vbOK);
    w->imTextPatNm->setFocus();
    // Each round commits a whole string as an input method does. The first is rejected as a unit:
    // had 山田 been kept from it, the second commit would make 山田山田, but the field holds 山田 once.
    for (const QString& typed : { QString::fromUtf8("山田😀"), QStringLiteral("山田") }) {
        QInputMethodEvent e;
        e.setCommitString(typed);
        QApplication::sendEvent(w->imTextPatNm, &e);
    }
    // Runs pending events, so a message the field posted for later has appeared before the prompts
    // are read.
    QApplication::processEvents();
    EXPECT_EQ(w->imTextPatNm->text(), QStringLiteral("山田"));
    EXPECT_EQ(msgs.prompts(), QStringList { controls::outsideCp932Message(QString::fromUtf8("😀")) });
    w->close();
}

// A new open-ended insurance that cannot be stored leaves the old one open:
// the share is checked before the closing is asked, and the closing and the
// new row are stored together or not at all.
TEST_F(PatScreens, ANewOpenEndedInsuranceThatCannotBeStoredLeavesTheOldOneOpen)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    click(w->optInsType[1]);
    click(w->optInsSelfFlg[0]);
    type(w->imTextMedInsdNo, QStringLiteral("国保000002"));
    // Matches this patient's open-ended row. A count of 1 after each failed add means that the old
    // insurance was not closed.
    const QString stillOpen = QStringLiteral("valid_thru IS NULL AND pat_id = %1").arg(id);
    {
        ScriptedMessages msgs;
        w->cboMedInsRate->setEditText(QString());
        click(w->cmdMedHist[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("給付割合を数字で入力してください。") })
            << "refused before the old row's closing is asked";
        EXPECT_EQ(count("m_med_ins_hist", stillOpen), 1);
    }
    // The trigger blocks only inserts into this table. Closing the old row is an update and would
    // still succeed, so the old row can stay open only if both writes belong to one unit that is
    // taken back when the insert fails.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER no_new_row BEFORE INSERT ON m_med_ins_hist BEGIN SELECT RAISE(ABORT, "
                  "'disk full'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        ScriptedMessages msgs;
        // Three messages are expected in this order: whether to set an end for the old row,
        // whether to overwrite that end, and the error after the failed insert.
        msgs.then(win::vbYes).then(win::vbOK).then(win::vbOK);
        onNextModal([](QWidget* d) {
            auto* dlg = static_cast<frmInputValidThru*>(d);
            dlg->imDateValue->setDate(QDate(2024, 4, 1));
            dlg->cmdOK->click();
        });
        w->cboMedInsRate->setEditText(QStringLiteral("7"));
        click(w->cmdMedHist[0]);
        // Fatal, because the checks after it read the third prompt by index.
        ASSERT_EQ(msgs.prompts().size(), 3);
        // Only the fixed beginning is compared, as the rest depends on the reason for the failure.
        EXPECT_TRUE(msgs.prompts()[2].startsWith(QStringLiteral("医療保険履歴を登録できませんでした。\r\n")))
            << msgs.prompts()[2].toStdString();
        EXPECT_EQ(msgs.asked()[2].icon(), win::vbCritical);
    }
    EXPECT_EQ(count("m_med_ins_hist"), 1);
    EXPECT_EQ(count("m_med_ins_hist", stillOpen), 1) << "the old row is not closed";
    w->close();
}

// A benefit share outside 0 to 10 tenths is refused at 追加 and at 更新 with
// the field named, before anything is stored; every share from 0 to 10 is
// stored.
TEST_F(PatScreens, AShareOutsideZeroToTenIsRefusedAtTheRowButtons)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    const QString ofPatient = QStringLiteral("pat_id = %1").arg(id);
    // A closed period: an add asks nothing about the open-ended row.
    w->imDateMedValidThru->setDate(QDate(2030, 3, 31));
    // The values 11 and -1 lie just past the two ends, 70 lies far outside, and 7.5 is within the
    // range but not whole. Each is tried with the add and the update button, since both have to
    // refuse it before writing.
    for (const char* share : { "11", "-1", "70", "7.5" })
        for (int button : { 0, 1 }) {
            SCOPED_TRACE(std::string(share) + (button == 0 ? " 追加" : " 更新"));
            ScriptedMessages msgs;
            // Types into the edit line of the box, because these values need not exist as list
            // entries.
            type(w->cboMedInsRate->lineEdit(), QString::fromLatin1(share));
            click(w->cmdMedHist[button]);
            EXPECT_EQ(msgs.prompts(),
                QStringList { QStringLiteral("給付割合は0から10までの整数で入力してください。") });
            ASSERT_EQ(msgs.asked().size(), 1);
            EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("給付割合範囲外"));
            EXPECT_EQ(count("m_med_ins_hist", ofPatient), 1);
            EXPECT_EQ(column("m_med_ins_hist", "med_ins_rate", ofPatient), Value(7));
        }
    // The row starts at 7 and the loop begins with 0, so each pass really changes the stored
    // share. Both ends, 0 and 10, are accepted.
    for (int share = 0; share <= 10; ++share) {
        SCOPED_TRACE(share);
        ScriptedMessages msgs;
        type(w->cboMedInsRate->lineEdit(), QString::number(share));
        click(w->cmdMedHist[1]);
        EXPECT_EQ(msgs.prompts(), QStringList());
        EXPECT_EQ(column("m_med_ins_hist", "med_ins_rate", ofPatient), Value(share));
    }
    // The eleven updates rewrote the same row and added none.
    EXPECT_EQ(count("m_med_ins_hist", ofPatient), 1);
    w->close();
}

// A stored share is shown as stored in the box and the grid. One that is no
// whole number from 0 to 10, typed again, is refused at 更新 as a typed one
// is; a save of the patient for another field keeps it in the period and in
// the patient row. A sound share, or none, is saved into the patient row as
// before.
TEST_F(PatScreens, AStoredShareIsShownAndKeptAsStored)
{
    const qint32 id = addPatientThroughRows();
    const QString ofPatient = QStringLiteral("pat_id = %1").arg(id);
    const QString outOfRange = QStringLiteral("給付割合は0から10までの整数で入力してください。");
    const QString noNumber = QStringLiteral("給付割合を数字で入力してください。");
    // One stored share per case. The name is also the text expected in the box and the grid; an
    // empty refusal means that typing the share again is accepted without a message.
    const struct {
        const char* name;
        Value stored;
        QString refusal;
        Value patientRow; // the patient row's copy before and after the save
        Value patientRowSaved;
    } cases[] = {
        { "7.5", Value(7.5), outOfRange, Value(7.5), Value(7.5) },
        { "10.5", Value(10.5), outOfRange, Value(10.5), Value(10.5) },
        { "-0.4", Value(-0.4), outOfRange, Value(-0.4), Value(-0.4) },
        { "7割", Value("7割"), noNumber, Value("7割"), Value("7割") },
        { "7", Value(7), QString(), Value(), Value(7) },
        // An empty box typed again is no change to store, and the save
        // clears the copy, as it always did.
        { "", Value(), QString(), Value(7), Value() },
    };
    for (const auto& c : cases) {
        const QString shown = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        // The screen refuses shares such as 7.5, so they are written by SQL. SQLite can keep a
        // fraction or a text in a number column. Both rows are set again in each round, because
        // the save at the end of the previous round changed them.
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate = ? WHERE pat_id = ?"), { c.stored, id });
        exec(QStringLiteral("UPDATE m_insd SET med_ins_rate = ? WHERE pat_id = ?"), { c.patientRow, id });
        auto* w = new frmPatMaster;
        w->setPatID(id);
        w->show();
        EXPECT_EQ(w->cboMedInsRate->currentText(), shown);
        EXPECT_EQ(w->vasMedHist->text(5, 1), shown);
        // Whole in the box: its text margin and the cursor beside the text.
        const QLineEdit* box = w->cboMedInsRate->lineEdit();
        EXPECT_GE(box->width() - 3, box->fontMetrics().horizontalAdvance(shown));
        if (shown == u"7.5")
            KeepShot(w, QStringLiteral("pat_master_stored_share"));

        // The shown share typed again.
        ScriptedMessages msgs;
        // Typing the same text again still reports an edit, so the update checks the share like a
        // new entry. For the empty case nothing is deleted and no edit is reported.
        type(w->cboMedInsRate->lineEdit(), w->cboMedInsRate->currentText());
        click(w->cmdMedHist[1]);
        EXPECT_EQ(msgs.prompts(), c.refusal.isEmpty() ? QStringList() : QStringList { c.refusal });
        // Holds for refused and accepted shares alike: an unsound one is neither rounded nor
        // replaced.
        EXPECT_EQ(storedShare("m_med_ins_hist", ofPatient), c.stored);

        type(w->imTextPatTel, QStringLiteral("03-0000-2222"));
        QPointer<frmPatMaster> alive(w);
        msgs.then(win::vbYes);
        // A share that the row button has just refused does not block saving the patient, because
        // only the telephone number is being changed for the patient row.
        click(w->cmdJob[0]);
        EXPECT_EQ(msgs.prompts().last(), QStringLiteral("被保険者データを更新しますか？"));
        EXPECT_FALSE(alive && alive->isVisible()) << "a save closes the screen";
        EXPECT_EQ(column("m_insd", "pat_tel", ofPatient), Value("03-0000-2222"));
        EXPECT_EQ(storedShare("m_med_ins_hist", ofPatient), c.stored);
        // The save copies the share from the medical period into the patient row. With 7 in the
        // period an empty copy becomes 7; with no share in the period a copy of 7 becomes NULL.
        EXPECT_EQ(storedShare("m_insd", ofPatient), c.patientRowSaved);
    }
}

// Covers the small helpers of the entry screen: finding a name by number, the planner list for
// each option, clearing the planner, and the messages and proposals tied to entering or leaving a
// field.
TEST_F(PatScreens, InsurerNumbersLookUpTheirNamesAndPlannersListTheirKinds)
{
    exec(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1', '居宅', '1'), ('2', '自', "
        "'2'), ('3', '予防', '3')"));
    auto* w = new frmPatMaster;
    w->setIsNewPat(true);
    w->show();
    type(w->imTextInsrNo, QStringLiteral("131011"));
    // Return in the number field starts the look-up, fills in the name and moves the focus on to
    // the name field.
    QTest::keyClick(w->imTextInsrNo, Qt::Key_Return);
    EXPECT_EQ(w->imTextInsrNm->text(), QStringLiteral("千代田区"));
    EXPECT_EQ(w->focusWidget(), w->imTextInsrNm);
    // The percent sign is a wildcard in SQL LIKE. The look-up has to leave the name empty for it
    // instead of showing some insurer that begins with 13.
    type(w->imTextMedInsrNo, QStringLiteral("13%"));
    QTest::keyClick(w->imTextMedInsrNo, Qt::Key_Return);
    EXPECT_EQ(w->imTextMedInsrNm->text(), QString());

    EXPECT_FALSE(w->cboPlannerNm->isEnabled());
    click(w->optPlanner[2]);
    // The list is rebuilt for the chosen option: three entries for option 2 and two for option 0.
    // It stays disabled while no option is chosen.
    EXPECT_EQ(w->cboPlannerNm->count(), 3);
    EXPECT_TRUE(w->cboPlannerNm->isEnabled());
    click(w->optPlanner[0]);
    EXPECT_EQ(w->cboPlannerNm->count(), 2);
    w->cboPlannerNm->setListIndex(1);
    // What is kept is the provider number, not the list position: index 1 gives the number 2.
    EXPECT_EQ(w->careLevelFields().planner_no, QStringLiteral("2"));
    click(w->cmdPlannerClear);
    EXPECT_EQ(w->careLevelFields().planner, QString());
    click(w->optPlanner[1]);
    // An option is selected again first, so Esc has something to clear. The key must be used up
    // here and must not close the screen.
    QTest::keyClick(w->optPlanner[1], Qt::Key_Escape);
    EXPECT_EQ(w->careLevelFields().planner, QString()) << "Esc on an option clears the planner";
    EXPECT_TRUE(w->isVisible());

    // Leaving the benefit rate at 0: the public-assistance warning.
    {
        ScriptedMessages msgs;
        // Setting the value alone gives no message. The warning belongs to leaving the field, so
        // the focus event is sent to it directly, which does not depend on which window is active.
        w->imNumLiteInsRate->setValue(0);
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(w->imNumLiteInsRate, &focusOut);
        EXPECT_EQ(msgs.prompts(),
            QStringList { QStringLiteral(
                "公費単独とみなします\r\n公費情報の生保の公費負担者番号・受給者番号を入力してく"
                "ださい") });
    }

    // The default end of a certification when the end field is entered.
    w->imDateNursStat->setDate(QDate(2021, 1, 31));
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(w->imDateValidThru, &focusIn);
    // The proposal is one year after the start: 2021/01/31 gives 2022/01/31.
    EXPECT_EQ(w->imDateValidThru->date(), QDate(2022, 1, 31));
    ScriptedMessages msgs;
    // The screen holds unsaved entries, so closing it raises a question that needs this OK.
    msgs.then(win::vbOK);
    w->close();
}

// The dialog works on a text box that holds codes separated by spaces. Accepting writes the ticked
// codes back in table order with their names as the tool tip; cancelling returns false and leaves
// the box alone.
TEST_F(PatScreens, ConditionCodesArePickedInTableOrder)
{
    QLineEdit box;
    box.setText(QStringLiteral("45 01 99"));
    // A placeholder that shows whether accepting replaces the tool tip.
    box.setToolTip(QStringLiteral("前"));
    onNextModal([](QWidget* d) {
        auto* dlg = static_cast<frmSippeiJoutaiCd*>(d);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("疾病・状態等の設定"));
        EXPECT_TRUE(dlg->vasList->isChecked(1, 1));
        EXPECT_TRUE(dlg->vasList->isChecked(1, 25));
        EXPECT_FALSE(dlg->vasList->isChecked(1, 2));
        dlg->cmdJob[0]->click();
    });
    EXPECT_TRUE(frmSippeiJoutaiCd::SelectCdsWithTextBox(nullptr, &box));
    // The box held 45 01 99. Codes 01 and 45 became the ticks in rows 1 and 25, and 99 has no row,
    // so it is dropped and the rest comes back sorted.
    EXPECT_EQ(box.text(), QStringLiteral("01 45"));
    EXPECT_EQ(
        box.toolTip(), QStringLiteral("末期の悪性腫瘍 在宅自己腹膜灌流指導管理を受けている状態にある者"));

    onNextModal([](QWidget* d) { static_cast<frmSippeiJoutaiCd*>(d)->cmdJob[1]->click(); });
    EXPECT_FALSE(frmSippeiJoutaiCd::SelectCdsWithTextBox(nullptr, &box));
    EXPECT_EQ(box.text(), QStringLiteral("01 45"));

    // Accepting with no tick is not the same as cancelling: the result is true, and both the text
    // and the tool tip are emptied.
    onNextModal([](QWidget* d) {
        auto* dlg = static_cast<frmSippeiJoutaiCd*>(d);
        dlg->vasList->setChecked(1, 1, false);
        dlg->vasList->setChecked(1, 25, false);
        dlg->cmdJob[0]->click();
    });
    EXPECT_TRUE(frmSippeiJoutaiCd::SelectCdsWithTextBox(nullptr, &box));
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(box.toolTip(), QString());
}

// Every field of the medical-billing information goes through the master
// into the patient row and comes back when the patient is opened again.
TEST_F(PatScreens, MedicalBillingInformationRoundTripsThroughThePatient)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    ASSERT_TRUE(w->cmdMedBillInfo->isEnabled());
    // Filled inside the dialog action and read after the click on the master's button has
    // returned, when the dialog itself may already be gone.
    MedStatementInfo applied;
    onNextModal([&](QWidget* d) {
        auto* dlg = qobject_cast<frmMedBillInfo*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("訪問看護療養費明細書情報登録"));
        // The apply button starts disabled and goes on with the first change.
        EXPECT_FALSE(dlg->cmdJob[0]->isEnabled());
        EXPECT_FALSE(dlg->lblExplain[0]->isEnabled());
        click(dlg->optShokumu[2]);
        EXPECT_TRUE(dlg->cmdJob[0]->isEnabled());
        click(dlg->optSpArea[1]);
        type(dlg->imTextHowLong, QStringLiteral("片道40分"));
        dlg->imTextBodySoul->setText(QStringLiteral("安定\n独歩可"));
        for (int i = 0; i < 4; ++i)
            type(dlg->imTextDisease[i], QStringLiteral("傷病%1").arg(i));
        click(dlg->optSpDisease[1]);
        click(dlg->optKijunKokuji2_1[0]);
        // The second click replaces the first choice. Option 5 means table 4 with presence 1,
        // which is stored as the text 41.
        click(dlg->optKijunKokuji2_1[5]);
        // Nested on purpose: the picker opens on top of this dialog and is then the active modal
        // widget. The action is registered immediately before the click that opens the picker, so
        // the timer cannot fire against the billing dialog.
        onNextModal([](QWidget* p) {
            auto* pick = static_cast<frmSippeiJoutaiCd*>(p);
            pick->vasList->setChecked(1, 1, true);
            pick->vasList->setChecked(1, 25, true);
            pick->cmdJob[0]->click();
        });
        click(dlg->cmdSippeiJoutaiCd);
        EXPECT_EQ(dlg->txtSippeiJoutaiCds->text(), QStringLiteral("01 45"));
        type(dlg->imTextFacility, QStringLiteral("中央病院"));
        type(dlg->imTextDoctor, QStringLiteral("医師 一郎"));
        dlg->imDateVisitS->setDate(QDate(2019, 1, 7));
        dlg->imDateVisitE->setDate(QDate(2019, 12, 24));
        dlg->imTimeVisitE->setTime(QTime(15, 45));
        // The instruction frame: a month from the 31st ends on the 28th.
        dlg->imDateCommand[0]->setDate(QDate(2019, 1, 31));
        click(dlg->cmdTerm[0]);
        EXPECT_EQ(dlg->imDateCommand[1]->date(), QDate(2019, 2, 28));
        dlg->imDateSpCommand[0]->setDate(QDate(2019, 2, 1));
        EXPECT_TRUE(dlg->lblExplain[0]->isEnabled());
        // The special period is 14 days counting both ends: from 2019/02/01 to 2019/02/14.
        click(dlg->cmdTerm[6]);
        EXPECT_EQ(dlg->imDateSpCommand[1]->date(), QDate(2019, 2, 14));
        dlg->imDateSpCommand[3]->setDate(QDate(2019, 2, 25));
        // The same 14 days counted backwards when only the end is given: 2019/02/25 gives a start
        // of 2019/02/12.
        click(dlg->cmdTerm[8]);
        EXPECT_EQ(dlg->imDateSpCommand[2]->date(), QDate(2019, 2, 12));
        // The psychiatric frame, backwards from an end.
        dlg->imDateCommand[3]->setDate(QDate(2019, 6, 30));
        // Three months back from 2019/06/30 is 2019/03/30, and the period starts on the following
        // day, 2019/03/31.
        click(dlg->cmdTerm[12]);
        EXPECT_EQ(dlg->imDateCommand[2]->date(), QDate(2019, 3, 31));
        EXPECT_FALSE(dlg->lblExplain[1]->isEnabled());
        // Gives the four psychiatric dates different values, 5 to 8 March, so that swapped fields
        // would be noticed. Index 7 therefore comes back as 8 March after reloading.
        for (int i = 4; i < 8; ++i)
            dlg->imDateSpCommand[i]->setDate(QDate(2019, 3, 1 + i));
        EXPECT_TRUE(dlg->lblExplain[1]->isEnabled());

        ScriptedMessages msgs;
        click(dlg->cmdJob[0]);
        EXPECT_TRUE(msgs.prompts().isEmpty()) << msgs.prompts().join(u'|').toStdString();
        EXPECT_FALSE(dlg->cmdJob[0]->isEnabled());
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open after 設定";
        // Taken after applying and before closing, so it is the state that the master has to hold.
        applied = dlg->info();
        click(dlg->cmdJob[1]);
        EXPECT_TRUE(msgs.prompts().isEmpty()) << "nothing left to discard";
    });
    click(w->cmdMedBillInfo);
    EXPECT_EQ(w->MedStatement(), applied);
    // Applying in the dialog changes only the master's copy in memory. The database row follows
    // with the master's own save below.
    EXPECT_TRUE(w->DataChanged());
    EXPECT_EQ(applied.shokumu, QStringLiteral("3"));
    EXPECT_EQ(applied.kijunTable, 4);
    EXPECT_EQ(applied.kijunPresence, 1);

    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    click(w->cmdJob[0]);
    ASSERT_EQ(msgs.prompts(), QStringList { QStringLiteral("被保険者データを更新しますか？") });
    // Loads the record without a screen, so a mistake shared by saving and displaying cannot hide.
    // The assertion comes before the optional is read.
    const std::optional<PatRecord> stored = LoadPat(*conn, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stmt, applied);
    const QString where = QStringLiteral("pat_id = %1").arg(id);
    EXPECT_EQ(column("m_insd", "shokumu", where), Value("3"));
    EXPECT_EQ(column("m_insd", "kijunkokuji2_1", where), Value("41"));
    EXPECT_EQ(column("m_insd", "kijunkokuji2_1_cd", where), Value("01 45"));
    // The four disease fields share one column, joined by carriage return and line feed.
    EXPECT_EQ(column("m_insd", "disease", where), Value("傷病0\r\n傷病1\r\n傷病2\r\n傷病3"));
    EXPECT_EQ(column("m_insd", "med_how_long", where), Value("片道40分"));

    auto* again = new frmPatMaster;
    again->setPatID(id);
    again->show();
    onNextModal([&](QWidget* d) {
        auto* dlg = static_cast<frmMedBillInfo*>(d);
        EXPECT_EQ(dlg->info(), applied);
        EXPECT_TRUE(dlg->optShokumu[2]->value());
        EXPECT_TRUE(dlg->optSpArea[1]->value());
        EXPECT_TRUE(dlg->optKijunKokuji2_1[5]->value());
        EXPECT_EQ(dlg->imTextBodySoul->text(), QStringLiteral("安定\n独歩可"));
        EXPECT_EQ(dlg->imTimeVisitE->time(), QTime(15, 45));
        EXPECT_EQ(dlg->imDateSpCommand[7]->date(), QDate(2019, 3, 8));
        EXPECT_TRUE(dlg->lblExplain[0]->isEnabled());
        EXPECT_FALSE(dlg->cmdJob[0]->isEnabled());
        dlg->close();
    });
    click(again->cmdMedBillInfo);
    // Looking at the information and closing the dialog leaves the master unchanged.
    EXPECT_FALSE(again->DataChanged());
    again->close();
}

// The dialog's refusals and questions; the master changes only on 設定.
TEST_F(PatScreens, MedicalBillingDialogAsksAndRefuses)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    MedStatementInfo stored = w->MedStatement();
    // Gives the master a cause to start with, so that choosing なし later has something to clear.
    stored.shokumu = QStringLiteral("2");
    w->setMedStatement(stored);
    // Declared outside the dialog action, so that the prompts of the dialog are still available
    // for the total count after it has closed.
    ScriptedMessages msgs;
    onNextModal([&](QWidget* d) {
        auto* dlg = static_cast<frmMedBillInfo*>(d);
        // A special period with only its start is refused; the master
        // keeps its value and the dialog its changes.
        dlg->imDateSpCommand[0]->setDate(QDate(2019, 4, 1));
        click(dlg->optShokumu[3]); // なし
        click(dlg->cmdJob[0]);
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.asked()[0].prompt, QStringLiteral("特別指示の期間を正しく入力してください"));
        EXPECT_EQ(msgs.asked()[0].icon(), win::vbExclamation);
        EXPECT_EQ(w->MedStatement(), stored);
        EXPECT_TRUE(dlg->cmdJob[0]->isEnabled());
        // クリア empties the pair and greys the explanation; the same
        // half period in the psychiatric frame is accepted.
        click(dlg->cmdTerm[7]);
        // The cleared field holds no date, which reads as false.
        EXPECT_FALSE(dlg->imDateSpCommand[0]->date());
        EXPECT_FALSE(dlg->lblExplain[0]->isEnabled());
        dlg->imDateSpCommand[4]->setDate(QDate(2019, 4, 1));
        click(dlg->cmdJob[0]);
        // Still the one earlier refusal: a start without an end in the psychiatric frame raised no
        // message.
        EXPECT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(w->MedStatement().shokumu, QString()) << "なし clears the cause";
        EXPECT_EQ(w->MedStatement().spCommand[4], QDate(2019, 4, 1));
        // A cancelled code choice keeps the flag as it was, both ways.
        onNextModal([](QWidget* p) { static_cast<frmSippeiJoutaiCd*>(p)->cmdJob[1]->click(); });
        // The dialog has just been applied, so its button is off and must stay off after the
        // cancelled choice. The next attempt starts with an edited facility and must leave the
        // button on.
        click(dlg->cmdSippeiJoutaiCd);
        EXPECT_FALSE(dlg->cmdJob[0]->isEnabled());
        type(dlg->imTextFacility, QStringLiteral("北病院"));
        onNextModal([](QWidget* p) { static_cast<frmSippeiJoutaiCd*>(p)->cmdJob[1]->click(); });
        click(dlg->cmdSippeiJoutaiCd);
        EXPECT_TRUE(dlg->cmdJob[0]->isEnabled());
        // Closing with changes asks; Cancel keeps the dialog.
        msgs.then(win::vbCancel).then(win::vbOK);
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(
            msgs.prompts().last(), QStringLiteral("更新した内容は破棄されます。終了してもよろしいですか?"));
        // The second queued answer, OK, now lets the dialog close.
        dlg->close();
        EXPECT_FALSE(dlg->isVisible());
    });
    click(w->cmdMedBillInfo);
    EXPECT_EQ(w->MedStatement().facility_nm, QString()) << "changes not applied are lost";
    // One refusal of the period plus the discard question asked twice.
    EXPECT_EQ(msgs.asked().size(), 3);
    w->setDataChanged(false);
}

// The public-expense button saves the patient first and opens the
// patient's public-expense screen; a save the database refuses keeps the
// entries on the screen and opens nothing.
TEST_F(PatScreens, PublicExpenseButtonSavesThePatientFirst)
{
    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    ASSERT_TRUE(w->cmdPubExp->isEnabled());
    type(w->imTextPatTel, QStringLiteral("03-1111-2222"));
    const QString kAsk = QStringLiteral(
        "公費情報編集の前に被保険者データを登録する必要があります。\r\n登録して良いですか？");
    {
        ScriptedMessages msgs;
        msgs.then(win::vbNo);
        click(w->cmdPubExp);
        EXPECT_EQ(msgs.prompts(), QStringList { kAsk });
        // The telephone number typed above was not saved after the No, so the column is still
        // NULL.
        EXPECT_EQ(column("m_insd", "pat_tel", QStringLiteral("pat_id = %1").arg(id)), Value());
    }
    // Blocks updates of patient rows while reading still works, so the save fails in the database
    // although the entries pass the screen's checks.
    exec(QStringLiteral("CREATE TRIGGER refuse_insd BEFORE UPDATE ON m_insd BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"));
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbOK);
        bool opened = false;
        // A plain timer, because no dialog is expected here and onNextModal would report a failure
        // when it finds none.
        QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
        click(w->cmdPubExp);
        // Lets the timer fire before its result is read. It also keeps the timer from firing
        // later, when the captured variable no longer exists.
        QApplication::processEvents();
        EXPECT_EQ(msgs.prompts().size(), 2) << msgs.prompts().join(u'|').toStdString();
        EXPECT_FALSE(opened);
        EXPECT_TRUE(w->DataChanged());
        EXPECT_EQ(w->imTextPatTel->text(), QStringLiteral("03-1111-2222"));
    }
    exec(QStringLiteral("DROP TRIGGER refuse_insd"));
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        QString shownNm;
        onNextModal([&](QWidget* d) {
            auto* pub = qobject_cast<frmInsdPubExpMaster*>(d);
            ASSERT_NE(pub, nullptr);
            shownNm = pub->lblPatFullNm->text();
            pub->close();
        });
        click(w->cmdPubExp);
        EXPECT_EQ(msgs.prompts(), QStringList { kAsk });
        EXPECT_EQ(shownNm, QStringLiteral("訪問 花子"));
        // The save took place before the sub-screen opened, so the master has nothing unsaved left
        // and the number is in the row.
        EXPECT_FALSE(w->DataChanged());
        EXPECT_EQ(column("m_insd", "pat_tel", QStringLiteral("pat_id = %1").arg(id)), Value("03-1111-2222"));
    }
    w->close();
}

// A new patient: both buttons ask for the forced save first.
TEST_F(PatScreens, SubScreenButtonsOfANewPatientSaveItFirst)
{
    auto* w = new frmPatMaster;
    w->setIsNewPat(true);
    w->show();
    fillPatient(*w, QStringLiteral("新規 太郎"));
    ScriptedMessages msgs;
    // With No the billing dialog does not open and the patient stays new. The Yes below first
    // stores the patient and then opens the dialog within the same click.
    msgs.then(win::vbNo);
    click(w->cmdMedBillInfo);
    EXPECT_EQ(msgs.prompts(), QStringList { kEnsureSaved });
    EXPECT_TRUE(w->IsNewPat());
    msgs.then(win::vbYes);
    onNextModal([](QWidget* d) {
        ASSERT_NE(qobject_cast<frmMedBillInfo*>(d), nullptr);
        d->close();
    });
    click(w->cmdMedBillInfo);
    EXPECT_FALSE(w->IsNewPat());
    EXPECT_EQ(count("m_insd"), 1);
    EXPECT_EQ(msgs.prompts().size(), 2);

    // The dialog's "指示書履歴編集" edits the history of the master's patient.
    const qint32 id = qint32(w->PatID());
    exec(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) VALUES "
                        "(%1, 0, '2024-04-01', '2024-09-30')")
             .arg(id));
    // The same type and dates under another patient number. The list must show one row; two would
    // mean that the history is not limited to the master's patient.
    exec(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) VALUES "
                        "(%1, 0, '2024-04-01', '2024-09-30')")
             .arg(id + 1));
    qsizetype shownRows = 0;
    onNextModal([&shownRows](QWidget* d) {
        auto* info = qobject_cast<frmMedBillInfo*>(d);
        ASSERT_NE(info, nullptr);
        // Registered from within the first dialog, so that it acts on the history dialog opened by
        // the click below. Closing in reverse order lets the outer click return.
        onNextModal([&shownRows](QWidget* s) {
            auto* hist = qobject_cast<frmMedSijisho*>(s);
            ASSERT_NE(hist, nullptr);
            // Reads the rows of type 0, the hist_type used in both inserts.
            shownRows = hist->history().rows(0).size();
            s->close();
        });
        info->cmdJob[2]->click();
        info->close();
    });
    click(w->cmdMedBillInfo);
    EXPECT_EQ(shownRows, 1);
    w->close();
}

// The care-level history entry: refused without a patient, saves a
// changed patient after the question, then shows the history.
TEST_F(PatScreens, CareLevelHistoryEntry)
{
    auto* fresh = new frmPatMaster;
    fresh->setIsNewPat(true);
    fresh->show();
    {
        ScriptedMessages msgs;
        // Without a stored patient the entry shows an error and puts the focus on the patient code
        // instead of opening the history.
        fresh->OpenNursHist();
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.asked()[0].prompt, QStringLiteral("被保険者データが読み込まれていません。"));
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("エラー"));
        EXPECT_EQ(msgs.asked()[0].icon(), win::vbCritical);
        EXPECT_EQ(fresh->focusWidget(), fresh->imTextPatCd);
    }
    fresh->close();

    const qint32 id = addPatientThroughRows();
    auto* w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    type(w->imTextPatCd, QStringLiteral("P-77"));
    const QString kAsk = QStringLiteral(
        "要介護状態を変更する前に被保険者データを登録する必要があります。\r\n登録して良いですか？");
    {
        ScriptedMessages msgs;
        msgs.then(win::vbNo);
        w->OpenNursHist();
        EXPECT_EQ(msgs.prompts(), QStringList { kAsk });
        // Declining keeps the edit unsaved, so the same question can come up again in the next
        // block.
        EXPECT_TRUE(w->DataChanged());
    }
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        QString shownCd;
        onNextModal([&](QWidget* d) {
            auto* hist = qobject_cast<frmNursHist*>(d);
            ASSERT_NE(hist, nullptr);
            shownCd = hist->lblPatID->text();
            hist->close();
        });
        w->OpenNursHist();
        EXPECT_EQ(msgs.prompts().first(), kAsk);
        // The history shows the code that was just typed, so the patient was saved before the
        // dialog read it.
        EXPECT_EQ(shownCd, QStringLiteral("P-77"));
        EXPECT_FALSE(w->DataChanged());
        EXPECT_EQ(column("m_insd", "pat_cd", QStringLiteral("pat_id = %1").arg(id)), Value("P-77"));
    }
    // Unchanged: no question; a row written in the history is shown by the
    // master afterwards.
    ASSERT_EQ(w->vasNSHist->maxRows(), 1);
    {
        ScriptedMessages msgs;
        msgs.then(win::vbOK);
        onNextModal([&](QWidget* d) {
            auto* hist = static_cast<frmNursHist*>(d);
            hist->imDateApply[1]->setDate(QDate(2025, 2, 20));
            hist->optApplyType[2]->setValue(true);
            hist->cboNursStat[1]->setListIndex(7);
            click(hist->cmdReg[1]);
            EXPECT_TRUE(hist->written());
            hist->done(0);
        });
        w->OpenNursHist();
        // value(0) gives an empty text when there was no prompt, so the comparison fails with a
        // message instead of reading past the list.
        EXPECT_EQ(msgs.prompts().value(0), QStringLiteral("DBに書きこみました"))
            << msgs.prompts().join(u'|').toStdString();
        EXPECT_EQ(count("m_nurs_stat_hist"), 2);
        // The master reads its grid again after the history has written a row, but this does not
        // count as an edit of the patient.
        EXPECT_EQ(w->vasNSHist->maxRows(), 2);
        EXPECT_FALSE(w->DataChanged());
    }
    w->close();
}
