/*
 * Implements the Jet functions and operators as SQLite callbacks and puts them on a connection.
 * SQLite enters through the call adapter, which wraps the raw arguments in Args and the output in
 * Result, runs one fn function and turns an exception into a failed statement. The fn functions
 * read arguments through number, date, longArg or jetText, so conversion, rounding and range
 * errors come out alike, and dates go back as ISO text. The kFunctions table drives both the
 * registration and the name lookup used by the SQL translator. First and Last keep per-group state
 * and are registered apart from the table.
 */
#include "platform/dao/JetFunctions.h"

#include "platform/types/DateTime.h"
#include "platform/types/Value.h"
#include "platform/types/VbFormat.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <sqlite3.h>
#include <stdexcept>

namespace tvn::dao {

namespace {

// A failed call: the statement fails with this message.
struct CallError : std::runtime_error {
    explicit CallError(const QString& m)
        : std::runtime_error(m.toStdString())
    {
    }
};

[[noreturn]] void typeMismatch()
{
    throw CallError(QStringLiteral("型が一致しません。"));
}
[[noreturn]] void badArgument()
{
    throw CallError(QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
}
[[noreturn]] void overflow()
{
    throw CallError(QStringLiteral("オーバーフローしました。"));
}

// A view of the argument array that SQLite passes in. It owns nothing and is valid for the
// duration of one call; an index is not checked, so a function with optional arguments has to test
// size() first.
struct Args {
    int argc;
    sqlite3_value** argv;
    sqlite3_value* operator[](int i) const { return argv[i]; }
    int size() const { return argc; }
    bool isNull(int i) const { return sqlite3_value_type(argv[i]) == SQLITE_NULL; }
    bool anyNull() const
    {
        for (int i = 0; i < argc; ++i)
            if (isNull(i))
                return true;
        return false;
    }
};

QString textOf(sqlite3_value* v)
{
    // The text has to be fetched before the byte count: sqlite3_value_text may convert the value,
    // and sqlite3_value_bytes then gives the length of the converted UTF-8 form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

// The value as the rest of the program sees it. Dates arrive as text.
Value valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Value(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(v));
    case SQLITE_NULL:
        return Value();
    default:
        return Value(textOf(v));
    }
}

// Jet's text form of a value: numbers in their shortest decimal form
// (a REAL 1500.0 is "1500"), null "".
QString jetText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    default:
        return textOf(v);
    }
}

// A number argument: numbers as they are, a text that is a number read
// as one, a date text as its serial; anything else a type mismatch.
double number(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        typeMismatch();
    default: {
        const QString t = textOf(v).trimmed();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d;
        if (auto dt = vbDateFromText(t))
            return dt->serial();
        typeMismatch();
    }
    }
}

// Reads an argument as a date: a number is a serial day number, and one that fromSerial cannot
// represent is an overflow; other values have to parse as a date text. Null is a type mismatch
// here, so callers that want null to give null test for it beforehand.
DateTime date(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        if (const auto d = DateTime::fromSerial(sqlite3_value_double(v)))
            return *d;
        overflow();
    }
    case SQLITE_NULL:
        typeMismatch();
    default:
        if (auto d = vbDateFromText(textOf(v)))
            return *d;
        typeMismatch();
    }
}

// Whole number as CLng rounds: half to even.
std::int64_t roundEven(double d, double lo, double hi)
{
    // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2
    // and 3.5 gives 4. The range is tested after rounding, so with an upper limit of 32767 the
    // value 32767.4 passes and 32767.5 becomes 32768 and overflows. Both limits must lie inside
    // the 64-bit range, or the cast below would be undefined.
    const double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < lo || r > hi)
        overflow();
    return std::int64_t(r);
}
std::int64_t longArg(sqlite3_value* v)
{
    return roundEven(number(v), -2147483648.0, 2147483647.0);
}

// The gate for computed dates: an invalid QDate or a year outside 100 to 9999 becomes an overflow
// error. The time of day is added after the check, so the callers do calendar arithmetic on the
// date alone and then put the time back.
DateTime checkedDate(const QDate& d, std::int64_t secondsOfDay = 0)
{
    if (!d.isValid() || d.year() < 100 || d.year() > 9999)
        overflow();
    return DateTime::fromDate(d).addSeconds(secondsOfDay);
}

