/*
 * Drives the claim editor as a user would and compares its cells, message boxes and stored rows
 * with worked-out amounts. The fixture stores one claim with two lines, a test changes the rows if
 * it needs to, and OpenNpbEditor then shows the window, which openEditor finds among the top-level
 * widgets. Message boxes are answered from a script, so an answer is queued with messages.then
 * before the click that raises the question. The line dialog blocks the click that opens it, so
 * its check is armed with onDialog beforehand.
 */
#include "claims/NpbEditor.h"
#include "claims/frmEditInsdBill.h"
#include "claims/frmEditNpb.h"
#include "claims/frmEditNpbDetail.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/win/MsgBox.h"
#include "tests/claims/NpbEditorFixture.h"
#include "tests/support/ScreenFit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tvn::claims {
namespace {

using controls::SpreadGrid;
using test::OWN;

// Types text into a cell as a user does: the first key opens the editor,
// Enter ends the edit.
void typeInto(SpreadGrid* g, int col, int row, const QString& text)
{
    // The cell editor is found through the focus widget, which Qt reports only for an active
    // window. An ASSERT in here ends just this helper, so the calling test still runs on to its
    // own checks.
    g->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g->window()));
    g->setFocus();
    g->setActiveCell(col, row);
    // For "1000" the grid gets "1" and the editor this opens gets "000". An empty text would send
    // no key, open no editor and fail the check below.
    QTest::keyClicks(g, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != g) << "no editor opened";
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets events queued by the end of the edit run before the caller reads the recalculated
    // cells.
    QApplication::processEvents();
}

// Run by hand under a display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb): a
// picture of the screen for looking at the window.
void shot(const char* name)
{
    const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
    // Ordinary runs leave here, so they need neither the wait nor the import program.
    if (dir.isEmpty())
        return;
    // Gives the window time to be painted. execute then blocks until import has ended, so the test
    // cannot change the window while the picture is taken.
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
}

frmEditNpb* openEditor()
{
    // Visibility counts because a closed editor can stay among the top-level widgets until it is
    // deleted. Tests also use the null result as proof that the editor closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<frmEditNpb*>(w); e && e->isVisible())
            return e;
    return nullptr;
}

class NpbEditorScreen : public test::NpbEditorTest {
protected:
    void SetUp() override
    {
        NpbEditorTest::SetUp();
        addVisitClaim();
        // With the 1,000 units of the visit line already stored, these 389 bring the claim to
        // 1,389.
        addDtl("1", "131015", 389, 1, 389);
        // The totals are set to cover both lines. They fit a unit price of 10.21 and a 90% benefit
        // with fractions dropped: 1389 x 10.21 gives 14,181, the insurance pays 12,762 and 1,419
        // is left. There is no WHERE, so a further claim has to be added after this, as the
        // short-stay test does.
        exec(QStringLiteral(
            "UPDATE npb_sum SET wi_lm_pts=1389, ins_pts=1389, ins_claim=12762, pat_share=1419"));
        chooser.setWindowTitle(QStringLiteral("chooser"));
        chooser.show();
    }
    void TearDown() override
    {
        // A test may end with an edited editor still open; the queued OK answers the question
        // about discarding its changes. WA_DeleteOnClose makes Qt delete the window after the
        // close, so openEditor cannot find it in a later test.
        if (frmEditNpb* e = openEditor()) {
            e->setAttribute(Qt::WA_DeleteOnClose);
            messages.then(win::vbOK);
            e->close();
        }
        QApplication::processEvents();
        NpbEditorTest::TearDown();
    }

