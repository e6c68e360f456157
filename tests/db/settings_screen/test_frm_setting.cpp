/*
 * Drives the settings screen through real mouse clicks and checks what it shows, writes, asks and
 * returns to. Tests script the answers to message boxes and file dialogs beforehand, act on the
 * screen, and then compare the recorded questions with the expected ones. The tests of applying
 * and leaving follow the changed and database-changed flags through to the ini file, the start-up
 * hook and the menu that is shown. The repair tests run the compaction on files that are sound,
 * damaged, not a database, or refused by the disk.
 */
#include "SettingFixture.h"
#include "tests/support/DamagePage.h"
#include "tests/support/FileDenials.h"
#include "tests/support/Files.h"

#include "db/LiveDatabase.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"

#include <QTest>
#include <cerrno>
#include <functional>

using namespace tvn;
using namespace tvn::db;

namespace {

class FrmSettingTest : public test::SettingTest {
protected:
    // The screen deletes itself some time after it closes, so callers that look at it later hold
    // the result in a QPointer. Its return window is otherMenu, which is why tests check that
    // widget after closing.
    frmSetting* open()
    {
        auto* s = new frmSetting;
        s->setRetForm(&otherMenu);
        s->show();
        return s;
    }
};

} // namespace

// The expected values come from the fixture's ini text, such as line type 5 and update mode 1, and
// from the defaults for keys it leaves out. KouhiKingakuHyouji is one of those: it loads as yes,
// and so its inverted box is clear.
TEST_F(FrmSettingTest, LoadShowsTheSettings)
{
    QPointer<frmSetting> s = open();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("設定変更・メンテナンス"));
    EXPECT_EQ(s->imTextDBFile->text(), dbPath);
    EXPECT_EQ(s->chkPrintKasan->value(), 1);
    EXPECT_EQ(s->chkPrintPvdNmOnMedBill->value(), 1);
    EXPECT_EQ(s->chkKouhiKingakuHyouji->value(), 0) << "inverted: ticked when KouhiKingakuHyouji is no";
    EXPECT_EQ(s->cboSvcUseListLineType->currentText(), QStringLiteral("二点鎖線"));
    EXPECT_EQ(s->chkUpdateCheck->value(), 1);
    EXPECT_EQ(s->cbxUpdate->currentText(), QStringLiteral("ネットワーク非接続"));
    EXPECT_TRUE(s->fraMedIns->isHidden());
    EXPECT_TRUE(s->cmdJob[2]->isHidden());
    EXPECT_FALSE(s->cmdJob[3]->isEnabled()) << "the import screen has not landed";
    EXPECT_EQ(s->cmdJob[3]->text(), QStringLiteral("TavennaVer.4からデータを取り込む(&I)"));
    EXPECT_FALSE(s->changed());
    EXPECT_FALSE(s->dbChanged());
    EXPECT_FALSE(s->cmdJob[0]->isEnabled()) << "nothing to apply yet";
    EXPECT_FALSE(s->cmdJob[2]->isEnabled());
}

