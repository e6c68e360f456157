/*
 * Formats a value as text by a VB format string, and reads dates and times from text. vbFormat
 * answers an empty format and the named formats first, then splits the format into sections and
 * lets the first section decide whether the value is shown as a number, a date or a text. Numbers
 * travel as Decimal, a string of digits with a point position, so that rounding works on the
 * digits the user sees and not on a binary fraction. The named formats call vbFormat again with a
 * plain pattern, and a date pattern can call itself for its composite tokens. A text value is read
 * as a number or a date when the format calls for one, and is otherwise shown unchanged by number
 * formats.
 */
#include "platform/types/VbFormat.h"

#include "platform/types/Era.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tvn {

namespace {

// ---------------------------------------------------------------- sections

// The format split at ";" outside quotes and after no "\".
QStringList sections(const QString& f)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // The quote is also copied into the section, because each section is parsed again later
        // and needs its quotes.
        if (c == u'"')
            quoted = !quoted;
        // The backslash and the character after it are copied as a pair, so "\;" doesn't split and
        // "\"" doesn't open a quotation. Inside quotes a backslash is an ordinary character.
        if (!quoted && c == u'\\' && i + 1 < f.size()) {
            cur += c;
            cur += f[++i];
            continue;
        }
        if (!quoted && c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Added even when empty, so the list has at least one entry and callers may read secs[0]
    // unchecked. "0;;z" gives "0", "" and "z".
    out << cur;
    return out;
}

// The characters of a section outside quotes and escapes.
QString bareChars(const QString& s)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (s[i] == u'\\') {
            // Steps over the escaped character too, so the d in "0\d" can't turn a number format
            // into a date format.
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The route a format takes through vbFormat, not the type of the value, which is Value::Kind.
// Literal is a first section without any placeholder.
enum class Kind { Number, Date, Text, Literal };

// What a format section formats. Date letters win over digit places, so
// "hh:nn:00" and "yyyy/mm/01" are dates; an "E" before "+" or "-" is an
// exponent, not the era year.
Kind kindOf(const QString& format)
{
    const QString b = bareChars(format);
    // Text places win over everything else: in "@@-dd" the letters d print as themselves.
    if (b.contains(u'@') || b.contains(u'&'))
        return Kind::Text;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const QChar l = b[i].toLower();
        if (l == u'e' && i + 1 < b.size() && (b[i + 1] == u'+' || b[i + 1] == u'-'))
            continue;
        // One bare letter of this set is enough, so "0 pcs" is a date format because of its c.
        // Words in a number format need quotes or backslashes.
        if (QStringLiteral("dmyhnswqgcte").contains(l))
            return Kind::Date;
        // A lone "a" is no date letter; it counts just at the start of "aaa" or "a/p". The longer
        // markers "am/pm" and "ampm" are already caught by their m.
        if (l == u'a'
            && (b.mid(i, 3).compare(u"aaa", Qt::CaseInsensitive) == 0
                || b.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0))
            return Kind::Date;
    }
    if (b.contains(u'0') || b.contains(u'#'))
        return Kind::Number;
    if (b.contains(u'<') || b.contains(u'>') || b.contains(u'!'))
        return Kind::Text;
    return Kind::Literal;
}

// ------------------------------------------------------------ decimals

// A number as decimal digits: |value| = 0.D × 10^point, so D "12345"
// with point 3 is 123.45. D has no leading zeros; empty for zero.
struct Decimal {
    bool negative = false;
    QString digits;
    // May be negative or larger than the number of digits: 0.005 is "5" with point -2, and 1200 is
    // "12" with point 4.
    int point = 0;

    bool isZero() const { return digits.isEmpty(); }

    double toDouble() const
    {
        if (digits.isEmpty())
            return 0;
        // Lets the text parser do the scaling, so the result is rounded once to the nearest double
        // instead of gathering error from powers of ten.
        const double m
            = (QStringLiteral("0.") + digits + QStringLiteral("e") + QString::number(point)).toDouble();
        return negative ? -m : m;
    }

    // Restores the rule that isZero and round rely on, and must follow any step that can leave
    // outer zeros in digits. A leading zero moves the point, a trailing one doesn't: "00123" with
    // point 3 becomes "123" with point 1, both being 1.23.
    void normalise()
    {
        qsizetype lead = 0;
        while (lead < digits.size() && digits[lead] == u'0')
            ++lead;
        digits.remove(0, lead);
        point -= int(lead);
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.isEmpty())
            point = 0;
    }

    static Decimal fromInt(std::int64_t v)
    {
        Decimal d;
        d.negative = v < 0;
        // The magnitude is worked out in unsigned arithmetic because the least 64-bit number has
        // no positive counterpart, and negating it as signed would overflow.
        const unsigned long long mag
            = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        d.digits = QString::number(mag);
        d.point = int(d.digits.size());
        d.normalise();
        return d;
    }

    static Decimal fromCurrency(Currency c)
    {
        Decimal d = fromInt(c.raw());
        // The raw amount counts ten-thousandths: 12345 comes from fromInt with point 5, and point
        // 1 makes it 1.2345. Zero keeps point 0.
        if (!d.isZero())
            d.point -= 4;
        return d;
    }