    // Runs check on the line dialog once it is shown by what follows.
    std::unique_ptr<QTimer> onDialog(std::function<void(frmEditNpbDetail*)> check)
    {
        // A zero timer fires when an event loop next runs, here the dialog's own loop inside the
        // click that opens it. The caller has to hold the returned timer until that click returns,
        // because destroying it earlier cancels the check.
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [check] {
            auto* d = qobject_cast<frmEditNpbDetail*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "the line dialog did not open";
                // Some other modal window would keep the caller's click from returning, so it is
                // closed after the failure is noted.
                if (QWidget* m = QApplication::activeModalWidget())
                    m->close();
                return;
            }
            check(d);
            // The check should close the dialog through one of its buttons. If it did not, done(0)
            // ends the dialog's loop and the test fails instead of hanging.
            if (d->isVisible()) {
                ADD_FAILURE() << "the line dialog stayed open";
                d->done(0);
            }
        });
        timer->start(0);
        return timer;
    }

    // Slot 1 a public expense at rate 100 over every unit, with the
    // patient's monthly share of 1,021 charged in full: of the 1,419 left
    // after the insurance the claim is 398.
    void addSlotOneAtRate100()
    {
        // Call this before opening the editor, which works from the rows it loaded. Insurance
        // 12,762, claim 398 and share 1,021 add up to the full cost of 14,181, which is why the
        // patient's own share is 0.
        exec(QStringLiteral("UPDATE npb_base SET pub1_flg=1, pub1_type_cd=1501, pub1_rate=100"));
        addPubExp(kPat, 1501, "2024-01-01", "2024-12-31", Value(Currency::fromInt(1021)));
        exec(QStringLiteral("UPDATE npb_dtl SET pub1_times=times, pub1_pts=svc_pts"));
        exec(
            QStringLiteral("UPDATE npb_sum SET pub1_pts=1389, pub1_claim=398, pub1_share=1021, pat_share=0"));
    }

    // The prompts pile up over a whole test, so a check on one step looks at the last prompt or at
    // those past a remembered count.
    win::ScriptedMessages messages;
    QWidget chooser;
};