// "設定(&A)" and "&OK" follow the changed flag: any check box, either list,
// the path box and the daily-fee field set it.
TEST_F(FrmSettingTest, ApplyIsOfferedOnlyAfterAnEdit)
{
    // The click is aimed 6 pixels from the left edge at mid height, where the box itself is drawn.
    // Without a position QTest clicks the centre of the widget.
    const auto clickBox = [](controls::VbCheckBox* c) {
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
    };
    struct Row {
        const char* name;
        std::function<void(frmSetting*)> edit;
    };
    const Row rows[] = {
        { "print form id", [&](frmSetting* s) { clickBox(s->chkPrintFormID); } },
        { "office name on the bill", [&](frmSetting* s) { clickBox(s->chkPrintPvdNmOnMedBill); } },
        { "extra charges", [&](frmSetting* s) { clickBox(s->chkPrintKasan); } },
        { "transfer box", [&](frmSetting* s) { clickBox(s->chkPrintFurikomisakiwaku); } },
        { "same amounts", [&](frmSetting* s) { clickBox(s->chkKouhiKingakuHyouji); } },
        { "ratio circle", [&](frmSetting* s) { clickBox(s->chkMeisaishoShahoWariai); } },
        { "update check box", [&](frmSetting* s) { clickBox(s->chkUpdateCheck); } },
        { "line type", [](frmSetting* s) { s->cboSvcUseListLineType->setListIndex(0); } },
        { "update list", [](frmSetting* s) { s->cbxUpdate->setListIndex(0); } },
        { "path box",
            [](frmSetting* s) { s->imTextDBFile->setText(QStringLiteral("/elsewhere/data.tvn")); } },
        { "daily fee", [](frmSetting* s) { s->imNumLiteCostBase->setValue(700); } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row opens its own screen, because the flag must start clear for the edit to prove
        // anything.
        QPointer<frmSetting> s = open();
        ASSERT_FALSE(s->cmdJob[0]->isEnabled());
        r.edit(s);
        EXPECT_TRUE(s->changed());
        EXPECT_TRUE(s->cmdJob[0]->isEnabled());
        EXPECT_TRUE(s->cmdJob[2]->isEnabled());
        win::ScriptedMessages msgs;
        // The pending edit makes close() ask whether to discard it. OK lets the screen go, and the
        // deferred delete below removes it before the next row opens another.
        msgs.then(win::vbOK);
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmSettingTest, ApplyStaysOfferedWhenTheWriteIsRefusedAndNotForAChoiceThatChangesNothing)
{
    QPointer<frmSetting> s = open();
    win::ScriptedFileDialogs dialogs;
    dialogs.thenCancel();
    // A cancelled choice sets only the database-changed flag. The path text is the same as before,
    // so the changed flag stays clear and there is nothing to apply.
    QTest::mouseClick(s->cmdSelFile, Qt::LeftButton);
    EXPECT_TRUE(s->dbChanged());
    EXPECT_FALSE(s->cmdJob[0]->isEnabled()) << "the path box still holds the applied path";

    // This path names no file, so applying it asks first. The No stops the write, and both buttons
    // must stay enabled because the edit is still pending.
    s->imTextDBFile->setText(dir.file(QStringLiteral("nothing.tvn")));
    win::ScriptedMessages msgs;
    msgs.then(win::vbNo);
    QTest::mouseClick(s->cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->cmdJob[0]->isEnabled()) << "the edit is still not applied";
    EXPECT_TRUE(s->cmdJob[2]->isEnabled());
}

TEST_F(FrmSettingTest, UpdateModeTwoClearsTheBoxAndTickingPicksTheStandard)
{
    // The fixture has already loaded mode 1, so the ini is rewritten and loaded again before the
    // screen opens.
    writeIni("[tvn]\r\nUpdateCheckMode=2\r\n");
    LoadSettings();
    QPointer<frmSetting> s = open();
    EXPECT_EQ(s->chkUpdateCheck->value(), 0);
    EXPECT_FALSE(s->cbxUpdate->isEnabled());
    EXPECT_EQ(s->cbxUpdate->listIndex(), -1);
    // A clear box stands for mode 2. Ticking it enables the list and selects its first entry,
    // which is mode 0, so the mode goes from 2 to 0 with one click.
    EXPECT_EQ(s->UpdateCheckMode(), 2);
    QTest::mouseClick(s->chkUpdateCheck, Qt::LeftButton);
    EXPECT_TRUE(s->cbxUpdate->isEnabled());
    EXPECT_EQ(s->cbxUpdate->currentText(), QStringLiteral("名前解決不可 [※標準]"));
    EXPECT_EQ(s->UpdateCheckMode(), 0);
    EXPECT_TRUE(s->changed());
}

TEST_F(FrmSettingTest, NetworkPathDisablesRestore)
{
    QPointer<frmSetting> s = open();
    EXPECT_TRUE(s->cmdBackUp[1]->isEnabled());
    // Unescaped, the text is \\server\share\data.tvn, a network path. The restore button follows
    // the text at each change, so putting the local path back enables it again without applying
    // anything.
    s->imTextDBFile->setText(QStringLiteral("\\\\server\\share\\data.tvn"));
    EXPECT_FALSE(s->cmdBackUp[1]->isEnabled());
    s->imTextDBFile->setText(dbPath);
    EXPECT_TRUE(s->cmdBackUp[1]->isEnabled());
}

TEST_F(FrmSettingTest, ApplyWritesRunsTheStartUpAndReturns)
{
    const QString other = dir.file(QStringLiteral("other.tvn"));
    // The start-up hook really opens the applied path, so the second database has to exist before
    // the click.
    createNewDatabase(other);
    otherMenu.hide();
    // Taken before the apply, to show that opening the other file moves the generation on.
    const quint64 generation = LiveDatabaseGeneration();
    QPointer<frmSetting> s = open();
    s->imTextDBFile->setText(other);
    QTest::mouseClick(s->chkPrintFormID, Qt::LeftButton, {}, QPoint(6, s->chkPrintFormID->height() / 2));
    // The box starts clear because the setting is yes. One click ticks it, which turns the setting
    // to no and is written as "0".
    QTest::mouseClick(
        s->chkKouhiKingakuHyouji, Qt::LeftButton, {}, QPoint(6, s->chkKouhiKingakuHyouji->height() / 2));
    // No answer is scripted, since applying a path that exists must not ask anything.
    win::ScriptedMessages msgs;
    QTest::mouseClick(s->cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(msgs.asked().isEmpty());
    EXPECT_EQ(startUps, 1);
    EXPECT_EQ(DbFilePath, other) << "the start-up opened the new file";
    EXPECT_NE(LiveDatabaseGeneration(), generation) << "rows read from the old file are read again";
    EXPECT_EQ(iniValue("TvnPath"), other);
    EXPECT_EQ(iniValue("PrintFormID"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("KouhiKingakuHyouji"), QStringLiteral("0")) << "the ticked box means no";
    EXPECT_EQ(iniValue("PrintKasan"), QStringLiteral("1"))
        << "what the screen did not change is written as loaded";
    EXPECT_EQ(iniValue("DailyFee"), QStringLiteral("640.5")) << "the hidden daily fee is kept unchanged";
    EXPECT_EQ(settings().PrintFormID, 1) << "the settings were read again";
    EXPECT_FALSE(settings().KouhiKingakuHyouji);
    // Closing only schedules the deletion. Delivering the event here lets the QPointer show that
    // the screen is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull()) << "the screen closed";
    EXPECT_TRUE(otherMenu.isVisible());
}

TEST_F(FrmSettingTest, MissingFileIsAskedAndNoKeepsTheScreen)
{
    QPointer<frmSetting> s = open();
    const QString missing = dir.file(QStringLiteral("nothing.tvn"));
    s->imTextDBFile->setText(missing);
    win::ScriptedMessages msgs;
    // No must stop the apply before it has any effect: the start-up does not run and the ini file
    // is not written.
    msgs.then(win::vbNo);
    QTest::mouseClick(s->cmdJob[0], Qt::LeftButton);
    ASSERT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("ファイル '") + missing
            + QStringLiteral("' は存在しません。\nこのまま設定してよろしいですか?"));
    // The second button, No, is the default, so pressing Enter does not accept a path with no file
    // behind it.
    EXPECT_EQ(msgs.asked()[0].style, win::vbExclamation | win::vbYesNo | win::vbDefaultButton2);
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("ファイルが見つかりません"));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(startUps, 0);
    EXPECT_EQ(iniValue("TvnPath"), QStringLiteral("<none>"));
}

TEST_F(FrmSettingTest, ChosenFileNotAppliedAsksThenReloadsTheOldDatabase)
{
    QPointer<frmSetting> s = open();
    win::ScriptedFileDialogs dialogs;
    // The first dialog is cancelled and the second returns a file. The database-changed flag is
    // set by opening the choice, not by its outcome, which the check after the first one pins
    // down.
    dialogs.thenCancel();
    QTest::mouseClick(s->cmdSelFile, Qt::LeftButton);
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("データベースファイルの場所を指定"));
    EXPECT_EQ(
        dialogs.asked()[0].filter, QStringLiteral("TVNファイル (*tvn)|*.tvn|すべてのファイル (*.*)|*.*"));
    EXPECT_EQ(s->imTextDBFile->text(), dbPath) << "cancelling leaves the start name";
    EXPECT_TRUE(s->dbChanged()) << "cancelling still sets the database-changed flag";
    // The file is never created. Its name only goes into the path box, and leaving without
    // applying does not open it.
    const QString chosen = dir.file(QStringLiteral("chosen.tvn"));
    dialogs.then(chosen);
    QTest::mouseClick(s->cmdSelFile, Qt::LeftButton);
    EXPECT_EQ(s->imTextDBFile->text(), chosen);

    win::ScriptedMessages msgs;
    // Leaving asks twice: once about the discarded edit, then to announce the reload. DbFilePath
    // was not changed by the choice, so the start-up opens dbPath again.
    msgs.then(win::vbOK).then(win::vbOK);
    QTest::mouseClick(s->cmdJob[1], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(),
        (QStringList { QStringLiteral("更新した内容は破棄されます。終了してもよろしいですか?"),
            QStringLiteral("データベースが変更されたため再読み込みします。") }));
    EXPECT_EQ(startUps, 1);
    EXPECT_EQ(DbFilePath, dbPath) << "the old database is loaded again";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(otherMenu.isVisible());
}

TEST_F(FrmSettingTest, CancelOfTheDiscardQuestionKeepsTheScreen)
{
    QPointer<frmSetting> s = open();
    // One edit is enough to make closing ask. Cancel refuses the close, so the screen stays
    // visible and no second question follows.
    QTest::mouseClick(s->chkPrintKasan, Qt::LeftButton, {}, QPoint(6, s->chkPrintKasan->height() / 2));
    ASSERT_TRUE(s->changed());
    win::ScriptedMessages msgs;
    msgs.then(win::vbCancel);
    s->close();
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(msgs.asked().size(), 1);
}

TEST_F(FrmSettingTest, AppliedMissingFileKeepsTheScreenUntilTheProgramEnds)
{
    QPointer<frmSetting> s = open();
    // The applied path is changed behind the open screen, with no edit pending. Closing therefore
    // asks about the missing file alone and not about discarded changes.
    DbFilePath = dir.file(QStringLiteral("gone.tvn"));
    win::ScriptedMessages msgs;
    // The answers are used in order across two closes. Cancel keeps the screen open after the
    // first; OK on the second asks the program to end, which the test context counts instead of
    // ending.
    msgs.then(win::vbCancel).then(win::vbOK);
    s->close();
    ASSERT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("データベースファイルとして、存在しないファイルが指定されています。\nファイル名を確認"
                       "してから、再度起動し直してください。"));
    EXPECT_EQ(msgs.asked()[0].style, win::vbCritical | win::vbOKCancel);
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(otherMenu.isVisible());
    s->close();
    EXPECT_EQ(programContext().endRequests, 1);
}

