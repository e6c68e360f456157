#pragma once

#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"

#include <QString>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

namespace tvn {

// What a database field holds or is given: null, text, a whole number, a
// floating-point number, a currency amount, a date or a yes/no value.
class Value {
public:
    enum class Kind { Null, Text, Int, Double, Currency, Date, Bool };

    Value() = default; // null
    Value(std::nullptr_t) { }
    Value(const QString& s)
        : v_(s)
    {
    }
    Value(const char* utf8)
        : v_(QString::fromUtf8(utf8))
    {
    }
    Value(const char16_t* s)
        : v_(QString::fromUtf16(s))
    {
    }
    Value(int i)
        : v_(std::int64_t(i))
    {
    }
    Value(long i)
        : v_(std::int64_t(i))
    {
    }
    Value(long long i)
        : v_(std::int64_t(i))
    {
    }
    Value(double d)
        : v_(d)
    {
    }
    Value(tvn::Currency c)
        : v_(c)
    {
    }
    Value(tvn::DateTime d)
        : v_(d)
    {
    }
    Value(bool b)
        : v_(b)
    {
    }

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isNumber() const
    {
        return kind() == Kind::Int || kind() == Kind::Double || kind() == Kind::Currency;
    }
    bool isDate() const { return kind() == Kind::Date; }
    bool isBool() const { return kind() == Kind::Bool; }

    // The text form: a text is itself, a number its shortest decimal form
    // with ".", a yes/no value "True" or "False", a date "yyyy/mm/dd" (with
    // " h:nn:ss" when it has a time), null "".
    QString toString() const;
    // Numbers as they are; a text by the leading-number reading; a date as
    // its serial; True as -1; null as 0.
    double toDouble() const;
    std::int64_t toInt() const; // toDouble() rounded half to even, as CLng
    // Exact for texts, whole numbers and amounts; null gives 0.
    tvn::Currency toCurrency() const;
    // A date as itself, a number as a serial day (DateTime::fromSerial:
    // none outside the years 100 to 9999), a text parsed as a date; nullopt
    // when there is none.
    std::optional<tvn::DateTime> toDate() const;
    // Non-zero numbers and texts reading non-zero are true; null is false.
    bool toBool() const;

    const QString* textIf() const { return std::get_if<QString>(&v_); }

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

private:
    std::variant<std::monostate, QString, std::int64_t, double, tvn::Currency, tvn::DateTime, bool> v_;
};

// A double as a whole number of type T, cut toward zero as a cast cuts it
// (a caller that rounds does so first: std::round for halves away from
// zero, std::nearbyint for halves to even, std::floor downwards). A number
// beyond T, NaN and the infinities among them, is no whole number
// (nullopt), never a made-up one. The one rule for every double that
// becomes a whole number.
template <std::signed_integral T> std::optional<T> WholeNumber(double d)
{
    // -2^(n-1), T's least value, and 2^(n-1), one past its greatest, are
    // both exact doubles. Checked before the cast: a double beyond T has no
    // cast (and NaN fails every comparison).
    constexpr double least = double(std::numeric_limits<T>::min());
    if (!(std::trunc(d) >= least && d < -least))
        return std::nullopt;
    return T(d);
}

// The leading-number reading: every blank, tab and line feed is removed; then
// an optional sign, digits, an optional "." with digits and an optional
// exponent ("E" or "D") are taken, or "&H"/"&O" with hexadecimal or octal
// digits. Reading stops at the first character that does not fit; a text
// without a number gives 0. "1,234" reads 1, "12abc" 12, "1 2" 12.
double Val(QStringView text);

// A date as a field takes it: the date at midnight.
inline Value DateValue(const QDate& d)
{
    return Value(DateTime::fromDate(d));
}

// The same reading kept exact as a currency amount (rounded to four
// decimals half away from zero); throws std::overflow_error out of range.
tvn::Currency ValCur(QStringView text);

// The shortest decimal text of a double with "." ("12", "3.5", "1E+20").
QString numberText(double d);

} // namespace tvn
