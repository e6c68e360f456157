/*
 * Clicks through the sub-menus below the main menu and checks which window shows, which buttons it
 * offers and how control returns. Opening a menu or screen hides the one before it, and closing it
 * brings that one back. Screens of other subsystems are replaced by a FakeScreen registered in
 * ScreenRegistry, which keeps each ScreenRequest so that a test can check what a button asked for.
 * The settings screen is the real one.
 */
#include "AppFixture.h"

#include "app/MenuFormUi.h"
#include "app/frmMainMenu.h"
#include "app/frmOtherMenu.h"
#include "app/frmReportMenu.h"
#include "app/frmResultMenu.h"
#include "db/frmSetting.h"

#include <QScreen>
#include <QTest>

using namespace tvn;
using namespace tvn::app;

namespace {

// Gives "index:caption" for each button that is not hidden within menu, so a hidden button leaves
// a gap in the numbers, such as 1 followed by 3. isVisibleTo ignores whether the menu itself is on
// screen.
QStringList visibleCaptions(QWidget* menu, const controls::ControlArray<QPushButton>& buttons)
{
    QStringList out;
    for (int i : buttons.indexes())
        if (buttons[i]->isVisibleTo(menu))
            out << QStringLiteral("%1:%2").arg(i).arg(buttons[i]->text());
    return out;
}

// A stand-in for a screen of another subsystem: records the request, shows
// a window and, when that window closes, shows request.returnTo as the real
// screens do.
struct FakeScreen {
    QList<ScreenRequest> requests;
    QPointer<QWidget> window;

    // The opener holds this, so the FakeScreen must stay alive as long as a button can still call
    // it.
    ScreenOpener opener()
    {
        return [this](const ScreenRequest& r) -> QWidget* {
            requests << r;
            auto* w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            // A QPointer becomes null when the menu is destroyed, so closing the window after its
            // menu has gone shows nothing.
            QPointer<QWidget> back = r.returnTo;
            QObject::connect(w, &QObject::destroyed, [back] {
                if (back)
                    back->show();
            });
            w->show();
            // Also a QPointer, so it clears itself once a test has deleted the window.
            window = w;
            return w;
        };
    }
};

class SubMenuTest : public test::AppTest {
protected:
    void SetUp() override
    {
        test::AppTest::SetUp();
        main = new frmMainMenu;
        main->show();
    }
    frmMainMenu* main = nullptr;
};

} // namespace

TEST_F(SubMenuTest, ResultMenuAndDocumentMenuLeadToTheirScreensAndBack)
{
    QTest::mouseClick(main->cmdJob[4], Qt::LeftButton);
    frmResultMenu* results = frmResultMenu::existing();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(results->windowTitle(), QStringLiteral("実績入力／確認メニュー"));
    EXPECT_EQ(visibleCaptions(results, results->cmdJob),
        (QStringList { "0:閉じる(&C)", "1:サービス実績入力・確認", "2:訪問看護報告書等作成" }));
    // isHidden reports a button hidden by itself, not one that is merely out of sight because its
    // menu is. The button keeps its caption all the same.
    EXPECT_TRUE(results->cmdJob[3]->isHidden());
    EXPECT_EQ(results->cmdJob[3]->text(), QStringLiteral("居宅療養管理指導書作成"));
    EXPECT_FALSE(results->cmdJob[1]->isEnabled()) << "the schedule chooser has not landed";

    QTest::mouseClick(results->cmdJob[2], Qt::LeftButton);
    frmMedReportMenu* docs = frmMedReportMenu::existing();
    ASSERT_NE(docs, nullptr);
    EXPECT_TRUE(docs->isVisible());
    EXPECT_FALSE(results->isVisible());
    EXPECT_EQ(visibleCaptions(docs, docs->cmdJob),
        (QStringList { "0:閉じる(&C)", "1:訪問看護の情報提供書", "2:訪問看護記録書Ⅰ", "3:訪問看護計画書",
            "4:訪問看護報告書" }));

    // With the document chooser in place, each button asks for its document.
    FakeScreen chooser;
    ScreenRegistry::add(Screen::SelectPat4Report, chooser.opener());
    // The chooser was registered while this menu was already showing. Showing the menu again lets
    // it pick up the new screen and enable its buttons, which the loop requires before each click.
    docs->hide();
    docs->show();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(docs->cmdJob[i]->isEnabled());
        QTest::mouseClick(docs->cmdJob[i], Qt::LeftButton);
        EXPECT_FALSE(docs->isVisible());
        // The document's ReportType is the button's own index, 1 to 4.
        EXPECT_EQ(chooser.requests.last().ReportType, i);
        EXPECT_EQ(chooser.requests.last().returnTo, docs);
        // Deleting the window emits destroyed at once, so the menu is back by the next line. A
        // close() would only schedule the deletion and need the event loop to run.
        delete chooser.window.data(); // the chooser closes
        EXPECT_TRUE(docs->isVisible());
    }

    docs->close();
    EXPECT_TRUE(frmResultMenu::existing()->isVisible()) << "the document menu returns to the results menu";
    frmResultMenu::existing()->close();
    EXPECT_TRUE(main->isVisible());
}