TEST_F(FrmSettingTest, RetFormRulesOnClosing)
{
    struct Row {
        const char* name;
        int retForm; // 0 unset, 1 itself, 2 the main menu
        QWidget* expected;
    };
    const Row rows[] = {
        { "unset returns to the other menu", 0, &otherMenu },
        { "itself returns to the main menu", 1, &mainMenu },
        { "a window returns to it", 2, &mainMenu },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both menus are hidden for each row. The last two rows expect the same menu, so without
        // this the third would pass on what the second had shown.
        mainMenu.hide();
        otherMenu.hide();
        auto* s = new frmSetting;
        // A screen that is its own return window cannot show itself after closing, so that case
        // falls back to the main menu. With nothing set it falls back to the other menu.
        s->setRetForm(r.retForm == 0 ? nullptr : r.retForm == 1 ? static_cast<QWidget*>(s) : &mainMenu);
        s->show();
        // Nothing touches the screen after this, since closing hands it over for deletion.
        s->close();
        EXPECT_TRUE(r.expected->isVisible());
    }
}

TEST_F(FrmSettingTest, RepairCompactsTheChosenFile)
{
    QPointer<frmSetting> s = open();
    const QString target = dir.file(QStringLiteral("copy.tvn"));
    createNewDatabase(target);
    win::ScriptedFileDialogs dialogs;
    dialogs.then(target);
    win::ScriptedMessages msgs;
    // The first OK agrees to the repair and the second dismisses the report that it is done.
    msgs.then(win::vbOK).then(win::vbOK);
    QTest::mouseClick(s->cmdRepair, Qt::LeftButton);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("修復するファイルを指定"));
    EXPECT_EQ(dialogs.asked()[0].defaultExt, QStringLiteral("*.tvn"));
    EXPECT_EQ(msgs.prompts(),
        (QStringList {
            QStringLiteral("データベースファイル '") + target + QStringLiteral("' の修復作業を行います"),
            QStringLiteral("修復作業が完了しました") }));
    EXPECT_EQ(msgs.asked()[1].title, QStringLiteral("修復作業完了"));
    // No cursor override may be left once the repair ends, or the whole program would go on
    // showing it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The repair checks the chosen file first: a damaged one is rebuilt from
