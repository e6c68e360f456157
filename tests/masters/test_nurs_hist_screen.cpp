/*
 * Drives the history form and its suspension dialog as a user would, with clicks and filled
 * controls, and then checks the grid, the panels, the messages and the database. Tests that need
 * existing rows add them before open(), because the form shows what is stored when it opens. In
 * the control arrays with one element per panel, index 0 is the current certification and 1 the
 * next. A ScriptedMessages object must exist, with its answers queued, before the click that leads
 * to a question, since the click returns only after the answer.
 */
#include "masters/frmNursHist.h"
#include "masters/frmWhyStop.h"
#include "tests/masters/NursHistTest.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

// Positions of the level lists: the empty entry first.
constexpr int kCare2 = 6;
constexpr int kCare3 = 7;

// Grid columns.
constexpr int kColLevel = 4;
constexpr int kColFrom = 5;
constexpr int kColThru = 6;
constexpr int kColBrokenOff = 8;
constexpr int kColReason = 9;
constexpr int kColLimit = 10;

class NursHistScreen : public NursHistTest {
protected:
    // The clock is fixed after the base set-up and before a test can open the form, which compares
    // the end of a certification with today. At 2020-06-15 a row that ended on 2020-05-31 is over.
    void SetUp() override
    {
        NursHistTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2020, 6, 15), QTime(9, 0)));
    }
    std::unique_ptr<frmNursHist> open()
    {
        auto w = std::make_unique<frmNursHist>(1, QStringLiteral("P0001"), QStringLiteral("山田 花子"));
        w->show();
        return w;
    }
    // Each grid line as "level from..thru", pending lines marked "*".
    static QStringList lines(const frmNursHist& w)
    {
        // Grid lines count from 1. The level is read as shown, the dates as raw values such as
        // 20200401. Pending has no column of its own here; it is recognised by the text colour of
        // the line alone.
        QStringList out;
        for (int r = 1; r <= w.vasNursHist->maxRows(); ++r)
            out << QStringLiteral("%1 %2..%3%4")
                       .arg(w.vasNursHist->text(kColLevel, r), w.vasNursHist->value(kColFrom, r),
                           w.vasNursHist->value(kColThru, r),
                           w.vasNursHist->foreColor(1, r) == QColor(255, 64, 64) ? QStringLiteral("*")
                                                                                 : QString());
        return out;
    }
    // Level and state of the patient row, so "22 2" is level 22 with a pending change.
    QString patientLevel()
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT nurs_stat, change_apply FROM m_insd WHERE pat_id = 1"),
            dao::dbOpenSnapshot);
        return rs->value(0).toString() + u' ' + rs->value(1).toString();
    }
    // Sends real mouse events, so a disabled button does not react, as it would not for a user.
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

} // namespace

