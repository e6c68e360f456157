/*
 * Drives the main menu from its start to the end of the program, with message boxes answered from
 * a script. A test first prepares rows, ini values, registered screens or a page fetcher, then
 * calls Load(), which runs the start-up checks, and show(), after which the event loop fetches the
 * information page. ended() tells how often the program was asked to end. Message services, hooks
 * and fetchers are set for the whole process, so they must be in place before the step that uses
 * them.
 */
#include "AppFixture.h"

#include "app/MenuFormUi.h"
#include "app/PicturesUi.h"
#include "app/ProgramUi.h"
#include "app/frmMainMenu.h"
#include "app/frmOtherMenu.h"
#include "app/frmReportMenu.h"
#include "app/frmResultMenu.h"

#include "app/InfoPage.h"
#include "common/ListDialog.h"
#include "common/acrA4_Base.h"
#include "common/frmDialog.h"
#include "db/frmSetting.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/report/Report.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/RealBoxes.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace tvn;
using namespace tvn::app;

namespace {

class MainMenuTest : public test::AppTest {
protected:
    // The captions of the buttons the user can see.
    static QStringList visibleButtons(MenuForm& m, const controls::ControlArray<QPushButton>& buttons)
    {
        // isVisibleTo() asks whether a button would show if its menu did, so the answer does not
        // depend on the window's own state. The index goes in front of the caption, which makes a
        // gap such as the missing 3 visible in the comparison.
        QStringList out;
        for (int i : buttons.indexes())
            if (buttons[i]->isVisibleTo(&m))
                out << QStringLiteral("%1:%2").arg(i).arg(buttons[i]->text());
        return out;
    }
};

} // namespace

TEST_F(MainMenuTest, SecondInstanceIsRefusedBeforeAnySplash)
{
    // Holds the lock file for the whole test, so the menu's own attempt in Load() meets a lock
    // already taken, as with a second program.
    SingleInstanceGuard other(dir.file(QStringLiteral("tavenna.lock")));
    ASSERT_EQ(other.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    win::ScriptedMessages msgs;
    msgs.then(win::vbOK);
    frmMainMenu menu;
    EXPECT_FALSE(menu.Load());
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("Tavennaはすでに起動しています") });
    EXPECT_EQ(msgs.asked()[0].style, win::vbCritical);
    EXPECT_EQ(ended(), 1);
    // An empty path shows that the refusal came before the database was even chosen.
    EXPECT_TRUE(db::DbFilePath.isEmpty()) << "the start-up sequence did not run";
}

TEST_F(MainMenuTest, EmptyDatabaseOffersTheMastersInOrderThenShowsTheMenu)
{
    QList<std::pair<Screen, ScreenRequest>> opened;
    for (Screen s : { Screen::PvdMaster, Screen::InsrMaster, Screen::PatMaster })
        ScreenRegistry::add(s, [s, &opened](const ScreenRequest& r) -> QWidget* {
            opened << std::pair { s, r };
            return nullptr;
        });
    win::ScriptedMessages msgs;
    // Answers are used in the order of the questions: provider yes, insurer no, patient yes. Two
    // requests must therefore arrive, the provider's and the patient's, with none for the insurer
    // between them.
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbYes);
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    EXPECT_EQ(msgs.prompts(),
        (QStringList { QStringLiteral("事業所がまだ登録されていません。\n事業所の登録を行いますか？"),
            QStringLiteral("保険者がまだ登録されていません。\n保険者の登録を行いますか？"),
            QStringLiteral("利用者がまだ登録されていません。\n利用者の登録を行いますか？") }));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].first, Screen::PvdMaster);
    EXPECT_TRUE(opened[0].second.modal);
    EXPECT_TRUE(opened[0].second.FirstBoot);
    EXPECT_EQ(opened[0].second.SetMode, 1);
    EXPECT_EQ(opened[1].first, Screen::PatMaster);
    EXPECT_TRUE(opened[1].second.FirstBoot && opened[1].second.IsNewPat && opened[1].second.modal);
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("Tavenna"));
    EXPECT_FALSE(menu.isVisible()) << "the menu shows only after its load";
}

TEST_F(MainMenuTest, WithoutMasterScreensYesOpensNothing)
{
    // Everything is registered first and then the insurer alone is removed, so a single question
    // remains. The connection is closed before the start opens the database.
    registerProviderInsurerPatient();
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        db->Execute(QStringLiteral("DELETE FROM m_insr"));
        db->Close();
    }
    win::ScriptedMessages msgs;
    msgs.then(win::vbYes);
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    EXPECT_EQ(msgs.prompts(),
        QStringList { QStringLiteral("保険者がまだ登録されていません。\n保険者の登録を行いますか？") });
    // Compares the complete list of top-level windows, so a stray window would fail the test even
    // if it were hidden.
    EXPECT_EQ(QApplication::topLevelWidgets(), QWidgetList { &menu }) << "no window but the main menu";
}