    // 15 significant digits, as the number is shown.
    static Decimal fromDouble(double v)
    {
        Decimal d;
        // NaN and the infinities have no digits and become zero here, as 0 itself does.
        if (v == 0 || !std::isfinite(v))
            return d;
        d.negative = v < 0;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
        const QString s = QString::fromLatin1(buf);
        const qsizetype e = s.indexOf(u'e');
        d.digits = s.left(e).remove(u'.');
        // The printed mantissa has one digit before its point and Decimal has none, hence the 1:
        // 123.45 prints with exponent 2 and gets point 3.
        d.point = s.mid(e + 1).toInt() + 1;
        d.normalise();
        return d;
    }

    // A plain decimal text ("-1,234.50", "1e3"); nullopt when it is none.
    static std::optional<Decimal> fromText(QStringView text)
    {
        // The whole text must fit, unlike Val, which takes the number at the start: "12abc" is no
        // number here. Commas may stand anywhere after the first digit, so "1,2,3" reads as 123.
        static const QRegularExpression re(
            QStringLiteral(R"(^\s*([+-])?\s*((?:\d[\d,]*)?)(?:\.(\d*))?(?:[eEdD]([+-]?\d+))?\s*$)"));
        const auto m = re.match(text);
        // Each part of the pattern is optional, so "", "." and "e5" match it too; without a digit
        // before or after the point they are refused.
        if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
            return std::nullopt;
        Decimal d;
        d.negative = m.captured(1) == u"-";
        QString whole = m.captured(2);
        whole.remove(u',');
        d.digits = whole + m.captured(3);
        // For "-1,234.50" the whole part is "1234", so digits is "123450" with point 4, and
        // normalise leaves "12345". An exponent then just shifts the point.
        d.point = int(whole.size()) + (m.capturedLength(4) ? m.captured(4).toInt() : 0);
        d.normalise();
        return d;
    }

    // Keeps `places` decimals, rounding half away from zero.
    void round(int places)
    {
        // The number of leading digits that survive. For 123.456 and two places it is 3 + 2 = 5,
        // so the 6 is cut and the 5 before it goes up: 123.46.
        const int keep = point + places;
        // There is nothing to cut, and the missing zeros are supplied later by fractionDigits.
        if (keep >= digits.size())
            return;
        // The first digit lies at least two places below the last one kept, so the number can't
        // reach half a unit: 0.004 to one place is 0.
        if (keep < 0) {
            digits.clear();
            point = 0;
            return;
        }
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        if (up) {
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == u'9') {
                digits[i] = u'0';
                --i;
            }
            // Each kept digit was a 9, or none was kept. 9.99 to one place becomes "100" with
            // point 2, which is 10.0; 0.06 to one place keeps no digit and becomes 0.1.
            if (i < 0) {
                digits.prepend(u'1');
                ++point;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
            }
        }
        normalise();
    }

    QString integerDigits() const // "" for a zero integer part
    {
        if (point <= 0)
            return {};
        // Digits holds no trailing zeros, so they are put back here: "12" with point 4 gives
        // "1200".
        return digits.left(point).leftJustified(point, u'0');
    }

    QString fractionDigits(int places) const
    {
        // Cuts without rounding, so round must have been called with the same number of places. A
        // negative point stands for zeros after the decimal point: "5" with point -2 gives "005".
        QString f;
        if (point < 0)
            f = QString(-point, u'0') + digits;
        else
            f = digits.mid(point);
        return f.leftJustified(places, u'0', true);
    }
};

std::optional<Decimal> decimalOf(const Value& v)
{
    // Whole numbers and amounts keep all their digits; doubles are held to 15. No result means
    // null or a text that isn't a number.
    switch (v.kind()) {
    case Value::Kind::Int:
        return Decimal::fromInt(v.toInt());
    case Value::Kind::Currency:
        return Decimal::fromCurrency(v.toCurrency());
    case Value::Kind::Text:
        return Decimal::fromText(*v.textIf());
    case Value::Kind::Null:
        return std::nullopt;
    case Value::Kind::Bool:
        return Decimal::fromInt(v.toBool() ? -1 : 0);
    default:
        return Decimal::fromDouble(v.toDouble());
    }
}

// ------------------------------------------------------ number sections

struct NumToken {
    // Zero and Hash are the digit places. The text below is filled for Lit and Exp alone.
    enum T { Zero, Hash, Point, Comma, Percent, Exp, Lit } t;
    QString text; // literal text, or the exponent's "E+" / "e-"
};

