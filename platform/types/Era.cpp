/*
 * Converts between Gregorian dates and Japanese era years from one built-in table. eraOf() and
 * findEra() return pointers into that table, which lives until the program ends, so callers
 * neither own nor free them. eraYear() and fromEra() are inverse year sums on the era's first
 * calendar year.
 */
#include "platform/types/Era.h"

namespace tvn {

const QList<Era>& eras()
{
    static const QList<Era> table {
        { QStringLiteral("明治"), QStringLiteral("明"), QStringLiteral("Meiji"), u'M', QDate(1868, 1, 1) },
        { QStringLiteral("大正"), QStringLiteral("大"), QStringLiteral("Taisho"), u'T', QDate(1912, 7, 30) },
        { QStringLiteral("昭和"), QStringLiteral("昭"), QStringLiteral("Showa"), u'S', QDate(1926, 12, 25) },
        { QStringLiteral("平成"), QStringLiteral("平"), QStringLiteral("Heisei"), u'H', QDate(1989, 1, 8) },
        { QStringLiteral("令和"), QStringLiteral("令"), QStringLiteral("Reiwa"), u'R', QDate(2019, 5, 1) },
    };
    return table;
}

const Era* eraOf(const QDate& d)
{
    if (!d.isValid())
        return nullptr;
    const QList<Era>& all = eras();
    // Searching from the newest era back makes the first match the right one, so the table must
    // stay sorted by firstDay.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->firstDay <= d)
            return &*it;
    return nullptr;
}

int eraYear(const QDate& d)
{
    const Era* era = eraOf(d);
    return era ? d.year() - era->firstDay.year() + 1 : 0;
}

const Era* findEra(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return nullptr;
    for (const Era& e : eras()) {
        if (t == e.name || t == e.shortName || t.compare(e.roman, Qt::CaseInsensitive) == 0)
            return &e;
        if (t.size() == 1 && t[0].toUpper() == e.letter)
            return &e;
    }
    return nullptr;
}

std::optional<QDate> fromEra(const Era& era, int year, int month, int day)
{
    if (year < 1)
        return std::nullopt;
    // 平成32 gives 1989 + 32 - 1 = 2020; QDate then rejects days such as February 30.
    const QDate d(era.firstDay.year() + year - 1, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace tvn
