#pragma once

class QEvent;
class QObject;
class QWidget;
class QAbstractButton;

namespace tvn::masters {

// The keys and clicks that the patient choosers share: in the list, Enter
// presses the pick button and Esc the close button; Enter in a search field
// takes what was typed and searches; Ctrl+Alt+click on the patient-number
// field switches the search between patient code and insured number (the
// field's tooltip says which). Answers whether the event was used up.
bool PatChooserEvent(QObject* watched, QEvent* event, const QWidget* list, QAbstractButton* pick,
    QAbstractButton* close, QAbstractButton* search, QWidget* idField);

} // namespace tvn::masters