// what can be read, kept beside it under a dated name, and the user is told
// that rows could not be read back before the repair is reported done.
TEST_F(FrmSettingTest, RepairRebuildsADamagedFileKeepsItAndSaysRowsWereLost)
{
    QPointer<frmSetting> s = open();
    const QString target = dir.file(QStringLiteral("copy.tvn"));
    createNewDatabase(target);
    {
        // The block lets go of the database before its bytes are changed from outside.
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(target);
        dao::Transaction tx(*db);
        // Enough rows to spread the table over many pages, so that damaging one leaf still leaves
        // others to be read back. The codes are padded to six digits: 7 becomes "000007".
        for (int i = 1; i <= 3000; ++i)
            db->Execute(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm) VALUES (?, ?)"),
                dao::dbFailOnError,
                { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                    QStringLiteral("訪問 花子%1").arg(i) });
        tx.commit();
    }
    // The returned bytes are what the kept copy is compared with below, so an empty result stops
    // the test here.
    const QByteArray damaged = test::DamageLastLeafOf(target, "m_insd");
    ASSERT_FALSE(damaged.isEmpty());
    win::ScriptedFileDialogs dialogs;
    dialogs.then(target);
    win::ScriptedMessages msgs;
    // One answer more than a plain repair needs: agree, acknowledge the lost rows, acknowledge the
    // end.
    msgs.then(win::vbOK).then(win::vbOK).then(win::vbOK);
    QTest::mouseClick(s->cmdRepair, Qt::LeftButton);
    // The dated part of the name differs from run to run, so the file is found by pattern, and
    // exactly one may match.
    const QStringList kept
        = QDir(dir.path()).entryList({ QStringLiteral("copy.tvn_*.damaged") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile copy(dir.file(kept.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    ASSERT_EQ(msgs.prompts().size(), 3);
    EXPECT_TRUE(msgs.prompts()[1].contains(QStringLiteral("復元できませんでした")));
    EXPECT_TRUE(msgs.prompts()[1].contains(dir.file(kept.first())));
    EXPECT_EQ(msgs.prompts()[2], QStringLiteral("修復作業が完了しました"));
    // The chosen name now holds a rebuilt file without integrity problems, while the damaged bytes
    // live on only in the kept copy.
    EXPECT_EQ(dao::DBEngine::IntegrityProblem(target), QString());
}

TEST_F(FrmSettingTest, RepairErrorOffersRetryAndCancelReturnsToTheChoice)
{
    QPointer<frmSetting> s = open();
    const QString junk = dir.file(QStringLiteral("junk.tvn"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no database");
    f.close();
    win::ScriptedFileDialogs dialogs;
    // Cancelling after an error goes back to the file choice instead of ending the repair, so a
    // second dialog answer is needed.
    dialogs.then(junk).then(junk);
    win::ScriptedMessages msgs;
    // Ask, fail, retry, fail, cancel -> choose again, ask, cancel.
    msgs.then(win::vbOK).then(win::vbRetry).then(win::vbCancel).then(win::vbCancel);
    QTest::mouseClick(s->cmdRepair, Qt::LeftButton);
    // Four messages: the question, the error, the error again after Retry, and the question for
    // the second choice. Retry repeats the work directly, with no new question or dialog, which is
    // why only two dialogs are counted.
    ASSERT_EQ(msgs.asked().size(), 4);
    EXPECT_EQ(msgs.asked()[1].style, win::vbCritical | win::vbRetryCancel);
    EXPECT_EQ(msgs.asked()[1].title, QStringLiteral("エラー"));
    EXPECT_EQ(dialogs.asked().size(), 2);
    EXPECT_TRUE(msgs.allAnswered());
}

// A disk that refuses the compacted copy when it is forced out to it (where
// a full disk or quota may first show): the repair tells why, a full disk
// as full rather than as a disk or network error, any other cause with its
// number and the chosen file; the file stays as it was and no copy is left.
TEST_F(FrmSettingTest, ARepairWhoseCopyTheDiskRefusesIsToldWhy)
{
    QPointer<frmSetting> s = open();
    const QString target = dir.file(QStringLiteral("copy.tvn"));
    createNewDatabase(target);
    const QByteArray before = test::readFile(target);
    // ENOSPC and EDQUOT lead to the same text, since for the user both mean there is no room. EIO
    // is the general case, where the message names the chosen file and carries the error number, 5
    // for EIO on Linux.
    const struct {
        const char* name;
        int error;
        QString told;
    } cases[] = {
        { "a full disk", ENOSPC, QStringLiteral("ディスクの空き容量が不足しています。") },
        { "a full quota", EDQUOT, QStringLiteral("ディスクの空き容量が不足しています。") },
        { "a failing disk", EIO,
            QStringLiteral("ファイル '%1' に書き込めません。"
                           "ファイルの読み書きでシステムのエラーが発生しました。（エラー番号 5）")
                .arg(target) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ChildRun run = test::withFailingSyncs(c.error, [&] {
            win::ScriptedFileDialogs dialogs;
            // The file is offered twice because Cancel on the error returns to the choice. The
            // second round ends at its question.
            dialogs.then(target).then(target);
            win::ScriptedMessages msgs;
            // Ask, fail, cancel -> choose again, ask, cancel.
            msgs.then(win::vbOK).then(win::vbCancel).then(win::vbCancel);
            QTest::mouseClick(s->cmdRepair, Qt::LeftButton);
            // A failed ASSERT leaves only this lambda; the checks on the file after the call still
            // run.
            ASSERT_EQ(msgs.asked().size(), 3);
            EXPECT_EQ(msgs.prompts()[1], c.told);
            EXPECT_EQ(msgs.asked()[1].style, win::vbCritical | win::vbRetryCancel);
        });
        // Where failing syncs cannot be arranged, the test is skipped with the reason instead of
        // reported as a failure of the repair.
        if (!run.made)
            GTEST_SKIP() << run.notMade;
        // The cases share one target, so each must leave it byte for byte as it was for the next
        // to start from the same state.
        EXPECT_EQ(test::readFile(target), before);
        EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files), QStringList());
    }
}