// Seconds since the midnight that starts the day of d, got by subtracting the date-only value.
std::int64_t secondsOfDay(DateTime d)
{
    return d.seconds() - d.dateOnly().seconds();
}

// Weekday 1..7 counted from firstDay (1 Sunday .. 7 Saturday; 0 the
// system's, Sunday).
int weekday(const QDate& d, int firstDay)
{
    if (firstDay < 0 || firstDay > 7)
        badArgument();
    if (firstDay == 0)
        firstDay = 1;
    // Qt counts Monday 1 to Sunday 7, so the remainder by 7 plus 1 gives Sunday 1, Monday 2,
    // Saturday 7. The next line shifts this to firstDay; with firstDay 2 (Monday), a Sunday is (1
    // - 2 + 7) % 7 + 1 = 7. The added 7 keeps the left side of % from going negative.
    const int sundayBased = d.dayOfWeek() % 7 + 1; // Sunday 1
    return (sundayBased - firstDay + 7) % 7 + 1;
}

// Division rounded down instead of toward zero, which C++ does: -1 by 12 gives -1, not 0. Month
// carrying and the hour and minute boundaries rely on this for negative values. b must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Result helpers.
struct Result {
    sqlite3_context* ctx;
    void null() { sqlite3_result_null(ctx); }
    void integer(std::int64_t i) { sqlite3_result_int64(ctx, i); }
    void real(double d) { sqlite3_result_double(ctx, d); }
    void text(const QString& s)
    {
        // The byte array dies with this function, so SQLITE_TRANSIENT makes SQLite take its own
        // copy. A null QString still yields a valid pointer to zero bytes, so the SQL result is an
        // empty text and not null.
        const QByteArray u = s.toUtf8();
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void date(DateTime d) { text(d.toIso()); }
    void same(sqlite3_value* v) { sqlite3_result_value(ctx, v); }
    // A whole double as an integer where it fits exactly.
    void whole(double d)
    {
        // Below this bound a double holds each whole number exactly, so the cast loses nothing.
        // Larger values, infinities and NaN fail the comparison and stay REAL, which also avoids
        // an undefined cast.
        if (std::fabs(d) < 9007199254740992.0)
            integer(std::int64_t(d));
        else
            real(d);
    }
};

using Fn = void (*)(Result&, const Args&);

// Adapts an Fn to SQLite's C callback signature. The function is a template argument, so each one
// gets its own plain function pointer and needs no user data.
template <Fn F> void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Result r { ctx };
    try {
        F(r, Args { argc, argv });
    } catch (const std::exception& e) {
        // No exception may travel through SQLite's C frames, so each std::exception ends here,
        // those thrown by the value and date types included. The -1 tells SQLite to read the
        // message up to its terminating zero.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// ---- conditionals and nulls ----

void fnIIf(Result& r, const Args& a)
{
    // A null condition picks the third argument, like a false one. As a SQL function this gets
    // both branches already evaluated; the translator writes IIf as CASE instead, where the unused
    // branch is not run.
    const bool c = !a.isNull(0) && valueOf(a[0]).toBool();
    r.same(a[c ? 1 : 2]);
}

void fnNz(Result& r, const Args& a)
{
    if (!a.isNull(0))
        r.same(a[0]);
    else if (a.size() > 1)
        r.same(a[1]);
    else
        r.text(QString()); // Jet's Empty: "" as text, 0 in arithmetic
}

void fnIsNull(Result& r, const Args& a)
{
    // True is -1 in Jet, and the translator writes the constant TRUE as -1 too.
    r.integer(a.isNull(0) ? -1 : 0);
}

// ---- operators ----

// &: null counts as "", but null & null stays null.
void fnCat(Result& r, const Args& a)
{
    // One null operand adds nothing to the result: "a" & Null is "a".
    if (a.isNull(0) && a.isNull(1))
        return r.null();
    r.text(jetText(a[0]) + jetText(a[1]));
}

void fnDiv(Result& r, const Args& a)
{
    if (a.anyNull())
        return r.null();
    // The divisor is read and tested first, so 0 / 0 reports a division by zero. The quotient is a
    // REAL even when it comes out whole: 6 / 2 gives 3.0.
    const double d = number(a[1]);
    if (d == 0)
        throw CallError(QStringLiteral("0 で除算しました。"));
    r.real(number(a[0]) / d);
}

// \ and Mod round both operands to whole numbers (half to even) first.
void fnIntDiv(Result& r, const Args& a)
{
    if (a.anyNull())
        return r.null();
    const std::int64_t d = roundEven(number(a[1]), -9.2e18, 9.2e18);
    if (d == 0)
        throw CallError(QStringLiteral("0 で除算しました。"));
    r.integer(roundEven(number(a[0]), -9.2e18, 9.2e18) / d);
}

void fnMod(Result& r, const Args& a)
{
    if (a.anyNull())
        return r.null();
    const std::int64_t d = roundEven(number(a[1]), -9.2e18, 9.2e18);
    if (d == 0)
        throw CallError(QStringLiteral("0 で除算しました。"));
    // The remainder takes the sign of the dividend, as % does in C++: -7 Mod 3 is -1.
    r.integer(roundEven(number(a[0]), -9.2e18, 9.2e18) % d);
}

void fnPow(Result& r, const Args& a)
{
    if (a.anyNull())
        return r.null();
    const double v = std::pow(number(a[0]), number(a[1]));
    // Catches results without a finite real value, such as 0 ^ -1 or a negative base with a
    // fractional exponent, along with those too large for a double.
    if (!std::isfinite(v))
        badArgument();
    r.real(v);
}

void fnLike(Result& r, const Args& a)
{
    if (a.anyNull())
        return r.null();
    // Numbers are matched in their Jet text form, so a REAL 1500.0 is compared as "1500" and fits
    // the pattern "15*".
    r.integer(jetLike(jetText(a[0]), jetText(a[1])) ? 1 : 0);
}

// ---- numbers ----

void fnVal(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    r.real(Val(jetText(a[0])));
}

template <double (*Round)(double)> void fnWhole(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    // An INTEGER is already whole and is returned untouched, because a trip through double would
    // lose digits of large values. For other values the template argument decides the direction:
    // Fix(-2.5) is -2 and Int(-2.5) is -3.
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER)
        return r.integer(sqlite3_value_int64(a[0]));
    const double d = number(a[0]);
    r.whole(Round(d));
}
// truncate and floorOf are plain functions with exactly the signature that the template parameter
// of fnWhole takes.
double truncate(double d)
{
    return std::trunc(d);
}
double floorOf(double d)
{
    return std::floor(d);
}

void fnCLng(Result& r, const Args& a)
{
    // The conversion functions refuse null with a type mismatch, whereas Val, Fix, Int and the
    // text functions pass a null value through as null.
    if (a.isNull(0))
        typeMismatch();
    r.integer(longArg(a[0]));
}

void fnCInt(Result& r, const Args& a)
{
    if (a.isNull(0))
        typeMismatch();
    // The range is that of a 16-bit integer, so 40000 overflows here although CLng accepts it.
    r.integer(roundEven(number(a[0]), -32768.0, 32767.0));
}

void fnCDbl(Result& r, const Args& a)
{
    if (a.isNull(0))
        typeMismatch();
    r.real(number(a[0]));
}

// Currency keeps four decimals, rounded half away from zero.
void fnCCur(Result& r, const Args& a)
{
    if (a.isNull(0))
        typeMismatch();
    try {
        // A text goes through number(), so a numeric text or a date text is accepted and anything
        // else gives the type mismatch message of this layer. The catch turns the
        // std::overflow_error of the currency conversion into the Jet overflow message.
        const Value v = sqlite3_value_type(a[0]) == SQLITE_TEXT ? Value(number(a[0])) : valueOf(a[0]);
        r.real(v.toCurrency().toDouble());
    } catch (const std::overflow_error&) {
        overflow();
    }
}

void fnRound(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    const int places = a.size() > 1 ? int(longArg(a[1])) : 0;
    if (places < 0 || places > 15)
        badArgument();
    // Half to even, on the decimal digits the number shows.
    const double scale = std::pow(10.0, places);
    // The trip through 15 significant digits removes the binary error of the product before the
    // half is judged. For Round(1.015, 2) the product is 101.49999999999999, which becomes 101.5
    // and rounds to the even 102, giving 1.02; without this step it would round to 101 and give
    // 1.01.
    const double scaled = QString::number(number(a[0]) * scale, 'g', 15).toDouble();
    r.real(std::nearbyint(scaled) / scale);
}

void fnSgn(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    const double d = number(a[0]);
    r.integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}

// ---- texts ----

void fnCStr(Result& r, const Args& a)
{
    if (a.isNull(0))
        typeMismatch();
    r.text(jetText(a[0]));
}

void fnStr(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    const double d = number(a[0]);
    const QString s = numberText(d);
    // A value that is not negative gets a leading blank in the place of the sign: Str(5) is " 5"
    // and Str(-5) is "-5".
    r.text(d >= 0 ? u' ' + s : s);
}

void fnLen(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    // The length counts UTF-16 units of the Jet text form, so a number is as long as its digits:
    // 1500.0 has length 4.
    r.integer(jetText(a[0]).size());
}

// Reads a count or a position for Left, Right, Mid, InStr and Space. Null is a type mismatch and a
// negative number a bad argument; fractions round half to even, so 2.5 counts as 2.
qsizetype lengthArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        typeMismatch();
    const std::int64_t n = longArg(v);
    if (n < 0)
        badArgument();
    return qsizetype(n);
}