TEST_F(SubMenuTest, ReportMenuHidesTheBenefitSheetAndLeadsToThePrintMenu)
{
    FakeScreen hub;
    // Registered before the menu is opened, so its buttons find the screen on their first show and
    // no second show is needed.
    ScreenRegistry::add(Screen::SelectReportPat, hub.opener());
    QTest::mouseClick(main->cmdJob[5], Qt::LeftButton);
    frmReportMenu* report = frmReportMenu::existing();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("実績確定／請求書出力メニュー"));
    EXPECT_EQ(visibleCaptions(report, report->cmdJob),
        (QStringList { "0:閉じる(&C)", "1:実績の集計(&S)", "3:印刷(&P)", "4:CS&V出力" }));
    EXPECT_TRUE(report->cmdJob[2]->isHidden());
    EXPECT_TRUE(report->lblExplain[1]->isHidden() && report->lblExplain[4]->isHidden());
    EXPECT_FALSE(report->cmdJob[1]->isEnabled()) << "fixing has not landed";

    QTest::mouseClick(report->cmdJob[4], Qt::LeftButton);
    ASSERT_EQ(hub.requests.size(), 1);
    EXPECT_TRUE(hub.requests[0].CSVMode);
    // CSV output asks for type 13, the same type that button 5 of the print menu asks for below.
    // Only CSVMode tells the two requests apart.
    EXPECT_EQ(hub.requests[0].ReportType, 13);
    delete hub.window.data();
    EXPECT_TRUE(report->isVisible());

    QTest::mouseClick(report->cmdJob[3], Qt::LeftButton);
    frmReportNursBillMenu* print = frmReportNursBillMenu::existing();
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->windowTitle(), QStringLiteral("請求書・明細書種類選択"));
    EXPECT_EQ(visibleCaptions(print, print->cmdJob),
        (QStringList { "0:閉じる(&C)", "1:介護給付費明細書", "3:訪問看護療養費明細書", "4:利用者向け請求書",
            "5:介護給付費請求書", "6:訪問看護療養費請求書", "7:訪問看護療養費領収書" }));
    EXPECT_TRUE(print->cmdJob[2]->isHidden());
    EXPECT_EQ(print->cmdJob[2]->text(), QStringLiteral("介護給付費明細書\n様式第七"));
    // Indexed by button: button 4 asks for 41 and button 7 for 42. Entry 0 only fills the place of
    // the close button, and entry 2 belongs to the hidden button, which the loop leaves out.
    const int expected[] = { 0, 11, 12, 21, 41, 13, 22, 42 };
    for (int i : { 1, 3, 4, 5, 6, 7 }) {
        SCOPED_TRACE(i);
        QTest::mouseClick(print->cmdJob[i], Qt::LeftButton);
        EXPECT_FALSE(print->isVisible());
        EXPECT_FALSE(hub.requests.last().CSVMode);
        EXPECT_EQ(hub.requests.last().ReportType, expected[i]);
        EXPECT_EQ(hub.requests.last().returnTo, print);
        delete hub.window.data();
    }
    print->close();
    EXPECT_TRUE(frmReportMenu::existing()->isVisible())
        << "the print menu returns to the fixing and output menu";
    frmReportMenu::existing()->close();
    EXPECT_TRUE(main->isVisible());
}

