#include "db/ProgramContext.h"
#include "db/RowStampUi.h"
#include "platform/controls/ImText.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileOps.h"
#include "schedule/AddOnFrequency.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ScheduleTables.h"
#include "schedule/SvcPatterns.h"
#include "schedule/frmAddition.h"
#include "schedule/frmSc_Main.h"
#include "schedule/frmSelectPat4CP.h"
#include "schedule/frmViewToolDetail.h"
#include "svccode/Conv2SvcDtl.h"
#include "svccode/modSvcCdConverter.h"
#include "tests/schedule/ScreenFixture.h"
#include "tests/support/NoFaults.h"
#include "tests/support/OtherPc.h"
#include "tests/svccode/MonthFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

// A month's road: choose a patient and month, place visits on weekdays and
// days, move, copy and delete them, confirm, close, and find the month again.
TEST_F(ScheduleScreens, PlaceMoveCopyDeleteConfirmAndReopen)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    ASSERT_TRUE(win::writeFileAtomically(dir.file(QStringLiteral("nholiday.dat")), "[2019]\r\n4=29,30\r\n"));

    openChooser();
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("利用者選択 (サービス実績入力／確認)"));
    EXPECT_EQ(chooser->lblEra->text(), QStringLiteral("平成"));
    EXPECT_EQ(chooser->imNumLiteY->value(), 31);
    EXPECT_EQ(chooser->imNumLiteM->value(), 4);
    EXPECT_EQ(chooser->lblFound->text(), QStringLiteral("1人 見つかりました"));
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("サービス実績"));
    EXPECT_EQ(w->regSc_Main->text(), QStringLiteral("&DB登録"));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("山田 花子"));
    EXPECT_EQ(w->NrsStatStr->text(), QStringLiteral("要介護３"));
    EXPECT_EQ(w->WndLabel->text(), QStringLiteral("週間"));
    EXPECT_TRUE(w->WeekBase->isVisible());
    EXPECT_EQ(w->state().calendar.cells[29].color, DayColor::Holiday);
    EXPECT_EQ(w->lvwDay[1]->headerItem()->text(0), QStringLiteral("1"));
    EXPECT_FALSE(w->lvwDay[0]->isEnabled());

    // Weekly: paste a 13:00 visit onto Monday and Wednesday afternoons.
    pickService(*w, QStringLiteral("訪問看護(介護保険)"), QStringLiteral("13:00"), QStringLiteral("14:00"));
    EXPECT_EQ(w->cboPvd->currentText(), QStringLiteral("みどり訪問看護"));
    EXPECT_EQ(w->fraSvcDetail->title(), QStringLiteral("訪問看護(介護保険) 内容詳細"));
    w->DateChk[0]->setChecked(true);
    w->DateChk[2]->setChecked(true);
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    EXPECT_EQ(texts(w->lvwWeek[2]), QStringList { QStringLiteral("看介") });
    EXPECT_EQ(texts(w->lvwWeek[10]), QStringList { QStringLiteral("看介") });
    EXPECT_EQ(w->state().weekly.week[2][0].sub[kSubPvdNo], QStringLiteral("1310000001"));

    // Monthly: a handle drop onto the 3rd, a copy to the 5th, a move to the 8th.
    QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
    ASSERT_TRUE(w->MonthBase->isVisible());
    EXPECT_EQ(w->ChgViewCmd->text(), QStringLiteral("週間表示"));
    pickService(*w, QStringLiteral("訪問看護(介護保険)"), QStringLiteral("9:30"), QStringLiteral("10:30"));
    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    ASSERT_EQ(texts(w->lvwDay[3]), QStringList { QStringLiteral("看介") });
    EXPECT_EQ(w->state().days[3].items[0].sub[kSubStartTime], QStringLiteral("9:30"));
    dragItem(w->lvwDay[3], 0, w->lvwDay[5], Qt::ControlModifier);
    dragItem(w->lvwDay[5], 0, w->lvwDay[8]);
    dragItem(w->lvwDay[8], 0, w->lvwDay[kNoDayList]);
    EXPECT_EQ(texts(w->lvwDay[3]), QStringList { QStringLiteral("看介") });
    EXPECT_TRUE(texts(w->lvwDay[5]).isEmpty());
    EXPECT_EQ(texts(w->lvwDay[8]), QStringList { QStringLiteral("看介") });
    EXPECT_TRUE(texts(w->lvwDay[kNoDayList]).isEmpty()) << "list 38 takes no drop";

    // A second copy onto the 10th, deleted again with the Delete key.
    dragItem(w->lvwDay[8], 0, w->lvwDay[10], Qt::ControlModifier);
    pressItem(w->lvwDay[10], 0);
    EXPECT_EQ(w->DateLabel->text(), QStringLiteral("2019/4/10"));
    EXPECT_TRUE(w->DelDaySche->isEnabled());
    QTest::keyClick(w, Qt::Key_Delete);
    EXPECT_TRUE(texts(w->lvwDay[10]).isEmpty());
    EXPECT_FALSE(w->DelDaySche->isEnabled());
    EXPECT_TRUE(w->DateLabel->text().isEmpty());

    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("DB登録を実行しました") });
    QTest::mouseClick(w->closeSc_Main[1], Qt::LeftButton);
    EXPECT_EQ(messages.prompts().size(), 1) << "closing after the confirm asks nothing";
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(reportStates(pat, 2019, 4), QStringList { QStringLiteral("RESULT=0") });

    w = choose(1);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->MonthBase->isVisible());
    EXPECT_EQ(w->WndLabel->text(), QString());
    EXPECT_EQ(texts(w->lvwDay[3]), QStringList { QStringLiteral("看介") });
    EXPECT_EQ(texts(w->lvwDay[8]), QStringList { QStringLiteral("看介") });
    EXPECT_TRUE(texts(w->lvwDay[10]).isEmpty());
    EXPECT_EQ(w->state().weekly.week[10].size(), 1);
    w->close();
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
}

// A stored row that no list of the month can show is told when the month
// opens and survives the confirm.
TEST_F(ScheduleScreens, ARowNoListCanShowIsToldAndKeptThroughTheConfirm)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    for (const auto& [index, text] : { std::pair { 39, "hidden" }, std::pair { 10, "shown" } })
        conn().Execute(
            QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, svc_type_cd, view_index, "
                           "dtl01) VALUES (?, 2019, 4, '13', ?, ?)"),
            dao::dbFailOnError, { pat, index, QString::fromLatin1(text) });
    openChooser();
    messages.then(win::vbOK);
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(messages.prompts(), QStringList { HiddenRowsMessage(1) });
    EXPECT_EQ(texts(w->lvwDay[10]), QStringList { QStringLiteral("看介") });
    dragItem(w->lvwDay[10], 0, w->lvwDay[12]);
    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().value(1), QStringLiteral("DB登録を実行しました"));
    EXPECT_EQ(column(QStringLiteral("SELECT dtl01 & '/' & view_index FROM t_svc_result ORDER BY dtl01")),
        (QStringList { QStringLiteral("hidden/39"), QStringLiteral("shown/12") }));
    w->close();
}

// Deleting a weekly item is a change: closing asks; Cancel stays, No leaves
// the stored month as it was.
TEST_F(ScheduleScreens, ClosingAfterAWeeklyDeletionAsks)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    WeeklyPlan plan;
    plan.week[1] << scheduleItem(QStringLiteral("看介"), QStringLiteral("w"));
    ASSERT_EQ(
        SaveWeeklyPlan({ pat, 2019, 4, kModeResult }, QStringLiteral("0"), plan, tvn::test::NoFaults()), 0);
    openChooser();
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    pressItem(w->lvwWeek[1], 0);
    EXPECT_EQ(w->DateLabel->text(), QStringLiteral("月曜 : 午前"));
    QTest::mouseClick(w->DelWeekSche, Qt::LeftButton);
    EXPECT_TRUE(texts(w->lvwWeek[1]).isEmpty());

    messages.then(win::vbCancel).then(win::vbNo);
    QTest::mouseClick(w->closeSc_Main[0], Qt::LeftButton);
    EXPECT_TRUE(w->isVisible()) << "Cancel keeps the screen";
    QTest::mouseClick(w->closeSc_Main[0], Qt::LeftButton);
    EXPECT_EQ(messages.prompts(),
        QStringList({ QStringLiteral("実績をDB登録しますか？"), QStringLiteral("実績をDB登録しますか？") }));
    EXPECT_EQ(messages.asked()[0].buttons(), win::vbYesNoCancel);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_weekly_svc_plan")), 1) << "No saves nothing";
    EXPECT_TRUE(messages.allAnswered());
}