// The whole start (the opening and upgrade check, the first-start checks,
// one of them read-only) works on one SQLite connection, so the file's
// schema is read and parsed once.
TEST_F(MainMenuTest, TheStartReadsTheSchemaOnce)
{
    registerProviderInsurerPatient();
    // Installed after the fixture's own openings: their kept connections
    // belong to the other VFS, so the start opens the file as a new process
    // would.
    test::FaultVfs vfs;
    win::ScriptedMessages msgs;
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    // Counts openings of the main database file. A check that opened its own connection, for
    // instance the read-only one, would make this 2 and have the schema parsed again.
    EXPECT_EQ(vfs.mainDbOpens(), 1);
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(MainMenuTest, UnopenableDatabaseIsReportedOnceAndTheMenuStillComes)
{
    // Names a database file that does not exist, so that the opening fails.
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
        { "TvnPath", QFile::encodeName(dir.file(QStringLiteral("gone.tvn"))).constData() } });
    win::ScriptedMessages msgs;
    // The first box offers the settings screen and is declined, and the other two are only
    // acknowledged. The script holds exactly the three boxes that are counted below.
    msgs.then(win::vbNo).then(win::vbOK).then(win::vbOK);
    frmMainMenu menu;
    // A failed opening does not stop the load: it still returns true, and the menu can be shown.
    ASSERT_TRUE(menu.Load());
    const QStringList prompts = msgs.prompts();
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("ファイル '")));
    EXPECT_EQ(prompts[2], QStringLiteral("データベースが開けませんでした"));
    menu.show();
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(MainMenuTest, ArrangedMenuShowsFourTasksAndTheCloseButton)
{
    registerProviderInsurerPatient();
    win::ScriptedMessages msgs;
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    menu.show();
    // Button 3 is absent from the expected list. The checks after it confirm that its caption
    // exists all the same and that the label and explanation beside it are hidden too.
    EXPECT_EQ(visibleButtons(menu, menu.cmdJob),
        (QStringList { "0:終了(&C)", "1:利用者登録／修正(&U)", "4:サービス実績入力／確認(&R)",
            "5:実績確定／請求書出力(&P)", "6:その他(&O)" }));
    EXPECT_TRUE(menu.cmdJob[3]->isHidden()) << "the plan button is never visible";
    EXPECT_EQ(menu.cmdJob[3]->text(), QStringLiteral("サービス予定作成／変更(&S)"));
    EXPECT_TRUE(menu.Label2[2]->isHidden());
    EXPECT_TRUE(menu.lblExplain[1]->isHidden());
    EXPECT_EQ(menu.lblTitle->text(), QStringLiteral("メインメニュー"));
    // The explanations have an index of their own that does not follow the buttons'. 1 is hidden
    // with the plan button, and 5 is not among those checked.
    const QStringList explains = {
        menu.lblExplain[0]->text(),
        menu.lblExplain[2]->text(),
        menu.lblExplain[3]->text(),
        menu.lblExplain[4]->text(),
        menu.lblExplain[6]->text(),
        menu.lblExplain[7]->text(),
    };
    EXPECT_EQ(explains,
        (QStringList { "利用者のデータ登録および修正を行います", "サービス実績の入力および確認を行います",
            "実績の確定、介護給付費請求書・明細書の印刷 および CSV形式での出力を行います。",
            "事業所や保険者のデータ登録および修正を行います", "訪問看護計画書・報告書などの作成も行えます",
            "プログラムの設定変更も行えます" }));
    EXPECT_FALSE(menu.cmdJob[1]->isEnabled()) << "the patient list has not landed";
    EXPECT_TRUE(menu.cmdJob[4]->isEnabled());
    EXPECT_TRUE(msgs.asked().isEmpty());

    // Once the patient list is there, its button opens it and hides the menu.
    QWidget* list = new QWidget;
    ScreenRequest seen;
    // Registered after the menu was first shown, to prove that the button's state follows the
    // registry and is not fixed at load.
    ScreenRegistry::add(Screen::SelectPat, [&](const ScreenRequest& r) {
        seen = r;
        list->show();
        return list;
    });
    // The buttons are enabled anew on each show, so the menu has to be hidden and shown again
    // before the new screen counts.
    menu.hide();
    menu.show();
    ASSERT_TRUE(menu.cmdJob[1]->isEnabled());
    QTest::mouseClick(menu.cmdJob[1], Qt::LeftButton);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(menu.isVisible());
    // The request carries the menu itself, which lets the list bring it back later.
    EXPECT_EQ(seen.returnTo, &menu);
    // No wait cursor may be left over once the other window is open.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainMenuTest, ExitAsksAndEndsOnlyOnYes)
{
    registerProviderInsurerPatient();
    frmMainMenu menu;
    {
        // The load gets a script of its own that ends with the block, so that prompts() below
        // holds the end question and nothing from the start.
        win::ScriptedMessages msgs;
        ASSERT_TRUE(menu.Load());
    }
    menu.show();
    win::ScriptedMessages msgs;
    // The first answer belongs to the button, the second to the close box. Both ways out ask the
    // same question, and only the Yes counts as an end.
    msgs.then(win::vbNo).then(win::vbYes);
    QTest::mouseClick(menu.cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("Tavennaを終了しますか？") });
    EXPECT_EQ(msgs.asked()[0].style, win::vbQuestion | win::vbYesNo);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(ended(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "No leaves the normal pointer";

    menu.close(); // the close box
    EXPECT_EQ(ended(), 1);
    EXPECT_FALSE(menu.isVisible());
}

// The end question in the program's own box (Yes/No, はい the default):
// Esc and every other way out leave it shown, asked from 閉じる and from the
// menu's own close button; いいえ then keeps the program running.
TEST_F(MainMenuTest, EscAndACloseNeverAnswerTheEndQuestion)
{
    registerProviderInsurerPatient();
    frmMainMenu menu;
    {
        win::ScriptedMessages msgs;
        ASSERT_TRUE(menu.Load());
    }
    menu.show();
    // The test closes the native window further down, so that window has to be on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    test::RealBoxes boxes;
    // One entry for each of the two questions. Each entry tries the other ways out before it
    // presses いいえ, so a box that gave in to Esc would be gone before its answer.
    boxes.then(test::TriedThenAnswered(QStringLiteral("いいえ(&N)")))
        .then(test::TriedThenAnswered(QStringLiteral("いいえ(&N)")));
    QTest::mouseClick(menu.cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(menu.isVisible());
    // Goes through the native window, a different route from the QWidget::close() of the test
    // before, and must reach the same question.
    menu.windowHandle()->close(); // the title bar's close
    EXPECT_EQ(boxes.prompts(),
        (QStringList {
            QStringLiteral("Tavennaを終了しますか？"), QStringLiteral("Tavennaを終了しますか？") }));
    EXPECT_EQ(boxes.unexpected(), 0);
    EXPECT_EQ(ended(), 0);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(MainMenuTest, InformationStripShowsThePageWithoutScripts)
{
    registerProviderInsurerPatient();
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
        { "UpdateServerHost", "info.example.jp" } });
    QString askedHost;
    // The fetcher takes the place of the network. It records the host it is asked for and returns
    // a page with a script in it.
    frmMainMenu::setInfoFetcherForTests([&](const QString& host, const QDateTime&) {
        askedHost = host;
        return QStringLiteral("<p>新しいお知らせ</p><script>document.write('x')</script>");
    });
    win::ScriptedMessages msgs;
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    menu.show();
    // The page is fetched from the event loop after the menu is shown, not during show(), so the
    // events have to be run before the strip is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(askedHost, QStringLiteral("info.example.jp"));
    // An exact match: neither the script's source nor the x it would write may appear in the text.
    EXPECT_EQ(menu.webInfo->toPlainText(), QStringLiteral("新しいお知らせ"));
    EXPECT_TRUE(msgs.asked().isEmpty());
}

// A handler of the menu that throws while the information page's GET waits
// ends the wait at once, and the menu's guard around the fetch catches it:
// the strip stays empty and the program goes on.
TEST_F(MainMenuTest, AnExceptionWhileThePageIsFetchedLeavesTheStripEmpty)
{
    registerProviderInsurerPatient();
    test::LocalHttpServer server;
    // The page's address is built from the time. With the clock fixed, the address the test
    // registers and the one the menu asks for are the same.
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(10, 20, 30)));
    // The server never answers: the GET waits until its time limit.
    server.set(
        infoPageUrl(server.hostPort(), Clock::now()).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority),
        test::LocalHttpServer::Response { .silent = true });
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
        { "UpdateServerHost", qPrintable(server.hostPort()) } });
    // An empty function removes any replacement, so this test uses the real fetch over the network
    // code.
    frmMainMenu::setInfoFetcherForTests({});
    win::ScriptedMessages msgs;
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    menu.show();
    // Fires while the GET is waiting, 300 ms after the menu is shown, because that wait runs an
    // event loop of its own.
    QTimer::singleShot(300, &menu, [] { throw std::runtime_error("a handler of the menu failed"); });
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requested().size(), 1);
    // Less time than the page's limit shows that the exception ended the wait and not the
    // time-out. One request was made, so the wait had really begun.
    EXPECT_LT(clock.elapsed(), kInfoPageTimeoutMs);
    EXPECT_TRUE(menu.webInfo->toPlainText().isEmpty());
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(MainMenuTest, InformationStripStaysEmptyWithoutAHost)
{
    registerProviderInsurerPatient();
    frmMainMenu::setInfoFetcherForTests({}); // the real fetch: no host, no request
    win::ScriptedMessages msgs;
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    menu.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.webInfo->toPlainText().isEmpty());
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST_F(MainMenuTest, BothButtonsOverTheTitleRollTheSecondPictureInAndBack)
{
    // Load() is not called: the pictures roll without a database or any start-up check.
    frmMainMenu menu;
    menu.show();
    EXPECT_TRUE(menu.imgAbout[5]->isHidden());
    // Built by hand because the roll needs a move with both buttons held down at once. sendEvent()
    // delivers it before it returns, so the timers can be checked right after.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), menu.lblTitle->mapToGlobal(QPointF(10, 10)),
        Qt::NoButton, Qt::LeftButton | Qt::RightButton, {});
    QCoreApplication::sendEvent(menu.lblTitle, &move);
    EXPECT_TRUE(menu.tmrStaff->isActive());
    EXPECT_EQ(menu.tmrStaff->interval(), 4000);
    EXPECT_TRUE(menu.tmrScr->isActive());
    // The timer's handler is called directly, so the test does not wait for real ticks. Twenty
    // steps take the roll to position 0, where the second picture has its full height and the
    // first has none.
    for (int i = 0; i < 20; ++i)
        menu.tmrScr_Timer();
    EXPECT_EQ(menu.roll().position(), 0);
    EXPECT_FALSE(menu.imgAbout[5]->isHidden());
    // Drawn when the roll first shows it.
    EXPECT_EQ(menu.imgAbout[5]->pixmap().toImage(), secondAboutPicture().toImage());
    EXPECT_EQ(menu.imgAbout[5]->height(), menu.imgAbout[1]->pixmap().height());
    EXPECT_EQ(menu.imgAbout[0]->height(), 0);

    // Stands for the end of the 4,000 ms pause and turns the roll round.
    menu.tmrStaff_Timer();
    // One call more than the 20 positions, so the end is covered too: the position stays at 20,
    // the timer stops and the second picture is hidden again.
    for (int i = 0; i < 21; ++i)
        menu.tmrScr_Timer();
    EXPECT_EQ(menu.roll().position(), 20);
    EXPECT_FALSE(menu.tmrScr->isActive());
    EXPECT_TRUE(menu.imgAbout[5]->isHidden());

    // One button alone does nothing.
    QMouseEvent left(QEvent::MouseMove, QPointF(10, 10), menu.lblTitle->mapToGlobal(QPointF(10, 10)),
        Qt::NoButton, Qt::LeftButton, {});
    // Stopped first, so that the check after the event can only find the timer running if the
    // single button started it.
    menu.tmrStaff->stop();
    QCoreApplication::sendEvent(menu.lblTitle, &left);
    EXPECT_FALSE(menu.tmrStaff->isActive());
}

