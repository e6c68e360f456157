/*
 * Holds a date or nothing, and turns it to and from text by two patterns, one for editing and one
 * for display. Typed text goes through commitInput, and the keys and the calendar hand over dates;
 * they meet in setDate, which normalises the date, checks the range and emits changed() only for a
 * new value. The calendar popup exists only while it is open, and popup_ tells whether it is.
 */
#include "platform/controls/ImDate.h"

#include "platform/controls/DateFormat.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tvn::controls {

ImDate::ImDate(QWidget* parent)
    : InputField(parent)
    , inputFormat_(QStringLiteral("gee/mm/dd"))
    , displayFormat_(QStringLiteral("ggg ee年mm月dd日"))
{
    setToolTip(QStringLiteral("F2キーで内容クリア、F3キーで今日の日付、F4キーでカレンダーを表示します"));
}

// With an input pattern that has no day, 2024-05-17 becomes 2024-05-01, so two dates in one month
// compare equal in setDate.
std::optional<QDate> ImDate::normalised(std::optional<QDate> d) const
{
    if (d && !patternHasDay(inputFormat_))
        d = QDate(d->year(), d->month(), 1);
    return d;
}

bool ImDate::setDate(std::optional<QDate> d)
{
    // An invalid QDate counts as no date, so it empties the field instead of being refused.
    if (d && !d->isValid())
        d.reset();
    d = normalised(d);
    // An end of the range that is not a valid date sets no limit on that side. A refusal puts the
    // text of the held date back.
    if (d && ((min_.isValid() && *d < min_) || (max_.isValid() && *d > max_))) {
        refreshText();
        return false;
    }
    if (d == date_) {
        refreshText();
        return true;
    }
    date_ = d;
    refreshText();
    emit changed();
    return true;
}

void ImDate::setFormat(const QString& pattern)
{
    inputFormat_ = pattern;
    displayFormat_ = pattern;
    // The day dropped here is lost: a later pattern with a day shows the 1st.
    date_ = normalised(date_);
    refreshText();
}

void ImDate::setInputFormat(const QString& pattern)
{
    inputFormat_ = pattern;
    date_ = normalised(date_);
    refreshText();
}

void ImDate::setDisplayFormat(const QString& pattern)
{
    displayFormat_ = pattern;
    refreshText();
}

void ImDate::setRange(const QDate& min, const QDate& max)
{
    min_ = min;
    max_ = max;
}

QString ImDate::editText() const
{
    return date_ ? formatDate(*date_, inputFormat_) : QString();
}

QString ImDate::displayText() const
{
    return date_ ? formatDate(*date_, displayFormat_) : QString();
}

QString ImDate::defaultEra() const
{
    // Era-less input counts in the era of the value shown, else of today.
    const QDate ref = date_ ? *date_ : Clock::now().date();
    const Era* era = eraOf(ref);
    return era ? era->name : QString();
}

bool ImDate::commitInput()
{
    if (isReadOnly())
        return true;
    const QString typed = text().trimmed();
    // Unchanged text is not parsed again, so a display pattern that shows less than the whole date
    // cannot alter the value.
    if (typed == editText() || (!hasFocus() && typed == displayText()))
        return true;
    if (typed.isEmpty()) {
        setDate(std::nullopt);
        return true;
    }
    auto d = parseDateInput(typed, inputFormat_, defaultEra());
    if (!d) // a display-form text put back by the user reads too
        d = parseDateInput(typed, displayFormat_, defaultEra());
    if (!d) {
        refreshText();
        return false;
    }
    return setDate(d);
}

void ImDate::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() == Qt::NoModifier && !isReadOnly()) {
        switch (e->key()) {
        case Qt::Key_F2:
            setDate(std::nullopt);
            selectAll();
            return;
        case Qt::Key_F3:
            setDate(Clock::now().date());
            selectAll();
            return;
        case Qt::Key_F4:
            showCalendar();
            return;
        default:
            break;
        }
    }
    InputField::keyPressEvent(e);
}

QCalendarWidget* ImDate::calendar() const
{
    return popup_ ? popup_->findChild<QCalendarWidget*>() : nullptr;
}

void ImDate::showCalendar()
{
    if (popup_ || isReadOnly())
        return;
    // Typed text is taken in first, so the calendar opens on it; when it is refused, the calendar
    // opens on the date held before.
    if (!commitInput())
        QApplication::beep();
    popup_ = new QWidget(this, Qt::Popup);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* cal = new QCalendarWidget(popup_);
    cal->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setSelectedDate(date_ ? *date_ : Clock::now().date());
    if (min_.isValid())
        cal->setMinimumDate(min_);
    if (max_.isValid())
        cal->setMaximumDate(max_);
    layout->addWidget(cal);
    // One choice may raise both activated and clicked; the second setDate then finds the same date
    // and emits nothing.
    connect(cal, &QCalendarWidget::activated, this, [this](QDate d) {
        setDate(d);
        if (popup_)
            popup_->close();
    });
    connect(cal, &QCalendarWidget::clicked, this, [this](QDate d) {
        setDate(d);
        if (popup_)
            popup_->close();
    });
    // Closing deletes the popup, and clearing the pointer here lets showCalendar open a new one.
    connect(popup_, &QObject::destroyed, this, [this] {
        popup_ = nullptr;
        refreshText();
    });
    popup_->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        if (pos.y() + popup_->height() > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // The inner max keeps the upper bound from falling below the lower one when the popup is
        // wider than the screen, as std::clamp requires.
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - popup_->width())));
    }
    popup_->move(pos);
    popup_->show();
    cal->setFocus(Qt::PopupFocusReason);
}

} // namespace tvn::controls

#include "moc_ImDate.cpp"