// A month confirmed from a screen opened before another PC entered a visit:
// the confirm writes nothing and says so; No keeps the screen's lists, Yes
// reads the month again with the other PC's visit. Closing with a refused
// confirm keeps the screen open.
TEST_F(ScheduleScreens, AConfirmRefusedByAnotherPcsVisitOffersToReadTheMonthAgain)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    MonthDays stored = EmptyMonthDays(FillMonthCalendar(2019, 4, {}));
    stored[3].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("d"));
    ASSERT_EQ(ReplaceMonthlyPlan({ pat, 2019, 4, kModeResult }, stored, {}, tvn::test::NoFaults()), 0);
    openChooser();
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    pressItem(w->lvwDay[3], 0);
    QTest::keyClick(w, Qt::Key_Delete);
    ASSERT_TRUE(w->state().days[3].items.isEmpty());
    const auto otherVisit = [&](int day) {
        return ChangeOnOtherPc(dbPath,
            QStringLiteral(
                "INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, view_index, svc_type_cd, "
                "dtl01) VALUES (?, 2019, 4, ?, ?, '13', 'other')"),
            { QString::number(pat), QStringLiteral("2019-04-%1").arg(day, 2, 10, QLatin1Char('0')),
                QString::number(day) });
    };
    ASSERT_EQ(otherVisit(5), 1);
    const QString told = db::RefusedSaveText(db::StampCheck::Changed);

    messages.then(win::vbNo);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { told });
    EXPECT_TRUE(w->state().days[3].items.isEmpty()) << "No keeps the lists";
    EXPECT_TRUE(w->state().regChanged);
    EXPECT_EQ(column(QStringLiteral("SELECT view_index FROM t_svc_result ORDER BY view_index")),
        (QStringList { QStringLiteral("3"), QStringLiteral("5") }));

    messages.then(win::vbYes);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().size(), 2);
    EXPECT_EQ(w->state().days[3].items.size(), 1) << "Yes reads the month again";
    EXPECT_EQ(w->state().days[5].items.size(), 1);
    EXPECT_EQ(w->lvwDay[5]->topLevelItemCount(), 1);
    EXPECT_FALSE(w->state().regChanged);

    // Closing: the confirm it asks for is refused again, Yes reads the month
    // and the screen stays for the user to see it.
    pressItem(w->lvwDay[3], 0);
    QTest::keyClick(w, Qt::Key_Delete);
    ASSERT_EQ(otherVisit(8), 1);
    messages.then(win::vbYes).then(win::vbYes);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(messages.prompts().mid(2), (QStringList { QStringLiteral("実績をDB登録しますか？"), told }));
    EXPECT_EQ(w->state().days[8].items.size(), 1);

    pressItem(w->lvwDay[3], 0);
    QTest::keyClick(w, Qt::Key_Delete);
    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().last(), QStringLiteral("DB登録を実行しました"));
    EXPECT_EQ(column(QStringLiteral("SELECT view_index FROM t_svc_result ORDER BY view_index")),
        (QStringList { QStringLiteral("5"), QStringLiteral("8") }));
    w->close();
    EXPECT_TRUE(messages.allAnswered());
}

// The hidden batch confirms every listed patient's month, passes over a
// patient whose care level does not cover the month, and says so.
TEST_F(ScheduleScreens, TheBatchMovesOnPastAPatientItSkips)
{
    const qint32 a = addPatient(QStringLiteral("1"), QStringLiteral("青木"), QStringLiteral("アオキ"));
    addPatient(QStringLiteral("2"), QStringLiteral("井上"), QStringLiteral("イノウエ"));
    const qint32 c = addPatient(QStringLiteral("3"), QStringLiteral("上田"), QStringLiteral("ウエダ"));
    addCareLevel(a, QStringLiteral("23"), QDate(2018, 4, 1));
    addCareLevel(c, QStringLiteral("21"), QDate(2018, 4, 1));
    MonthDays days = calendar(2019, 4, 1);
    days[2].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("a"));
    ASSERT_EQ(
        SaveMonthlyPlan({ c, 2019, 4, kModeResult }, QStringLiteral("0"), days, tvn::test::NoFaults()), 0);
    conn().Execute(QStringLiteral("DELETE FROM t_report_printed"));

    openChooser();
    messages.then(win::vbOK);
    const BatchReport report = chooser->Command1_Click();
    EXPECT_EQ(report.confirmed, QStringList({ QStringLiteral("青木"), QStringLiteral("上田") }));
    EXPECT_EQ(report.skipped, QStringList { QStringLiteral("井上") });
    EXPECT_TRUE(report.failed.isEmpty());
    EXPECT_EQ(messages.prompts(), QStringList { report.text() });
    EXPECT_EQ(reportStates(c, 2019, 4), QStringList { QStringLiteral("RESULT=0") }) << "confirmed again";
    EXPECT_TRUE(chooser->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(chooser->scheduleScreen()) << "every screen of the batch has closed";
}

TEST_F(ScheduleScreens, TheChooserMonthStepsThroughTheEras)
{
    openChooser();
    chooser->imNumLiteM->stepBy(1);
    EXPECT_EQ(chooser->lblEra->text(), QStringLiteral("令和"));
    EXPECT_EQ(chooser->imNumLiteY->value(), 1);
    EXPECT_EQ(chooser->imNumLiteM->value(), 5);
    chooser->imNumLiteY->stepBy(-1);
    EXPECT_EQ(chooser->chosenMonth(), (ChooserYm { 2018, 5 }));
    EXPECT_EQ(chooser->lblEra->text(), QStringLiteral("平成"));
    chooser->imNumLiteM->stepBy(-3);
    EXPECT_EQ(chooser->chosenMonth(), kFirstChooserYm) << "never before 平成30年4月";

    // Without a patient listed "選択(&S)" closes the chooser.
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("該当する利用者は見つかりません") });
    QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
    EXPECT_FALSE(chooser->isVisible());
}

TEST_F(ScheduleScreens, TheChooserSearchesAsTyped)
{
    addPatient(QStringLiteral("100"), QStringLiteral("山田"), QStringLiteral("ヤマダ"));
    addPatient(QStringLiteral("200"), QStringLiteral("青木"), QStringLiteral("アオキ"));
    addPatient(QStringLiteral("101"), QStringLiteral("隠"), QStringLiteral("カクレ"), QStringLiteral("2"));
    conn().Execute(QStringLiteral("UPDATE m_insd SET pat_birthday=? WHERE pat_cd='200'"), dao::dbFailOnError,
        { DateTime::fromDate(QDate(1935, 3, 1)) });
    openChooser();
    EXPECT_EQ(chooser->vasList->maxRows(), 2);
    EXPECT_EQ(chooser->vasList->text(3, 1), QStringLiteral("青木")) << "ordered by kana";

    chooser->imTextID->setText(QStringLiteral("10"));
    QTest::keyClick(chooser->imTextID, Qt::Key_Return);
    EXPECT_EQ(chooser->vasList->maxRows(), 1);
    EXPECT_EQ(chooser->lblFound->text(), QStringLiteral("1人 見つかりました"));
    chooser->chkAll->setChecked(true);
    QTest::keyClick(chooser->chkAll, Qt::Key_Return);
    EXPECT_EQ(chooser->vasList->maxRows(), 2) << "the hidden patient too";

    // Of two birth dates only the first counts.
    chooser->imTextID->clear();
    chooser->imDateBirth[0]->setDate(QDate(1935, 3, 1));
    chooser->imDateBirth[1]->setDate(QDate(1940, 1, 1));
    QTest::mouseClick(chooser->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(chooser->vasList->maxRows(), 1);
    EXPECT_EQ(chooser->vasList->text(3, 1), QStringLiteral("青木"));
    EXPECT_EQ(chooser->vasList->value(6, 1), QStringLiteral("19350301"));
    EXPECT_EQ(chooser->vasList->text(6, 1), QStringLiteral("S10/03/01"))
        << "the era date, as the other lists";
    shot("chooser");

    // A quote typed into a field is searched for, not an error.
    chooser->imDateBirth[0]->clear();
    chooser->imDateBirth[1]->clear();
    chooser->imTextFurigana->setText(QStringLiteral("ア'"));
    messages.then(win::vbOK);
    QTest::mouseClick(chooser->cmdSearch, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("該当する利用者は見つかりません") });
    EXPECT_EQ(chooser->vasList->maxRows(), 0);
}

TEST_F(ScheduleScreens, EnterInTheListChoosesEscCloses)
{
    const qint32 pat = addPatient(QStringLiteral("100"), QStringLiteral("山田"), QStringLiteral("ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    QWidget menu;
    menu.hide();
    openChooser();
    chooser->setFormToReturn(&menu);
    chooser->vasList->setActiveCell(2, 1);
    QTest::keyClick(chooser->vasList, Qt::Key_Return);
    ASSERT_TRUE(chooser->scheduleScreen());
    EXPECT_TRUE(chooser->scheduleScreen()->isVisible());
    chooser->scheduleScreen()->close();
    EXPECT_TRUE(chooser->isVisible());
    QTest::keyClick(chooser->vasList, Qt::Key_Escape);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_TRUE(menu.isVisible()) << "the menu comes back";
}

// A confirm that fails in the batch is reported, the patient's stored month
// stays, and the batch goes on with the next patient.
TEST_F(ScheduleScreens, TheBatchMovesOnPastAFailedConfirm)
{
    const qint32 a = addPatient(QStringLiteral("1"), QStringLiteral("青木"), QStringLiteral("アオキ"));
    const qint32 b = addPatient(QStringLiteral("2"), QStringLiteral("井上"), QStringLiteral("イノウエ"));
    addCareLevel(a, QStringLiteral("23"), QDate(2018, 4, 1));
    addCareLevel(b, QStringLiteral("21"), QDate(2018, 4, 1));
    MonthDays days = calendar(2019, 4, 1);
    days[2].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("a"));
    ASSERT_EQ(
        SaveMonthlyPlan({ a, 2019, 4, kModeResult }, QStringLiteral("0"), days, tvn::test::NoFaults()), 0);
    ASSERT_EQ(
        SaveMonthlyPlan({ b, 2019, 4, kModeResult }, QStringLiteral("0"), days, tvn::test::NoFaults()), 0);
    // The database refuses every new row of the first patient.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                  QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_svc_result WHEN NEW.pat_id=%1 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(a)
                      .toUtf8()
                      .constData(),
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);

    openChooser();
    const BatchReport report = chooser->Command1_Click();
    EXPECT_EQ(report.failed, QStringList { QStringLiteral("青木") });
    EXPECT_EQ(report.confirmed, QStringList { QStringLiteral("井上") });
    EXPECT_TRUE(messages.prompts().contains(ConfirmFailedText()));
    EXPECT_EQ(messages.prompts().last(), report.text());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE pat_id=?"), { a }), 1)
        << "the stored month stays";
    EXPECT_TRUE(chooser->isVisible());
}