// Three stages on one open form, each needing the one before: the current certification gives the
// end that the renewal follows, and the renewal is the line that is deleted at the end.
TEST_F(NursHistScreen, RegistersCurrentAndNextCertificationsAndDeletesOne)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("要介護認定履歴"));
    EXPECT_EQ(w->lblPatID->text(), QStringLiteral("P0001"));
    EXPECT_EQ(w->lblPatFullNm->text(), QStringLiteral("山田 花子"));
    EXPECT_EQ(w->vasNursHist->maxRows(), 0);
    EXPECT_EQ(w->optApplyType[1]->text(), QStringLiteral("新規\n期間終了後新規"));
    EXPECT_FALSE(w->changed());

    w->cboNursStat[0]->setListIndex(kCare2);
    EXPECT_EQ(w->imNumLiteLimit1[0]->intValue(), 19616) << "today's table while the start is empty";
    w->imDateValidFrom[0]->setDate(QDate(2014, 3, 1));
    // 2014-03-01 lies before the table change of 2014-04-01, hence 19480. Changing the start alone
    // is enough to refresh the limit.
    EXPECT_EQ(w->imNumLiteLimit1[0]->intValue(), 19480) << "the table of the start";
    w->imDateValidFrom[0]->setDate(QDate(2020, 4, 1));
    w->imDateValidThru[0]->setDate(QDate(2020, 9, 30));
    EXPECT_TRUE(w->changed());
    {
        // Each step has its own object in its own block, so the prompts compared are those of that
        // step only.
        ScriptedMessages msgs;
        click(w->cmdReg[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("DBに書きこみました") });
    }
    EXPECT_EQ(lines(*w), QStringList { "要介護２ 20200401..20200930" });
    EXPECT_EQ(w->vasNursHist->text(kColLimit, 1), QStringLiteral("19,616"));
    EXPECT_EQ(patientLevel(), QStringLiteral("22 3"));
    EXPECT_FALSE(w->changed());
    EXPECT_TRUE(w->written());

    // A renewal: the kind clears the panel, the level proposes the dates after the current end.
    w->imDateApply[1]->setDate(QDate(2020, 8, 20));
    w->optApplyType[2]->setValue(true);
    // Chosen after the kind, which would clear it again. The current end of 2020-09-30 then gives
    // a start of 2020-10-01 and, six whole months on, an end of 2021-03-31.
    w->cboNursStat[1]->setListIndex(kCare3);
    EXPECT_EQ(w->imDateValidFrom[1]->date(), QDate(2020, 10, 1));
    EXPECT_EQ(w->imDateValidThru[1]->date(), QDate(2021, 3, 31));
    EXPECT_EQ(w->imNumLiteLimit1[1]->intValue(), 26931);
    w->chkApplying->setValue(1);
    {
        ScriptedMessages msgs;
        click(w->cmdReg[1]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("DBに書きこみました") });
    }
    EXPECT_EQ(lines(*w), (QStringList { "要介護３ 20201001..20210331*", "要介護２ 20200401..20200930" }));
    // The renewal is pending, so the patient keeps level 22 and only the state goes from 3 to 2.
    EXPECT_EQ(patientLevel(), QStringLiteral("22 2"));
    EXPECT_EQ(w->panelEntry(1).level, QStringLiteral("要介護３"));
    EXPECT_EQ(w->panelEntry(1).applyType, kApplyRenewal);
    EXPECT_TRUE(w->panelEntry(1).applying);

    // The pending line goes.
    w->vasNursHist->setActiveCell(1, 1);
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        click(w->Command1);
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(msgs.asked()[0].prompt, QStringLiteral("選択中の履歴を削除しますか？"));
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("履歴削除"));
        // No is the default, so a stray Enter key does not delete a line.
        EXPECT_EQ(msgs.asked()[0].defaultAnswer(), win::vbNo);
    }
    EXPECT_EQ(lines(*w), QStringList { "要介護２ 20200401..20200930" });
    EXPECT_EQ(w->panelEntry(1).level, QString()) << "the screen is cleared and loaded again";
}

// Two rows with the same start: the chosen line's row goes, found by its key.
TEST_F(NursHistScreen, DeleteTakesTheChosenLineNotTheFirstWithItsStart)
{
    add("22", "2020-04-01", "2021-03-31", "3");
    add("23", "2020-04-01", "2020-12-31", "3");
    auto w = open();
    ASSERT_EQ(lines(*w), (QStringList { "要介護２ 20200401..20210331", "要介護３ 20200401..20201231" }));
    // The column comes first and the line second, so this selects the second line. A search by the
    // start 2020-04-01 would meet the first line and remove the wrong row.
    w->vasNursHist->setActiveCell(1, 2);
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    click(w->Command1);
    EXPECT_EQ(lines(*w), QStringList { "要介護２ 20200401..20210331" });
    EXPECT_EQ(msgs.prompts().size(), 1);
}