std::vector<NumToken> numTokens(const QString& s)
{
    std::vector<NumToken> out;
    bool sawPoint = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            // A quotation that is never closed runs to the end of the section.
            const qsizetype e = s.indexOf(u'"', i + 1);
            const qsizetype end = e < 0 ? s.size() : e;
            out.push_back({ NumToken::Lit, s.mid(i + 1, end - i - 1) });
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < s.size())
                out.push_back({ NumToken::Lit, QString(s[++i]) });
        } else if (c == u'0') {
            out.push_back({ NumToken::Zero, {} });
        } else if (c == u'#') {
            out.push_back({ NumToken::Hash, {} });
        } else if (c == u'.' && !sawPoint) {
            // The first point divides the integer places from the decimals; a later one falls
            // through to the last branch and prints as text.
            sawPoint = true;
            out.push_back({ NumToken::Point, {} });
        } else if (c == u',') {
            out.push_back({ NumToken::Comma, {} });
        } else if (c == u'%') {
            out.push_back({ NumToken::Percent, {} });
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // Taken with its sign as one token, which lets the writer read both characters. An "E"
            // without a sign is plain text.
            out.push_back({ NumToken::Exp, s.mid(i, 2) });
            ++i;
        } else {
            out.push_back({ NumToken::Lit, QString(c) });
        }
    }
    return out;
}

bool isPlace(const NumToken& t)
{
    return t.t == NumToken::Zero || t.t == NumToken::Hash;
}

// Formats |d| (the sign is the caller's) by one number section.
QString formatNumberSection(Decimal d, const QString& section)
{
    const std::vector<NumToken> toks = numTokens(section);
    // The number of tokens stands for "not found", so the limits below also work for a format
    // without a point or an exponent.
    std::size_t pointAt = toks.size(), expAt = toks.size();
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].t == NumToken::Point && pointAt == toks.size())
            pointAt = i;
        if (toks[i].t == NumToken::Exp && expAt == toks.size())
            expAt = i;
    }
    // In "0.00E+00" the point is token 1 and the exponent token 4, so the integer part is token 0
    // and the fraction runs from 1 up to 4.
    const std::size_t intEnd = std::min(pointAt, expAt);
    const std::size_t fracEnd = expAt;

    // Commas among the integer places group; commas after the last
    // integer place divide by 1,000 each.
    bool grouping = false;
    int scale = 0;
    std::size_t lastIntPlace = toks.size();
    for (std::size_t i = 0; i < intEnd; ++i)
        if (isPlace(toks[i]))
            lastIntPlace = i;
    for (std::size_t i = 0; i < intEnd; ++i) {
        if (toks[i].t != NumToken::Comma)
            continue;
        // In "#,##0," the first comma groups and the last one scales, so 1234567 shows as "1,235".
        // Without any integer place a comma does neither.
        if (lastIntPlace != toks.size() && i < lastIntPlace)
            grouping = true;
        else if (lastIntPlace != toks.size())
            ++scale;
    }
    bool percent = false;
    // One flag for the section: several percent signs still multiply by 100 once, though each is
    // printed.
    for (const NumToken& t : toks)
        if (t.t == NumToken::Percent)
            percent = true;

    int intPlaces = 0, firstZero = -1, fracPlaces = 0;
    for (std::size_t i = 0; i < intEnd; ++i)
        if (isPlace(toks[i])) {
            if (toks[i].t == NumToken::Zero && firstZero < 0)
                firstZero = intPlaces;
            ++intPlaces;
        }
    for (std::size_t i = intEnd; i < fracEnd; ++i)
        if (isPlace(toks[i]))
            ++fracPlaces;

    // Scaling must come before rounding: 0.1256 with "0.0%" is moved to 12.56 and then rounded to
    // "12.6%". Zero is left alone to keep its point at 0.
    if (!d.isZero()) {
        if (percent)
            d.point += 2;
        d.point -= 3 * scale;
    }

    int exponent = 0;
    // The digits are moved so that as many stand before the point as there are integer places:
    // 12345 with "0.00E+00" gets exponent 4 and shows as "1.23E+04". Zero has no leading digit to
    // measure from, so it keeps exponent 0.
    if (expAt != toks.size() && !d.isZero()) {
        const int wantInt = std::max(intPlaces, 1);
        exponent = d.point - wantInt;
        d.point = wantInt;
        d.round(fracPlaces);
        if (d.point > wantInt) { // 9.99 rounded up to 10.0
            d.point -= 1;
            exponent += 1;
        }
    } else {
        d.round(fracPlaces);
    }

    QString intDigits = d.integerDigits();
    // From the first "0" on, each integer place must show a digit. "#0##" has its first zero at
    // place 1 of 4, so 5 is padded to three digits, "005".
    const int minDigits = firstZero < 0 ? 0 : intPlaces - firstZero;
    if (intDigits.size() < minDigits)
        intDigits = intDigits.rightJustified(minDigits, u'0');
    const QString fracDigits = d.fractionDigits(fracPlaces);
    // Marks where "#" places stop printing: 1.5 with "0.0##" has the decimals "500", and the two
    // after the 5 are dropped. Zeros before the last non-zero digit stay, so 1.05 keeps its 0.
    qsizetype lastNonZero = -1;
    for (qsizetype i = 0; i < fracDigits.size(); ++i)
        if (fracDigits[i] != u'0')
            lastNonZero = i;

    // Integer digits go to the places from the right; the leftmost
    // place takes all that remain.
    std::vector<QString> share(toks.size());
    {
        qsizetype remaining = intDigits.size();
        int placesLeft = intPlaces;
        for (std::size_t i = intEnd; i-- > 0;) {
            if (!isPlace(toks[i]))
                continue;
            --placesLeft;
            // For 12345 and "00-00" the last three places take 5, 4 and 3 and the first takes
            // "12", giving "123-45". A place reached after the digits run out stays empty.
            if (placesLeft == 0) {
                share[i] = intDigits.left(remaining);
                remaining = 0;
            } else if (remaining > 0) {
                share[i] = intDigits.mid(remaining - 1, 1);
                --remaining;
            }
        }
    }

    QString out;
    qsizetype emitted = 0; // integer digits written so far
    // Counts digits over all places, so shares must be passed from left to right. Commas follow
    // the number of digits still to come, not the places in the format: 5 with "0,000" is padded
    // to "0005" and shows as "0,005".
    auto putInt = [&](const QString& s) {
        for (QChar c : s) {
            out += c;
            ++emitted;
            const qsizetype after = intDigits.size() - emitted;
            if (grouping && after > 0 && after % 3 == 0)
                out += u',';
        }
    };
    // A format such as ".00" must not lose the whole part: 12.5 gives "12.50", and 0.5 gives ".50"
    // because a zero whole part has no digits.
    if (intPlaces == 0 && (pointAt != toks.size() || fracPlaces > 0)) {
        // No integer places: the integer digits stand before the point.
        for (std::size_t i = 0; i < intEnd; ++i)
            if (toks[i].t == NumToken::Lit)
                out += toks[i].text;
            else if (toks[i].t == NumToken::Percent)
                out += u'%';
        putInt(intDigits);
    } else {
        // A section with neither digit places nor a point also comes here and prints its text
        // alone, with none of the number's digits.
        for (std::size_t i = 0; i < intEnd; ++i) {
            const NumToken& t = toks[i];
            if (isPlace(t))
                putInt(share[i]);
            else if (t.t == NumToken::Lit)
                out += t.text;
            else if (t.t == NumToken::Percent)
                out += u'%';
        }
    }
    int fracIndex = 0;
    for (std::size_t i = intEnd; i < fracEnd; ++i) {
        const NumToken& t = toks[i];
        if (t.t == NumToken::Point) {
            // Written even when no decimal follows: 5 with "0.##" gives "5.".
            out += u'.';
        } else if (isPlace(t)) {
            if (t.t == NumToken::Zero || fracIndex <= lastNonZero)
                out += fracDigits[fracIndex];
            ++fracIndex;
        } else if (t.t == NumToken::Lit) {
            out += t.text;
        } else if (t.t == NumToken::Percent) {
            out += u'%';
        }
    }
    if (expAt != toks.size()) {
        const QString& e = toks[expAt].text;
        out += e[0];
        // A minus is shown for either form of the exponent, a plus just for "E+" or "e+".
        if (exponent < 0)
            out += u'-';
        else if (e[1] == u'+')
            out += u'+';
        int expPlaces = 0, expZeros = 0;
        for (std::size_t i = expAt + 1; i < toks.size(); ++i)
            if (isPlace(toks[i])) {
                ++expPlaces;
                if (toks[i].t == NumToken::Zero)
                    ++expZeros;
            }
        QString ed = QString::number(std::abs(exponent));
        // With "#" places alone, an exponent of 0 shows no digit.
        if (ed == u"0" && expZeros == 0)
            ed.clear();
        ed = ed.rightJustified(expZeros, u'0');
        bool placed = false;
        for (std::size_t i = expAt + 1; i < toks.size(); ++i) {
            const NumToken& t = toks[i];
            if (isPlace(t)) {
                // The first place takes the whole exponent and the others nothing, so "E+00" can
                // also show a three-digit exponent in full.
                if (!placed)
                    out += ed;
                placed = true;
            } else if (t.t == NumToken::Lit) {
                out += t.text;
            } else if (t.t == NumToken::Percent) {
                out += u'%';
            }
        }
        Q_UNUSED(expPlaces);
    }
    return out;
}