void fnLeft(Result& r, const Args& a)
{
    // The length is checked before the null test, so a bad length fails even when the text is
    // null. Right and Mid keep the same order. A length beyond the end returns the whole text.
    const qsizetype n = lengthArg(a[1]);
    if (a.isNull(0))
        return r.null();
    r.text(jetText(a[0]).left(n));
}

void fnRight(Result& r, const Args& a)
{
    const qsizetype n = lengthArg(a[1]);
    if (a.isNull(0))
        return r.null();
    r.text(jetText(a[0]).right(n));
}

void fnMid(Result& r, const Args& a)
{
    const qsizetype start = lengthArg(a[1]);
    if (start < 1)
        badArgument();
    // -1 makes QString::mid run to the end of the text; a missing or null third argument gives
    // that. Positions start at 1 here and at 0 in Qt: Mid("abcde", 2, 3) calls mid(1, 3) and gives
    // "bcd".
    const qsizetype n = a.size() > 2 && !a.isNull(2) ? lengthArg(a[2]) : -1;
    if (a.isNull(0))
        return r.null();
    const QString s = jetText(a[0]);
    r.text(start > s.size() ? QString() : s.mid(start - 1, n));
}

// InStr([start,] text, sought[, compare]): compare 0 binary, 1 (the
// default, as the engine's text comparisons) without regard to case.
void fnInStr(Result& r, const Args& a)
{
    // i is the index of the text argument. The optional start comes first, so from three arguments
    // on the text and the sought text move up by one.
    int i = 0;
    qsizetype start = 1;
    if (a.size() >= 3) {
        start = lengthArg(a[0]);
        if (start < 1)
            badArgument();
        i = 1;
    }
    const Qt::CaseSensitivity cs
        = a.size() == 4 && !a.isNull(3) && longArg(a[3]) == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (a.isNull(i) || a.isNull(i + 1))
        return r.null();
    const QString s = jetText(a[i]);
    const QString sought = jetText(a[i + 1]);
    // An empty text ends here with 0, since start is at least 1. The order matters for an empty
    // sought text, which is found at start when start lies within the text.
    if (start > s.size())
        return r.integer(0);
    if (sought.isEmpty())
        return r.integer(start);
    // indexOf gives a position from 0, or -1 when nothing is found; adding 1 turns these into
    // Jet's position from 1 and its 0 for not found.
    r.integer(s.indexOf(sought, start - 1, cs) + 1);
}

