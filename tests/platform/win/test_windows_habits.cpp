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

// A window or dialog asked to be larger than the work area opens inside it,
// its title bar included; a minimum size is kept.
TEST(WindowPlaces, EveryWindowOpensInsideTheWorkArea)
{
    QWidget probe;
    const QRect area = probe.screen()->availableGeometry();
    const QSize tooLarge = area.size() + QSize(400, 300);

    QWidget window;
    showSized(window, tooLarge);
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "window";

    QWidget placed;
    showSized(placed, { 300, 200 }, area.bottomRight() - QPoint(100, 50));
    EXPECT_TRUE(area.contains(placed.frameGeometry())) << "placed off the corner";

    QWidget owner;
    showSized(owner, { 300, 200 });
    QDialog dialog(&owner);
    showSized(dialog, tooLarge);
    EXPECT_TRUE(area.contains(dialog.frameGeometry())) << "dialog";

    QWidget large;
    large.setMinimumSize(area.width() + 10, 100);
    showSized(large, { 10, 10 });
    EXPECT_EQ(large.width(), area.width() + 10) << "never below the minimum";
}

// The size a window is closed with (the user may have dragged its border)
// is the size the next window of its class and name opens at.
TEST(WindowPlaces, ASizeTheUserChoseIsKeptForTheNextWindowOfItsKind)
{
    const auto open = [](QWidget& w, const QString& name) {
        w.setObjectName(name);
        showSized(w, { 300, 200 });
    };
    {
        QWidget first;
        open(first, QStringLiteral("kept"));
        first.resize(360, 250); // as the user drags it
        first.close();
    }
    QWidget again;
    open(again, QStringLiteral("kept"));
    EXPECT_EQ(again.size(), QSize(360, 250));

    QWidget other;
    open(other, QStringLiteral("other"));
    EXPECT_EQ(other.size(), QSize(300, 200)) << "another window keeps its own size";

    QWidget fixed;
    fixed.setFixedSize(300, 200);
    open(fixed, QStringLiteral("kept"));
    EXPECT_EQ(fixed.size(), QSize(300, 200)) << "a fixed window keeps its size";

    {
        QWidget unnamed;
        showSized(unnamed, { 360, 250 });
        unnamed.close();
    }
    QWidget unnamedAgain;
    showSized(unnamedAgain, { 300, 200 });
    EXPECT_EQ(unnamedAgain.size(), QSize(300, 200)) << "windows without a name are not told apart";
}
