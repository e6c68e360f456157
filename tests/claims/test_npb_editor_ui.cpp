#include "claims/NpbEditor.h"
#include "claims/frmEditNpb.h"
#include "claims/frmEditNpbDetail.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/win/MsgBox.h"
#include "tests/claims/NpbEditorFixture.h"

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
    g->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g->window()));
    g->setFocus();
    g->setActiveCell(col, row);
    QTest::keyClicks(g, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != g) << "no editor opened";
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// Run by hand under a display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb): a
// picture of the screen for looking at the window.
void shot(const char* name)
{
    const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
}

frmEditNpb* openEditor()
{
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
        addDtl("1", "131015", 389, 1, 389);
        exec(QStringLiteral(
            "UPDATE npb_sum SET wi_lm_pts=1389, ins_pts=1389, ins_claim=12762, pat_share=1419"));
        chooser.setWindowTitle(QStringLiteral("chooser"));
        chooser.show();
    }
    void TearDown() override
    {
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
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [check] {
            auto* d = qobject_cast<frmEditNpbDetail*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "the line dialog did not open";
                if (QWidget* m = QApplication::activeModalWidget())
                    m->close();
                return;
            }
            check(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the line dialog stayed open";
                d->done(0);
            }
        });
        timer->start(0);
        return timer;
    }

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
    EXPECT_EQ(w->lblYM->text(), u"令和6年05月分");
    EXPECT_EQ(w->vasSum0->text(2, SmInsClaim), u"12762") << "opening computes nothing";
    EXPECT_TRUE(w->optForm[0]->isChecked());
    shot("npb_editor_locked");

    // A plan-unit edit under the lock: the computed cells follow.
    typeInto(w->vasSum0, 2, SmPlan, QStringLiteral("1000"));
    EXPECT_EQ(w->vasSum0->text(2, SmBenefit), u"1000");
    EXPECT_EQ(w->vasSum0->text(2, SmInsClaim), u"9189");
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"1021");
    EXPECT_TRUE(w->cmdJob[0]->isEnabled());

    // Cleared lock: a line added by code through the dialog.
    QTest::mouseClick(w->chkProtect, Qt::LeftButton);
    EXPECT_EQ(w->chkProtect->value(), 0);
    ASSERT_TRUE(w->cmdAddDtl->isEnabled());
    w->vasDtl->setActiveCell(LnName, 1);
    auto t = onDialog([](frmEditNpbDetail* d) {
        EXPECT_EQ(d->imSvcCd->text(), u"131010") << "the current line's code";
        d->imSvcCd->setText(QStringLiteral("131015"));
        QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
        EXPECT_EQ(d->imSvcNm->text(), u"訪看Ⅰ１・夜");
        d->imPts->setValue(350);
        d->imRate->setValue(90);
        EXPECT_EQ(d->imPtsDiscounted->intValue(), 315);
        d->imTimes->setValue(2);
        EXPECT_EQ(d->vasDtl->text(5, 1), u"630");
        // A code of another type leaves nothing to add.
        d->imSvcCd->setText(QStringLiteral("111111"));
        QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
        EXPECT_FALSE(d->cmdAdd->isEnabled());
        d->imSvcCd->setText(QStringLiteral("131015"));
        QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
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
    EXPECT_EQ(w->vasDtl->text(LnComment, 2), u"ABC");

    // The fixture's second line deleted after the question.
    w->vasDtl->setActiveCell(LnName, 3);
    messages.then(win::vbYes);
    QTest::mouseClick(w->cmdDelDtl, Qt::LeftButton);
    ASSERT_EQ(w->vasDtl->maxRows(), 2);
    EXPECT_EQ(messages.asked().last().prompt,
        u"3行目の 訪看Ⅰ１・夜\n(サービスコード=131015, 合計単位数=389) を削除しますか？");
    EXPECT_EQ(messages.asked().last().title, u"明細行削除");
    EXPECT_EQ(w->vasSum0->text(2, SmWithin), u"1630");

    // An amount typed with the lock cleared stays as typed.
    typeInto(w->vasSum0, 2, SmPatShare, QStringLiteral("555"));
    EXPECT_EQ(w->vasSum0->text(2, SmPatShare), u"555");
    shot("npb_editor_unlocked");

    messages.then(win::vbOK);
    QTest::mouseClick(w->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(messages.asked().last().prompt, u"データベースに登録しました");
    QApplication::processEvents();
    EXPECT_FALSE(openEditor()) << "saving closes the editor";
    EXPECT_TRUE(chooser.isVisible());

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
    messages.then(win::vbCancel);
    w->cmdJob[1]->click();
    EXPECT_EQ(messages.asked().last().title, u"変更破棄確認");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->vasSum0->text(2, SmPlan), u"1000");
}

TEST_F(NpbEditorScreen, AnIncompleteClaimIsNotOpened)
{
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
    QTest::mouseClick(w->chkProtect, Qt::LeftButton);
    EXPECT_EQ(w->chkProtect->value(), 0);
    EXPECT_FALSE(w->cmdAddDtl->isEnabled()) << "lines are never added to a short-stay form";
    EXPECT_FALSE(w->cmdDelDtl->isEnabled());
    EXPECT_EQ(w->vasDtl->maxRows(), 1);
}

TEST_F(NpbEditorScreen, TheSecondSlotHidesThePatientShareWhileLocked)
{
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
    EXPECT_EQ(w->vasSum0->foreColor(2, SmPatShare), w->vasSum0->palette().base().color());
    EXPECT_FALSE(w->cmdJob[0]->isEnabled()) << "switching the slot is no edit";
    QTest::mouseClick(w->optPubExp[0], Qt::LeftButton);
    EXPECT_NE(w->vasSum0->foreColor(2, SmPatShare), w->vasSum0->palette().base().color());
}

} // namespace
} // namespace tvn::claims