// The 訪問看護(介護保険) panel: the user's clicks go through the panel's rules,
// the placed item holds what the panel model stores for the same clicks, and
// the stored item shows the same panel again after the month is reopened.
TEST_F(ScheduleScreens, TheCareNursingPanelStoresAndShowsTheModelsValues)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, QStringLiteral("訪問看護(介護保険)"));
    ASSERT_EQ(w->detailStack->currentWidget(), w->fraSvcDetail2);
    VisitNursCareFrame* f = w->fraSvcDetail2;
    EXPECT_EQ(w->fraSvcDetail->title(), QStringLiteral("訪問看護(介護保険) 内容詳細"));
    EXPECT_EQ(f->optSvcDetail[207]->text(), QStringLiteral("30分～1時間"));
    EXPECT_EQ(f->chkSvcDetail[215]->text(), QStringLiteral("訪問看護指示期間の日数減算"));

    // The same clicks on the model, from the same fresh panel with the office's presets.
    const PanelContext ctx = panelMonth(2019, 4);
    VisitNursPanelState model;
    ClearVisitNursCare(model, ctx);
    SetPvdOptVisitNurs(model, ReadPvdRow(QStringLiteral("1310000001"), tvn::test::NoFaults()), ctx);
    EXPECT_EQ(panelValues(f->state), panelValues(model));
    EXPECT_EQ(w->Svstart->currentText(), QStringLiteral("9:00"));
    EXPECT_EQ(w->Svend->currentText(), QStringLiteral("10:00"));

    for (int opt : { 204, 208, 211 }) {
        QTest::mouseClick(f->optSvcDetail[opt], Qt::LeftButton);
        ClickVisitNursCareOpt(model, opt, ctx);
    }
    EXPECT_TRUE(f->optSvcDetail[208]->isChecked());
    EXPECT_FALSE(f->optSvcDetail[207]->isChecked()) << "one time category at a time";
    EXPECT_EQ(w->Svstart->currentText(), model.times.start);
    EXPECT_EQ(w->Svend->currentText(), model.times.end);
    EXPECT_EQ(w->Svend2->currentText(), model.times.end2);
    f->SSTab2->setCurrentIndex(1);
    model.tab = 1;
    for (int box : { 206, 207, 208, 202, 210 }) {
        QTest::mouseClick(f->chkSvcDetail[box], Qt::LeftButton);
        ClickVisitNursCareChk(model, box, true, ctx);
    }
    EXPECT_FALSE(f->chkSvcDetail[202]->isChecked()) << "特別管理 Ⅱ unticks Ⅰ";
    EXPECT_EQ(f->state, model);

    // Typed times: "1930" becomes a time, a text that is none is refused and the time stays.
    typeTime(w->Svstart, QStringLiteral("1930"));
    ASSERT_TRUE(EnterStartTime(model.times, QStringLiteral("1930"), Is20MinSvc(model)).isEmpty());
    EXPECT_EQ(w->Svstart->currentText(), model.times.start);
    EXPECT_EQ(w->Svstart2->currentText(), model.times.start);
    messages.then(win::vbOK);
    typeTime(w->Svend, QStringLiteral("abc"));
    EXPECT_EQ(messages.prompts().value(0), kTimeInputError);
    EXPECT_EQ(w->Svend->currentText(), model.times.end);

    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    const ScheduleItem stored = w->state().days[3].items[0];
    ScheduleItem expected;
    SetVisitNursCare(model, expected);
    EXPECT_EQ(dtlRow(stored, 25), dtlRow(expected, 25));
    EXPECT_EQ(stored.sub[kSubStartTime], model.times.start);
    EXPECT_EQ(stored.sub[kSubEndTime], model.times.end);

    w = confirmAndReopen(w);
    ASSERT_TRUE(w);
    pressItem(w->lvwDay[3], 0);
    f = w->fraSvcDetail2;
    ASSERT_EQ(w->detailStack->currentWidget(), f);
    EXPECT_EQ(panelValues(f->state), panelValues(model));
    EXPECT_TRUE(f->optSvcDetail[204]->isChecked());
    EXPECT_TRUE(f->chkSvcDetail[207]->isChecked());
    EXPECT_TRUE(f->chkSvcDetail[210]->isChecked());
    EXPECT_EQ(w->Svstart->currentText(), stored.sub[kSubStartTime]);
    EXPECT_EQ(w->Svend->currentText(), stored.sub[kSubEndTime]);

    // Changing the stored item ("設定") writes the panel again.
    QTest::mouseClick(f->optSvcDetail[203], Qt::LeftButton);
    ClickVisitNursCareOpt(model, 203, ctx);
    QTest::mouseClick(w->SetDaySche, Qt::LeftButton);
    SetVisitNursCare(model, expected);
    EXPECT_EQ(dtlRow(w->state().days[3].items[0], 25), dtlRow(expected, 25));
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    w->regSc_Main_Click();
    w->close();
}

// The 訪問看護(医療保険) panel likewise, with its combos and recipients; a
// recipient with a TAB is refused as it is entered.
TEST_F(ScheduleScreens, TheMedicalNursingPanelStoresAndShowsTheModelsValues)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, QStringLiteral("訪問看護(医療保険)"));
    VisitNursMedFrame* f = w->fraSvcDetail3;
    ASSERT_EQ(w->detailStack->currentWidget(), f);
    const PanelContext ctx = panelMonth(2019, 4);
    MedNursPanelState model;
    ClearVisitNursMed(model, ctx);
    EXPECT_EQ(f->state, model);

    for (int opt : { 311, 307, 306, 318, 313 }) {
        QTest::mouseClick(f->optSvcDetail[opt], Qt::LeftButton);
        EXPECT_TRUE(ClickVisitNursMedOpt(model, opt, ctx).isEmpty());
    }
    EXPECT_EQ(f->optSvcDetail[316]->text(), model.opt316Caption);
    f->SSTab1->setCurrentIndex(1);
    for (int box : { 317, 308, 310 }) {
        QTest::mouseClick(f->chkSvcDetail[box], Qt::LeftButton);
        ClickVisitNursMedChk(model, box, true, ctx);
    }
    ASSERT_TRUE(f->cmbSvcDetail[301]->isEnabled());
    emit f->cmbSvcDetail[301]->activated(10); // "PSW"
    model.staffCombo.index = 10;
    f->SSTab1->setCurrentIndex(2);
    for (auto [box, which, text] : { std::tuple { 307, 0, u"渋谷区" }, { 328, 2, u"みどり病院" } }) {
        QTest::mouseClick(f->chkSvcDetail[box], Qt::LeftButton);
        ClickVisitNursMedChk(model, box, true, ctx);
        typeJapanese(f->txtJouhouTeikyousaki[which], QString::fromUtf16(text));
        EnterMedNursRecipient(model, which, QString::fromUtf16(text));
    }
    messages.then(win::vbOK);
    QGuiApplication::clipboard()->setText(QStringLiteral("区\t役所"));
    f->txtJouhouTeikyousaki[0]->paste();
    EXPECT_EQ(messages.prompts(), QStringList { kRecipientTabError });
    EXPECT_EQ(f->txtJouhouTeikyousaki[0]->text(), QStringLiteral("渋谷区"));
    EXPECT_EQ(panelValues(f->state), panelValues(model));

    dragHandle(w->SetDayIcon, w->lvwDay[5]);
    ASSERT_EQ(w->state().days[5].items.size(), 1);
    const ScheduleItem stored = w->state().days[5].items[0];
    ChkVisitNursMed(model, ctx);
    ScheduleItem expected;
    SetVisitNursMed(model, expected, ctx);
    EXPECT_EQ(dtlRow(stored, 25), dtlRow(expected, 25));
    EXPECT_EQ(DtlValue(stored, 20), QStringLiteral("12"));

    w = confirmAndReopen(w);
    ASSERT_TRUE(w);
    pressItem(w->lvwDay[5], 0);
    f = w->fraSvcDetail3;
    ASSERT_EQ(w->detailStack->currentWidget(), f);
    EXPECT_EQ(panelValues(f->state), panelValues(model));
    EXPECT_EQ(f->cmbSvcDetail[301]->currentText(), QStringLiteral("PSW"));
    EXPECT_EQ(f->txtJouhouTeikyousaki[2]->text(), QStringLiteral("みどり病院"));
    EXPECT_TRUE(f->optSvcDetail[307]->isChecked()) << "Ⅲ";
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    w->close();
}

// The confirm asks about broken add-on rules (two 初回 in a month): Cancel
// keeps the screen and saves nothing, OK saves.
TEST_F(ScheduleScreens, TheConfirmAsksAboutAddOnFrequencies)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, QStringLiteral("訪問看護(介護保険)"));
    w->fraSvcDetail2->SSTab2->setCurrentIndex(1);
    QTest::mouseClick(w->fraSvcDetail2->chkSvcDetail[208], Qt::LeftButton);
    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    dragHandle(w->SetDayIcon, w->lvwDay[4]);
    ASSERT_EQ(w->state().days[4].items.size(), 1);

    const QString question = AddOnFrequencyQuestion(CheckAddOnFrequency(w->state().days, QDate(2019, 4, 1)));
    EXPECT_TRUE(question.contains(QStringLiteral("■初回加算：月1回まで")));
    messages.then(win::vbCancel);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { question });
    EXPECT_EQ(messages.asked()[0].style, win::vbExclamation | win::vbOKCancel | win::vbDefaultButton2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->state().regChanged);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 0) << "Cancel saves nothing";

    messages.then(win::vbOK).then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().mid(1), QStringList({ question, QStringLiteral("DB登録を実行しました") }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 2);
    w->close();
    EXPECT_TRUE(messages.allAnswered());
}

