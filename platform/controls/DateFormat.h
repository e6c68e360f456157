#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

namespace tvn::controls {

// Display and input patterns of the date and time fields. Tokens, longest
// first, letters in any case; every other character stands for itself:
//   ggg era name (令和), gg short name (令), g letter (R), ee era year with two
//   digits, e without leading zero; yyyy year, yy two-digit year; mm month
//   with two digits, m without; dd, d day; hh, h hour; nn, n minute; ss, s
//   second.
QString formatDate(const QDate& d, QStringView pattern);
QString formatTime(const QTime& t, QStringView pattern);

// Whether the pattern names a day (a month field has none and keeps the 1st).
bool patternHasDay(QStringView pattern);
// Whether the pattern shows an era (then era-less input counts in an era).
bool patternHasEra(QStringView pattern);

// Reads what a user typed into a date field. Full-width characters count as
// their half-width forms. Accepted:
//   an era (name, short name, letter or romanised name) followed by year,
//   month and day separated by any non-digits ("R2/5/1", "令和2年5月1日",
//   "h02.05.01") or as six digits ("R020501");
//   a four-digit year, month and day ("2020/5/1", "2020-05-01", "2020年5月1日")
//   or eight digits ("20200501");
//   year, month and day without an era ("2/5/1", "020501") when the pattern
//   shows an era: the year counts in `defaultEra` (a name, letter ...).
// A pattern without a day takes year and month only and gives the 1st.
// nullopt for anything else, a date that does not exist or lies before
// 1868.
std::optional<QDate> parseDateInput(QStringView text, QStringView pattern, QStringView defaultEra);

// Reads a typed time: "9:30", "09:30:15", "9時30分", "930" or "0930" (the
// last two digits are the minutes), "9" (whole hour). nullopt for anything
// else or a time that does not exist.
std::optional<QTime> parseTimeInput(QStringView text);

} // namespace tvn::controls
