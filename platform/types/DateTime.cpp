#include "platform/types/DateTime.h"

#include "platform/types/Seams.h"

#include <QRegularExpression>
#include <cmath>

namespace tvn {

namespace {
// 1899-12-30, the serial day 0. A function, not a namespace-scope QDate,
// so that dates made while other files' statics are set up are right.
constexpr QDate epoch()
{
    return QDate::fromJulianDay(2415019);
}
QDateTime g_fixedNow;
const SeamReset resetClock([] { g_fixedNow = QDateTime(); });

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
}

QDateTime Clock::now()
{
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}
void Clock::setFixed(const QDateTime& fixed)
{
    g_fixedNow = fixed;
}

DateTime DateTime::fromDate(const QDate& d)
{
    return DateTime(epoch().daysTo(d) * 86400);
}

DateTime DateTime::fromDateTime(const QDate& d, const QTime& t)
{
    return DateTime(epoch().daysTo(d) * 86400 + (t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0));
}

std::optional<DateTime> DateTime::fromSerial(double serial)
{
    // The serials of 0100-01-01 and 9999-12-31.
    constexpr std::int64_t firstDay = -657434;
    constexpr std::int64_t lastDay = 2958465;
    // Jet keeps negative serials as "days before, time after": -1.25 is
    // 1899-12-29 06:00. The whole part gives the day, |fraction| the time.
    // Checked before the whole part becomes a whole number: a double
    // beyond the range may be beyond every whole number (and NaN fails
    // every comparison).
    if (!(serial > double(firstDay - 1) && serial < double(lastDay + 1)))
        return std::nullopt;
    const double whole = std::trunc(serial);
    const double frac = std::fabs(serial - whole);
    const DateTime d(std::int64_t(whole) * 86400 + std::llround(frac * 86400.0));
    // A time rounded up to midnight carries the last day into the year 10000.
    if (d.secs_ >= (lastDay + 1) * 86400)
        return std::nullopt;
    return d;
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    if (m.capturedLength(4) == 0)
        return fromDate(d);
    const QTime t(
        m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) ? m.captured(6).toInt() : 0);
    if (!t.isValid())
        return std::nullopt;
    return fromDateTime(d, t);
}

DateTime DateTime::today()
{
    return fromDate(Clock::now().date());
}
DateTime DateTime::now()
{
    return fromQDateTime(Clock::now());
}

std::int64_t DateTime::secondsOfDay() const
{
    return secs_ - floorDiv(secs_, 86400) * 86400;
}

QDate DateTime::date() const
{
    return epoch().addDays(floorDiv(secs_, 86400));
}

QTime DateTime::time() const
{
    return QTime(0, 0).addSecs(int(secondsOfDay()));
}

double DateTime::serial() const
{
    const std::int64_t day = floorDiv(secs_, 86400);
    const double frac = double(secondsOfDay()) / 86400.0;
    return day < 0 ? double(day) - frac : double(day) + frac;
}

QString DateTime::toIso() const
{
    char buf[19];
    if (const int n = toIso(buf))
        return QString::fromLatin1(buf, n);
    const QDate d = date();
    return QStringLiteral("%1-%2-%3")
               .arg(d.year(), 4, 10, QLatin1Char('0'))
               .arg(d.month(), 2, 10, QLatin1Char('0'))
               .arg(d.day(), 2, 10, QLatin1Char('0'))
        + (hasTime() ? u' ' + time().toString(QStringLiteral("HH:mm:ss")) : QString());
}

int DateTime::toIso(char (&buf)[19]) const
{
    // Written by hand: every date bound to SQL passes here.
    int year = 0, month = 0, day = 0;
    date().getDate(&year, &month, &day);
    auto put = [&buf](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[at + i] = char('0' + value % 10);
    };
    if (year < 0 || year > 9999)
        return 0;
    put(0, year, 4);
    buf[4] = '-';
    put(5, month, 2);
    buf[7] = '-';
    put(8, day, 2);
    if (!hasTime())
        return 10;
    const QTime t = time();
    buf[10] = ' ';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    return 19;
}

DateTime DateTime::addMonths(int n) const
{
    return DateTime(fromDate(date().addMonths(n)).secs_ + secondsOfDay());
}

} // namespace tvn
