/*
 * Turns key and mouse presses on the patient chooser's widgets into button clicks or a switch of
 * the search setting. The caller hands in the widgets with each event; nothing is remembered here
 * between calls.
 */
#include "masters/PatChooserKeysUi.h"

#include "db/Settings.h"
#include "platform/controls/InputField.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tvn::masters {

bool PatChooserEvent(QObject* watched, QEvent* event, const QWidget* list, QAbstractButton* pick,
    QAbstractButton* close, QAbstractButton* search, QWidget* idField)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == list) {
            if (enter) {
                pick->click();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                close->click();
                return true;
            }
        } else if (enter) {
            // click() signals at once, so the typed text has to be committed before it.
            if (auto* field = qobject_cast<controls::InputField*>(watched))
                field->commit();
            search->click();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == idField) {
        const Qt::KeyboardModifiers mods = static_cast<QMouseEvent*>(event)->modifiers();
        // Control falls through to the false below, so the field still receives this mouse press.
        if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier) && !(mods & Qt::ShiftModifier))
            idField->setToolTip(db::SetSearchByInsdNo());
    }
    return false;
}

} // namespace tvn::masters