// "月間へ展開" lays the weekly plan and the non-weekly services out on the
// month from the chosen day on and shows the month.
TEST_F(ScheduleScreens, TheWeeklyPlanExpandsIntoTheMonth)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    WeeklyPlan plan;
    plan.week[1] << scheduleItem(QStringLiteral("看介"), QStringLiteral("m")); // Monday morning
    plan.week[14] << scheduleItem(QStringLiteral("看介"), QStringLiteral("t")); // Thursday afternoon
    ScheduleItem tool = scheduleItem(QStringLiteral("用具"), QStringLiteral("u"));
    tool.sub[kSubPlanDateCd] = QStringLiteral("指定なし");
    tool.sub[kSubPlanDays] = QStringLiteral("1");
    plan.spSrv << tool;
    ASSERT_EQ(
        SaveWeeklyPlan({ pat, 2019, 4, kModeResult }, QStringLiteral("0"), plan, tvn::test::NoFaults()), 0);
    openChooser();
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->WeekBase->isVisible());
    EXPECT_TRUE(w->Dvlp2monthCmd->isEnabled());
    QTest::mouseClick(w->Dvlp2monthCmd, Qt::LeftButton);
    ASSERT_TRUE(w->MonthBase->isVisible());
    // April 2019 begins on a Monday: day d in lvwDay(d).
    for (int d : { 8, 15, 22, 29 })
        EXPECT_EQ(texts(w->lvwDay[d]), QStringList { QStringLiteral("看介") }) << d;
    EXPECT_EQ(texts(w->lvwDay[4]), QStringList { QStringLiteral("看介") });
    EXPECT_EQ(texts(w->lvwDay[1]), QStringList({ QStringLiteral("看介"), QStringLiteral("用具") }))
        << "the tool rental on the 1st";
    EXPECT_TRUE(texts(w->lvwDay[2]).isEmpty());
    EXPECT_TRUE(w->state().regChanged);
    shot("month_expanded");

    // Again from the 10th: the 1st keeps one tool rental, the 8th what it holds.
    QTest::mouseClick(w->cmdWeek[1], Qt::LeftButton);
    w->DevStart->setCurrentText(QStringLiteral("10"));
    QTest::mouseClick(w->Dvlp2monthCmd, Qt::LeftButton);
    EXPECT_EQ(texts(w->lvwDay[1]), QStringList({ QStringLiteral("看介"), QStringLiteral("用具") }));
    EXPECT_EQ(texts(w->lvwDay[15]), QStringList { QStringLiteral("看介") });

    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE pat_id=?"), { pat }), 10);
    w->close();
    EXPECT_TRUE(messages.allAnswered());
}

// A panel that fails its check places nothing and says so; once mended the
// item is placed.
TEST_F(ScheduleScreens, APanelThatFailsItsCheckPlacesNothing)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, QStringLiteral("訪問看護(介護保険)"));
    VisitNursCareFrame* f = w->fraSvcDetail2;
    f->SSTab2->setCurrentIndex(1);
    QTest::mouseClick(f->chkSvcDetail[209], Qt::LeftButton);
    ASSERT_TRUE(f->txtTaiinjiKyoudouSidouTekiyouran->isEnabled());
    messages.then(win::vbOK);
    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    EXPECT_EQ(messages.prompts(), QStringList { kSvcDetailIncomplete });
    EXPECT_TRUE(w->state().days[3].items.isEmpty());

    QTest::keyClicks(f->txtTaiinjiKyoudouSidouTekiyouran, QStringLiteral("2"));
    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    EXPECT_EQ(messages.prompts().size(), 1);
    ScheduleItem expected;
    SetVisitNursCare(f->state, expected);
    EXPECT_EQ(dtlRow(w->state().days[3].items[0], 25), dtlRow(expected, 25));
    messages.then(win::vbNo);
    w->close();
}

// A month entered through the 訪問看護(介護保険) panel converts into the lines
// that the conversion gives for the same details: on a fresh panel with the
// office's presets, the boxes ticked store exactly the details of one of the
// conversion's own cases, and the confirmed month, converted, gives that
// case's codes, units and counts. The chooser offers months from April 2018
// on; the code tables are the same for every month from April 2014, so the
// cases' lines of May 2015 hold for the same days of April 2019.
// Clearing the panel (a deletion, a view change) resets the kind shown and
// its fields: the next item of the kind goes on without choosing it again.
// A weekly paste goes to the band of the time it stores.
TEST_F(ScheduleScreens, ClearingThePanelKeepsTheKindAndResetsItsFields)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    openChooser();
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->WeekBase->isVisible());
    pick(*w, q(u"訪問看護(介護保険)"));
    EXPECT_EQ(w->Svstart2->currentText(), QStringLiteral("9:00"));

    // 13:00 typed into the week's start field (no Enter): the afternoon.
    w->Svstart2->setEditText(QStringLiteral("13:00"));
    w->Svend2->setEditText(QStringLiteral("14:00"));
    w->DateChk[0]->setChecked(true);
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    EXPECT_TRUE(w->state().weekly.week[1].isEmpty());
    ASSERT_EQ(w->state().weekly.week[2].size(), 1);
    EXPECT_EQ(w->state().weekly.week[2][0].sub[kSubStartTime], QStringLiteral("13:00"));
    EXPECT_EQ(w->lvwWeek[2]->topLevelItem(0)->text(1), QStringLiteral("13:00")) << "the list shows the time";
    shot("week_grid");

    pressItem(w->lvwWeek[2], 0);
    EXPECT_EQ(w->DateLabel->text(), q(u"月曜 : 午後"));
    w->DateChk[3]->setChecked(true);
    w->StartDay->setCurrentIndex(2);
    w->Period->setCurrentIndex(3);
    QTest::mouseClick(w->DelWeekSche, Qt::LeftButton);
    EXPECT_TRUE(w->state().weekly.week[2].isEmpty());
    EXPECT_EQ(w->fraSvcDetail->title(), q(u"訪問看護(介護保険) 内容詳細"));
    EXPECT_EQ(w->lvwItem->currentItem()->text(), q(u"訪問看護(介護保険)"));
    EXPECT_EQ(w->cboPvd->currentIndex(), -1) << "the office is chosen anew";
    EXPECT_TRUE(w->DateLabel->text().isEmpty());
    for (int d : w->DateChk.indexes())
        EXPECT_FALSE(w->DateChk[d]->isChecked()) << d;
    EXPECT_EQ(w->StartDay->currentIndex(), -1);
    EXPECT_EQ(w->Period->currentIndex(), -1);
    EXPECT_FALSE(w->SetWeekSche->isEnabled());
    EXPECT_FALSE(w->DelWeekSche->isEnabled());

    // The next paste needs no new choice of the kind, only of the office, whose presets come back.
    w->cboPvd->setCurrentIndex(0);
    EXPECT_EQ(w->Svstart2->currentText(), QStringLiteral("9:00"));
    EXPECT_EQ(w->Svend2->currentText(), QStringLiteral("10:00"));
    w->DateChk[1]->setChecked(true);
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    ASSERT_EQ(w->state().weekly.week[5].size(), 1);
    EXPECT_EQ(w->state().weekly.week[5][0].sub[kSubStartTime], QStringLiteral("9:00"));

    // A visit without its times is refused for that reason alone.
    w->Svend2->setEditText(QString());
    messages.then(win::vbOK);
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { q(u"時刻が指定されていません") });
    EXPECT_EQ(messages.asked()[0].icon(), win::vbExclamation);
    EXPECT_EQ(w->state().weekly.week[5].size(), 1);
    messages.then(win::vbNo);
    w->close();
}

// A 退院時共同指導 remark set on one visit reaches the month's other visits
// with 退院時共同指導.
TEST_F(ScheduleScreens, TheDischargeRemarkReachesTheMonthsOtherSuchVisits)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, q(u"訪問看護(介護保険)"));
    VisitNursCareFrame* f = w->fraSvcDetail2;
    f->SSTab2->setCurrentIndex(1);
    QTest::mouseClick(f->chkSvcDetail[209], Qt::LeftButton);
    QTest::keyClicks(f->txtTaiinjiKyoudouSidouTekiyouran, QStringLiteral("1"));
    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    EXPECT_EQ(DtlValue(w->state().days[3].items[0], 16), QStringLiteral("1"));

    // The panel still holds the box; the remark is typed anew for the 5th.
    f->txtTaiinjiKyoudouSidouTekiyouran->selectAll();
    QTest::keyClicks(f->txtTaiinjiKyoudouSidouTekiyouran, QStringLiteral("2"));
    dragHandle(w->SetDayIcon, w->lvwDay[5]);
    ASSERT_EQ(w->state().days[5].items.size(), 1);
    EXPECT_EQ(DtlValue(w->state().days[3].items[0], 16), QStringLiteral("2"));
    EXPECT_EQ(DtlValue(w->state().days[5].items[0], 16), QStringLiteral("2"));
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

class CareMonthConversion : public ScheduleScreens {
protected:
    struct Visit {
        int day;
        std::vector<int> boxes; // ticked on a fresh panel
        const char* dtl; // the details the conversion's case converts
    };