TEST_F(NpbEditorScreen, CorrectsAClaimAndFindsTheCorrectionsWhenReopened)
{
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->chkProtect->value(), 1) << "opens locked";
    EXPECT_FALSE(w->cmdAddDtl->isEnabled());
    EXPECT_FALSE(w->cmdJob[0]->isEnabled());
    // Reiwa 6 is 2024, so the label stands for May 2024.
    EXPECT_EQ(w->lblYM->text(), u"令和6年05月分");
    EXPECT_EQ(w->vasSum0->text(2, SmInsClaim), u"12762") << "opening computes nothing";
    EXPECT_TRUE(w->optForm[0]->isChecked());
    shot("npb_editor_locked");

    // A plan-unit edit under the lock: the computed cells follow.
    typeInto(w->vasSum0, 2, SmPlan, QStringLiteral("1000"));
    // The 1,389 units are capped at the plan's 1,000. The cost is then 1000 x 10.21 = 10,210, of
    // which 90% is 9,189 and the rest 1,021.
    EXPECT_EQ(w->vasSum0->text(2, SmBenefit), u"1000");
    EXPECT_EQ(w->vasSum0->text(2, SmInsClaim), u"9189");
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"1021");
    // The save button was disabled on opening; the edit is what enables it.
    EXPECT_TRUE(w->cmdJob[0]->isEnabled());

    // Cleared lock: a line added by code through the dialog.
    QTest::mouseClick(w->chkProtect, Qt::LeftButton);
    EXPECT_EQ(w->chkProtect->value(), 0);
    ASSERT_TRUE(w->cmdAddDtl->isEnabled());
    // The active row decides two things: the code the dialog starts with and the place of the new
    // line, which goes in right below it.
    w->vasDtl->setActiveCell(LnName, 1);
    auto t = onDialog([](frmEditNpbDetail* d) {
        EXPECT_EQ(d->imSvcCd->text(), u"131010") << "the current line's code";
        d->imSvcCd->setText(QStringLiteral("131015"));
        QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
        EXPECT_EQ(d->imSvcNm->text(), u"訪看Ⅰ１・夜");
        d->imPts->setValue(350);
        d->imRate->setValue(90);
        // 90% of 350 units is 315, and two times 315 gives the 630 in the dialog's grid.
        EXPECT_EQ(d->imPtsDiscounted->intValue(), 315);
        d->imTimes->setValue(2);
        EXPECT_EQ(d->vasDtl->text(5, 1), u"630");
        // A code of another type leaves nothing to add.
        d->imSvcCd->setText(QStringLiteral("111111"));
        QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
        EXPECT_FALSE(d->cmdAdd->isEnabled());
        d->imSvcCd->setText(QStringLiteral("131015"));
        QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
        // Units and rate are entered again after the new search, but the count is not: the 630
        // units of the added line show that the 2 was kept.
        d->imPts->setValue(350);
        d->imRate->setValue(90);
        d->imComment->setText(QStringLiteral("abc"));
        EXPECT_EQ(d->vasDtl->text(3, 1), u"315");
        shot("npb_line_dialog");
        QTest::mouseClick(d->cmdAdd, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdAddDtl, Qt::LeftButton);
    t.reset();
    ASSERT_EQ(w->vasDtl->maxRows(), 3);
    EXPECT_EQ(w->vasDtl->text(LnCode, 2), u"131015");
    EXPECT_EQ(w->vasDtl->text(LnPts, 2), u"315");
    EXPECT_EQ(w->vasDtl->text(LnSvcPts, 2), u"630");
    // The comment was typed as "abc"; the added line holds it in capitals.
    EXPECT_EQ(w->vasDtl->text(LnComment, 2), u"ABC");

    // The fixture's second line deleted after the question.
    w->vasDtl->setActiveCell(LnName, 3);
    messages.then(win::vbYes);
    QTest::mouseClick(w->cmdDelDtl, Qt::LeftButton);
    ASSERT_EQ(w->vasDtl->maxRows(), 2);
    EXPECT_EQ(messages.asked().last().prompt,
        u"3行目の 訪看Ⅰ１・夜\n(サービスコード=131015, 合計単位数=389) を削除しますか？");
    EXPECT_EQ(messages.asked().last().title, u"明細行削除");
    // 1,000 units of the first line plus 630 of the added one; the deleted 389 are gone from the
    // total.
    EXPECT_EQ(w->vasSum0->text(2, SmWithin), u"1630");

    // An amount typed with the lock cleared stays as typed.
    typeInto(w->vasSum0, 2, SmPatShare, QStringLiteral("555"));
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"555");
    shot("npb_editor_unlocked");

    // Answers the box that reports the save.
    messages.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().prompt, u"データベースに登録しました");
    QApplication::processEvents();
    EXPECT_FALSE(openEditor()) << "saving closes the editor";
    EXPECT_TRUE(chooser.isVisible());

    // Opened again from the database. The share is still the typed 555 and not a computed amount,
    // so neither the save nor the opening worked it out anew.
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    w = openEditor();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->vasDtl->maxRows(), 2);
    EXPECT_EQ(w->vasDtl->text(LnCode, 2), u"131015");
    EXPECT_EQ(w->vasDtl->text(LnSvcPts, 2), u"630");
    EXPECT_EQ(w->vasSum0->text(2, SmPlan), u"1000");
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"555");
    EXPECT_EQ(w->vasSum0->text(2, SmWithin), u"1630");

    // Closing without an edit asks nothing and shows the chooser.
    const int asked = int(messages.asked().size());
    // Hidden first, so that finding it visible afterwards proves that closing the editor shows it.
    chooser.hide();
    w->cmdJob[1]->click();
    QApplication::processEvents();
    EXPECT_EQ(messages.asked().size(), asked);
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(messages.unexpected(), 0);
}

TEST_F(NpbEditorScreen, AskedBeforeEditsAreThrownAway)
{
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    typeInto(w->vasSum0, 2, SmPlan, QStringLiteral("1000"));
    // Cancel keeps the editor and the typed 1,000. The edit is still pending when the test ends,
    // and TearDown answers the question that closing then raises.
    messages.then(win::vbCancel);
    w->cmdJob[1]->click();
    EXPECT_EQ(messages.asked().last().title, u"変更破棄確認");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->vasSum0->text(2, SmPlan), u"1000");
}

