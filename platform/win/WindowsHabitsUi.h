#pragma once

#include <QObject>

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

// Where windows appear. A window that is hidden and shown again comes back
// where it was (the user may have moved it meanwhile). A window shown for
// the first time that nobody placed opens centred on its screen; dialogs
// place themselves (on their owner, or centred on the screen without one).
// A window the program moves while it is hidden goes where it was moved.
class WindowPlaces : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Moves the window so that the centre of its frame is the centre of its
// screen's work area.
void centreOnScreen(QWidget* window);

// Installs, once, what Windows-trained staff expect of every window: the
// Japanese standard texts, Enter on buttons and the window places.
void installWindowsHabits(QApplication* app);

} // namespace tvn::win