    // The office as the case has it, the patient with the care level, the
    // visits entered, confirmed and converted: the lines of svc_dtl.
    QStringList enterAndConvert(
        const char* officeFlags, const char* careLevel, const std::vector<Visit>& visits)
    {
        conn().Execute(
            QStringLiteral("UPDATE m_pvd SET ") + QString::fromLatin1(officeFlags), dao::dbFailOnError);
        const qint32 pat
            = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
        addCareLevel(pat, QString::fromLatin1(careLevel), QDate(2019, 3, 1), QDate(2019, 10, 31));
        openChooser();
        frmSc_Main* w = choose(1);
        if (!w)
            return { QStringLiteral("no screen") };
        if (w->WeekBase->isVisible())
            QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
        for (const Visit& v : visits) {
            SCOPED_TRACE(v.day);
            pick(*w, QStringLiteral("訪問看護(医療保険)"));
            pick(*w, QStringLiteral("訪問看護(介護保険)")); // a fresh panel with the office's presets
            VisitNursCareFrame* f = w->fraSvcDetail2;
            EXPECT_EQ(w->detailStack->currentWidget(), f);
            for (int box : v.boxes) {
                for (int t = 0; t < f->SSTab2->count(); ++t)
                    if (f->SSTab2->widget(t)->isAncestorOf(f->chkSvcDetail[box]))
                        f->SSTab2->setCurrentIndex(t);
                QTest::mouseClick(f->chkSvcDetail[box], Qt::LeftButton);
                EXPECT_TRUE(f->chkSvcDetail[box]->isChecked()) << box;
            }
            EXPECT_EQ(w->lvwDay[v.day]->headerItem()->text(0), QString::number(v.day));
            dragHandle(w->SetDayIcon, w->lvwDay[v.day]);
            if (w->state().days[v.day].items.size() != 1) {
                ADD_FAILURE() << "no visit placed";
                continue;
            }
            const ScheduleItem& stored = w->state().days[v.day].items[0];
            // Detail 18 (定期巡回's daily addition) the panel stores as "1"
            // where the case leaves it empty; a nurse's visit reads neither.
            const svccode::SvcDtl tested = svccode::test::With(svccode::test::NurseVisit(), v.dtl);
            for (int i = 1; i <= svccode::SvcDtl::Count; ++i)
                EXPECT_EQ(DtlValue(stored, i), i == 18 ? QStringLiteral("1") : tested.at(i)) << "dtl" << i;
        }
        w = confirmAndReopen(w);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), qint64(visits.size()));
        EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
        if (w)
            w->close();

        svccode::modSvcCdConverter::ReleaseSvcCdConverters();
        const auto release = qScopeGuard([] { svccode::modSvcCdConverter::ReleaseSvcCdConverters(); });
        svccode::SvcCdFaults faults;
        EXPECT_EQ(svccode::Conv2SvcDtl(pat, DateTime::fromDate(QDate(2019, 4, 10)), QString(), std::nullopt,
                      true, svccode::SvcDtlTable::SvcDtl, true, &faults),
            QString());
        EXPECT_TRUE(faults.empty());
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE fixed<>0")), qint64(visits.size()));
        return svcDtlLines(conn(), svccode::SvcDtlTable::SvcDtl, pat);
    }
};

// An office in a special area: 緊急時 twice, 同一建物 (the first of its pair)
// on every visit. The emergency addition stays once in the month; the
// same-building reduction is part of the base of the special-area addition.
TEST_F(CareMonthConversion, EmergencySameBuildingSpecialArea)
{
    EXPECT_EQ(
        enterAndConvert("pvd_self_flg='2', sp_area_flg='2', svc13_chuusankantiiki='1', "
                        "svc13_teikyoutaiseikyouka='1'",
            "21",
            { { 7, { 201, 212 }, "5=2,14=2" }, { 14, { 201, 212 }, "5=2,14=2" }, { 21, { 212 }, "14=2" } }),
        QStringList({
            "01 1310000001 13 134111 - - -245 M 1 1", // 2448 x -0.10 = -244.8
            "01 1310000001 13 138000 - - 330 M 1 1", // (2448 - 245) x 0.15 = 330.45
            "07 1310000001 13 131211 816 0 816 - - -",
            "07 1310000001 13 133100 574 0 574 M 1 1",
            "14 1310000001 13 131211 816 0 816 - - -",
            "21 1310000001 13 131211 816 0 816 - - -",
        }));
}

// A support level with 中山間地域 ticked, at an office granting 5 % on type
// 13: the preventive codes, discounted, and one 5 % hilly-area line over the
// discounted units (the case's office number aside).
TEST_F(CareMonthConversion, SupportLevelHillyAreaDiscount)
{
    EXPECT_EQ(enterAndConvert("sp_area_flg='1', svc13_chuusankantiiki='1', reduce13=5, "
                              "svc13_teikyoutaiseikyouka='1'",
                  "13", { { 11, { 205 }, "9=2" }, { 18, { 205 }, "9=2" } }),
        QStringList({
            "01 1310000001 63 638110 - - 75 M 1 1", // 1496 x 0.05 = 74.8
            "11 1310000001 63 631211 787 5 748 - - -", // 787 x 0.95 = 747.65
            "18 1310000001 63 631211 787 5 748 - - -",
        }));
}

// A single-item pattern is saved from the panel, placed by a drag from the
// pattern list, renamed and deleted.
TEST_F(ScheduleScreens, SaveApplyAndDeleteASingleItemPattern)
{
    const qint32 pat
        = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    openChooser();
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
    pickService(*w, QStringLiteral("訪問看護(介護保険)"), QStringLiteral("13:00"), QStringLiteral("14:00"));
    EXPECT_FALSE(w->tabstrip[1]->isEnabled());
    w->ViewTab->setCurrentIndex(1);
    EXPECT_TRUE(w->tabstrip[1]->isEnabled());
    EXPECT_FALSE(w->tabstrip[0]->isEnabled());
    QTest::mouseClick(w->cmdTemp[0], Qt::LeftButton);
    QTest::mouseClick(w->cmdTemp[0], Qt::LeftButton);
    EXPECT_EQ(texts(w->TempList),
        QStringList({ QStringLiteral("訪問看護(介護保険)- 1"), QStringLiteral("訪問看護(介護保険)- 2") }));
    EXPECT_EQ(column(QStringLiteral("SELECT start_time & '-' & end_time & '-' & pvd_no FROM t_svc_ptn")),
        QStringList(2, QStringLiteral("13:00-14:00-1310000001")));

    // The pattern goes onto the 3rd with its times, whatever the panel shows now.
    w->Svstart->setCurrentIndex(w->Svstart->findText(QStringLiteral("8:00")));
    pressItem(w->TempList, 0);
    EXPECT_EQ(w->Svstart->currentText(), QStringLiteral("13:00")) << "the pattern is in the panel";
    EXPECT_EQ(w->fraSvcDetail->title(), QStringLiteral("訪問看護(介護保険) 内容詳細"));
    dragItem(w->TempList, 0, w->lvwDay[3]);
    ASSERT_EQ(texts(w->lvwDay[3]), QStringList { QStringLiteral("看介") });
    EXPECT_EQ(w->state().days[3].items[0].sub[kSubStartTime], QStringLiteral("13:00"));
    EXPECT_TRUE(w->state().days[3].items[0].tag.isEmpty());
    shot("pattern_tab");

    // Renamed in the list; the stored name follows.
    pressItem(w->TempList, 1);
    QTest::mouseClick(w->cmdTemp[1], Qt::LeftButton);
    w->TempList->topLevelItem(1)->setText(0, QStringLiteral("午後の訪問"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->patterns().shown[1].text, QStringLiteral("午後の訪問"));
    EXPECT_EQ(column(QStringLiteral("SELECT svc_ptn_nm FROM t_svc_ptn ORDER BY rec_id")),
        QStringList({ QStringLiteral("訪問看護(介護保険)- 1"), QStringLiteral("午後の訪問") }));

    // A name that cannot be written asks whether to try again: Retry tries
    // once more, Cancel leaves the stored and the shown name as they were.
    conn().Execute(QStringLiteral("CREATE TRIGGER keep_name BEFORE UPDATE ON t_svc_ptn BEGIN "
                                  "SELECT RAISE(ABORT, 'kept'); END"));
    messages.then(win::vbRetry).then(win::vbCancel);
    w->TempList->topLevelItem(1)->setText(0, QStringLiteral("夜の訪問"));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.prompts(), QStringList({ kPatternRenameQuestion, kPatternRenameQuestion }));
    EXPECT_EQ(messages.asked()[0].style, win::vbRetryCancel);
    EXPECT_EQ(w->patterns().shown[1].text, QStringLiteral("午後の訪問"));
    EXPECT_EQ(texts(w->TempList).value(1), QStringLiteral("午後の訪問"));
    conn().Execute(QStringLiteral("DROP TRIGGER keep_name"));

    // Deleted: gone from the list and the table, without a question.
    pressItem(w->TempList, 0);
    QTest::mouseClick(w->cmdTemp[2], Qt::LeftButton);
    EXPECT_EQ(texts(w->TempList), QStringList { QStringLiteral("午後の訪問") });
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_ptn")), 1);
    EXPECT_EQ(messages.prompts().size(), 2) << "the deletion asks nothing";
    messages.then(win::vbNo);
    w->close();
}