TEST_F(NursHistScreen, LoadingShowsRowsInTheirPanelsWithoutProposals)
{
    add("23", nullptr, nullptr, "2", "3");
    // Decided and ended before the fixed today: it is still shown in the current panel, but the
    // panel is disabled.
    add("22", "2019-10-01", "2020-05-31", "3", "2", 19616);
    auto w = open();
    EXPECT_EQ(w->panelEntry(0).level, QStringLiteral("要介護２"));
    EXPECT_EQ(w->panelEntry(0).validFrom, QDate(2019, 10, 1));
    EXPECT_EQ(w->panelEntry(0).limit, 19616);
    EXPECT_FALSE(w->fraCurStat->isEnabled()) << "the current certification ended before today";
    const NursStatEntry next = w->panelEntry(1);
    EXPECT_EQ(next.level, QStringLiteral("要介護３"));
    EXPECT_FALSE(next.validFrom) << "the stored row is shown, nothing proposed";
    EXPECT_EQ(next.applyType, kApplyChange);
    EXPECT_TRUE(next.applying);
    // Filling the controls from stored rows must not count as an edit, or closing an untouched
    // form would ask about changes.
    EXPECT_FALSE(w->changed());
}

TEST_F(NursHistScreen, ChecksAndRefusalsWriteNothing)
{
    add("22", "2020-04-01", "2021-03-31", "3");
    auto w = open();
    w->cboNursStat[0]->setListIndex(kCare3);
    // Without an end the entry is Incomplete, so the click stops at the check, before anything
    // reaches the database.
    w->imDateValidThru[0]->setDate(std::nullopt);
    {
        ScriptedMessages msgs;
        click(w->cmdReg[0]);
        ASSERT_EQ(msgs.asked().size(), 1);
        EXPECT_EQ(
            msgs.asked()[0].prompt, QStringLiteral("要介護状態区分および有効期間は、すべて入力してください"));
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("要介護状態不正"));
    }
    // Now the start and the end are both 2020-04-01. The same day is refused too, although the
    // message speaks of a start after the end.
    w->imDateValidThru[0]->setDate(QDate(2020, 4, 1));
    {
        ScriptedMessages msgs;
        click(w->cmdReg[0]);
        EXPECT_EQ(
            msgs.prompts(), QStringList { QStringLiteral("有効期間開始日が終了日より後になっています") });
    }
    w->optApplyType[3]->setValue(true);
    w->cboNursStat[1]->setListIndex(kCare3);
    // This entry is complete and in order, so it passes the form's check. It is the registration
    // that refuses it, because the existing certification starts later, on 2020-04-01.
    w->imDateValidFrom[1]->setDate(QDate(2020, 3, 1));
    w->imDateValidThru[1]->setDate(QDate(2020, 8, 31));
    {
        ScriptedMessages msgs;
        click(w->cmdReg[1]);
        EXPECT_EQ(msgs.prompts(),
            QStringList {
                QStringLiteral("すでに存在する履歴より古い日付が入力されていますので登録できません") });
    }
    EXPECT_EQ(lines(*w), QStringList { "要介護２ 20200401..20210331" });
    EXPECT_EQ(w->panelEntry(0).level, QStringLiteral("要介護３")) << "the entries stay";

    // Closing with a changed level asks; Cancel keeps the screen.
    {
        ScriptedMessages msgs;
        msgs.then(win::vbCancel);
        w->close();
        EXPECT_EQ(msgs.asked().size(), 1);
        EXPECT_TRUE(w->isVisible());
        // The second answer is queued only after the first was used up. The button goes through
        // the same question as closing the window.
        msgs.then(win::vbOK);
        click(w->cmdJob[1]);
        EXPECT_FALSE(w->isVisible());
    }
}

