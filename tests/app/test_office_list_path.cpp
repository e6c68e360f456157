// The office list as the program offers it: from the main menu through
// その他メニュー, with the program's own catalogue of screens.

#include "MenuPathFixture.h"

#include "app/frmOtherMenu.h"
#include "masters/frmPvdList.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tvn;
using namespace tvn::app;

namespace {

class OfficeListPath : public test::MenuPathTest {
protected:
    void SetUp() override
    {
        test::MenuPathTest::SetUp();
        showMainMenu();
    }
    // The office list opened from その他メニュー.
    masters::frmPvdList* openList(frmOtherMenu*& other)
    {
        QTest::mouseClick(main->cmdJob[6], Qt::LeftButton);
        other = frmOtherMenu::existing();
        if (!other || !other->cmdJob[1]->isEnabled())
            return nullptr;
        QTest::mouseClick(other->cmdJob[1], Qt::LeftButton);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<masters::frmPvdList*>(w); list && list->isVisible())
                return list;
        return nullptr;
    }
};

} // namespace

// Esc closes the office list as its close button does: その他メニュー shows
// again, and the program goes on running (its event loop goes on, and no
// last window closed).
TEST_F(OfficeListPath, EscClosesTheListAsItsCloseButtonDoes)
{
    win::ScriptedMessages msgs;
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    const struct {
        const char* name;
        std::function<void(masters::frmPvdList*)> leave;
    } ways[] = {
        { "閉じる", [](masters::frmPvdList* list) { QTest::mouseClick(list->cmdJob[2], Qt::LeftButton); } },
        { "Esc",
            [](masters::frmPvdList* list) {
                list->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(list));
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus && list->isAncestorOf(focus));
                QTest::keyClick(focus, Qt::Key_Escape);
            } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        frmOtherMenu* opened = nullptr;
        QPointer<masters::frmPvdList> list = openList(opened);
        QPointer<frmOtherMenu> other = opened;
        ASSERT_NE(list, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("事業所一覧"));
        EXPECT_FALSE(other->isVisible());
        EXPECT_FALSE(main->isVisible());
        // Left in the program's own event loop, which ends when its last
        // window closes.
        QTimer::singleShot(0, list, [&] {
            way.leave(list);
            QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
        });
        EXPECT_EQ(QApplication::exec(), 7) << "the program ended";
        ASSERT_FALSE(other.isNull());
        EXPECT_TRUE(other->isVisible()) << "その他メニュー is shown again";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(list.isNull()) << "the list is closed and gone";
        EXPECT_EQ(lastClosed.count(), 0) << "a window is left, so the program runs on";
        ASSERT_FALSE(other.isNull());
        other->close();
        EXPECT_TRUE(main->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(msgs.unexpected(), 0);
    EXPECT_EQ(ended(), 0);
}