// A single-item pattern of 訪問看護(介護保険) keeps the whole panel: stored
// with "追加", it shows the same choices after the screen is opened again
// over the office's presets, and a drop places them.
TEST_F(ScheduleScreens, ASingleItemPatternKeepsThePanelsDetails)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, QStringLiteral("訪問看護(介護保険)"));
    VisitNursCareFrame* f = w->fraSvcDetail2;
    const PanelContext ctx = panelMonth(2019, 4);
    VisitNursPanelState model;
    ClearVisitNursCare(model, ctx);
    SetPvdOptVisitNurs(model, ReadPvdRow(QStringLiteral("1310000001"), tvn::test::NoFaults()), ctx);
    for (int opt : { 204, 208 }) {
        QTest::mouseClick(f->optSvcDetail[opt], Qt::LeftButton);
        ClickVisitNursCareOpt(model, opt, ctx);
    }
    f->SSTab2->setCurrentIndex(1);
    model.tab = 1;
    for (int box : { 207, 210 }) {
        QTest::mouseClick(f->chkSvcDetail[box], Qt::LeftButton);
        ClickVisitNursCareChk(model, box, true, ctx);
    }
    ASSERT_EQ(panelValues(f->state), panelValues(model));
    shot("care_frame");
    ScheduleItem expected;
    SetVisitNursCare(model, expected);

    w->ViewTab->setCurrentIndex(1);
    QTest::mouseClick(w->cmdTemp[0], Qt::LeftButton);
    ASSERT_EQ(texts(w->TempList), QStringList { QStringLiteral("訪問看護(介護保険)- 1") });
    QList<ScheduleItem> stored;
    LoadSvcPtnList(w->state().month.patId, stored, tvn::test::NoFaults());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(dtlRow(stored[0], 25), dtlRow(expected, 25));
    EXPECT_EQ(stored[0].sub[kSubStartTime], model.times.start);
    EXPECT_EQ(stored[0].sub[kSubEndTime], model.times.end);

    messages.then(win::vbNo);
    w->close();
    w = choose(1);
    ASSERT_TRUE(w);
    if (w->WeekBase->isVisible())
        QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
    pick(*w, QStringLiteral("訪問看護(介護保険)"));
    f = w->fraSvcDetail2;
    EXPECT_NE(panelValues(f->state), panelValues(model)) << "a fresh panel shows the presets";
    w->ViewTab->setCurrentIndex(1);
    pressItem(w->TempList, 0);
    ASSERT_EQ(w->detailStack->currentWidget(), f);
    EXPECT_EQ(panelValues(f->state), panelValues(model));
    EXPECT_TRUE(f->optSvcDetail[208]->isChecked());
    EXPECT_TRUE(f->chkSvcDetail[210]->isChecked());
    EXPECT_EQ(w->Svstart->currentText(), model.times.start);
    EXPECT_EQ(w->Svend->currentText(), model.times.end);
    shot("care_pattern_shown");

    dragItem(w->TempList, 0, w->lvwDay[3]);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    const ScheduleItem placed = w->state().days[3].items[0];
    EXPECT_EQ(placed.text, QStringLiteral("看介"));
    EXPECT_EQ(dtlRow(placed, 25), dtlRow(expected, 25));
    EXPECT_EQ(placed.sub[kSubStartTime], model.times.start);
    EXPECT_EQ(placed.sub[kSubPvdNo], QStringLiteral("1310000001"));
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// Plan patterns in plan mode: chosen in the combo they show their month;
// "ﾊﾟﾀｰﾝ削除" deletes one; the confirm keeps the rest.
TEST_F(ScheduleScreens, ApplyAndDeleteAPlanPattern)
{
    ScMainState stored = planMonthWithPatternA();
    ASSERT_GT(stored.month.patId, 0);
    const qint32 pat = stored.month.patId;
    stored.days[3].items.clear();
    stored.days[10].items << scheduleItem(QStringLiteral("訪介"), QStringLiteral("b"));
    stored.days[11].items << scheduleItem(QStringLiteral("訪介"), QStringLiteral("b"));
    ASSERT_EQ(StorePlanPattern(stored, tvn::test::NoFaults()), QStringLiteral("B"));

    auto* w = new frmSc_Main;
    w->setPatient(pat, QStringLiteral("100"), QStringLiteral("山田 花子"), 2019, 4);
    w->SetupScMain(kModePlan);
    w->show();
    ASSERT_TRUE(w->MonthBase->isVisible()) << "the first pattern opens";
    EXPECT_EQ(texts(w->lvwDay[3]), QStringList { QStringLiteral("看介") });
    ASSERT_EQ(w->TempPattern->count(), 2);
    EXPECT_EQ(w->TempPattern->currentText(), QStringLiteral("パターン A"));
    EXPECT_TRUE(w->TempPattern->isVisible());
    shot("plan_pattern_a");

    w->TempPattern->setCurrentIndex(1);
    emit w->TempPattern->activated(1);
    EXPECT_TRUE(texts(w->lvwDay[3]).isEmpty());
    EXPECT_EQ(texts(w->lvwDay[10]), QStringList { QStringLiteral("訪介") });

    QTest::mouseClick(w->DelPattern, Qt::LeftButton);
    EXPECT_EQ(w->TempPattern->count(), 1);
    EXPECT_EQ(w->TempPattern->itemText(0), QStringLiteral("パターン A"));
    EXPECT_TRUE(texts(w->lvwDay[10]).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='B'")), 0);

    w->TempPattern->setCurrentIndex(0);
    emit w->TempPattern->activated(0);
    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("予定確定しました") });
    EXPECT_EQ(w->TempPattern->count(), 1) << "the confirm keeps the stored patterns";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='A'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='0'")), 1);
    w->close();
    EXPECT_TRUE(messages.allAnswered());
}

// The plan's state cannot be written (the file refuses it): the plan stays
// confirmed, and after 「予定確定しました」 the user is told, with the cause,
// that its print history was not recorded.
TEST_F(ScheduleScreens, APlanStateThatCannotBeWrittenIsToldAfterTheConfirmWhichStaysDone)
{
    const ScMainState stored = planMonthWithPatternA();
    ASSERT_GT(stored.month.patId, 0);
    // The save's own states go through; the plan's printed state is refused.
    for (const char* event : { "INSERT", "UPDATE" })
        conn().Execute(QStringLiteral("CREATE TRIGGER refuse_plan_state_%1 BEFORE %1 ON t_report_printed "
                                      "WHEN NEW.report_type='PMRSLT' AND NEW.reported_stat='3' "
                                      "BEGIN SELECT RAISE(ABORT, 'the file refused the state'); END")
                           .arg(QLatin1String(event)));
    auto* w = new frmSc_Main;
    w->setPatient(stored.month.patId, QStringLiteral("100"), QStringLiteral("山田 花子"), 2019, 4);
    w->SetupScMain(kModePlan);
    w->show();
    messages.then(win::vbOK).then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 2) << messages.prompts().join(u'|').toStdString();
    EXPECT_EQ(messages.asked()[0].prompt, QStringLiteral("予定確定しました"));
    const win::MsgBoxRequest& told = messages.asked()[1];
    EXPECT_TRUE(told.prompt.startsWith(kPlanStateNotWritten + QStringLiteral("\r\n")))
        << told.prompt.toStdString();
    EXPECT_TRUE(told.prompt.contains(QStringLiteral("the file refused the state")))
        << told.prompt.toStdString();
    EXPECT_EQ(told.icon(), win::vbExclamation);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='0'")), 1)
        << "the plan stays confirmed";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_report_printed WHERE report_type='PMRSLT' AND "
                                   "reported_stat='3'")),
        0);
    EXPECT_FALSE(w->state().regChanged);
    w->close();
    EXPECT_TRUE(messages.allAnswered());
}

// What the screen's work cannot read or write is shown by the screen, with
// the icon and title the work gives it, and the screen goes on: the pick
// list without the offices' kinds, a plan pattern that stays when its rows
// cannot be deleted.
TEST_F(ScheduleScreens, AFailureOfTheWorkIsShownByTheScreen)
{
    ScMainState stored = planMonthWithPatternA();
    ASSERT_GT(stored.month.patId, 0);
    const qint32 pat = stored.month.patId;

    conn().Execute(QStringLiteral("ALTER TABLE m_pvd RENAME TO m_pvd_away"));
    messages.then(win::vbOK);
    auto* w = new frmSc_Main;
    w->setPatient(pat, QStringLiteral("100"), QStringLiteral("山田 花子"), 2019, 4);
    w->SetupScMain(kModePlan);
    w->show();
    ASSERT_FALSE(messages.asked().isEmpty());
    EXPECT_TRUE(messages.asked()[0].prompt.startsWith(QStringLiteral("エラー:")))
        << messages.asked()[0].prompt.toStdString();
    EXPECT_EQ(messages.asked()[0].icon(), win::vbCritical);
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("SetupSvcList"));
    conn().Execute(QStringLiteral("ALTER TABLE m_pvd_away RENAME TO m_pvd"));
    ASSERT_EQ(w->TempPattern->count(), 1);

    const qsizetype before = messages.asked().size();
    conn().Execute(QStringLiteral("CREATE TRIGGER keep_plan BEFORE DELETE ON t_monthly_svc_plan BEGIN "
                                  "SELECT RAISE(ABORT, 'kept'); END"));
    w->TempPattern->setCurrentIndex(0);
    messages.then(win::vbOK);
    QTest::mouseClick(w->DelPattern, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), before + 1);
    EXPECT_TRUE(messages.asked().last().prompt.endsWith(QStringLiteral("kept")))
        << messages.asked().last().prompt.toStdString();
    EXPECT_EQ(messages.asked().last().style, win::vbOKOnly);
    EXPECT_EQ(w->TempPattern->count(), 1) << "the pattern stays";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='A'")), 1);
    w->close();
}