TEST_F(NpbEditorScreen, AnIncompleteClaimIsNotOpened)
{
    // The base row stays, so the claim is found but lacks both its lines and its totals. One
    // message names the two missing records together.
    exec(QStringLiteral("DELETE FROM npb_dtl"));
    exec(QStringLiteral("DELETE FROM npb_sum"));
    messages.then(win::vbOK);
    EXPECT_FALSE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    EXPECT_EQ(messages.prompts(),
        QStringList { QStringLiteral("明細情報レコード,集計情報レコード,が見つかりません") });
    EXPECT_FALSE(openEditor());
    EXPECT_TRUE(chooser.isVisible());
}

TEST_F(NpbEditorScreen, ShortStayFormsEditOnlyTheHeaderAndTheLines)
{
    // A second claim beside the visit claim, on form 2, the form of service type 21.
    addBase("2");
    addDtl("2", "211111", 700, 3, 2100);
    addSum("2", "21", Value(), 2100, 2100, "10.14", 19163, 2129);
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("2")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(w->optForm[i]->isChecked()) << i;
        EXPECT_FALSE(w->optForm[i]->isEnabled()) << i;
    }
    EXPECT_FALSE(w->imContainer3DForm1->isVisible());
    EXPECT_FALSE(w->imContainer3DForm234->isVisible());
    // Clearing the lock enables adding lines on a visit claim; here both line buttons stay
    // disabled even so.
    QTest::mouseClick(w->chkProtect, Qt::LeftButton);
    EXPECT_EQ(w->chkProtect->value(), 0);
    EXPECT_FALSE(w->cmdAddDtl->isEnabled()) << "lines are never added to a short-stay form";
    EXPECT_FALSE(w->cmdDelDtl->isEnabled());
    // The two lines of the visit claim are not mixed in with this form's single line.
    EXPECT_EQ(w->vasDtl->maxRows(), 1);
}

TEST_F(NpbEditorScreen, TheSecondSlotHidesThePatientShareWhileLocked)
{
    // Slot 2 carries its own payer number, and the matching public expense record below has the
    // same one.
    exec(QStringLiteral("UPDATE npb_base SET pub1_flg=1, pub1_type_cd=1501, pub2_flg=1, pub2_type_cd=1001, "
                        "pub2_f_no='10130001'"));
    addPubExp(kPat, 1501, "2024-01-01", "2024-12-31");
    addPubExp(kPat, 1001, "2024-01-01", "2024-12-31", Value(), "10130001", "1111111");
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblPubExpNm->text(), u"15:障害者総合支援法 更生医療(100%)");
    QTest::mouseClick(w->optPubExp[1], Qt::LeftButton);
    EXPECT_EQ(w->lblPubFNo->text(), u"10130001");
    EXPECT_EQ(w->lblPubExpNm->text(), u"10:感染症法 結核患者の医療(95%)");
    // The share is hidden by drawing it in the grid's background colour, so the test compares
    // colours and not the cell's text.
    EXPECT_EQ(w->vasSum0->foreColor(2, SmPatShare), w->vasSum0->palette().base().color());
    EXPECT_FALSE(w->cmdJob[0]->isEnabled()) << "switching the slot is no edit";
    QTest::mouseClick(w->optPubExp[0], Qt::LeftButton);
    EXPECT_NE(w->vasSum0->foreColor(2, SmPatShare), w->vasSum0->palette().base().color());
}

