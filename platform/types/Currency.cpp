/*
 * Money arithmetic on int64 counts of 1/10,000, with intermediates widened to __int128 so that a
 * product stays exact until its single rounding. mulDiv(), times(), rounded() and parse() round
 * through divideRounded(); it and fromRawChecked() throw std::overflow_error for a result outside
 * int64 instead of wrapping. parse() turns that exception into nullopt, and fromDouble() turns
 * parse()'s nullopt back into the exception. The yen and ten-yen rules at the end build on the
 * same pieces.
 */
#include "platform/types/Currency.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tvn {

std::int64_t divideRounded(__int128 a, __int128 b, Rounding r)
{
    // With b positive, the sign of a alone tells the sign of the quotient, which the cases below
    // rely on even when q has truncated to 0.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b; // truncates toward zero
    __int128 rem = a % b;
    if (rem != 0) {
        const bool negative = a < 0;
        // Comparing twice the remainder with b finds the half without fractions: 25 / 10 leaves q
        // = 2 and rem = 5, and 10 == 10 is a tie, which HalfAwayFromZero takes to 3 and HalfEven
        // leaves at the even 2.
        const __int128 twice = (rem < 0 ? -rem : rem) * 2;
        switch (r) {
        case Rounding::TowardZero:
            break;
        case Rounding::HalfAwayFromZero:
            if (twice >= b)
                q += negative ? -1 : 1;
            break;
        case Rounding::HalfEven:
            if (twice > b || (twice == b && (q % 2 != 0)))
                q += negative ? -1 : 1;
            break;
        case Rounding::Floor:
            // Truncation has already moved a negative quotient up, so only that side needs a step:
            // -25 / 10 is -2 here and becomes -3.
            if (negative)
                q -= 1;
            break;
        case Rounding::Ceiling:
            if (!negative)
                q += 1;
            break;
        }
    }
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("Currency overflow");
    return std::int64_t(q);
}

Currency Currency::fromRawChecked(__int128 raw)
{
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("Currency overflow");
    return Currency(std::int64_t(raw));
}

Currency Currency::fromInt(std::int64_t whole)
{
    return fromRawChecked(__int128(whole) * Scale);
}

Currency Currency::fromDouble(double v)
{
    if (std::isnan(v))
        throw std::overflow_error("Currency overflow");
    // Round through the shortest decimal text of v so that 3.14159 gives
    // 3.1416 and 0.1 is exactly 0.1, as a decimal reading would.
    const QString text = QString::number(v, 'f', 6);
    // An infinity prints as letters, which parse() refuses, so it ends in the throw below.
    if (auto c = parse(text))
        return *c;
    throw std::overflow_error("Currency overflow");
}

std::optional<Currency> Currency::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // A whole part above the largest amount's is out of range whatever the
    // decimals say; refusing it as soon as it is reached keeps every product
    // below within __int128 (at most 10^15 * 10^18 * 10^4 < 2^127).
    constexpr __int128 maxWhole = std::numeric_limits<std::int64_t>::max() / Scale;
    __int128 whole = 0;
    int digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        whole = whole * 10 + (text[i].unicode() - u'0');
        if (whole > maxWhole)
            return std::nullopt;
        ++i;
        ++digits;
    }
    // Decimals after the 18th are dropped: they cannot decide a rounding half
    // away from zero at the fourth place (18 kept decimals below half stay
    // below half whatever follows).
    __int128 frac = 0; // in 1/10^decimals
    int decimals = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            if (decimals < 18) {
                frac = frac * 10 + (text[i].unicode() - u'0');
                ++decimals;
            }
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together: ".5" and "5." pass, while a lone sign or
    // point, or text left over, is refused.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    __int128 pow = 1;
    for (int d = 0; d < decimals; ++d)
        pow *= 10;
    // "-1.23456" gives whole 1, frac 23456 and pow 100000, so value is -123456; times Scale over
    // pow that is -12345.6, rounded to raw -12346.
    __int128 value = whole * pow + frac; // in 1/pow
    if (negative)
        value = -value;
    try {
        return Currency(divideRounded(value * Scale, pow, Rounding::HalfAwayFromZero));
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

QString Currency::toString() const
{
    const bool negative = raw_ < 0;
    // Negating as unsigned also gives the magnitude of the smallest int64, which has no positive
    // counterpart in int64.
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw_) : raw_;
    QString s = QString::number(mag / Scale);
    unsigned long long frac = mag % Scale;
    if (frac != 0) {
        // The zeros on the left hold the decimal place: raw 10050 leaves 50, padded to "0050" and
        // cut to "005", for "1.005".
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return negative ? u'-' + s : s;
}

Currency Currency::rounded(int decimals, Rounding r) const
{
    // unit is the raw value of the last kept place: for 2 decimals it is 100, so raw 12345 becomes
    // 123 and then 12300. Rounding up near the limit can leave the range, hence the checked
    // return.
    std::int64_t unit = 1;
    for (int d = decimals; d < 4; ++d)
        unit *= 10;
    return fromRawChecked(__int128(divideRounded(raw_, unit, r)) * unit);
}

Currency Currency::mulDiv(std::int64_t num, std::int64_t den, Rounding r) const
{
    if (den == 0)
        throw std::domain_error("Currency division by zero");
    return Currency(divideRounded(__int128(raw_) * num, den, r));
}

Currency Currency::times(Currency other, Rounding r) const
{
    // The product of two raw values counts 1/10^8, so one Scale is divided out: 1.5 * 2.5 is 15000
    // * 25000 / 10000 = 37500, or 3.75.
    return Currency(divideRounded(__int128(raw_) * other.raw_, Scale, r));
}

Currency yenTowardZero(Currency amount)
{
    return amount.rounded(Rounding::TowardZero);
}

Currency tensHalfAwayFromZero(Currency amount)
{
    return Currency::fromInt(
        divideRounded(__int128(amount.raw()), __int128(10) * Currency::Scale, Rounding::HalfAwayFromZero)
        * 10);
}

Currency tensAddHalfTowardZero(Currency amount)
{
    constexpr std::int64_t ten = 10 * Currency::Scale;
    const std::int64_t raw = amount.raw();
    // Whole tens must leave here, since adding half would shift negative ones: -1230 would become
    // -122.5 tens and truncate to -1220.
    if (raw % ten == 0)
        return amount;
    // Integer division truncates toward zero, as the rule asks.
    return Currency::fromInt(std::int64_t((__int128(raw) + ten / 2) / ten) * 10);
}

} // namespace tvn