QString formatNumber(const std::optional<Decimal>& value, const QStringList& secs)
{
    // Null needs a fourth section, which is filled in with zero; without one it shows nothing.
    if (!value) { // null
        if (secs.size() >= 4)
            return formatNumberSection(Decimal(), secs[3]);
        return {};
    }
    Decimal d = *value;
    // Tests the number before rounding, so 0.001 still uses the first section even when that shows
    // it as 0. An empty zero section falls back to the first one.
    if (d.isZero() && secs.size() >= 3 && !secs[2].isEmpty())
        return formatNumberSection(Decimal(), secs[2]);
    // The second section supplies its own sign: -5 with "0;(0)" gives "(5)" and no minus is added.
    if (d.negative && secs.size() >= 2 && !secs[1].isEmpty()) {
        d.negative = false;
        return formatNumberSection(d, secs[1]);
    }
    const bool negative = d.negative;
    d.negative = false;
    const QString body = formatNumberSection(d, secs[0]);
    // The minus goes before everything in the section, so -5 with "¥0" gives "-¥5".
    return negative ? u'-' + body : body;
}

// ------------------------------------------------------------------ dates

const QString kWeekdayShort[] = { QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
    QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"), QStringLiteral("日") };

struct DateToken {
    enum T { Lit, Tok } t;
    QString text; // literal text, or the token in lower case
    // The letters as the format wrote them, needed for the case of "AM/PM" and "A/P".
    QString original;
};

std::vector<DateToken> dateTokens(const QString& s)
{
    // The first match wins, so a longer token must stand before any token it begins with. With "y"
    // ahead of "yyyy", a year would be read as four separate tokens.
    static const char* const tokens[] = { "ttttt", "dddddd", "ddddd", "dddd", "ddd", "dd", "d", "aaaa", "aaa",
        "ww", "w", "mmmm", "mmm", "mm", "m", "q", "yyyy", "yy", "y", "hh", "h", "nn", "n", "ss", "s", "am/pm",
        "a/p", "ampm", "ggg", "gg", "g", "ee", "e", "c" };
    std::vector<DateToken> out;
    auto lit = [&](const QString& t) {
        if (!out.empty() && out.back().t == DateToken::Lit)
            out.back().text += t;
        else
            out.push_back({ DateToken::Lit, t, t });
    };
    // The loop has no step of its own; each branch must move i forward.
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == u'"') {
            const qsizetype e = s.indexOf(u'"', i + 1);
            const qsizetype end = e < 0 ? s.size() : e;
            lit(s.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < s.size())
                lit(QString(s[i + 1]));
            i += 2;
            continue;
        }
        bool matched = false;
        for (const char* tk : tokens) {
            const QLatin1String t(tk);
            // Compared in place: a pattern is read for every value formatted.
            if (QStringView(s).mid(i, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                out.push_back({ DateToken::Tok, QString(t), s.mid(i, t.size()) });
                i += t.size();
                matched = true;
                break;
            }
        }
        // Separators land here, and so do letters that form no token; both print as they are.
        if (!matched) {
            lit(QString(c));
            ++i;
        }
    }
    return out;
}

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// Declared ahead because generalDate and formatDatePattern call each other. The recursion ends
// because the patterns generalDate passes hold no composite token such as "c".
QString formatDatePattern(const DateTime& dt, const QString& pattern);