// The 福祉用具貸与 frame on the screen: Period fixed at one day, the entry
// fields usable once an office is chosen (特地加算 only in a special area),
// lines added or refused with the model's messages, chosen and deleted,
// the item stored with its packed slots and loaded back, and 表示.
TEST_F(ScheduleScreens, TheToolFrameKeepsTheRentedToolsOfTheItem)
{
    const QString plain = QStringLiteral("1710000001");
    const QString special = QStringLiteral("1710000002");
    addOffice(plain, q(u"あおば福祉用具"), { QStringLiteral("svc17_flg") });
    addOffice(
        special, q(u"やまびこ福祉用具"), { QStringLiteral("svc17_flg"), QStringLiteral("sp_area_flg") });
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, q(u"福祉用具貸与"));
    ToolRentalFrame* f = w->fraSvcDetail11;
    ASSERT_EQ(w->detailStack->currentWidget(), f);
    EXPECT_EQ(w->fraSvcDetail->title(), q(u"福祉用具貸与 内容詳細"));
    EXPECT_EQ(w->Period->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(w->Period->isEnabled());
    const QList<QWidget*> entry { f->ToolMstLabel, f->ToolMst, f->PointNum, f->Summary, f->AddTool,
        f->DelTool, f->ViewToolDetail, f->ListLabel };
    for (QWidget* c : entry)
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString() << " before an office is chosen";
    EXPECT_FALSE(f->SpPointNum->isEnabled());
    shot("tool_frame_no_office");

    for (auto [office, spUsable] : { std::pair { plain, false }, { special, true } }) {
        w->cboPvd->setCurrentIndex(w->cboPvd->findData(office));
        for (QWidget* c : entry)
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_EQ(f->SpPointNum->isEnabled(), spUsable) << office.toStdString();
        EXPECT_EQ(f->SpPointNumLabel->isEnabled(), spUsable) << office.toStdString();
    }
    const auto enter
        = [&](const QString& kind, const QString& units, const QString& spUnits, const QString& remark) {
              if (!kind.isEmpty())
                  emit f->ToolMst->activated(f->ToolMst->findText(kind));
              for (auto [field, text] :
                  { std::pair { f->PointNum, units }, { f->SpPointNum, spUnits }, { f->Summary, remark } }) {
                  field->clear();
                  typeJapanese(field, text);
              }
          };

    // Refused lines: the message of the model, nothing added.
    const struct {
        const char* what;
        QString kind, units, spUnits, message;
    } refused[] = {
        { "no tool kind", {}, QStringLiteral("200"), QStringLiteral("10"), kSvcDetailIncomplete },
        { "no units", q(u"手すり"), {}, QStringLiteral("10"), kSvcDetailIncomplete },
        { "no special-area units", q(u"手すり"), QStringLiteral("200"), {}, kSvcDetailIncomplete },
        { "units with the field separator", q(u"手すり"), q(u"2・00"), QStringLiteral("10"),
            kToolSeparatorRefused },
    };
    for (const auto& c : refused) {
        enter(c.kind, c.units, c.spUnits, {});
        messages.then(win::vbOK);
        QTest::mouseClick(f->AddTool, Qt::LeftButton);
        EXPECT_EQ(messages.prompts().value(messages.prompts().size() - 1), c.message) << c.what;
        EXPECT_EQ(messages.asked().last().icon(), win::vbExclamation) << c.what;
        EXPECT_EQ(f->ToolList->topLevelItemCount(), 0) << c.what;
    }
    // A character Shift-JIS lacks is refused as it comes in, and named.
    f->Summary->clear();
    messages.then(win::vbOK);
    typeJapanese(f->Summary, QString::fromUtf8("玄関😀"));
    QApplication::processEvents();
    EXPECT_EQ(f->Summary->text(), QString());
    EXPECT_EQ(messages.prompts().value(messages.prompts().size() - 1),
        controls::outsideCp932Message(QString::fromUtf8("😀")));
    // A remark too long for its line's fifth of the slot.
    enter(q(u"手すり"), QStringLiteral("200"), QStringLiteral("10"), QString(44, u'あ'));
    messages.then(win::vbOK);
    QTest::mouseClick(f->AddTool, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().value(messages.prompts().size() - 1), ToolRowTooLong(41));
    EXPECT_EQ(f->ToolList->topLevelItemCount(), 0);
    const qsizetype refusals = messages.prompts().size();

    enter(q(u"手すり"), QStringLiteral("200"), QStringLiteral("10"), q(u"玄関・廊下"));
    QTest::mouseClick(f->AddTool, Qt::LeftButton);
    enter(q(u"車いす"), QStringLiteral("500"), QStringLiteral("15"), {});
    QTest::mouseClick(f->AddTool, Qt::LeftButton);
    enter(q(u"歩行器"), QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("X"));
    QTest::mouseClick(f->AddTool, Qt::LeftButton);
    ASSERT_EQ(f->ToolList->topLevelItemCount(), 3);
    shot("tool_frame");
    const QTreeWidgetItem* first = f->ToolList->topLevelItem(0);
    EXPECT_EQ(QStringList({ first->text(0), first->text(1), first->text(2), first->text(3) }),
        QStringList({ q(u"手すり"), QStringLiteral("200"), QStringLiteral("10"), q(u"玄関・廊下") }));

    // A line chosen comes into the entry fields; 削除 removes it.
    QTreeWidgetItem* second = f->ToolList->topLevelItem(1);
    QTest::mouseClick(
        f->ToolList->viewport(), Qt::LeftButton, {}, f->ToolList->visualItemRect(second).center());
    EXPECT_EQ(f->ToolMst->currentText(), q(u"車いす"));
    EXPECT_EQ(f->PointNum->text(), QStringLiteral("500"));
    EXPECT_EQ(f->SpPointNum->text(), QStringLiteral("15"));
    EXPECT_EQ(f->Summary->text(), QString());
    QTest::mouseClick(f->DelTool, Qt::LeftButton);
    ASSERT_EQ(f->ToolList->topLevelItemCount(), 2);
    EXPECT_EQ(f->ToolList->topLevelItem(1)->text(0), q(u"歩行器"));

    // The fields still hold the deleted line: 設定 adds it up to the forty
    // lines the item can store; the forty-first is refused.
    while (f->ToolList->topLevelItemCount() < kMaxToolRows)
        QTest::mouseClick(f->AddTool, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().size(), refusals) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbOK);
    QTest::mouseClick(f->AddTool, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().value(refusals), kToolListFull);
    EXPECT_EQ(f->ToolList->topLevelItemCount(), kMaxToolRows);
    const QList<ToolRow> lines = f->state.rows;
    shot("tool_frame_full");

    dragHandle(w->SetDayIcon, w->lvwDay[3]);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    const ScheduleItem stored = w->state().days[3].items[0];
    EXPECT_EQ(stored.text, q(u"用具"));
    EXPECT_EQ(stored.sub[kSubPvdNo], special);
    EXPECT_EQ(DtlValue(stored, 1),
        q(u"7・200・10・玄関・廊下：9・100・5・X：1・500・15・：1・500・15・：1・500・15・"));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(DtlValue(stored, n).count(q(u"：")), 4) << "five lines in dtl0" << n;

    // 表示 lists the lines, read-only, under the view's headers.
    QStringList header, firstLine;
    int shown = 0;
    const auto viewShown = onModal<frmViewToolDetail>([&](frmViewToolDetail* view) {
        EXPECT_EQ(view->windowTitle(), q(u"用具の詳細"));
        EXPECT_EQ(view->parentWidget(), w);
        for (int c = 0; c < view->ViewToolList->columnCount(); ++c)
            header << view->ViewToolList->headerItem()->text(c);
        shown = view->ViewToolList->topLevelItemCount();
        shot("tool_view");
        for (int c = 0; c < 4; ++c)
            firstLine << view->ViewToolList->topLevelItem(0)->text(c);
        QTest::mouseClick(view->CancellPointDetail, Qt::LeftButton);
    });
    QTest::mouseClick(f->ViewToolDetail, Qt::LeftButton);
    EXPECT_EQ(header, kToolViewColumns);
    EXPECT_EQ(shown, kMaxToolRows);
    EXPECT_EQ(firstLine,
        QStringList({ q(u"手すり"), QStringLiteral("200"), QStringLiteral("10"), q(u"玄関・廊下") }));
    EXPECT_EQ(f->state.rows, lines) << "the view changes nothing";

    w = confirmAndReopen(w);
    ASSERT_TRUE(w);
    pressItem(w->lvwDay[3], 0);
    f = w->fraSvcDetail11;
    ASSERT_EQ(w->detailStack->currentWidget(), f);
    EXPECT_EQ(w->cboPvd->currentData().toString(), special);
    EXPECT_EQ(f->state.rows, lines);
    ASSERT_EQ(f->ToolList->topLevelItemCount(), kMaxToolRows);
    EXPECT_EQ(f->ToolList->topLevelItem(39)->text(0), q(u"車いす"));
    EXPECT_TRUE(f->SpPointNum->isEnabled());

    // Without an office (one no longer listed) 表示 asks for one.
    w->cboPvd->setCurrentIndex(-1);
    const qsizetype asked = messages.prompts().size();
    messages.then(win::vbOK);
    {
        const auto noView = onModal<frmViewToolDetail>(nullptr);
        QTest::mouseClick(f->ViewToolDetail, Qt::LeftButton);
    }
    EXPECT_EQ(messages.prompts().mid(asked), QStringList { kChooseProviderFirst });
    EXPECT_EQ(messages.asked().last().icon(), win::vbExclamation);
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// In the weekly view a tool rental goes to 週単位以外 for the one day that
// Period is fixed at (until the panel is cleared); with the only office
// chosen at once, the entry fields are ready.
TEST_F(ScheduleScreens, AToolRentalIsPlacedForOneDayOutsideTheWeeklyPlan)
{
    addOffice(QStringLiteral("1710000001"), q(u"あおば福祉用具"), { QStringLiteral("svc17_flg") });
    const qint32 pat = addPatient(QStringLiteral("100"), q(u"山田 花子"), q(u"ヤマダ"));
    addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    openChooser();
    frmSc_Main* w = choose(1);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->WeekBase->isVisible());
    pick(*w, q(u"福祉用具貸与"));
    ToolRentalFrame* f = w->fraSvcDetail11;
    ASSERT_TRUE(f->AddTool->isEnabled()) << "the only office is chosen";
    EXPECT_EQ(w->Period->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(w->Period->isEnabled());
    emit f->ToolMst->activated(f->ToolMst->findText(q(u"特殊寝台")));
    QTest::keyClicks(f->PointNum, QStringLiteral("800"));
    QTest::mouseClick(f->AddTool, Qt::LeftButton);
    ASSERT_EQ(f->state.rows.size(), 1);
    dragHandle(w->SetWeekIcon, w->SpSrv);
    ASSERT_EQ(w->state().weekly.spSrv.size(), 1);
    const ScheduleItem& item = w->state().weekly.spSrv[0];
    EXPECT_EQ(item.sub[kSubPlanDays], QStringLiteral("1"));
    EXPECT_EQ(item.sub[kSubPlanDateCd], q(u"指定なし"));
    EXPECT_EQ(DtlValue(item, 1), q(u"3・800・・"));
    // A view change clears the panel for the kind shown: the tool frame keeps
    // its one day; another kind makes Period the user's again.
    QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
    QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
    EXPECT_EQ(w->fraSvcDetail->title(), q(u"福祉用具貸与 内容詳細"));
    EXPECT_EQ(w->Period->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(w->Period->isEnabled());
    EXPECT_TRUE(f->state.rows.isEmpty());
    pick(*w, q(u"訪問看護(介護保険)"));
    EXPECT_TRUE(w->Period->isEnabled());
    EXPECT_EQ(w->Period->currentIndex(), -1);
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// 摘要 takes every typed character in upper case, from the keyboard and from
// the input method; "：", which would split the stored line, is not taken.
TEST_F(ScheduleScreens, TheToolRemarkTakesTypedCharactersInUpperCase)
{
    addOffice(QStringLiteral("1710000001"), q(u"あおば福祉用具"), { QStringLiteral("svc17_flg") });
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, q(u"福祉用具貸与"));
    QLineEdit* summary = w->fraSvcDetail11->Summary;
    ASSERT_TRUE(summary->isEnabled());
    const struct {
        const char* what;
        QStringList keys; // one key each
        QString committed; // by the input method
        QString shown;
    } cases[] = {
        { "latin keys", { "a", "b", "1", "Z" }, {}, QStringLiteral("AB1Z") },
        { "full-width keys", { q(u"ａ"), q(u"："), q(u"ｂ") }, {}, q(u"ＡＢ") },
        { "a colon key", { ":" }, {}, QStringLiteral(":") },
        { "the input method", {}, q(u"ｘ：歩行器ａ"), q(u"Ｘ歩行器Ａ") },
    };
    for (const auto& c : cases) {
        summary->clear();
        for (const QString& key : c.keys)
            QTest::sendKeyEvent(QTest::Click, summary, Qt::Key_unknown, key, Qt::NoModifier);
        if (!c.committed.isEmpty())
            typeJapanese(summary, c.committed);
        EXPECT_EQ(summary->text(), c.shown) << c.what;
        EXPECT_EQ(w->fraSvcDetail11->state.summary.text, c.shown) << c.what;
    }
    messages.then(win::vbNo);
    w->close();
}

// "その他" of the 訪問看護(医療保険) frame opens 加算項目設定 over the
// screen, its boxes unticked each time; "設定(&A)" and "キャンセル" both
// close it and the panel stays as it was.
TEST_F(ScheduleScreens, TheAdditionDialogClosesByBothButtonsAndChangesNothing)
{
    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    pick(*w, q(u"訪問看護(医療保険)"));
    VisitNursMedFrame* f = w->fraSvcDetail3;
    f->SSTab1->setCurrentIndex(2);
    ASSERT_TRUE(f->cmdAddition->isEnabled());
    const MedNursPanelState before = f->state;
    for (int button : { 0, 1 }) {
        QStringList boxes;
        bool opened = false;
        bool closed = false;
        const auto dialogShown = onModal<frmAddition>([&](frmAddition* d) {
            opened = true;
            EXPECT_EQ(d->windowTitle(), q(u"加算項目設定"));
            EXPECT_EQ(d->parentWidget(), w);
            for (int i = 0; i < 3; ++i)
                boxes << d->chkAddition[i]->text() + (d->chkAddition[i]->isChecked() ? "+" : "");
            EXPECT_EQ(d->cmdJob[0]->text(), q(u"設定(&A)"));
            EXPECT_EQ(d->cmdJob[1]->text(), q(u"キャンセル"));
            QTest::mouseClick(d->chkAddition[0], Qt::LeftButton);
            QTest::mouseClick(d->chkAddition[2], Qt::LeftButton);
            if (button == 0)
                shot("addition_dialog");
            QTest::mouseClick(d->cmdJob[button], Qt::LeftButton);
            closed = !d->isVisible();
        });
        QTest::mouseClick(f->cmdAddition, Qt::LeftButton);
        EXPECT_TRUE(opened) << button;
        EXPECT_TRUE(closed) << button;
        EXPECT_EQ(boxes,
            QStringList(
                { q(u"退院支援指導加算"), q(u"在宅患者連携指導加算"), q(u"後期高齢者終末期相談支援") }))
            << button;
        EXPECT_EQ(f->state, before) << button;
    }
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// The weekly grid has a row per hour: each visit stands in the row of its
// start time, in the order of the times, and only its own box selects it.
TEST_F(ScheduleScreens, AWeeklyVisitStandsInTheRowOfItsStartTime)
{
    const qint32 pat = addPatient(QStringLiteral("100"), q(u"山田 花子"), q(u"ヤマダ ハナコ"));
    const auto visit = [](const char* start, const char* end) {
        ScheduleItem item = scheduleItem(q(u"看介"), QString::fromLatin1(start));
        item.sub[kSubStartTime] = QString::fromLatin1(start);
        item.sub[kSubEndTime] = QString::fromLatin1(end);
        return item;
    };
    WeeklyPlan plan;
    // Monday morning, stored the later visit first.
    plan.week[kBandMorning] << visit("11:00", "12:00") << visit("9:00", "10:00");
    plan.week[2 * 4 + kBandAfternoon] << visit("15:30", "16:30");
    ASSERT_EQ(SaveWeeklyPlan({ pat, 2019, 4, kModeResult }, kFlagConfirmed, plan, tvn::test::NoFaults()), 0);

    frmSc_Main w;
    w.setPatient(pat, QStringLiteral("100"), q(u"山田 花子"), 2019, 4);
    w.SetupScMain(kModeResult);
    w.resize(1300, 720);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.WeekBase->isVisible());

    // The top of an hour's row on the screen: the hour labels stand over two rows each.
    const auto rowTop = [&w](double hour) {
        const int even = int(hour) / 2 * 2;
        const auto* label = w.findChild<QWidget*>(QStringLiteral("WeekHour_%1").arg(even));
        return label->mapTo(&w, QPoint(0, 0)).y() + (hour - even) * label->height() / 2;
    };
    const auto boxOf = [&w](ScheduleListWidget* list, int row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return QRect(list->viewport()->mapTo(&w, r.topLeft()), r.size());
    };
    ScheduleListWidget* monday = w.lvwWeek[kBandMorning];
    ASSERT_EQ(monday->topLevelItemCount(), 2);
    EXPECT_EQ(monday->topLevelItem(0)->text(1), QStringLiteral("9:00")) << "the earlier visit first";
    EXPECT_NEAR(boxOf(monday, 0).top(), rowTop(9), 2);
    EXPECT_NEAR(boxOf(monday, 1).top(), rowTop(11), 2);
    ScheduleListWidget* wednesday = w.lvwWeek[2 * 4 + kBandAfternoon];
    EXPECT_NEAR(boxOf(wednesday, 0).top(), rowTop(15.5), 2);

    // The 0:00 row of Monday holds nothing; the 9:00 box is the 9:00 visit.
    const QPoint midnight
        = monday->viewport()->mapFrom(&w, QPoint(boxOf(monday, 0).center().x(), int(rowTop(0.5))));
    QTest::mouseClick(monday->viewport(), Qt::LeftButton, {}, midnight);
    EXPECT_EQ(w.DateLabel->text(), QString());
    QTest::mouseClick(
        monday->viewport(), Qt::LeftButton, {}, monday->visualItemRect(monday->topLevelItem(0)).center());
    EXPECT_EQ(w.DateLabel->text(), q(u"月曜 : 午前"));
    EXPECT_EQ(w.Svstart->currentText(), QStringLiteral("9:00"));
    EXPECT_EQ(w.Svend->currentText(), QStringLiteral("10:00"));
    shot("weekly_grid");
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    w.close();
}
