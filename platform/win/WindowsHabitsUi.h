#pragma once

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>

class QApplication;
class QCoreApplication;
class QWidget;

namespace tvn::win {

// Loads Qt's own Japanese texts (the standard buttons, the file dialog),
// whatever the machine's locale: the program speaks Japanese only. False,
// with a warning, when the translations are not installed.
bool loadQtJapanese(QCoreApplication* app);

// Enter (or the keypad's Enter) on a focused push button presses it, in
// every window, as on Windows; Qt's buttons outside dialogs react to Space
// only, and in dialogs Enter may go to the default button instead.
class EnterPressesButton : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Alt and a key that types a character presses a mnemonic and never types
// into a field, as on Windows. Qt hands such a key to the focused widget
// when no enabled shortcut took it (the mnemonic's button is disabled, or no
// button has the letter), and a line edit, a text editor, a spin box or a
// list box would take its character as typed; the key is dropped there, for
// every widget of the program. Alt with Ctrl is AltGr on some keyboards and
// types as before; keys without a character (Alt+Down, Alt+F4, Alt alone)
// pass untouched, and an open menu keeps its own letters.
class AltLetterNeverTypes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Where windows appear and how large. A window that is hidden and shown
// again comes back where it was (the user may have moved it meanwhile). A
// window shown for the first time that nobody placed opens centred on its
// screen; dialogs place themselves (on their owner, or centred on the screen
// without one). A window the program moves while it is hidden goes where it
// was moved. Whatever the place, every window and dialog opens inside its
// screen's work area, shrunk to it where the program asked for more (never
// below the window's minimum). The size a resizable, named window has when
// it is hidden or closed (the one the user dragged it to, if any) is kept
// for the program's run: the next window of the same class and name opens
// at that size.
class WindowPlaces : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QString, QSize> chosenSizes_;
};

// Moves the window so that the centre of its frame is the centre of its
// screen's work area.
void centreOnScreen(QWidget* window);
// Shrinks the window to its screen's work area (its frame included; never
// below its minimum size) and moves its frame inside the area.
void fitIntoWorkArea(QWidget* window);

// Installs, once, what Windows-trained staff expect of every window: the
// Japanese standard texts, Enter on buttons, Alt and a letter that never
// types, and the window places.
void installWindowsHabits(QApplication* app);

} // namespace tvn::win