QString generalDate(const DateTime& dt)
{
    const QDate d = dt.date();
    // 1899/12/30 is day zero of the serial dates, so a time on it is taken as a time without a
    // date. Midnight on that day shows the date.
    if (d == QDate(1899, 12, 30) && dt.hasTime())
        return formatDatePattern(dt, QStringLiteral("h:nn:ss"));
    return formatDatePattern(
        dt, dt.hasTime() ? QStringLiteral("yyyy/mm/dd h:nn:ss") : QStringLiteral("yyyy/mm/dd"));
}

QString formatDatePattern(const DateTime& dt, const QString& pattern)
{
    std::vector<DateToken> toks = dateTokens(pattern);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Found before anything is written, because the marker often follows the hour it affects. One
    // marker anywhere switches each hour in the pattern.
    bool twelve = false;
    for (const DateToken& k : toks)
        if (k.t == DateToken::Tok && (k.text == u"am/pm" || k.text == u"a/p" || k.text == u"ampm"))
            twelve = true;
    // m and mm read minutes right after an hour or right before seconds.
    std::vector<bool> minute(toks.size(), false);
    {
        // Literals are skipped, so the ":" in "h:mm" doesn't hide the hour. In "yyyy/mm/dd hh:mm"
        // the first mm stands between a year and a day and is the month, the second follows an
        // hour and is the minute.
        QString prev;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            if (toks[i].t != DateToken::Tok)
                continue;
            const QString& k = toks[i].text;
            if ((k == u"m" || k == u"mm")) {
                if (prev == u"h" || prev == u"hh")
                    minute[i] = true;
                for (std::size_t j = i + 1; j < toks.size(); ++j)
                    if (toks[j].t == DateToken::Tok) {
                        if (toks[j].text == u"s" || toks[j].text == u"ss")
                            minute[i] = true;
                        break;
                    }
            }
            prev = k;
        }
    }
    // Null when the date belongs to no era; the g and e tokens then print nothing.
    const Era* era = eraOf(d);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const int hour = twelve ? hour12 : t.hour();
    const bool pm = t.hour() >= 12;
    QString out;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const DateToken& k = toks[i];
        if (k.t == DateToken::Lit) {
            out += k.text;
            continue;
        }
        const QString& s = k.text;
        if (s == u"ttttt")
            out += formatDatePattern(dt, QStringLiteral("h:nn:ss"));
        else if (s == u"c")
            out += generalDate(dt);
        else if (s == u"dddddd")
            out += formatDatePattern(dt, QStringLiteral("yyyy年m月d日"));
        else if (s == u"ddddd")
            out += formatDatePattern(dt, QStringLiteral("yyyy/mm/dd"));
        else if (s == u"dddd" || s == u"aaaa")
            out += kWeekdayShort[d.dayOfWeek() - 1] + QStringLiteral("曜日");
        else if (s == u"ddd" || s == u"aaa")
            out += kWeekdayShort[d.dayOfWeek() - 1];
        else if (s == u"dd")
            out += two(d.day());
        else if (s == u"d")
            out += QString::number(d.day());
        else if (s == u"ww") {
            // Weeks begin on Sunday and the one holding January 1 is week 1. In 2009 that day was
            // a Thursday (4), so January 3 gives (2 + 4) / 7 + 1 = 1 and January 4 gives (3 + 4) /
            // 7 + 1 = 2.
            const QDate jan1(d.year(), 1, 1);
            const int jan1Weekday = jan1.dayOfWeek() % 7; // Sunday 0
            out += QString::number((d.dayOfYear() - 1 + jan1Weekday) / 7 + 1);
        } else if (s == u"w")
            out += QString::number(d.dayOfWeek() % 7 + 1);
        else if (s == u"mmmm")
            out += QString::number(d.month()) + QStringLiteral("月");
        else if (s == u"mmm")
            out += QString::number(d.month());
        else if (s == u"mm")
            out += two(minute[i] ? t.minute() : d.month());
        else if (s == u"m")
            out += QString::number(minute[i] ? t.minute() : d.month());
        else if (s == u"q")
            out += QString::number((d.month() - 1) / 3 + 1);
        else if (s == u"yyyy")
            out += QString::number(d.year()).rightJustified(4, u'0');
        else if (s == u"yy")
            out += two(d.year() % 100);
        else if (s == u"y")
            out += QString::number(d.dayOfYear());
        else if (s == u"hh")
            out += two(hour);
        else if (s == u"h")
            out += QString::number(hour);
        else if (s == u"nn")
            out += two(t.minute());
        else if (s == u"n")
            out += QString::number(t.minute());
        else if (s == u"ss")
            out += two(t.second());
        else if (s == u"s")
            out += QString::number(t.second());
        else if (s == u"am/pm" || s == u"a/p") {
            // The case of the format's own letters is kept.
            const qsizetype half = s == u"am/pm" ? 3 : 2;
            // For "AM/PM" half is 3, so mid gives "PM" and left(2) gives "AM"; for "a/p" it is 2,
            // giving "p" and "a".
            out += pm ? k.original.mid(half) : k.original.left(half - 1);
        } else if (s == u"ampm")
            out += pm ? QStringLiteral("午後") : QStringLiteral("午前");
        else if (s == u"ggg")
            out += era ? era->name : QString();
        else if (s == u"gg")
            out += era ? era->shortName : QString();
        else if (s == u"g")
            out += era ? QString(era->letter) : QString();
        else if (s == u"ee")
            out += era ? two(eraYear(d)) : QString();
        else if (s == u"e")
            out += era ? QString::number(eraYear(d)) : QString();
    }
    return out;
}