TEST_F(MainMenuTest, SettingsOfferOfTheErrorBoxOpensTheSettingsScreen)
{
    // As the program installs it: the error box opens the settings screen
    // modally; choosing an existing file there and applying lets the opening
    // succeed.
    int shown = 0;
    db::setSettingsScreenOpener([&] {
        ++shown;
        auto* screen = new db::frmSetting;
        screen->setRetForm(frmMainMenu::instance());
        // Queued before exec(), which blocks until the screen closes. The lambda then runs inside
        // the screen's event loop, enters the existing database and applies it.
        QTimer::singleShot(0, screen, [screen, this] {
            screen->imTextDBFile->setText(dbPath);
            QTest::mouseClick(screen->cmdJob[0], Qt::LeftButton);
        });
        screen->exec();
    });
    db::frmSetting::Hooks hooks;
    // Applying a new file on the settings screen needs a way to open it; this hook gives the
    // screen the program's own start-up function.
    hooks.startUp = &StartUpApp;
    db::frmSetting::setHooks(hooks);
    writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" },
        { "TvnPath", QFile::encodeName(dir.file(QStringLiteral("gone.tvn"))).constData() } });
    registerProviderInsurerPatient();
    win::ScriptedMessages msgs;
    // One answer only: Yes to the offer. A second failed opening would bring another box, and the
    // settings screen would be shown more than once.
    msgs.then(win::vbYes);
    frmMainMenu menu;
    ASSERT_TRUE(menu.Load());
    EXPECT_EQ(shown, 1);
    // The path from the settings screen has replaced the missing one within the same Load().
    EXPECT_EQ(db::DbFilePath, dbPath);
    ASSERT_FALSE(msgs.prompts().isEmpty());
    EXPECT_TRUE(msgs.prompts()[0].endsWith(QStringLiteral("設定画面を表示しますか?")));
    EXPECT_FALSE(msgs.prompts().contains(QStringLiteral("データベースが開けませんでした")));
    EXPECT_FALSE(menu.isVisible()) << "the settings screen does not show the menu before its load ends";
}

