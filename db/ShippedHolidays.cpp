/*
 * Turns tab-separated holiday rules into the days off of a year and into the text of a holiday
 * file. parseHolidayRules checks each row, japaneseHolidays works out the dates the rules give for
 * one year and adds the days off that follow from them, and holidayFileText repeats that for a
 * span of years. The built-in rules are parsed once, on first use, and kept for the rest of the
 * run.
 */
#include "db/ShippedHolidays.h"

#include "db/ShippedMasters.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tvn::data {
// The array's length is unknown here, so it comes as a constant of its own.
extern const char kHolidaysTsv[];
extern const int kHolidaysTsvSize;
}

namespace tvn::db {

namespace {
const QStringList kRuleColumns = { QStringLiteral("name"), QStringLiteral("rule"), QStringLiteral("month"),
    QStringLiteral("day"), QStringLiteral("from"), QStringLiteral("to") };

[[noreturn]] void ruleFault(int lineNo, const QString& what)
{
    dataFileFault("holidays.tsv", lineNo, what);
}

// The day of March (vernal) or September (autumnal) on which the equinox
// falls in Japan, by the approximation the almanac uses for 1980 to 2099.
int equinoxDay(int year, bool vernal)
{
    // For 2024, n is 44 and the vernal sum is 20.8431 + 10.6565 - 11 = 20.4996, which gives 20
    // March.
    const int n = year - 1980;
    const double base = vernal ? 20.8431 : 23.2488;
    return int(std::floor(base + 0.242194 * n - std::floor(n / 4.0)));
}

// The n'th Monday of a month.
QDate nthMonday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    // Days from the 1st to the first Monday: 0 when the 1st is a Monday, 6 when it is a Tuesday, 1
    // when it is a Sunday.
    const int toMonday = (8 - first.dayOfWeek()) % 7; // dayOfWeek: Monday 1 .. Sunday 7
    return first.addDays(toMonday + 7 * (n - 1));
}

// Gives an invalid date when the year lacks the day, such as 29 February 2023; japaneseHolidays
// leaves those out.
QDate ruleDate(const HolidayRule& r, int year)
{
    switch (r.kind) {
    case HolidayRule::Date:
        return QDate(year, r.month, r.day);
    case HolidayRule::Monday:
        return nthMonday(year, r.month, r.day);
    case HolidayRule::VernalEquinox:
        return QDate(year, 3, equinoxDay(year, true));
    case HolidayRule::AutumnalEquinox:
        return QDate(year, 9, equinoxDay(year, false));
    }
    return {};
}
}

QList<HolidayRule> parseHolidayRules(const QByteArray& tsv)
{
    QList<HolidayRule> rules;
    forEachDataRow("holidays.tsv", tsv, kRuleColumns, [&](int lineNo, const QStringList& f) {
        HolidayRule r;
        r.name = f[0];
        if (f[1] == u"date")
            r.kind = HolidayRule::Date;
        else if (f[1] == u"monday")
            r.kind = HolidayRule::Monday;
        else if (f[1] == u"vernal")
            r.kind = HolidayRule::VernalEquinox;
        else if (f[1] == u"autumnal")
            r.kind = HolidayRule::AutumnalEquinox;
        else
            ruleFault(lineNo, QStringLiteral("unknown rule %1").arg(f[1]));
        r.month = dataFileNumber(f[2], "holidays.tsv", lineNo, "month");
        r.day = dataFileNumber(f[3], "holidays.tsv", lineNo, "day");
        r.fromYear = dataFileNumber(f[4], "holidays.tsv", lineNo, "from");
        r.toYear = dataFileNumber(f[5], "holidays.tsv", lineNo, "to");
        // Each month has at least four Mondays, while a fifth could run into the next month. An
        // equinox row may hold any number as its day, since ruleDate computes it, but its month
        // must still be 1 to 12.
        const bool dayFits = r.kind == HolidayRule::Date
            ? QDate::isValid(2000, r.month, r.day) // 2000 is a leap year: 2/29 counts
            : r.kind == HolidayRule::Monday ? r.day >= 1 && r.day <= 4
                                            : true;
        if (r.month < 1 || r.month > 12 || !dayFits)
            ruleFault(lineNo, QStringLiteral("no such day"));
        if (r.fromYear > r.toYear)
            ruleFault(lineNo, QStringLiteral("from lies after to"));
        rules << r;
    });
    return rules;
}

const QList<HolidayRule>& shippedHolidayRules()
{
    // fromRawData does not copy the bytes, which is enough here because the rules keep only
    // numbers and decoded strings of their own.
    static const QList<HolidayRule> rules
        = parseHolidayRules(QByteArray::fromRawData(data::kHolidaysTsv, data::kHolidaysTsvSize));
    return rules;
}

QList<QDate> japaneseHolidays(int year, const QList<HolidayRule>& rules)
{
    if (year < kHolidayMinYear || year > kHolidayMaxYear)
        throw std::invalid_argument("holidays are known for 1980 to 2099 only");
    QSet<QDate> national;
    for (const HolidayRule& r : rules)
        if (year >= r.fromYear && year <= r.toYear) {
            const QDate d = ruleDate(r, year);
            if (d.isValid())
                national.insert(d);
        }
    // The rules of days off around the holidays changed on 2007-01-01.
    const bool law2007 = year >= 2007;
    // The additions go into a copy, so both loops test against national holidays alone and a
    // substitute day never leads to a further day off.
    QSet<QDate> off = national;
    for (const QDate& d : national) {
        if (d.dayOfWeek() != Qt::Sunday)
            continue;
        QDate next = d.addDays(1);
        // With national holidays on 3 (a Sunday), 4 and 5 May 2009, next moves from the 4th to the
        // 6th. Before 2007 it would stay on the 4th, already a day off.
        if (law2007)
            while (national.contains(next))
                next = next.addDays(1);
        off.insert(next);
    }
    // Citizens' holidays exist since the end of 1985.
    if (year >= 1986)
        for (const QDate& d : national) {
            // National holidays on 21 and 23 September 2009 make the 22nd a day off.
            const QDate between = d.addDays(1);
            if (!national.contains(between) && national.contains(between.addDays(1))
                && (law2007 || between.dayOfWeek() != Qt::Sunday))
                off.insert(between);
        }
    QList<QDate> out(off.begin(), off.end());
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray holidayFileText(int fromYear, int toYear, const QList<HolidayRule>& rules)
{
    QByteArray text;
    for (int year = fromYear; year <= toYear; ++year) {
        text += '[' + QByteArray::number(year) + "]\n";
        // Thirteen lists let the month number serve as the index; entry 0 stays empty.
        QList<QStringList> days(13);
        for (const QDate& d : japaneseHolidays(year, rules))
            days[d.month()] << QString::number(d.day());
        for (int month = 1; month <= 12; ++month)
            if (!days[month].isEmpty())
                text += QByteArray::number(month) + '=' + days[month].join(u',').toLatin1() + '\n';
    }
    return text;
}

} // namespace tvn::db