// ------------------------------------------------------------------ texts

QString formatTextSection(const QString& text, const QString& section)
{
    struct T {
        bool place;
        bool blank; // '@' shows a blank when it has no character
        QString lit;
    };
    std::vector<T> toks;
    // These marks apply to the whole section wherever they stand, and the later of "<" and ">"
    // wins.
    bool lower = false, upper = false, leftToRight = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype e = section.indexOf(u'"', i + 1);
            const qsizetype end = e < 0 ? section.size() : e;
            toks.push_back({ false, false, section.mid(i + 1, end - i - 1) });
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                toks.push_back({ false, false, QString(section[++i]) });
        } else if (c == u'@' || c == u'&') {
            toks.push_back({ true, c == u'@', {} });
        } else if (c == u'<') {
            lower = true;
            upper = false;
        } else if (c == u'>') {
            upper = true;
            lower = false;
        } else if (c == u'!') {
            leftToRight = true;
        } else {
            toks.push_back({ false, false, QString(c) });
        }
    }
    // Changes the case of the value alone; literals of the format keep theirs.
    const QString s = lower ? text.toLower() : upper ? text.toUpper() : text;
    int places = 0;
    for (const T& t : toks)
        if (t.place)
            ++places;
    // Without places the literals come first and the whole text after them, so "abc" with ">"
    // gives "ABC".
    if (places == 0) {
        QString out;
        for (const T& t : toks)
            out += t.lit;
        return out + s;
    }
    std::vector<QString> fill(toks.size());
    // Filled from the left, the last place takes all that remains: "abcd" with "!@@" puts "a" in
    // the first place and "bcd" in the second. A short text leaves its blanks on the right.
    if (leftToRight) {
        qsizetype next = 0;
        int seen = 0;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            if (!toks[i].place)
                continue;
            ++seen;
            if (seen == places)
                fill[i] = s.mid(next);
            else if (next < s.size())
                fill[i] = s.mid(next, 1);
            // Held at the end of the text, so the places after it come out empty.
            next = std::min(next + 1, s.size());
            if (fill[i].isEmpty() && toks[i].blank)
                fill[i] = QStringLiteral(" ");
        }
    } else {
        // Filled from the right, the first place takes the surplus: "12345" with "@@-@@" gives
        // "123-45". A short text is padded on the left by "@" but not by "&", so "ab" gives " ab"
        // with "@@@" and "ab" with "&&&".
        qsizetype remaining = s.size();
        int left = places;
        for (std::size_t i = toks.size(); i-- > 0;) {
            if (!toks[i].place)
                continue;
            --left;
            if (left == 0) {
                fill[i] = s.left(remaining);
                remaining = 0;
            } else if (remaining > 0) {
                fill[i] = s.mid(remaining - 1, 1);
                --remaining;
            }
            if (fill[i].isEmpty() && toks[i].blank)
                fill[i] = QStringLiteral(" ");
        }
    }
    QString out;
    for (std::size_t i = 0; i < toks.size(); ++i)
        out += toks[i].place ? fill[i] : toks[i].lit;
    return out;
}