template <int Side> // 1 left, 2 right, 3 both
void fnTrim(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    const QString s = jetText(a[0]);
    qsizetype b = 0, e = s.size();
    // Side is a pair of bits, 1 for the left end and 2 for the right, so 3 trims both. Just the
    // ordinary blank is removed; tabs and full-width spaces stay. On a text of blanks b reaches e,
    // the second loop stops at once and the result is "".
    if (Side & 1)
        while (b < e && s[b] == u' ')
            ++b;
    if (Side & 2)
        while (e > b && s[e - 1] == u' ')
            --e;
    r.text(s.mid(b, e - b));
}

void fnUCase(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    r.text(jetText(a[0]).toUpper());
}

void fnLCase(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    r.text(jetText(a[0]).toLower());
}

void fnSpace(Result& r, const Args& a)
{
    r.text(QString(lengthArg(a[0]), u' '));
}

// Format(value[, format]): null stays null unless the format has a
// section for it.
void fnFormat(Result& r, const Args& a)
{
    const QString fmt = a.size() > 1 && !a.isNull(1) ? jetText(a[1]) : QString();
    // Three semicolons separate four sections, and the fourth is the one for null. With fewer,
    // null is returned without formatting.
    if (a.isNull(0) && fmt.count(u';') < 3)
        return r.null();
    r.text(vbFormat(valueOf(a[0]), fmt));
}

