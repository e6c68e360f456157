#pragma once

#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QString>

namespace tvn {

// Japanese era dates (平成30年4月). The era table is built in (platform/types/Era.h):
// 明治, 大正, 昭和, 平成 and 令和 from 2019-05-01.

// Formats a date by a pattern in which the era tokens, tried in the order
// ggg (era name 令和), gg (short name 令), g (letter R), ee (era year with two
// digits, 01), e (era year, 1), stand beside the ordinary date letters of
// Format (platform/types/VbFormat.h), which formats the pieces between the
// tokens; letters of tokens are compared without regard to case. 2018-04-01
// with "gge年m月" gives 平30年4月, 2019-05-01 with "ggge年m月d日" 令和1年5月1日.
// A text that reads as a date in any era or the Western calendar
// ("令和元年5月1日", "R1/5/1", "2019/05/01") counts as that date. Any other
// value is formatted by Format with the whole pattern (a text that is no
// date comes back unchanged, null gives ""). An empty pattern gives "".
QString FormatWareki(const Value& value, const QString& pattern);
QString FormatWareki(const QDate& date, const QString& pattern);

// The replacement of one era token (ggg, gg, g, ee, e in any case) for the
// date; "" for any other token, a value that is no date, or a date before
// 1868-01-01.
QString WarekiPart(const Value& value, const QString& token);

} // namespace tvn