// A public expense at rate 100 whose patient share (1,021) the fixing run
// charged in full: lowering the plan units to 800 leaves 817 of the cost
// after the insurance, and the share saved is cut to it as the fixing run
// cuts it; the patient's bill then takes 817.
TEST_F(NpbEditorScreen, APublicExpenseShareLargerThanWhatIsLeftIsCutAtTheSave)
{
    addSlotOneAtRate100();
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->vasSum0->text(2, SmPubShare), u"1021");

    // 800 units cost 8,168 and the insurance pays 7,351, which leaves 817. That is less than the
    // share of 1,021, so the public expense claims 0 and not a negative amount.
    typeInto(w->vasSum0, 2, SmPlan, QStringLiteral("800"));
    EXPECT_EQ(w->vasSum0->text(2, SmBenefit), u"800");
    EXPECT_EQ(w->vasSum0->text(2, SmInsClaim), u"7351");
    EXPECT_EQ(w->vasSum0->text(2, SmPubPts), u"800");
    EXPECT_EQ(w->vasSum0->text(2, SmPubClaim), u"0");
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"0");
    messages.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    // The whole list is compared, so a further question before the save would fail here.
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("データベースに登録しました") })
        << "no amount below 0 to ask about";
    EXPECT_EQ(rows(QStringLiteral("npb_sum"),
                  QStringLiteral("ins_pts, ins_claim, pub1_pts, pub1_claim, "
                                 "pub1_share, pat_share"),
                  QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("800 7351 800 0 817 0") })
        << "insurance 7,351 and the share 817 make the cost of 8,168";

    // Opened after the save because the bill is to show the stored share of 817, not the 1,021 the
    // claim began with.
    ASSERT_TRUE(frmEditInsdBill::OpenForm(&chooser, kPat, OWN, month()));
    frmEditInsdBill* bill = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<frmEditInsdBill*>(t); b && b->isVisible())
            bill = b;
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->txtTotal->text(), u"817");
    // TearDown looks for an open editor only, so the bill is closed here.
    bill->close();
}

// A share typed first thing after opening: the public expense takes the
// rest of what is left, worked out from the claim as stored.
TEST_F(NpbEditorScreen, AShareTypedRightAfterOpeningLeavesTheRestToThePublicExpense)
{
    addSlotOneAtRate100();
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->vasSum0->isEditable(2, SmPubShare)) << "the patient has a share under the slot";
    // The insurance leaves 1,419; a share of 1,000 moves the public expense from the stored 398 to
    // 419.
    typeInto(w->vasSum0, 2, SmPubShare, QStringLiteral("1000"));
    EXPECT_EQ(w->vasSum0->text(2, SmPubClaim), u"419");
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"0");
}

// Letters, a count below 0, a fraction of a count, a count or amount its
// box cannot hold: the save is refused with the field named, nothing is
// written, the screen stays open on the cell.
TEST_F(NpbEditorScreen, ACountOrAmountItsCellCannotHoldIsRefusedAtTheSave)
{
    struct Case {
        const char* name;
        // True types into the lines grid, where the Ln constant is the column; false into the
        // totals grid, where the Sm constant is the row and 2 the column.
        bool lines;
        int col, row;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        { "letters in an amount", false, 2, SmInsClaim, "abc",
            "「請求額集計欄（13 訪問看護）の保険請求額」に数値でない値（abc）が入力されています。\n数値を入力"
            "してください。" },
        { "a count below 0", true, LnTimes, 1, "-3",
            "「給付費明細欄 "
            "1行目（131010）の回数」に入力された値（-3）は登録できません。\n0から999までの整数を"
            "入力してください。" },
        { "a fraction of a count", true, LnTimes, 1, "3.5",
            "「給付費明細欄 "
            "1行目（131010）の回数」に入力された値（3.5）は登録できません。\n0から999までの整数"
            "を入力してください。" },
        { "an absurd count", true, LnTimes, 2, "99999999999",
            "「給付費明細欄 2行目（131015）の回数」に入力された値（99999999999）は登録できません。\n0から999"
            "までの整数を入力してください。" },
        { "units per time beyond the box", true, LnPts, 1, "100000",
            "「給付費明細欄 1行目（131010）の単位数」に入力された値（100000）は登録できません。\n0から99,999"
            "までの整数を入力してください。" },
        { "a price of three places", false, 2, SmPrice, "10.215",
            "「請求額集計欄（13 訪問看護）の単位数単価」に入力された値（10.215）は登録できません。\n0.00から"
            "99.99までの数値（小数点以下2桁まで）を入力してください。" },
    };
    // Every refused save is compared with this one snapshot, so a partial write in one case would
    // show in that case.
    const QStringList before = stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
        frmEditNpb* w = openEditor();
        ASSERT_TRUE(w);
        QTest::mouseClick(w->chkProtect, Qt::LeftButton);
        SpreadGrid* grid = c.lines ? w->vasDtl : w->vasSum0;
        typeInto(grid, c.col, c.row, QString::fromLatin1(c.typed));
        // Prompts of earlier cases are still in the list; counting them here lets mid pick out
        // this case's message alone.
        const qsizetype asked = messages.prompts().size();
        messages.then(win::vbOK);
        QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
        EXPECT_EQ(messages.prompts().mid(asked), QStringList { QString::fromUtf8(c.message) });
        EXPECT_EQ(stored(), before);
        ASSERT_EQ(openEditor(), w) << "the editor stays open";
        EXPECT_EQ(grid->activeCol(), c.col);
        EXPECT_EQ(grid->activeRow(), c.row);
        // The refused value is still an unsaved edit, so closing asks and OK discards it. The
        // editor must be gone before the next round, or openEditor could return this window.
        messages.then(win::vbOK);
        w->close();
        QApplication::processEvents();
        ASSERT_FALSE(openEditor());
    }
}