// ---- dates ----

template <int Part> // 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second
void fnDatePart(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    const DateTime d = date(a[0]);
    const QTime t = d.time();
    const int v = Part == 1 ? d.year()
        : Part == 2         ? d.month()
        : Part == 3         ? d.day()
        : Part == 4         ? t.hour()
        : Part == 5         ? t.minute()
                            : t.second();
    r.integer(v);
}

void fnWeekday(Result& r, const Args& a)
{
    if (a.isNull(0))
        return r.null();
    // A missing or null second argument counts from Sunday; weekday() checks the range of any
    // other value.
    const int first = a.size() > 1 && !a.isNull(1) ? int(longArg(a[1])) : 1;
    r.integer(weekday(date(a[0]).date(), first));
}

// DateSerial(y, m, d): months and days beyond their range carry over
// (month 13 is January of the next year, day 0 the last of the month
// before); years 0-29 are 2000-2029, 30-99 1930-1999.
void fnDateSerial(Result& r, const Args& a)
{
    if (a.anyNull())
        return r.null();
    std::int64_t y = roundEven(number(a[0]), -32768.0, 32767.0);
    const std::int64_t m = roundEven(number(a[1]), -32768.0, 32767.0);
    const std::int64_t d = roundEven(number(a[2]), -32768.0, 32767.0);
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    // Counts months from year 0 so that the carry is one floored division. DateSerial(2024, 13, 1)
    // gives 24300, which is year 2025 with remainder 0, January; month 0 gives 24287, which is
    // 2023 with remainder 11, December.
    const std::int64_t months = y * 12 + (m - 1);
    const QDate first(int(floorDiv(months, 12)), int(months - floorDiv(months, 12) * 12) + 1, 1);
    if (!first.isValid())
        overflow();
    // The day is added to the first of the month, so day 0 steps back one day and day 32 runs into
    // the next month. The year range is checked on the final date.
    r.date(checkedDate(first.addDays(d - 1)));
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Maps Jet's interval code to the enum, ignoring case and surrounding blanks. "m" is months and
// "n" minutes, while "y" is the day of the year and "yyyy" the year. An unknown or empty code is a
// bad argument.
Interval interval(sqlite3_value* v)
{
    const QString s = jetText(v).trimmed().toLower();
    if (s == u"yyyy")
        return Interval::Year;
    if (s == u"q")
        return Interval::Quarter;
    if (s == u"m")
        return Interval::Month;
    if (s == u"y")
        return Interval::DayOfYear;
    if (s == u"d")
        return Interval::Day;
    if (s == u"w")
        return Interval::Weekday;
    if (s == u"ww")
        return Interval::Week;
    if (s == u"h")
        return Interval::Hour;
    if (s == u"n")
        return Interval::Minute;
    if (s == u"s")
        return Interval::Second;
    badArgument();
}

// DateAdd(interval, n, date): months clamp the day to the month's end.
void fnDateAdd(Result& r, const Args& a)
{
    // A null interval is an error, while a null count or date gives null. The interval is decoded
    // before those are looked at, so a bad code fails even with a null date.
    if (a.isNull(0))
        badArgument();
    const Interval iv = interval(a[0]);
    if (a.isNull(1) || a.isNull(2))
        return r.null();
    const std::int64_t n = longArg(a[1]);
    const DateTime d = date(a[2]);
    const std::int64_t sod = secondsOfDay(d);
    auto months = [&](std::int64_t k) {
        // 120000 months are 10000 years, more than the whole range checkedDate admits, so a larger
        // step could not succeed. Testing here also keeps the cast to int valid. The day and week
        // limits below, each about 11000 years or more, serve the same purpose.
        if (std::llabs(k) > 120000)
            overflow();
        return r.date(checkedDate(d.date().addMonths(int(k)), sod));
    };
    switch (iv) {
    case Interval::Year:
        return months(n * 12);
    case Interval::Quarter:
        return months(n * 3);
    case Interval::Month:
        return months(n);
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        if (std::llabs(n) > 4000000)
            overflow();
        // The three day-like codes add calendar days alike, and the time of day is kept.
        return r.date(checkedDate(d.date().addDays(n), sod));
    case Interval::Week:
        if (std::llabs(n) > 600000)
            overflow();
        return r.date(checkedDate(d.date().addDays(n * 7), sod));
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
        const std::int64_t unit = iv == Interval::Hour ? 3600 : iv == Interval::Minute ? 60 : 1;
        const DateTime res = d.addSeconds(n * unit);
        // Called for its range check alone: its result is dropped, and the full date and time in
        // res is returned. n fits 32 bits, so n times 3600 cannot overflow 64 bits.
        checkedDate(res.date());
        return r.date(res);
    }
    }
}

