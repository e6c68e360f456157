#pragma once

class QWidget;

namespace tvn::controls {

// Whether a field takes Japanese input through the input method (IBus,
// Fcitx ...) or plain Latin keys only.
//
// Qt lets a program allow or refuse the input method for a widget and pass
// hints to it; it cannot switch the input method's own conversion mode.
// So "open" allows Japanese input (the user turns conversion on with the
// input method's own key, as 半角/全角), and "closed" takes the keys
// directly, with the Latin-only hints kept for input methods that read them.
enum class ImeMode {
    Open, // Japanese input allowed
    Closed, // Latin only
};

// Sets the mode of w and of every widget inside it. A text being composed
// in a widget that closes is committed first. Grids pass the mode on to the
// editors they open later.
void setImeMode(QWidget* w, ImeMode mode);
// The mode last set on w (Open when none was set and w takes the input
// method).
ImeMode imeMode(const QWidget* w);
// Gives a widget created inside `from` (a cell editor) the mode of `from`.
void inheritImeMode(const QWidget* from, QWidget* editor);

} // namespace tvn::controls
