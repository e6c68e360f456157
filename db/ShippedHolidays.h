#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace tvn::db {

// One rule of the holiday law as the shipped data file data/holidays.tsv
// holds it.
struct HolidayRule {
    enum Kind { Date, Monday, VernalEquinox, AutumnalEquinox };
    QString name;
    Kind kind = Date;
    int month = 0;
    int day = 0; // the day of the month (Date) or which Monday of the month (Monday)
    int fromYear = 0; // the years in which the rule holds, both included
    int toYear = 0;
};

// Reads the data file's text: lines beginning with "#" are notes, the first
// other line names the columns, every further non-empty line is one rule.
// Throws std::runtime_error naming the line when a line does not fit.
QList<HolidayRule> parseHolidayRules(const QByteArray& tsv);

// The rules the program ships (the data file built into the program).
const QList<HolidayRule>& shippedHolidayRules();

// The years whose equinoxes the astronomical approximation gives.
inline constexpr int kHolidayMinYear = 1980;
inline constexpr int kHolidayMaxYear = 2099;

// The days off of a year, in date order: the national holidays of the rules,
// the substitute holidays (振替休日: a holiday on a Sunday moves to the next
// day; from 2007 to the nearest following day that is no holiday) and the
// citizens' holidays (国民の休日: a day between two national holidays; before
// 2007 not a Sunday). Throws std::invalid_argument for a year outside
// kHolidayMinYear..kHolidayMaxYear.
QList<QDate> japaneseHolidays(int year, const QList<HolidayRule>& rules = shippedHolidayRules());

// The years the shipped holiday file covers.
inline constexpr int kHolidayFileFirstYear = 2000;
inline constexpr int kHolidayFileLastYear = 2030;

// The text of the holiday file nholiday.dat for the years from..to: an ini
// file with one section per four-digit year and, in it, one key per month
// that has days off (the month number without a leading zero), whose value
// lists the day numbers separated by ",".
QByteArray holidayFileText(int fromYear, int toYear, const QList<HolidayRule>& rules = shippedHolidayRules());

} // namespace tvn::db