// DateDiff(interval, d1, d2[, firstDay]): the number of boundaries of
// the interval passed from d1 to d2.
void fnDateDiff(Result& r, const Args& a)
{
    if (a.isNull(0))
        badArgument();
    const Interval iv = interval(a[0]);
    if (a.isNull(1) || a.isNull(2))
        return r.null();
    const DateTime d1 = date(a[1]);
    const DateTime d2 = date(a[2]);
    const int first = a.size() > 3 && !a.isNull(3) ? int(longArg(a[3])) : 1;
    const QDate q1 = d1.date(), q2 = d2.date();
    const std::int64_t days = q1.daysTo(q2);
    switch (iv) {
    case Interval::Year:
        // Just the year numbers are compared, so 31 December to 1 January of the next year counts
        // as 1. Quarters and months work the same way on a running number; a d2 before d1 gives a
        // negative result.
        return r.integer(q2.year() - q1.year());
    case Interval::Quarter:
        return r.integer((q2.year() * 4 + (q2.month() - 1) / 3) - (q1.year() * 4 + (q1.month() - 1) / 3));
    case Interval::Month:
        return r.integer((q2.year() * 12 + q2.month()) - (q1.year() * 12 + q1.month()));
    case Interval::DayOfYear:
    case Interval::Day:
        return r.integer(days);
    case Interval::Weekday:
        // Whole spans of seven days between the dates, cut toward zero; firstDay has no part in
        // it.
        return r.integer(days / 7);
    case Interval::Week: {
        // Both dates are moved back to the first day of their week, and the distance between these
        // is a multiple of 7. From Saturday 6 to Sunday 7 January 2024 with weeks from Sunday, the
        // starts are 31 December and 7 January, so the result is 1, where "w" gives 0.
        const QDate s1 = q1.addDays(1 - weekday(q1, first));
        const QDate s2 = q2.addDays(1 - weekday(q2, first));
        return r.integer(s1.daysTo(s2) / 7);
    }
    case Interval::Hour:
        // Each side is floored to its hour before subtracting, so 10:59 to 11:00 counts as 1.
        // Flooring, not cutting toward zero, keeps the boundaries evenly spaced for negative
        // second counts as well.
        return r.integer(floorDiv(d2.seconds(), 3600) - floorDiv(d1.seconds(), 3600));
    case Interval::Minute:
        return r.integer(floorDiv(d2.seconds(), 60) - floorDiv(d1.seconds(), 60));
    case Interval::Second:
        return r.integer(d2.seconds() - d1.seconds());
    }
}

void fnCDate(Result& r, const Args& a)
{
    if (a.isNull(0))
        typeMismatch();
    r.date(date(a[0]));
}

void fnDateValue(Result& r, const Args& a)
{
    if (a.isNull(0))
        typeMismatch();
    r.date(date(a[0]).dateOnly());
}

void fnNow(Result& r, const Args&)
{
    r.date(DateTime::now());
}
void fnDate(Result& r, const Args&)
{
    r.date(DateTime::today());
}
void fnTime(Result& r, const Args&)
{
    r.date(DateTime::fromTime(DateTime::now().time()));
}

// ---- First and Last ----

struct Kept {
    // A copy owned by this state, made by sqlite3_value_dup; it is freed on replacement or in
    // keepFinal.
    sqlite3_value* value;
    // Tells a group whose first row held null from one that has had no row yet, so First returns
    // that null and does not move on to the next row.
    bool seen;
};

