/*
 * Converts between program values and what the database stores, and builds small pieces of SQL,
 * paths, periods and base-62 text. On the way in, a zero amount, an empty text or a missing day
 * becomes null; on the way out, null becomes zero or no day. StrToDbValue hands over to
 * NumToDbValue whatever is not a text. Nothing here keeps state: the flag of AddWhereCond belongs
 * to its caller.
 */
#include "common/DbHelpers.h"

namespace tvn {

namespace {
bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\' || c == u':';
}
}

QString SqlDate(const DateTime& date, bool bare)
{
    const QDate d = date.date();
    // A year outside 100 to 9999 is treated like an invalid date: the result is empty, without
    // even the "#" marks.
    if (!d.isValid() || d.year() < 100 || d.year() > 9999)
        return {};
    const QString text = d.toString(QStringLiteral("yyyy/MM/dd"));
    return bare ? text : u'#' + text + u'#';
}

QString SqlDate(const Value& date, bool bare)
{
    const auto d = date.toDate();
    return d ? SqlDate(*d, bare) : QString();
}

void AddWhereCond(bool& started, QString& sql, const QString& cond)
{
    // The parentheses keep an OR inside cond from reaching across the ANDs that join the
    // conditions.
    sql += started ? QStringLiteral(" AND (") : QStringLiteral(" WHERE (");
    sql += cond + u')';
    started = true;
}

Value NumToDbValue(const Value& v)
{
    if (v.isDate())
        return v;
    const Currency c = ValCur(v.toString());
    return c.isZero() ? Value() : Value(c);
}

Value StrToDbValue(const Value& v)
{
    // The text "0" stays "0"; the rule that zero becomes null is for values that are not texts.
    if (const QString* s = v.textIf())
        return s->isEmpty() ? Value() : v;
    return NumToDbValue(v);
}

std::optional<QDate> DbValueToDate(const Value& v)
{
    if (v.isNull())
        return std::nullopt;
    const std::optional<DateTime> d = v.toDate();
    return d ? std::optional<QDate>(d->date()) : std::nullopt;
}

Value DateToDbValue(const std::optional<QDate>& d)
{
    return d ? Value(DateTime::fromDate(*d)) : Value();
}

Value MonthToDbValue(const QDate& day)
{
    return Value(DateTime::fromDate(QDate(day.year(), day.month(), 1)));
}

Value CurToDbValue(Currency amount)
{
    return amount.isZero() ? Value() : Value(amount);
}

Currency NzCur(const Value& v)
{
    return v.isNull() ? Currency() : ValCur(v.toString());
}

Currency RoundCur(Currency amount)
{
    return amount.rounded(Rounding::HalfAwayFromZero);
}

QString JoinPath(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        return dir + name;
    return dir + u'/' + name;
}

QString GetFileNamePart(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path[i]))
            return path.mid(i + 1);
    return path;
}

QString GetFileExt(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == u'.')
            return path.mid(i + 1);
        // A separator met before any dot ends the search, so the dot in "a.b/c" belongs to the
        // folder and the extension is empty.
        if (isSeparator(path[i]))
            break;
    }
    return {};
}

QString RemoveFileExt(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == u'.')
            return path.left(i);
        if (isSeparator(path[i]))
            break;
    }
    return path;
}

QDate GetPeriodEndDate(const QDate& start, int months)
{
    const QDate e = start.addMonths(months); // keeps the day, clamped to the month's end
    // Normally the period ends the day before the same day of the later month: 15 January and one
    // month give 14 February. When addMonths had to clamp the day, e is already the last day: 31
    // January gives 28 February in a common year, and taking off one more day would cut the period
    // short.
    if (start.day() <= 28 || start.day() <= e.day())
        return e.addDays(-1);
    return e;
}

QString EncodeB62Digit(int n)
{
    if (n >= 0 && n <= 9)
        return QString(QChar(u'0' + n));
    if (n >= 10 && n <= 35)
        return QString(QChar(u'A' + n - 10));
    if (n >= 36 && n <= 61)
        return QString(QChar(u'a' + n - 36));
    return {};
}

int DecodeB62Digit(const QString& s)
{
    if (s.isEmpty())
        return 0;
    const char16_t c = s[0].unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 36;
    return 0;
}

} // namespace tvn