// The patient row cannot be written: the failure is reported and the
// history stays as it was.
TEST_F(NursHistScreen, FailedPatientCopyIsReportedNotClaimedWritten)
{
    auto w = open();
    // Called after open(), so the form has loaded normally and only the registration meets the
    // failure.
    failPatientWrites();
    w->cboNursStat[0]->setListIndex(kCare2);
    w->imDateValidFrom[0]->setDate(QDate(2020, 4, 1));
    w->imDateValidThru[0]->setDate(QDate(2020, 9, 30));
    ScriptedMessages msgs;
    click(w->cmdReg[0]);
    ASSERT_EQ(msgs.asked().size(), 1);
    // Only the fixed beginning is compared; the text of the database error follows after the line
    // break.
    EXPECT_TRUE(msgs.asked()[0].prompt.startsWith(QStringLiteral("DB書き込み時にエラーが発生しました\r\n")));
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("cmdReg_Click"));
    EXPECT_EQ(w->vasNursHist->maxRows(), 0);
    auto rs
        = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM m_nurs_stat_hist"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toInt(), 0);
    // The entries still count as unsaved after the failure.
    EXPECT_TRUE(w->changed());
}

TEST_F(NursHistScreen, SuspensionAsksForDateAndReason)
{
    add("23", nullptr, nullptr, "2", "3");
    add("22", "2020-04-01", "2021-03-31", "3");
    auto w = open();
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    bool dialogSeen = false;
    // The click on cmdStop does not return while the modal dialog is open, so the dialog has to be
    // operated from a timer that fires inside its event loop. An ASSERT in the lambda leaves only
    // the lambda; dialogSeen tells the test itself whether the steps ran.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmWhyStop*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        dialogSeen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("中断年月日・中断理由設定"));
        EXPECT_TRUE(d->imDate1->isNull());
        // The same button is pressed three times: without a date, with a date but no reason, and
        // with both. The first two presses only bring up a message and leave the dialog open.
        click(d->cmdJob[0]);
        d->imDate1->setDate(QDate(2020, 7, 1));
        click(d->cmdJob[0]);
        click(d->optReason[2]);
        click(d->cmdJob[0]);
    });
    click(w->cmdStop);
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(msgs.prompts(),
        (QStringList { QStringLiteral("本当に更新しないのですか？"),
            QStringLiteral("中断年月日を入力してください"), QStringLiteral("中止理由を選択してください"),
            QStringLiteral("DBに書き込みました") }));
    // Two lines, not three: the pending line without dates is removed by the suspension, and the
    // new 非該当 line stands before the certification it breaks off.
    ASSERT_EQ(w->vasNursHist->maxRows(), 2);
    EXPECT_EQ(w->vasNursHist->text(kColLevel, 1), QStringLiteral("非該当"));
    EXPECT_EQ(w->vasNursHist->value(kColBrokenOff, 1), QStringLiteral("20200701"));
    EXPECT_EQ(w->vasNursHist->text(kColReason, 1), QStringLiteral("死亡"));
    EXPECT_EQ(w->vasNursHist->text(kColLevel, 2), QStringLiteral("要介護２"));
}

TEST_F(NursHistScreen, ReasonDialogClosedWithoutSettingGivesTodayAndNoReason)
{
    frmWhyStop d;
    ScriptedMessages msgs;
    // One answer for each press of the closing button: Cancel keeps the dialog, OK lets it go.
    // Both are queued beforehand because the presses happen inside the dialog's event loop.
    msgs.then(win::vbCancel).then(win::vbOK);
    QTimer::singleShot(0, [&] {
        d.imDate1->setDate(QDate(2020, 7, 1));
        click(d.cmdJob[1]); // changed: Cancel keeps the dialog
        EXPECT_TRUE(d.isVisible());
        click(d.cmdJob[1]);
    });
    QDate date;
    int reason = -1;
    // False means nothing was set, yet both arguments are written: the date becomes today and not
    // the 2020-07-01 typed in, and the reason goes from -1 to 0. A caller has to look at the
    // result before it uses them.
    EXPECT_FALSE(d.GetReasonAndDate(date, reason));
    EXPECT_EQ(date, QDate(2020, 6, 15));
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(msgs.asked().size(), 2);
}
