/*
 * Records the mode as a dynamic property on a widget and its descendants and sets the input-method
 * attribute and hints to match. A second property remembers whether a widget took the input method
 * before it was closed, so opening restores that state. Editors created after setImeMode has run
 * get the mode through inheritImeMode.
 */
#include "platform/controls/InputMethod.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

namespace tvn::controls {

namespace {

const char* const kModeProperty = "tvnImeMode"; // int(ImeMode) once set

const char* const kWasEnabledProperty = "tvnImeWasEnabled"; // before the first close

void applyOne(QWidget* w, ImeMode mode)
{
    w->setProperty(kModeProperty, int(mode));
    Qt::InputMethodHints hints = w->inputMethodHints();
    if (mode == ImeMode::Closed) {
        // Recorded once: a second close would find the attribute already off, and opening would
        // then restore false.
        if (!w->property(kWasEnabledProperty).isValid())
            w->setProperty(kWasEnabledProperty, w->testAttribute(Qt::WA_InputMethodEnabled));
        hints |= Qt::ImhLatinOnly | Qt::ImhNoPredictiveText;
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
    } else {
        hints &= ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
        // Only a widget that took the input method before it was closed
        // takes it again; buttons and frames stay without.
        const QVariant was = w->property(kWasEnabledProperty);
        if (was.isValid())
            w->setAttribute(Qt::WA_InputMethodEnabled, was.toBool());
    }
    w->setInputMethodHints(hints);
}

} // namespace

void setImeMode(QWidget* w, ImeMode mode)
{
    if (!w)
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool affectsFocus = focus && (focus == w || w->isAncestorOf(focus));
    // The composition is committed while the focus widget still takes the input method; applyOne
    // switches that off.
    if (affectsFocus && mode == ImeMode::Closed)
        QGuiApplication::inputMethod()->commit();
    applyOne(w, mode);
    for (QWidget* child : w->findChildren<QWidget*>())
        applyOne(child, mode);
    if (affectsFocus)
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

ImeMode imeMode(const QWidget* w)
{
    if (!w)
        return ImeMode::Open;
    const QVariant v = w->property(kModeProperty);
    if (v.isValid())
        return ImeMode(v.toInt());
    return ImeMode::Open;
}

void inheritImeMode(const QWidget* from, QWidget* editor)
{
    // Without a mode on the origin, the editor keeps what its own constructor chose.
    if (!from || !editor || !from->property(kModeProperty).isValid())
        return;
    applyOne(editor, imeMode(from));
}

} // namespace tvn::controls
