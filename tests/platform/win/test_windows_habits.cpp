#include "platform/win/WindowsHabitsUi.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

using namespace tvn;

namespace {

// A window with two buttons that count their presses; the second has the
// focus.
struct TwoButtons {
    explicit TwoButtons(QWidget* window)
    {
        auto* layout = new QVBoxLayout(window);
        first = new QPushButton(QStringLiteral("一"), window);
        second = new QPushButton(QStringLiteral("二"), window);
        layout->addWidget(first);
        layout->addWidget(second);
        QObject::connect(first, &QPushButton::clicked, [this] { ++firstPresses; });
        QObject::connect(second, &QPushButton::clicked, [this] { ++secondPresses; });
        window->show();
        window->activateWindow();
        second->setFocus();
    }
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    int firstPresses = 0;
    int secondPresses = 0;
};

QPoint workAreaCentre(const QWidget& w)
{
    return w.screen()->availableGeometry().center();
}

// Shows the window at the size, placed first at `at` when given.
void showSized(QWidget& w, QSize size, std::optional<QPoint> at = std::nullopt)
{
    w.resize(size);
    if (at)
        w.move(*at);
    w.show();
}

} // namespace

TEST(EnterPressesButton, OnAFocusedButtonOfAPlainWindow)
{
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int presses;
    };
    const Row rows[] = {
        { "Enter", Qt::Key_Return, Qt::NoModifier, false, 1 },
        { "the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1 },
        { "Shift+Enter is left to the window", Qt::Key_Return, Qt::ShiftModifier, false, 0 },
        { "Ctrl+Enter is left to the window", Qt::Key_Return, Qt::ControlModifier, false, 0 },
        { "a held key presses once", Qt::Key_Return, Qt::NoModifier, true, 0 },
        { "Space as before", Qt::Key_Space, Qt::NoModifier, false, 1 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget window;
        TwoButtons b(&window);
        if (r.key == Qt::Key_Space) {
            QTest::keyClick(b.second, r.key, r.modifiers);
        } else {
            QKeyEvent press(QEvent::KeyPress, r.key, r.modifiers, QString(), r.autoRepeat);
            QApplication::sendEvent(b.second, &press);
        }
        EXPECT_EQ(b.secondPresses, r.presses);
        EXPECT_EQ(b.firstPresses, 0);
    }
}

TEST(EnterPressesButton, DisabledButtonIsNotPressed)
{
    QWidget window;
    TwoButtons b(&window);
    b.second->setEnabled(false);
    QTest::keyClick(b.second, Qt::Key_Return);
    EXPECT_EQ(b.secondPresses, 0);
}

// In a dialog, Enter on a focused button presses that button, not the
// default one, also when the button is not an automatic default.
TEST(EnterPressesButton, InADialogTheFocusedButtonWinsOverTheDefault)
{
    QDialog dialog;
    TwoButtons b(&dialog);
    b.first->setDefault(true);
    b.second->setAutoDefault(false);
    b.second->setFocus();
    QTest::keyClick(b.second, Qt::Key_Return);
    EXPECT_EQ(b.secondPresses, 1);
    EXPECT_EQ(b.firstPresses, 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(WindowPlaces, APlainWindowOpensCentredAndComesBackWhereItWas)
{
    QWidget window;
    showSized(window, { 300, 200 });
    EXPECT_EQ(window.frameGeometry().center(), workAreaCentre(window));

    window.move(40, 30); // as the user would drag it
    window.hide();
    window.show();
    EXPECT_EQ(window.pos(), QPoint(40, 30));

    window.hide();
    window.move(70, 60); // placed by the program while hidden
    window.show();
    EXPECT_EQ(window.pos(), QPoint(70, 60));
}

TEST(WindowPlaces, AWindowPlacedBeforeItsFirstShowStaysThere)
{
    QWidget window;
    showSized(window, { 300, 200 }, QPoint(15, 25));
    EXPECT_EQ(window.pos(), QPoint(15, 25));
}

TEST(WindowPlaces, ADialogPlacesItselfThenComesBackWhereItWas)
{
    QWidget owner;
    showSized(owner, { 500, 400 }, QPoint(10, 10));
    QDialog dialog(&owner);
    showSized(dialog, { 200, 100 });
    EXPECT_EQ(dialog.geometry().center(), owner.geometry().center()) << "Qt centres a dialog on its owner";

    dialog.move(120, 90);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(120, 90));
}