// A code typed over the searched one but not searched: neither 追加 nor
// Yes to the question on キャンセル adds the line of the earlier search.
TEST_F(NpbEditorScreen, ACodeTypedButNotSearchedAddsNoLine)
{
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    QTest::mouseClick(w->chkProtect, Qt::LeftButton);
    w->vasDtl->setActiveCell(LnName, 2);
    auto t = onDialog([this](frmEditNpbDetail* d) {
        EXPECT_EQ(d->vasDtl->text(2, 1), u"131015") << "the current line's code, searched";
        EXPECT_TRUE(d->cmdAdd->isEnabled());
        // Typed with real keys over the selected text, so the code changes without a search, as it
        // does for a user.
        d->imSvcCd->setFocus();
        d->imSvcCd->selectAll();
        QTest::keyClicks(d->imSvcCd, QStringLiteral("131016"));
        EXPECT_FALSE(d->cmdAdd->isEnabled());
        EXPECT_EQ(d->vasDtl->text(2, 1), u"") << "no line of the earlier code";
        EXPECT_EQ(d->vasDtl->text(1, 1), u"");
        // Two boxes follow one click: Yes accepts the offer to add the line, and OK closes the
        // error that its check then raises.
        messages.then(win::vbYes).then(win::vbOK);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        EXPECT_EQ(messages.prompts().value(0), u"入力中のサービス明細情報を追加しますか？");
        EXPECT_EQ(messages.prompts().value(1), u"サービスコードの桁数が不正です");
        EXPECT_TRUE(d->isVisible()) << "a line that failed its checks keeps the dialog open";
        // No gives up the line and lets the dialog close, which ends the blocked click on the add
        // button.
        messages.then(win::vbNo);
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdAddDtl, Qt::LeftButton);
    t.reset();
    EXPECT_EQ(w->vasDtl->maxRows(), 2) << "no line added";
    EXPECT_FALSE(w->cmdJob[0]->isEnabled());
}

// On a 1366x768 screen with a taskbar the editor opens inside the work area
// with its title bar and can be moved; the unit price shows its two places
// as the statement and the claim file do.
TEST_F(NpbEditorScreen, FitsA1366x768ScreenAndShowsThePriceWithTwoPlaces)
{
    // Stored with one decimal place, so the second place seen in the cell comes from formatting.
    exec(QStringLiteral("UPDATE npb_sum SET ins_unit_price=11.4"));
    ASSERT_TRUE(OpenNpbEditor(&chooser, kPat, OWN, month(), QStringLiteral("1")));
    frmEditNpb* w = openEditor();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->vasSum0->text(2, SmPrice), u"11.40");
    typeInto(w->vasSum0, 2, SmPlan, QStringLiteral("1000"));
    EXPECT_EQ(w->vasSum0->text(2, SmPrice), u"11.40") << "after a recalculation too";
    shot("npb_editor_as_opened");

    // The check gets a newly built form as well as the one on screen.
    EXPECT_TRUE(test::FitsA1366x768Screen(frmEditNpb(), *w));
}

} // namespace
} // namespace tvn::claims