template <bool Last> void keepStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite hands out this memory zeroed on the first call for a group, so value starts null and
    // seen false without a constructor running.
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    if (!k)
        return sqlite3_result_error_nomem(ctx);
    if (k->seen && !Last)
        return;
    sqlite3_value_free(k->value);
    // The argument is valid during this call alone, so it has to be copied to outlive the row.
    // Freeing the earlier copy first is harmless on the first row, where the pointer is null.
    k->value = sqlite3_value_dup(argv[0]);
    k->seen = true;
}

void keepFinal(sqlite3_context* ctx)
{
    // Size 0 asks for the existing state without allocating, so a group without rows gives a null
    // pointer and the result null. The value is freed after sqlite3_result_value, which takes its
    // own copy.
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
    if (k && k->value) {
        sqlite3_result_value(ctx, k->value);
        sqlite3_value_free(k->value);
        k->value = nullptr;
    } else {
        sqlite3_result_null(ctx);
    }
}

struct Entry {
    const char* jetName; // registered as jet_<lower case> and, when bare, also as itself
    int nArg;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool bare; // also under the Jet name
    // False for functions that read the clock. SQLite may reuse the result of a deterministic
    // function called with the same arguments, which would be wrong for Now, Date and Time.
    bool deterministic = true;
};

// One row per name and argument count, since SQLite picks the overload by the number of arguments;
// an optional argument therefore needs a second row with the same fn. To add a function, add its
// row here, and both the registration and the name lookup see it.
const Entry kFunctions[] = {
    { "IIf", 3, call<fnIIf>, true },
    { "Nz", 1, call<fnNz>, true },
    { "Nz", 2, call<fnNz>, true },
    { "IsNull", 1, call<fnIsNull>, true },
    { "cat", 2, call<fnCat>, false },
    { "div", 2, call<fnDiv>, false },
    { "idiv", 2, call<fnIntDiv>, false },
    { "mod", 2, call<fnMod>, false },
    { "pow", 2, call<fnPow>, false },
    { "like", 2, call<fnLike>, false },
    { "Val", 1, call<fnVal>, true },
    { "Fix", 1, call<fnWhole<truncate>>, true },
    { "Int", 1, call<fnWhole<floorOf>>, true },
    { "CLng", 1, call<fnCLng>, true },
    { "CInt", 1, call<fnCInt>, true },
    { "CDbl", 1, call<fnCDbl>, true },
    { "CCur", 1, call<fnCCur>, true },
    { "CStr", 1, call<fnCStr>, true },
    { "Round", 1, call<fnRound>, false },
    { "Round", 2, call<fnRound>, false },
    { "Sgn", 1, call<fnSgn>, true },
    { "Str", 1, call<fnStr>, true },
    { "Len", 1, call<fnLen>, true },
    { "Left", 2, call<fnLeft>, false },
    { "Right", 2, call<fnRight>, false },
    { "Mid", 2, call<fnMid>, true },
    { "Mid", 3, call<fnMid>, true },
    { "InStr", 2, call<fnInStr>, false },
    { "InStr", 3, call<fnInStr>, false },
    { "InStr", 4, call<fnInStr>, false },
    { "Trim", 1, call<fnTrim<3>>, false },
    { "LTrim", 1, call<fnTrim<1>>, false },
    { "RTrim", 1, call<fnTrim<2>>, false },
    { "UCase", 1, call<fnUCase>, true },
    { "LCase", 1, call<fnLCase>, true },
    { "Space", 1, call<fnSpace>, true },
    { "Format", 1, call<fnFormat>, false },
    { "Format", 2, call<fnFormat>, false },
    { "Year", 1, call<fnDatePart<1>>, true },
    { "Month", 1, call<fnDatePart<2>>, true },
    { "Day", 1, call<fnDatePart<3>>, true },
    { "Hour", 1, call<fnDatePart<4>>, true },
    { "Minute", 1, call<fnDatePart<5>>, true },
    { "Second", 1, call<fnDatePart<6>>, true },
    { "Weekday", 1, call<fnWeekday>, true },
    { "Weekday", 2, call<fnWeekday>, true },
    { "DateSerial", 3, call<fnDateSerial>, true },
    { "DateAdd", 3, call<fnDateAdd>, true },
    { "DateDiff", 3, call<fnDateDiff>, true },
    { "DateDiff", 4, call<fnDateDiff>, true },
    { "CDate", 1, call<fnCDate>, true },
    { "DateValue", 1, call<fnDateValue>, true },
    { "Now", 0, call<fnNow>, true, false },
    { "Date", 0, call<fnDate>, false, false },
    { "Time", 0, call<fnTime>, false, false },
};

