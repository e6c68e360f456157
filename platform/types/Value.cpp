#include "platform/types/Value.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace tvn {

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString compact(QStringView text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            s += c;
    return s;
}

// Length of the decimal number at the start of s (0 when none).
qsizetype decimalPrefix(const QString& s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype mantStart = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    const qsizetype mantLen = i - mantStart;
    // A mantissa needs at least one digit: "5." and ".5" pass, while "." and "-" count as no
    // number.
    if (mantLen == 0 || (mantLen == 1 && s[mantStart] == u'.'))
        return 0;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        // The exponent is taken just when a digit follows it, so "12E+" stops at length 2 and
        // reads as 12.
        if (j > expStart)
            i = j;
    }
    return i;
}

std::optional<double> radixNumber(const QString& s)
{
    if (s.size() < 2 || s[0] != u'&')
        return std::nullopt;
    const QChar k = s[1].toUpper();
    int base = k == u'H' ? 16 : k == u'O' ? 8 : 0;
    if (base == 0)
        return std::nullopt;
    qsizetype i = 2;
    std::uint64_t v = 0;
    qsizetype n = 0;
    for (; i < s.size(); ++i) {
        // This isDigit is QChar's own, which accepts full-width digits as well, unlike the ASCII
        // helper above. An 8 in an octal number ends the reading: "&O18" gives 1.
        const int d = s[i].isDigit() ? s[i].digitValue()
            : (base == 16 && s[i].toUpper() >= u'A' && s[i].toUpper() <= u'F')
            ? s[i].toUpper().unicode() - u'A' + 10
            : -1;
        if (d < 0 || d >= base)
            break;
        v = v * base + d;
        ++n;
    }
    if (n == 0)
        return 0.0;
    // &H and &O numbers of up to 16 bits are Integers and read signed, as in VB.
    if (v <= 0xFFFF && (base == 16 ? n <= 4 : v <= 0177777) && v >= 0x8000)
        return double(std::int64_t(v) - 0x10000);
    // With bit 31 set the number reads as a signed 32-bit Long, so "&HFFFFFFFF" gives -1. A fifth
    // hexadecimal digit escapes the 16-bit rule: "&H8000" is -32768 but "&H08000" is 32768.
    if (v <= 0xFFFFFFFFULL && v >= 0x80000000ULL)
        return double(std::int64_t(v) - 0x100000000LL);
    return double(v);
}
}

QString numberText(double d)
{
    // The bound keeps the cast within long long; larger whole numbers take the general form below.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<long long>(d));
    // Fifteen digits hide the binary tail, so 0.1 + 0.2 shows as "0.3".
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e')) {
        // VB writes 1E+20 and 1E-05.
        s.replace(u'e', u'E');
    }
    return s;
}

double Val(QStringView text)
{
    // The usual case, a short run of digits ("2", "13"), read at once: the
    // codes of every recorded service are read as numbers.
    if (text.size() <= 15) {
        // Fifteen digits at most keep whole below 10^15, which a double holds exactly. Empty text
        // ends the loop at once and gives 0.
        std::int64_t whole = 0;
        qsizetype i = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            whole = whole * 10 + (text[i].unicode() - u'0');
        if (i == text.size())
            return double(whole);
    }
    const QString s = compact(text);
    // Tried before the decimal reading, which finds no digit at the "&" and would give 0.
    if (auto r = radixNumber(s))
        return *r;
    const qsizetype n = decimalPrefix(s);
    if (n == 0)
        return 0.0;
    QString num = s.left(n);
    num.replace(u'D', u'E').replace(u'd', u'E');
    return num.toDouble();
}

Currency ValCur(QStringView text)
{
    const QString s = compact(text);
    if (auto r = radixNumber(s))
        return Currency::fromDouble(*r);
    const qsizetype n = decimalPrefix(s);
    if (n == 0)
        return Currency();
    const QString num = s.left(n);
    // A number that parse accepts never passes through a double, which keeps its decimals exact.
    if (auto c = Currency::parse(num))
        return *c;
    return Currency::fromDouble(Val(num)); // exponent form, or out of range (throws)
}

QString Value::toString() const
{
    // kind() is the variant's index, so each std::get below fits just as long as Kind lists its
    // names in the order of v_'s types.
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return std::get<QString>(v_);
    case Kind::Int:
        return QString::number(std::get<std::int64_t>(v_));
    case Kind::Double:
        return numberText(std::get<double>(v_));
    case Kind::Currency:
        return std::get<tvn::Currency>(v_).toString();
    case Kind::Date: {
        const DateTime d = std::get<DateTime>(v_);
        QString s = d.date().toString(QStringLiteral("yyyy/MM/dd"));
        if (d.hasTime())
            s += u' ' + d.time().toString(QStringLiteral("H:mm:ss"));
        return s;
    }
    case Kind::Bool:
        return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

double Value::toDouble() const
{
    switch (kind()) {
    case Kind::Null:
        return 0;
    case Kind::Text:
        return Val(std::get<QString>(v_));
    case Kind::Int:
        return double(std::get<std::int64_t>(v_));
    case Kind::Double:
        return std::get<double>(v_);
    case Kind::Currency:
        return std::get<tvn::Currency>(v_).toDouble();
    case Kind::Date:
        return std::get<DateTime>(v_).serial();
    case Kind::Bool:
        return std::get<bool>(v_) ? -1 : 0;
    }
    return 0;
}

std::int64_t Value::toInt() const
{
    // Returned directly because a double can't hold every whole number beyond 2^53.
    if (kind() == Kind::Int)
        return std::get<std::int64_t>(v_);
    // Divides the raw amount in integers, so 2.5 gives 2 and 3.5 gives 4 with no double in
    // between.
    if (kind() == Kind::Currency)
        return divideRounded(std::get<tvn::Currency>(v_).raw(), Currency::Scale, Rounding::HalfEven);
    // The default FP mode rounds half to even.
    const std::optional<std::int64_t> n = WholeNumber<std::int64_t>(std::nearbyint(toDouble()));
    // NaN, the infinities and numbers beyond 64 bits end here, such as the text "1E30".
    if (!n)
        throw std::overflow_error("overflow");
    return *n;
}

Currency Value::toCurrency() const
{
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return ValCur(std::get<QString>(v_));
    case Kind::Int:
        return Currency::fromInt(std::get<std::int64_t>(v_));
    case Kind::Currency:
        return std::get<tvn::Currency>(v_);
    default:
        return Currency::fromDouble(toDouble());
    }
}

std::optional<DateTime> Value::toDate() const
{
    switch (kind()) {
    case Kind::Date:
        return std::get<DateTime>(v_);
    case Kind::Text:
        return DateTime::parse(std::get<QString>(v_));
    case Kind::Int:
    case Kind::Double:
    case Kind::Currency:
        return DateTime::fromSerial(toDouble());
    default:
        // Null and yes/no values have no date here, though dateOf in VbFormat.cpp takes a yes/no
        // value as a serial.
        return std::nullopt;
    }
}

bool Value::toBool() const
{
    if (kind() == Kind::Bool)
        return std::get<bool>(v_);
    // Compares before any rounding, so 0.4 is true.
    return toDouble() != 0;
}

} // namespace tvn
