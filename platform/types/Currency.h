#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

namespace tvn {

// How a calculation drops the digits it cannot keep. Every money calculation
// names one of these; there is no implicit rounding anywhere.
enum class Rounding {
    TowardZero, // truncation: the long-term-care claim amounts
    HalfAwayFromZero, // 2.5 -> 3, -2.5 -> -3: units, medical shares, RoundCur
    HalfEven, // banker's rounding, as the Currency arithmetic of VB
    Floor,
    Ceiling,
};

// Integer division of a by b (b != 0) with the given rounding of the quotient.
std::int64_t divideRounded(__int128 a, __int128 b, Rounding r);

// A money amount: fixed point with four decimals (an int64 of 1/10,000).
// There is no constructor from double; fromDouble() says that it rounds.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { return Currency(raw); }
    // Whole amount; throws std::overflow_error outside the currency range.
    static Currency fromInt(std::int64_t whole);
    // Rounds to four decimals, half away from zero; throws std::overflow_error
    // outside the range (about ±922 trillion) and for NaN.
    static Currency fromDouble(double v);
    // Exact decimal text: optional sign, digits, optional "." and digits (more
    // than four decimals are rounded half away from zero). Blanks around are
    // allowed. nullopt for anything else or out of range.
    static std::optional<Currency> parse(QStringView text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    // Shortest decimal form with "." ("12", "-1.5", "3.1416").
    QString toString() const;
    bool isZero() const { return raw_ == 0; }

    // Whole amounts with the named rounding.
    Currency rounded(Rounding r) const { return rounded(0, r); }
    // Keeps `decimals` (0..4) decimal places with the named rounding.
    Currency rounded(int decimals, Rounding r) const;
    // The whole part, toward zero, as an integer.
    std::int64_t wholePart() const { return raw_ / Scale; }

    // this * num / den, computed exactly and rounded to four decimals.
    Currency mulDiv(std::int64_t num, std::int64_t den, Rounding r) const;
    // this * other, exact product rounded to four decimals.
    Currency times(Currency other, Rounding r) const;

    Currency operator-() const { return fromRawChecked(-__int128(raw_)); }
    Currency operator+(Currency o) const { return fromRawChecked(__int128(raw_) + o.raw_); }
    Currency operator-(Currency o) const { return fromRawChecked(__int128(raw_) - o.raw_); }
    Currency operator*(std::int64_t n) const { return fromRawChecked(__int128(raw_) * n); }
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    friend constexpr auto operator<=>(Currency, Currency) = default;
    friend constexpr bool operator==(Currency, Currency) = default;

private:
    constexpr explicit Currency(std::int64_t raw)
        : raw_(raw)
    {
    }
    static Currency fromRawChecked(__int128 raw);
    std::int64_t raw_ = 0;
};

// The named roundings of money rules. Each rule has one function; a caller
// that needs a rule calls it, never an equivalent of its own.

// Yen truncation: the fraction of a yen dropped toward zero (Fix). The rule
// of the long-term-care claim amounts at every step (the claim totals, the
// totals grid's unit-to-yen, the burden estimate, the invoice totals, the
// patients' bills' amounts over the limit) and of the receipt's tax of a
// line.
Currency yenTowardZero(Currency amount);

// Ten-yen rounding of the medical statement's burdens: whole tens, half away
// from zero (1235 -> 1240, -1235 -> -1240, -1234 -> -1230).
Currency tensHalfAwayFromZero(Currency amount);

// Ten-yen rounding of the receipt's patient share: a count of tens that has a
// fraction gets 0.5 added and is then truncated toward zero, as stated for
// negative amounts too (1234.56 -> 1230, 1235 -> 1240, -1234 -> -1220).
Currency tensAddHalfTowardZero(Currency amount);

} // namespace tvn