QString sqlName(const char* jetName)
{
    return QStringLiteral("jet_") + QString::fromLatin1(jetName).toLower();
}

} // namespace

QString jetFunctionSqlName(QStringView jetName)
{
    // The operator helpers share the table but are no Jet functions, so a call written as div(...)
    // in Jet SQL is not mapped to jet_div.
    static const QStringList internal = { QStringLiteral("cat"), QStringLiteral("div"),
        QStringLiteral("idiv"), QStringLiteral("mod"), QStringLiteral("pow"), QStringLiteral("like") };
    // The two aggregates are not in the table and need their own test.
    if (jetName.compare(u"First", Qt::CaseInsensitive) == 0
        || jetName.compare(u"Last", Qt::CaseInsensitive) == 0)
        return QStringLiteral("jet_") + jetName.toString().toLower();
    for (const Entry& e : kFunctions)
        if (jetName.compare(QLatin1String(e.jetName), Qt::CaseInsensitive) == 0
            && !internal.contains(jetName.toString().toLower()))
            return sqlName(e.jetName);
    return {};
}

void registerJetFunctions(sqlite3* db)
{
    for (const Entry& e : kFunctions) {
        const int flags = SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, sqlName(e.jetName).toUtf8().constData(), e.nArg, flags, nullptr, e.fn,
            nullptr, nullptr, nullptr);
        if (e.bare)
            sqlite3_create_function_v2(
                db, e.jetName, e.nArg, flags, nullptr, e.fn, nullptr, nullptr, nullptr);
    }
    // An aggregate passes no scalar function but a step and a final one. First and Last share
    // keepFinal and differ in the template flag of the step.
    sqlite3_create_function_v2(
        db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr, keepStep<false>, keepFinal, nullptr);
    sqlite3_create_function_v2(
        db, "jet_last", 1, SQLITE_UTF8, nullptr, nullptr, keepStep<true>, keepFinal, nullptr);
}

bool jetLike(QStringView text, QStringView pattern)
{
    // Iterative matching with one backtrack point for the last "*".
    auto fold = [](QChar c) { return c.toCaseFolded(); };
    // Matches one pattern element at p against c; sets len to its length.
    auto element = [&](qsizetype p, QChar c, qsizetype& len) -> bool {
        const QChar pc = pattern[p];
        len = 1;
        if (pc == u'?')
            return true;
        if (pc == u'#')
            return c >= u'0' && c <= u'9';
        if (pc == u'[') {
            // The search starts right after the bracket, so a "]" there closes an empty set
            // instead of being a member of it.
            const qsizetype close = pattern.indexOf(u']', p + 1);
            if (close < 0) // an unclosed "[" stands for itself
                return fold(c) == fold(pc);
            len = close - p + 1;
            qsizetype i = p + 1;
            bool negate = false;
            if (i < close && pattern[i] == u'!') {
                negate = true;
                ++i;
            }
            if (i == close) // "[]" matches nothing; "[!]" any one character
                return negate;
            bool hit = false;
            const QChar fc = fold(c);
            for (; i < close; ++i) {
                // A range needs a character on both sides of the "-" inside the brackets;
                // otherwise the "-" is an ordinary member, so [a-] matches "a" or "-". Together
                // with the loop's own step, adding 2 passes the whole range.
                if (i + 2 < close && pattern[i + 1] == u'-') {
                    const QChar lo = fold(pattern[i]), hi = fold(pattern[i + 2]);
                    if (fc >= lo && fc <= hi)
                        hit = true;
                    i += 2;
                } else if (fold(pattern[i]) == fc) {
                    hit = true;
                }
            }
            return hit != negate;
        }
        return fold(c) == fold(pc);
    };
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        qsizetype len = 0;
        // The star is tested before element(), which would take it as an ordinary character. It
        // first stands for an empty run, and the position after it is remembered for backtracking.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && element(p, text[t], len)) {
            p += len;
            ++t;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and matching resumes after it.
            // For "aab" and "*ab", "a" matches, "b" fails on the second "a", the star takes the
            // first "a", and "ab" then matches. An earlier star needs no retry, because the last
            // one can absorb whatever it would have taken.
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may consist of stars alone, each
    // matching an empty run.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace tvn::dao
