/*
 * Keeps an optional time of day behind a line edit and rebuilds the shown text from it. The base
 * class calls commitInput on Enter, on a navigation key and on leaving the field; accepted text
 * ends in setTime, which drops what the input pattern cannot show and emits changed only for a
 * different value.
 */
#include "platform/controls/ImTime.h"

#include "platform/controls/DateFormat.h"

#include <QKeyEvent>

namespace tvn::controls {

ImTime::ImTime(QWidget* parent)
    : InputField(parent)
{
    setImeMode(ImeMode::Closed);
}

std::optional<QTime> ImTime::normalised(std::optional<QTime> t) const
{
    // Without an s in the input pattern 10:15:42 is kept as 10:15:00, so two times that look alike
    // also compare as equal in setTime.
    if (t && !inputFormat_.contains(u's', Qt::CaseInsensitive))
        t = QTime(t->hour(), t->minute());
    return t;
}

void ImTime::setTime(std::optional<QTime> t)
{
    if (t && !t->isValid())
        t.reset();
    t = normalised(t);
    if (t == time_) {
        refreshText();
        return;
    }
    time_ = t;
    refreshText();
    emit changed();
}

void ImTime::setFormat(const QString& pattern)
{
    inputFormat_ = pattern;
    displayFormat_ = pattern;
    time_ = normalised(time_);
    refreshText();
}

void ImTime::setInputFormat(const QString& pattern)
{
    inputFormat_ = pattern;
    time_ = normalised(time_);
    refreshText();
}

void ImTime::setDisplayFormat(const QString& pattern)
{
    displayFormat_ = pattern;
    refreshText();
}

QString ImTime::editText() const
{
    return time_ ? formatTime(*time_, inputFormat_) : QString();
}

QString ImTime::displayText() const
{
    return time_ ? formatTime(*time_, displayFormat_) : QString();
}

bool ImTime::commitInput()
{
    if (isReadOnly())
        return true;
    const QString typed = text().trimmed();
    // Text still in either form is not parsed, so a display pattern that shows less than the value
    // holds cannot cut the value down.
    if (typed == editText() || typed == displayText())
        return true;
    if (typed.isEmpty()) {
        setTime(std::nullopt);
        return true;
    }
    const auto t = parseTimeInput(typed);
    if (!t) {
        refreshText();
        return false;
    }
    setTime(t);
    return true;
}

void ImTime::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier && !isReadOnly()) {
        setTime(std::nullopt);
        return;
    }
    InputField::keyPressEvent(e);
}

} // namespace tvn::controls

#include "moc_ImTime.cpp"