QString literalSection(const QString& section)
{
    // Leaves out digit places and exponents, since it serves a null value, which has no digits to
    // put there.
    QString out;
    for (const NumToken& t : numTokens(section))
        if (t.t == NumToken::Lit)
            out += t.text;
        else if (t.t == NumToken::Point)
            out += u'.';
        else if (t.t == NumToken::Comma)
            out += u',';
        else if (t.t == NumToken::Percent)
            out += u'%';
    return out;
}

QString plainText(const Value& v)
{
    // Dates go through generalDate, so a time without a date shows as the time alone, which
    // Value::toString doesn't do.
    switch (v.kind()) {
    case Value::Kind::Date:
        return generalDate(*v.toDate());
    case Value::Kind::Double:
        return numberText(v.toDouble());
    default:
        return v.toString();
    }
}

std::optional<DateTime> dateOf(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Date:
        return v.toDate();
    case Value::Kind::Text:
        // A text that isn't a date may still be a serial number, so "39904" is accepted as a day.
        // Yes/no values count as serials as well.
        if (auto d = vbDateFromText(*v.textIf()))
            return d;
        if (auto n = Decimal::fromText(*v.textIf()))
            return DateTime::fromSerial(n->toDouble());
        return std::nullopt;
    case Value::Kind::Null:
        return std::nullopt;
    default:
        return DateTime::fromSerial(v.toDouble());
    }
}

// A number for a number format: a text that is a date counts as its serial.
std::optional<Decimal> numberOf(const Value& v, bool& isNumber)
{
    // Tells apart the two cases without a result: for null it stays true, and for a text that is
    // neither number nor date it becomes false, which callers answer by showing the text itself.
    isNumber = true;
    if (v.isDate())
        return Decimal::fromDouble(v.toDate()->serial());
    if (v.isText()) {
        if (auto d = Decimal::fromText(*v.textIf()))
            return d;
        // A time alone works too: "12:00" counts as 0.5.
        if (auto dt = vbDateFromText(*v.textIf()))
            return Decimal::fromDouble(dt->serial());
        isNumber = false;
        return std::nullopt;
    }
    return decimalOf(v);
}

// Gives no result when the format isn't a name, and vbFormat then reads it as a pattern. None of
// the patterns passed back to vbFormat is itself a name, so the recursion goes one level deep.
std::optional<QString> named(const Value& v, const QString& f)
{
    const QString n = f.trimmed().toLower();
    // For ASCII patterns; those with a yen sign or Japanese letters are built as UTF-16 literals
    // or from UTF-8.
    auto num = [&](const char* pattern) { return vbFormat(v, QString::fromLatin1(pattern)); };
    // Zero gives the second word and any other number the first. Null gives nothing, and an
    // unreadable text comes back as it is.
    auto yesNo = [&](const char* yes, const char* no) {
        if (v.isNull())
            return QString();
        bool isNumber = true;
        const auto d = numberOf(v, isNumber);
        if (!isNumber)
            return *v.textIf();
        return QString::fromLatin1(d && !d->isZero() ? yes : no);
    };
    if (n == u"general number") {
        if (v.isNull())
            return QString();
        // Amounts and whole numbers are written directly, because the route through a double below
        // would cut them to 15 digits.
        if (v.kind() == Value::Kind::Currency)
            return v.toCurrency().toString();
        if (v.kind() == Value::Kind::Int)
            return QString::number(v.toInt());
        bool isNumber = true;
        const auto d = numberOf(v, isNumber);
        if (!isNumber)
            return *v.textIf();
        return numberText(d->toDouble());
    }
    // Shows no decimals, so 1234.5 rounds to "¥1,235".
    if (n == u"currency")
        return vbFormat(v, QStringLiteral("¥#,##0;-¥#,##0"));
    if (n == u"fixed")
        return num("0.00");
    if (n == u"standard")
        return num("#,##0.00");
    if (n == u"percent")
        return num("0.00%");
    if (n == u"scientific")
        return num("0.00E+00");
    if (n == u"yes/no")
        return yesNo("Yes", "No");
    if (n == u"true/false")
        return yesNo("True", "False");
    if (n == u"on/off")
        return yesNo("On", "Off");
    const char* datePattern = n == u"general date" ? "c"
        : n == u"long date"                        ? "yyyy年m月d日"
        : n == u"medium date"                      ? "yy/mm/dd"
        : n == u"short date"                       ? "yyyy/mm/dd"
        : n == u"long time"                        ? "h:nn:ss"
        : n == u"medium time"                      ? "ampm hh:nn"
        : n == u"short time"                       ? "hh:nn"
                                                   : nullptr;
    if (datePattern)
        return vbFormat(v, QString::fromUtf8(datePattern));
    return std::nullopt;
}

} // namespace

