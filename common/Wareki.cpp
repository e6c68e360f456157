/*
 * Formats dates with Japanese era parts mixed into an ordinary format pattern. FormatWareki first
 * tries to read the value as a date; formatDate then cuts the pattern up, sending era tokens to
 * eraPart and the stretches between them to vbFormat. A value that is no date goes to vbFormat
 * with the whole pattern. WarekiPart fetches a single era part without a pattern.
 */
#include "common/Wareki.h"

#include "platform/types/Era.h"
#include "platform/types/VbFormat.h"

namespace tvn {

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool matchesAt(QStringView pattern, qsizetype p, QStringView token)
{
    // The length is tested first, because sliced must not reach past the end of the pattern.
    return pattern.size() - p >= token.size()
        && pattern.sliced(p, token.size()).compare(token, Qt::CaseInsensitive) == 0;
}

// A date, or a text that reads as one; nothing else (a number is no date).
std::optional<DateTime> dateOf(const Value& value)
{
    if (value.isDate())
        return value.toDate();
    if (const QString* text = value.textIf())
        return vbDateFromText(*text);
    return std::nullopt;
}

QString eraPart(const QDate& d, QStringView token)
{
    const Era* era = eraOf(d);
    // For a day outside the known eras the tokens simply vanish from the output, and the rest of
    // the pattern is still formatted.
    if (!era)
        return {};
    if (token.compare(u"ggg", Qt::CaseInsensitive) == 0)
        return era->name;
    if (token.compare(u"gg", Qt::CaseInsensitive) == 0)
        return era->shortName;
    if (token.compare(u"g", Qt::CaseInsensitive) == 0)
        return QString(era->letter);
    if (token.compare(u"ee", Qt::CaseInsensitive) == 0)
        return twoDigits(eraYear(d));
    if (token.compare(u"e", Qt::CaseInsensitive) == 0)
        return QString::number(eraYear(d));
    return {};
}

QString formatDate(const DateTime& dt, const QString& pattern)
{
    // Longest first, since the first match wins: with "g" in front, "ggg" would be read as three
    // single letters.
    static const QStringView eraTokens[] = { u"ggg", u"gg", u"g", u"ee", u"e" };
    const QDate date = dt.date();
    const Value value(dt);
    QString out;
    // s is where the text not yet written begins, p the place being read. In "ggge/mm" the tokens
    // "ggg" and "e" move both to 4; then p runs on alone to the end, and "/mm" goes to vbFormat in
    // one piece.
    qsizetype s = 0;
    qsizetype p = 0;
    while (p < pattern.size()) {
        QStringView token;
        for (QStringView candidate : eraTokens) {
            if (matchesAt(pattern, p, candidate)) {
                token = candidate;
                break;
            }
        }
        if (token.isEmpty()) {
            ++p;
            continue;
        }
        if (s < p)
            out += vbFormat(value, pattern.mid(s, p - s));
        out += eraPart(date, token);
        p += token.size();
        s = p;
    }
    if (s < pattern.size())
        out += vbFormat(value, pattern.mid(s));
    return out;
}

} // namespace

QString FormatWareki(const Value& value, const QString& pattern)
{
    if (const auto d = dateOf(value))
        return formatDate(*d, pattern);
    return vbFormat(value, pattern);
}

QString FormatWareki(const QDate& date, const QString& pattern)
{
    return formatDate(DateTime::fromDate(date), pattern);
}

QString WarekiPart(const Value& value, const QString& token)
{
    const auto d = dateOf(value);
    return d ? eraPart(d->date(), token) : QString();
}

} // namespace tvn
