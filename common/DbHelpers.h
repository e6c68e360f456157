#pragma once

#include "platform/types/Value.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tvn {

// SQL text ------------------------------------------------------------------

// The date as "yyyy/mm/dd" (the time of day is dropped), framed by "#" as the
// SQL date literal unless bare.
QString SqlDate(const DateTime& date, bool bare = false);
QString SqlDate(const Value& date, bool bare = false); // "" when it is no date

// Appends " WHERE (cond)" the first time (started false, then set true) and
// " AND (cond)" every later time.
void AddWhereCond(bool& started, QString& sql, const QString& cond);

// Database values -----------------------------------------------------------

// A date stays the same date; anything else is read by the leading-number
// reading from its text form: a non-zero number becomes that currency amount,
// zero becomes null. Throws std::overflow_error out of the currency range.
Value NumToDbValue(const Value& v);
// An empty text becomes null, another text stays as it is (not trimmed); a
// value that is not a text goes through NumToDbValue.
Value StrToDbValue(const Value& v);
// The day of a stored date; nothing for null or a value that is no date.
std::optional<QDate> DbValueToDate(const Value& v);
// A day to store (time zero), or null for nothing.
Value DateToDbValue(const std::optional<QDate>& d);
// The stored form of the month of a day: the month's first day at time zero.
Value MonthToDbValue(const QDate& day);
// A zero amount becomes null.
Value CurToDbValue(Currency amount);
// Null gives 0; anything else is read from its text form as an amount.
Currency NzCur(const Value& v);
// Whole amount, half away from zero: sign × whole part of (|amount| + 0.5).
Currency RoundCur(Currency amount);

// File paths ----------------------------------------------------------------
// Paths use "/"; "\" (and the drive colon) of paths kept from the Windows
// version are accepted as separators too.

// dir, a "/" unless dir already ends with a separator, then name; an empty
// dir gives name.
QString JoinPath(const QString& dir, const QString& name);
// The part after the last separator or colon.
QString GetFileNamePart(const QString& path);
// The text after the last dot of the file name, without the dot; "" when the
// name has no dot.
QString GetFileExt(const QString& path);
// The path without the last dot of its file name and what follows it.
QString RemoveFileExt(const QString& path);

// Periods -------------------------------------------------------------------

// The last day of a period of `months` calendar months beginning on start.
QDate GetPeriodEndDate(const QDate& start, int months);

// Base-62 digits ------------------------------------------------------------

// 0-9 -> "0"-"9", 10-35 -> "A"-"Z", 36-61 -> "a"-"z"; anything else "".
QString EncodeB62Digit(int n);
// The reverse, from the first character; anything else (and "") gives 0.
int DecodeB62Digit(const QString& s);

} // namespace tvn