TEST_F(MainMenuTest, ProgramServicesShowListsInTheListDialogWindow)
{
    // The history check of the upgrade runs before any screen; its list must
    // reach the real window.
    win::MessageService* messages = win::setMessageService(nullptr);
    win::FileDialogService* files = win::setFileDialogService(nullptr);
    InstallProgramServices();
    QString caption;
    QStringList rows;
    // OpenListDialog() blocks while its window is open, so the reading and the closing are queued
    // before the call.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        // Rows count from 1, and text() takes the column first.
        for (int r = 1; r <= d->vasList->maxRows(); ++r)
            rows << d->vasList->text(1, r);
        d->cmdClose->click();
    });
    // The text begins with a line break, yet exactly one row is expected: the empty piece before
    // the break must not become a row.
    EXPECT_EQ(OpenListDialog(
                  QStringLiteral("履歴確認"), QStringLiteral("m"), 0, QStringLiteral("\r\n(P1)一郎"), true),
        0);
    // The handler is set for the whole process, so it is taken off again along with the services.
    setListDialogHandler({});
    win::setMessageService(messages);
    win::setFileDialogService(files);
    EXPECT_EQ(caption, QStringLiteral("履歴確認"));
    EXPECT_EQ(rows, QStringList { QStringLiteral("(P1)一郎") });
}

