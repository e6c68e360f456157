#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <compare>
#include <cstdint>
#include <optional>

namespace tvn {

// A date with an optional time of day, as the database keeps it: whole
// seconds counted from 1899-12-30 00:00:00 (the serial day 0), no time zone.
// A time-only value lies on 1899-12-30.
class DateTime {
public:
    constexpr DateTime() = default; // 1899-12-30 00:00:00
    static DateTime fromDate(const QDate& d);
    static DateTime fromDateTime(const QDate& d, const QTime& t);
    static DateTime fromQDateTime(const QDateTime& dt) { return fromDateTime(dt.date(), dt.time()); }
    static DateTime fromTime(const QTime& t) { return fromDateTime(QDate(1899, 12, 30), t); }
    static constexpr DateTime fromSeconds(std::int64_t s) { return DateTime(s); }
    // Serial day number: days since 1899-12-30, time of day as the fraction
    // (39904 is 2009-04-01). Rounded to the second. Jet holds the days of
    // the years 100 to 9999 (serials -657434 to 2958465): any other number,
    // NaN and the infinities among them, is no date (nullopt), never a
    // made-up one. The one rule for every number read as a date.
    static std::optional<DateTime> fromSerial(double serial);
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" (also with "T" or "/" separators,
    // and "HH:MM"); nullopt for anything else or an impossible date.
    static std::optional<DateTime> parse(QStringView text);
    // Today/now from the process clock (see Clock for the test seam).
    static DateTime today();
    static DateTime now();

    QDate date() const;
    QTime time() const;
    QDateTime toQDateTime() const { return QDateTime(date(), time()); }
    bool hasTime() const { return secondsOfDay() != 0; }
    DateTime dateOnly() const { return DateTime(secs_ - secondsOfDay()); }
    double serial() const;
    constexpr std::int64_t seconds() const { return secs_; }
    int year() const { return date().year(); }
    int month() const { return date().month(); }
    int day() const { return date().day(); }

    // The canonical text the database stores: "YYYY-MM-DD" when the time is
    // zero, "YYYY-MM-DD HH:MM:SS" otherwise. Text order equals date order.
    QString toIso() const;
    // The same text written into out as Latin-1 for the years 0 to 9999:
    // its length (10 or 19); 0 for a year outside, which only toIso() writes.
    int toIso(char (&out)[19]) const;

    DateTime addDays(std::int64_t n) const { return DateTime(secs_ + n * 86400); }
    DateTime addSeconds(std::int64_t n) const { return DateTime(secs_ + n); }
    // Calendar months, keeping the day (clamped to the target month's end).
    DateTime addMonths(int n) const;
    DateTime addYears(int n) const { return addMonths(n * 12); }

    friend constexpr auto operator<=>(DateTime, DateTime) = default;
    friend constexpr bool operator==(DateTime, DateTime) = default;

private:
    constexpr explicit DateTime(std::int64_t s)
        : secs_(s)
    {
    }
    std::int64_t secondsOfDay() const;
    std::int64_t secs_ = 0;
};

// The process clock. Tests set a fixed "now" so that months, eras and file
// names do not depend on the day the test runs.
namespace Clock {
QDateTime now();
void setFixed(const QDateTime& fixed); // an invalid value returns to the real clock
}

} // namespace tvn
