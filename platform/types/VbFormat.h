#pragma once

#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace tvn {

// Visual Basic's Format(value, format) with the Japanese locale's settings.
//
// Numbers: 0 and # digit places, "." the decimal point, "," grouping by
// thousands (at the end of the digits it divides by 1,000), "%" percent,
// E+/E- exponents; up to four sections "positive;negative;zero;null" (a
// negative number shown by its own section loses its sign). Rounding is half
// away from zero on the number's decimal digits (15 significant digits for
// doubles; integers and Currency exactly), so 2.675 with "0.00" is "2.68".
// Dates: yyyy yy y(day of year) m mm mmm mmmm d dd ddd dddd ddddd dddddd
// aaa aaaa w ww q h hh n nn s ss ttttt c AM/PM am/pm A/P a/p AMPM, and the
// era tokens g gg ggg (H, 平, 平成) and e ee (era year, 2 digits with ee);
// m/mm are minutes after h/hh or before s/ss. Letters in any case.
// Texts: @ (a character or a blank) & (a character or nothing) filled from
// the right (from the left after "!"), < lower case, > upper case.
// Everywhere "\x" and "quoted text" are copied; other characters stand for
// themselves. Named formats: General Number, Currency, Fixed, Standard,
// Percent, Scientific, Yes/No, True/False, On/Off, General Date, Long Date,
// Medium Date, Short Date, Long Time, Medium Time, Short Time.
// The value decides as in VB: a text that reads as a number is formatted as
// one, a text that reads as a date as a date; a number under a date format is
// a serial day; a text that is neither comes back unchanged. Null gives ""
// (or the fourth section of a number format). An empty format gives the
// value's plain text (dates "yyyy/mm/dd h:nn:ss").
QString vbFormat(const tvn::Value& v, const QString& format);

// A date and time as CDate reads a text: "2009/04/01", "2009-4-1",
// "2009年4月1日", the era forms "H21/4/1", "h21.04.01", "平成21年4月1日",
// "平21年4月1日", "令和元年5月1日", each with an optional time "10:30[:15]";
// a time alone ("10:30", "9:05:00 PM") lies on 1899-12-30. nullopt for
// anything else or an impossible date.
std::optional<tvn::DateTime> vbDateFromText(QStringView text);

} // namespace tvn
