/*
 * Moves the keyboard focus along a window's focus chain and decides which key events ask for such
 * a move. FieldNavigator does this for a widget from outside, as an event filter owned by that
 * widget.
 */
#include "platform/controls/Navigation.h"

#include <QKeyEvent>
#include <QWidget>

namespace tvn::controls {

namespace {

bool takesTabFocus(QWidget* w, QWidget* window)
{
    // The mask lets StrongFocus through and stops ClickFocus alone. A widget with a focus proxy is
    // passed over, since setFocus would land on the proxy instead.
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled()
        && w->isVisible() && !w->focusProxy();
}

Qt::Key normalKey(int key)
{
    return key == Qt::Key_Enter ? Qt::Key_Return : Qt::Key(key);
}

} // namespace

bool moveFocus(QWidget* from, bool next)
{
    if (!from)
        return false;
    QWidget* window = from->window();
    QWidget* w = from;
    // The focus chain is circular; one round at most.
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return false;
        if (takesTabFocus(w, window)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool matchesKey(const QList<QKeyCombination>& keys, const QKeyEvent* e)
{
    // The keypad's Enter arrives as Key_Enter with the keypad flag; both differences are removed,
    // so it matches a Return entry. Shift still counts.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    for (const QKeyCombination& k : keys)
        if (normalKey(k.key()) == normalKey(e->key())
            && (k.keyboardModifiers() & ~Qt::KeypadModifier) == mods)
            return true;
    return false;
}

FieldNavigator::FieldNavigator(QWidget* owner)
    : QObject(owner)
{
    owner->installEventFilter(this);
}

FieldNavigator* FieldNavigator::install(
    QWidget* w, QList<QKeyCombination> nextKeys, QList<QKeyCombination> previousKeys)
{
    auto* n = new FieldNavigator(w);
    n->next_ = std::move(nextKeys);
    n->previous_ = std::move(previousKeys);
    return n;
}

FieldNavigator* FieldNavigator::installEnter(QWidget* w)
{
    return install(
        w, { QKeyCombination(Qt::Key_Return) }, { QKeyCombination(Qt::ShiftModifier, Qt::Key_Return) });
}

bool FieldNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* e = static_cast<QKeyEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    // A key in both lists moves on. The event is consumed even when moveFocus finds no target, so
    // the widget does not see the key.
    if (matchesKey(next_, e)) {
        moveFocus(w, true);
        return true;
    }
    if (matchesKey(previous_, e)) {
        moveFocus(w, false);
        return true;
    }
    return false;
}

} // namespace tvn::controls

#include "moc_Navigation.cpp"
