#pragma once

class QWidget;

namespace tvn {

// Opens (Japanese input allowed) or closes (Latin keys only) the input
// method of a window or control and of everything inside it; a grid passes
// the state on to the cell editors it opens later. Returns 0.
//
// On Linux a program cannot switch the input method's conversion mode on:
// "open" allows it, and the user turns conversion on with the input
// method's own key. "Closed" keeps the input method away from the control.
int SetIMEOpen(QWidget* window, bool open);

} // namespace tvn