namespace {
// A page design whose data source fails with the number given.
class FailingDesign : public acrA4_Base {
public:
    explicit FailingDesign(int number)
        : number_(number)
    {
    }

protected:
    void reportStart() override
    {
        // The base class starts normally and the failure comes after it, as when a design's table
        // turns out to be missing.
        acrA4_Base::reportStart();
        throw report::ReportError(number_, QStringLiteral("テーブル 'r_wsp_header' が見つかりません。"));
    }

private:
    // Given by the test, since the number decides whether the error is shown.
    int number_;
};
} // namespace

TEST_F(MainMenuTest, ProgramServicesShowTheErrorsOfThePageDesigns)
{
    win::MessageService* messages = win::setMessageService(nullptr);
    win::FileDialogService* files = win::setFileDialogService(nullptr);
    InstallProgramServices();
    {
        // Created after InstallProgramServices(), so that the script and not a real box receives
        // the messages. The block ends it before the earlier services are put back.
        win::ScriptedMessages shown;
        shown.then(win::vbOK);
        FailingDesign failing(3078);
        EXPECT_FALSE(failing.run());
        ASSERT_EQ(shown.asked().size(), 1) << "a failed design is never silent";
        // The box shows the error's own text with its number in brackets, here 3078.
        EXPECT_EQ(
            shown.asked()[0].prompt, QStringLiteral("テーブル 'r_wsp_header' が見つかりません。 (3078)"));
        EXPECT_EQ(shown.asked()[0].title, QStringLiteral("印刷"));

        // The missing printer driver the designs take on themselves is not shown.
        FailingDesign noDriver(report::kErrNoPrinterDriver);
        // This run fails as well and returns false, but the count of boxes stays at 1. The single
        // scripted OK was already used by the first failure.
        EXPECT_FALSE(noDriver.run());
        EXPECT_EQ(shown.asked().size(), 1);
    }
    win::setMessageService(messages);
    win::setFileDialogService(files);
}