TEST_F(SubMenuTest, OtherMenuOpensTheSettingsScreenAndGetsItBack)
{
    win::ScriptedMessages msgs;
    // The settings screen opened below works on the test's own database.
    db::DbFilePath = dbPath;
    QTest::mouseClick(main->cmdJob[6], Qt::LeftButton);
    frmOtherMenu* other = frmOtherMenu::existing();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("その他メニュー"));
    EXPECT_EQ(visibleCaptions(other, other->cmdJob),
        (QStringList { "0:閉じる(&C)", "1:事業所情報登録／修正", "2:保険者情報登録／修正",
            "3:設定変更・メンテナンス" }));
    EXPECT_FALSE(other->cmdJob[1]->isEnabled());
    EXPECT_FALSE(other->cmdJob[2]->isEnabled());
    EXPECT_TRUE(other->cmdJob[3]->isEnabled());

    QTest::mouseClick(other->cmdJob[3], Qt::LeftButton);
    auto* setting = main->findChild<db::frmSetting*>();
    // The settings screen need not be a child of the main menu, so the top-level windows are
    // searched as well. The visibility test passes over any instance that is not on screen.
    if (!setting)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<db::frmSetting*>(w); s && s->isVisible())
                setting = s;
    ASSERT_NE(setting, nullptr);
    EXPECT_FALSE(other->isVisible());
    // RetForm is the menu that the settings screen shows again when it closes, which the next two
    // lines rely on.
    EXPECT_EQ(setting->RetForm(), other);
    setting->close();
    EXPECT_TRUE(other->isVisible());

    // The insurer master, once it exists, is opened with FirstBoot off.
    FakeScreen insurers;
    ScreenRegistry::add(Screen::InsrMaster, insurers.opener());
    // Button 2 was disabled above because its screen was not registered. Hiding and showing the
    // menu makes it look again; a click on a disabled button would send no request, so the count
    // of 1 also proves that it is enabled.
    other->hide();
    other->show();
    QTest::mouseClick(other->cmdJob[2], Qt::LeftButton);
    ASSERT_EQ(insurers.requests.size(), 1);
    EXPECT_FALSE(insurers.requests[0].FirstBoot);
    EXPECT_FALSE(insurers.requests[0].modal);
    delete insurers.window.data();
    EXPECT_TRUE(other->isVisible());

    other->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(msgs.unexpected(), 0);
}

// Menus open centred on the screen; the main menu, hidden while a sub-menu
// is in front, comes back where the user left it.
TEST_F(SubMenuTest, MenusOpenCentredAndComeBackWhereTheyWere)
{
    // The available area leaves out space kept by the desktop, such as a taskbar. Centres are
    // compared by frameGeometry, which includes the window's frame.
    const QRect area = main->screen()->availableGeometry();
    EXPECT_EQ(main->frameGeometry().center(), area.center());

    // Moves the main menu off centre first, since a menu that was centred again on its return
    // could not otherwise be told from one that kept its place.
    main->move(area.topLeft() + QPoint(30, 20));
    QTest::mouseClick(main->cmdJob[4], Qt::LeftButton);
    frmResultMenu* results = frmResultMenu::existing();
    ASSERT_NE(results, nullptr);
    // The sub-menu is centred on the screen, not on the main menu that has just been moved.
    EXPECT_EQ(results->frameGeometry().center(), area.center());
    results->close();
    ASSERT_TRUE(main->isVisible());
    // pos() and move() both refer to the frame's corner, so the offset of 30 and 20 must come back
    // exactly.
    EXPECT_EQ(main->pos(), area.topLeft() + QPoint(30, 20));
}
