#include "platform/win/WindowsHabitsUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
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

// A key pressed and released on the widget as Qt delivers it once no
// shortcut took it: its code, its modifiers and the character it types.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

// Counts the key presses that reach the widget it watches (a widget's own
// filter runs after the application's).
struct KeySpy : QObject {
    QList<QKeyCombination> pressed;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            pressed << static_cast<QKeyEvent*>(event)->keyCombination();
        return false;
    }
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

// Every kind of field of the screens, each focused in turn: Alt and a key
// leaves its text as it was, while the same key without Alt types.
TEST(AltLetterNeverTypes, NoFieldTakesTheCharacter)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit(QStringLiteral("abc"));
    auto* memo = new QPlainTextEdit(QStringLiteral("abc"));
    auto* spin = new QSpinBox;
    spin->setRange(0, 9999);
    spin->setValue(12);
    auto* editable = new QComboBox;
    editable->setEditable(true);
    editable->setEditText(QStringLiteral("abc"));
    auto* list = new QComboBox;
    list->addItems({ QStringLiteral("abc"), QStringLiteral("sss") });
    auto* grid = new QTableWidget(1, 1);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("abc")));
    for (QWidget* w : std::initializer_list<QWidget*> { line, memo, spin, editable, list, grid })
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->editItem(grid->item(0, 0));
    auto* cellEditor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);

    const struct {
        const char* name;
        QWidget* field;
        char key; // a key the field takes as typed
        std::function<QString()> text;
    } fields[] = {
        { "line edit", line, 's', [&] { return line->text(); } },
        { "multi-line text", memo, 's', [&] { return memo->toPlainText(); } },
        { "spin box", spin, '7', [&] { return spin->text(); } },
        { "editable combo", editable, 's', [&] { return editable->currentText(); } },
        { "list combo", list, 's', [&] { return list->currentText(); } },
        { "grid cell editor", cellEditor, 's', [&] { return cellEditor->text(); } },
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        f.field->setFocus();
        const QString before = f.text();
        const auto key = Qt::Key(QChar::toUpper(f.key));
        const QString typed(QChar::fromLatin1(f.key));
        press(f.field, key, Qt::AltModifier, typed);
        press(f.field, key, Qt::AltModifier | Qt::ShiftModifier, typed.toUpper());
        press(f.field, Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
        EXPECT_EQ(f.text(), before);
        press(f.field, key, Qt::NoModifier, typed);
        EXPECT_NE(f.text(), before) << "the key itself types";
    }
}

// Only Alt with a character is dropped: AltGr (Alt with Ctrl) types, keys
// without a character reach the field, Alt+Down opens a list, and an open
// menu still takes Alt and a letter as its own.
TEST(AltLetterNeverTypes, OtherKeysPassAsBefore)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit;
    auto* list = new QComboBox;
    list->addItems({ QStringLiteral("一"), QStringLiteral("二") });
    layout->addWidget(line);
    layout->addWidget(list);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    line->setFocus();
    press(line, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    EXPECT_EQ(line->text(), QStringLiteral("@")) << "AltGr+Q types @ on a German keyboard";

    KeySpy spy;
    line->installEventFilter(&spy);
    for (const QKeyCombination k : { QKeyCombination(Qt::AltModifier, Qt::Key_F4),
             QKeyCombination(Qt::AltModifier, Qt::Key_Alt), QKeyCombination(Qt::AltModifier, Qt::Key_Left),
             QKeyCombination(Qt::AltModifier, Qt::Key_Return) })
        press(line, k.key(), k.keyboardModifiers());
    EXPECT_EQ(spy.pressed.size(), 4);

    list->setFocus();
    press(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(list->view()->isVisible()) << "Alt+Down opens the list";
    list->hidePopup();

    QMenu menu;
    int saved = 0;
    QObject::connect(menu.addAction(QStringLiteral("保存(&S)")), &QAction::triggered, [&] { ++saved; });
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    press(&menu, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    EXPECT_EQ(saved, 1) << "the menu's own letter";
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
