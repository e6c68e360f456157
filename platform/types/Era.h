#pragma once

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace tvn {

// One era of the Japanese calendar: 平成 (平, Heisei, H) from 1989-01-08.
struct Era {
    QString name; // 平成
    QString shortName; // 平
    QString roman; // Heisei
    QChar letter; // H
    QDate firstDay;
};

// The era table, oldest first: 明治 1868-01-01, 大正 1912-07-30, 昭和
// 1926-12-25, 平成 1989-01-08, 令和 2019-05-01. Built into the program; the
// system's calendar settings play no part.
const QList<Era>& eras();

// The era of a date: the last era whose first day is not after it. nullptr
// for an invalid date or one before 1868-01-01.
const Era* eraOf(const QDate& d);
// The year of d in its era: 1 in the era's first calendar year (1989-01-08 is
// 平成1, 1989-01-07 昭和64). 0 when eraOf(d) is nullptr.
int eraYear(const QDate& d);

// The era named by a text: its name (令和), short name (令), letter (R, r) or
// romanised name (Reiwa, any case). nullptr for anything else.
const Era* findEra(QStringView text);

// The date of an era year, month and day. The year is counted from the era's
// first year without checking that the date still lies in that era, as dates
// written before a change of era go on (平成32年1月1日 is 2020-01-01, 平成1年1月1日
// is 1989-01-01). nullopt when year < 1 or the month and day do not exist.
std::optional<QDate> fromEra(const Era& era, int year, int month, int day);

} // namespace tvn
