/*
 * Runs the life cycle that derived fields plug into: commitInput reads the typed text, and
 * refreshText then shows editText or displayText depending on the focus. Enter, navigation keys
 * and the loss of focus all commit before the text is shown again, with a beep when the text is
 * refused. The caption is painted into a left text margin reserved for it.
 */
#include "platform/controls/InputField.h"

#include "platform/controls/Navigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tvn::controls {

InputField::InputField(QWidget* parent)
    : QLineEdit(parent)
{
}

void InputField::setCaption(const QString& caption)
{
    caption_ = caption;
    const QMargins m = textMargins();
    setTextMargins(caption_.isEmpty() ? 0 : captionWidth(), m.top(), m.right(), m.bottom());
    updateGeometry();
    update();
}

int InputField::captionWidth() const
{
    return fontMetrics().horizontalAdvance(caption_) + 4;
}

void InputField::setEnterNavigation()
{
    nextKeys_ = { QKeyCombination(Qt::Key_Return) };
    previousKeys_ = { QKeyCombination(Qt::ShiftModifier, Qt::Key_Return) };
}

QSize InputField::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    if (!caption_.isEmpty())
        s.rwidth() += captionWidth();
    return s;
}

bool InputField::commit()
{
    const bool ok = commitInput();
    refreshText();
    return ok;
}

void InputField::refreshText()
{
    const QString t = hasFocus() ? editText() : displayText();
    // QLineEdit::setText moves the cursor and drops the selection and the undo history, so equal
    // text is left alone.
    if (t != text())
        QLineEdit::setText(t);
}

bool InputField::navigate(QKeyEvent* e)
{
    const bool next = matchesKey(nextKeys_, e);
    const bool previous = !next && matchesKey(previousKeys_, e);
    if (!next && !previous)
        return false;
    // Left and Right keep moving the cursor inside the text.
    if (e->key() == Qt::Key_Left && (cursorPosition() > 0 || hasSelectedText()))
        return false;
    if (e->key() == Qt::Key_Right && (cursorPosition() < text().size() || hasSelectedText()))
        return false;
    if (!commitInput())
        QApplication::beep();
    // Puts the value's text back before the focus moves: focusOutEvent commits again and would
    // otherwise meet the refused text a second time.
    refreshText();
    moveFocus(this, next);
    return true;
}

void InputField::keyPressEvent(QKeyEvent* e)
{
    if (navigate(e)) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The value is read before QLineEdit handles the key and emits returnPressed, so slots
        // find the new value.
        if (!commitInput())
            QApplication::beep();
        refreshText();
    }
    QLineEdit::keyPressEvent(e);
}

void InputField::focusInEvent(QFocusEvent* e)
{
    refreshText();
    QLineEdit::focusInEvent(e);
}

void InputField::focusOutEvent(QFocusEvent* e)
{
    // A popup of the field itself (the calendar) keeps the input as it is.
    if (e->reason() != Qt::PopupFocusReason) {
        if (!commitInput())
            QApplication::beep();
    }
    QLineEdit::focusOutEvent(e);
    // Qt has already taken the focus away here, so hasFocus is false and the display form is
    // shown.
    if (e->reason() != Qt::PopupFocusReason)
        refreshText();
}

void InputField::paintEvent(QPaintEvent* e)
{
    QLineEdit::paintEvent(e);
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect content = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    // The text margin left of the input is the caption's place.
    const QRect captionRect(content.left(), content.top(), captionWidth(), content.height());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(captionRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

} // namespace tvn::controls

namespace tvn::controls {

void InputField::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    // QLineEdit takes the input method again when it becomes writable.
    if (e->type() == QEvent::ReadOnlyChange && imeMode(this) == ImeMode::Closed)
        setAttribute(Qt::WA_InputMethodEnabled, false);
}

} // namespace tvn::controls

#include "moc_InputField.cpp"