QString vbFormat(const Value& v, const QString& format)
{
    if (format.isEmpty())
        return plainText(v);
    // Names must be tried before patterns: the e and d in "Fixed" would otherwise make it a date
    // format.
    if (auto n = named(v, format))
        return *n;
    const QStringList secs = sections(format);
    // The first section decides for the whole format, even when a later section will be the one
    // used.
    switch (kindOf(secs[0])) {
    case Kind::Number: {
        if (v.isNull())
            return formatNumber(std::nullopt, secs);
        bool isNumber = true;
        const auto d = numberOf(v, isNumber);
        if (!isNumber)
            return *v.textIf();
        return formatNumber(d, secs);
    }
    case Kind::Date: {
        if (v.isNull())
            return {};
        const auto d = dateOf(v);
        // A value that gives no date, or a serial outside the supported years, is shown in its
        // plain form.
        if (!d)
            return plainText(v);
        return formatDatePattern(*d, secs[0]);
    }
    case Kind::Text: {
        const QString text = plainText(v);
        // The second section stands in for null and empty text: "@;none" gives "none". Later
        // sections aren't used.
        if ((v.isNull() || text.isEmpty()) && secs.size() > 1)
            return formatTextSection(text, secs[1]);
        return formatTextSection(text, secs[0]);
    }
    case Kind::Literal:
        // Goes on to the number rules below, so words can be chosen by sign: with
        // "\"Yes\";\"Yes\";\"No\"" a -1 gives "Yes" and a 0 gives "No".
        break;
    }
    if (v.isNull())
        return secs.size() >= 4 ? literalSection(secs[3]) : QString();
    bool isNumber = true;
    const auto d = numberOf(v, isNumber);
    if (!isNumber)
        return *v.textIf();
    return formatNumber(d, secs);
}

std::optional<DateTime> vbDateFromText(QStringView text)
{
    const QString s = text.trimmed().toString();
    if (s.isEmpty())
        return std::nullopt;
    static const QRegularExpression timeRe(
        QStringLiteral(R"(^(?:(午前|午後)\s*)?(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?$)"));
    auto readTime = [&](const QString& t) -> std::optional<QTime> {
        const auto m = timeRe.match(t);
        if (!m.hasMatch())
            return std::nullopt;
        int h = m.captured(2).toInt();
        const QString marker = m.captured(1) + m.captured(5).toUpper();
        if (!marker.isEmpty()) {
            // An hour above 12 contradicts a morning or afternoon marker, so "13:00 PM" is
            // refused.
            if (h > 12)
                return std::nullopt;
            // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM is 0, 12 PM
            // is 12 and 1 PM is 13.
            h = h % 12 + ((marker == u"午後" || marker == u"PM") ? 12 : 0);
        }
        const QTime time(h, m.captured(3).toInt(), m.capturedLength(4) ? m.captured(4).toInt() : 0);
        // The pattern checks just the number of digits, so "25:00" and "9:75" are turned down
        // here.
        if (!time.isValid())
            return std::nullopt;
        return time;
    };
    // A time alone is tried first; the date pattern below needs year, month and day.
    if (auto t = readTime(s))
        return DateTime::fromTime(*t);

    // Western: 2009/04/01, 2009-4-1, 2009.4.1, 2009年4月1日; era: H21/4/1,
    // 平成21年4月1日, 令和元年5月1日. An optional time follows after blanks.
    static const QRegularExpression dateRe(QStringLiteral(
        R"(^(?:(\d{4})|([A-Za-z]|[^\x00-\x7F]{1,2}?)\s*(\d{1,2}|元))\s*(?:[-/.]|年)\s*(\d{1,2})\s*(?:[-/.]|月)\s*(\d{1,2})\s*日?(?:(?:\s+|T)(.+))?$)"));
    // Group 1 is a four-digit Western year, or groups 2 and 3 are the era and its year; 4 and 5
    // are month and day, 6 the time. A two-digit year without an era, as in "09/4/1", doesn't
    // match.
    const auto m = dateRe.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    QDate date;
    const int month = m.captured(4).toInt();
    const int day = m.captured(5).toInt();
    if (m.capturedLength(1)) {
        date = QDate(m.captured(1).toInt(), month, day);
    } else {
        const Era* era = findEra(m.captured(2));
        if (!era)
            return std::nullopt;
        // "元" marks the first year of an era and holds no digits to convert.
        const int year = m.captured(3) == u"元" ? 1 : m.captured(3).toInt();
        const auto d = fromEra(*era, year, month, day);
        if (!d)
            return std::nullopt;
        date = *d;
    }
    // Turns down days that don't exist, such as 2009/2/30, and years before 100.
    if (!date.isValid() || date.year() < 100)
        return std::nullopt;
    QTime time(0, 0);
    if (m.capturedLength(6)) {
        const auto t = readTime(m.captured(6).trimmed());
        // A tail that isn't a time makes the whole text no date, so "2009/4/1 abc" isn't quietly
        // read as midnight.
        if (!t)
            return std::nullopt;
        time = *t;
    }
    return DateTime::fromDateTime(date, time);
}

} // namespace tvn
