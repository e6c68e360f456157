/*
 * Keeps an exact decimal or nothing, and guards it in two stages: a validator limits which
 * characters can be typed, then setValue checks range and decimals through fits() unless the owner
 * does that. Typed text arrives by commitInput, and steps from keys and wheel by stepBy, which
 * commits the typed text first. The text shown is rebuilt from the value by plain(), with
 * separators added for display only.
 */
#include "platform/controls/ImNumber.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QWheelEvent>

namespace tvn::controls {

ImNumber::ImNumber(QWidget* parent)
    : InputField(parent)
    , min_(Currency::fromInt(-999999999))
    , max_(Currency::fromInt(999999999))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setImeMode(ImeMode::Closed);
    updateValidator();
}

// Checks the form only, not the range: with two decimals and a minimum of 0 it takes "1,234.56"
// but neither "-1" nor "1.234". It depends on the minimum, the decimals and the owner's check, so
// the setters of these call it again.
void ImNumber::updateValidator()
{
    const QString sign = min_ < Currency() || ownerChecksRange_ ? QStringLiteral("-?") : QString();
    const int places = ownerChecksRange_ ? 4 : decimals_;
    const QString fraction = places > 0 ? QStringLiteral("(\\.[0-9]{0,%1})?").arg(places) : QString();
    delete validator();
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(u'^' + sign + "[0-9,]*" + fraction + u'$'), this));
}

void ImNumber::setDecimals(int places)
{
    decimals_ = std::clamp(places, 0, 4);
    updateValidator();
    refreshText();
}

void ImNumber::setRange(Currency min, Currency max)
{
    min_ = min;
    max_ = max;
    updateValidator();
}

void ImNumber::setThousandsSeparator(bool on)
{
    thousands_ = on;
    refreshText();
}

void ImNumber::setSpin(std::optional<Currency> step, bool wrap)
{
    step_ = step;
    wrap_ = wrap;
}

void ImNumber::setOwnerChecksRange(bool on)
{
    ownerChecksRange_ = on;
    updateValidator();
}

bool ImNumber::fits(const Currency& v) const
{
    // Cutting to the kept decimals must change nothing: with two decimals 12.34 fits, while 12.345
    // is cut to 12.34 and so does not.
    return !(v < min_ || v > max_ || v.rounded(decimals_, Rounding::TowardZero) != v);
}

bool ImNumber::setValue(std::optional<Currency> v)
{
    if (v && !ownerChecksRange_ && !fits(*v)) {
        refreshText();
        return false;
    }
    if (v == value_) {
        refreshText();
        return true;
    }
    value_ = v;
    refreshText();
    emit changed();
    return true;
}

QString ImNumber::plain(Currency v) const
{
    // Shows `decimals_` places, and more where the value has them (a value
    // the owner checks).
    const std::int64_t raw = v.raw();
    const std::int64_t whole = raw / Currency::Scale;
    QString s = QString::number(whole < 0 ? -whole : whole);
    const std::int64_t frac = (raw < 0 ? -raw : raw) % Currency::Scale;
    int places = decimals_;
    while (places < 4 && v.rounded(places, Rounding::TowardZero) != v)
        ++places;
    if (places > 0)
        s += u'.' + QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0')).left(places);
    // The sign comes from the raw amount because the whole part of -0.5 is 0 and has lost it; with
    // two decimals this gives "-0.50".
    return raw < 0 ? u'-' + s : s;
}

QString groupThousands(QString s)
{
    // The sign is set aside so that "-123" does not become "-,123".
    const bool neg = s.startsWith(u'-');
    if (neg)
        s.remove(0, 1);
    qsizetype end = s.indexOf(u'.');
    if (end < 0)
        end = s.size();
    // Going from right to left keeps the positions still to come valid: "1234567" gets a comma at
    // 4, then at 1. Stopping at 0 avoids a leading comma.
    for (qsizetype i = end - 3; i > 0; i -= 3)
        s.insert(i, u',');
    return neg ? u'-' + s : s;
}

QString ImNumber::editText() const
{
    return value_ ? plain(*value_) : QString();
}

QString ImNumber::displayText() const
{
    if (!value_)
        return {};
    const QString s = plain(*value_);
    return thousands_ ? groupThousands(s) : s;
}

bool ImNumber::commitInput()
{
    if (isReadOnly())
        return true;
    QString typed = text().trimmed();
    if (typed == editText() || typed == displayText())
        return true;
    typed.remove(u',');
    // The validator lets a lone "-" through as the start of a number; left like that, it empties
    // the field.
    if (typed.isEmpty() || typed == u"-") {
        setValue(std::nullopt);
        return true;
    }
    auto v = Currency::parse(typed);
    if (!v || !setValue(v)) {
        refreshText();
        return false;
    }
    return true;
}

void ImNumber::stepBy(int direction)
{
    if (!step_ || direction == 0 || isReadOnly())
        return;
    if (!commitInput())
        QApplication::beep();
    // The value is read only after this signal, so a change made by a handler is the base of the
    // step. An empty field counts from 0.
    emit stepRequested(direction);
    const Currency base = value_.value_or(Currency());
    Currency next = direction > 0 ? base + *step_ : base - *step_;
    bool wrapped = false;
    // In a range of 1 to 12 with step 1, Up at 12 gives 13, which becomes 1 with wrap on and 12
    // without. In the second case the value does not change, yet stepped is still emitted, with
    // wrapped false.
    if (next > max_) {
        next = wrap_ ? min_ : max_;
        wrapped = wrap_;
    } else if (next < min_) {
        next = wrap_ ? max_ : min_;
        wrapped = wrap_;
    }
    setValue(next);
    selectAll();
    emit stepped(direction > 0 ? 1 : -1, wrapped);
}

void ImNumber::keyPressEvent(QKeyEvent* e)
{
    if (step_ && e->modifiers() == Qt::NoModifier && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        stepBy(e->key() == Qt::Key_Up ? 1 : -1);
        e->accept();
        return;
    }
    InputField::keyPressEvent(e);
}

void ImNumber::wheelEvent(QWheelEvent* e)
{
    // Without the focus the wheel goes to the base class, so scrolling past the field does not
    // step its value.
    if (step_ && hasFocus() && e->angleDelta().y() != 0) {
        stepBy(e->angleDelta().y() > 0 ? 1 : -1);
        e->accept();
        return;
    }
    InputField::wheelEvent(e);
}

} // namespace tvn::controls

#include "moc_ImNumber.cpp"
