/*
 * Turns dates and times into text by a pattern and reads typed text back into dates and times.
 * Both formatters share one scanner that walks the pattern token by token and asks a callback for
 * each token's text. Both parsers first normalise the input and cut it into a leading era word and
 * runs of digits, then decide what the runs mean from their number and length. The pattern steers
 * date parsing as well: it says whether a day is expected and whether a year without an era may be
 * counted in the default era. Input that cannot be read gives nullopt, and an invalid date or time
 * formats to an empty string.
 */
#include "platform/controls/DateFormat.h"

#include "platform/types/Era.h"

#include <QList>

namespace tvn::controls {

namespace {

// The order matters: tokenAt takes the first entry that fits, so a longer token must stand before
// its own prefixes. With g first, "ggg" would be read as three era letters.
const QStringView kTokens[] = { u"ggg", u"gg", u"g", u"ee", u"e", u"yyyy", u"yy", u"mm", u"m", u"dd", u"d",
    u"hh", u"h", u"nn", u"n", u"ss", u"s" };

// The token at pos, or an empty view.
QStringView tokenAt(QStringView pattern, qsizetype pos)
{
    for (QStringView t : kTokens)
        if (pattern.size() - pos >= t.size()
            && pattern.mid(pos, t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Copies the pattern, putting replace's text in place of each token. With "ggge年m月" and 1 April
// 2016 the tokens are ggg, e and m, which gives 平成28年4月.
template <class Replace> QString format(QStringView pattern, Replace replace)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView t = tokenAt(pattern, i);
        if (t.isEmpty()) {
            out.append(pattern[i]);
            ++i;
            continue;
        }
        out.append(replace(t));
        i += t.size();
    }
    return out;
}

// Steps over whole tokens just as format does, so "ggg" does not count as a "g". The views
// compared come from the token table and are lower case, so the wanted tokens must be lower case
// too.
bool hasToken(QStringView pattern, QList<QStringView> wanted)
{
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView t = tokenAt(pattern, i);
        if (t.isEmpty()) {
            ++i;
            continue;
        }
        if (wanted.contains(t))
            return true;
        i += t.size();
    }
    return false;
}

struct Split {
    QString eraText; // the leading non-digit, non-separator run
    QList<QString> groups; // digit runs
};

Split split(QStringView text)
{
    Split s;
    // The compatibility form makes full-width digits and letters half-width and also opens up
    // combined signs, such as ㍻ into 平成, so the steps below need to know one form only.
    const QString t = text.toString().normalized(QString::NormalizationForm_KC).trimmed();
    qsizetype i = 0;
    while (i < t.size() && !t[i].isDigit() && (t[i].isLetter()))
        s.eraText.append(t[i++]);
    QString run;
    for (; i < t.size(); ++i) {
        // isDigit also accepts digits of other scripts; the second test keeps the runs to ASCII.
        // Any other character ends the current run.
        if (t[i].isDigit() && t[i].unicode() < 128) {
            run.append(t[i]);
        } else {
            if (!run.isEmpty())
                s.groups.append(run);
            run.clear();
            // The date and time units act as separators, so "2020年5月1日" gives 2020, 5 and 1.
            // Another letter after the era word adds a group that no digit run can equal, which
            // allDigits then finds.
            if (t[i].isLetter()
                && !(t[i] == u'年' || t[i] == u'月' || t[i] == u'日' || t[i] == u'時' || t[i] == u'分'
                    || t[i] == u'秒'))
                s.groups.append(QStringLiteral("x")); // marks the text as unreadable
        }
    }
    if (!run.isEmpty())
        s.groups.append(run);
    return s;
}

bool allDigits(const QList<QString>& groups)
{
    for (const QString& g : groups)
        if (g == u"x")
            return false;
    return true;
}

} // namespace

QString formatDate(const QDate& d, QStringView pattern)
{
    if (!d.isValid())
        return {};
    const Era* era = eraOf(d);
    const int ey = eraYear(d);
    return format(pattern, [&](QStringView t) -> QString {
        const QString k = t.toString().toLower();
        if (k == u"ggg")
            return era ? era->name : QString();
        if (k == u"gg")
            return era ? era->shortName : QString();
        if (k == u"g")
            return era ? QString(era->letter) : QString();
        if (k == u"ee")
            return two(ey);
        if (k == u"e")
            return QString::number(ey);
        if (k == u"yyyy")
            return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        if (k == u"yy")
            return two(d.year() % 100);
        if (k == u"mm")
            return two(d.month());
        if (k == u"m")
            return QString::number(d.month());
        if (k == u"dd")
            return two(d.day());
        if (k == u"d")
            return QString::number(d.day());
        return t.toString(); // time tokens in a date pattern stay as written
    });
}

// Minutes are nn and n here; mm is a month token and comes out as "mm". Tokens of the date kind
// come out in the lower-case spelling of the token table.
QString formatTime(const QTime& t, QStringView pattern)
{
    if (!t.isValid())
        return {};
    return format(pattern, [&](QStringView tok) -> QString {
        const QString k = tok.toString().toLower();
        if (k == u"hh")
            return two(t.hour());
        if (k == u"h")
            return QString::number(t.hour());
        if (k == u"nn")
            return two(t.minute());
        if (k == u"n")
            return QString::number(t.minute());
        if (k == u"ss")
            return two(t.second());
        if (k == u"s")
            return QString::number(t.second());
        return tok.toString();
    });
}

bool patternHasDay(QStringView pattern)
{
    return hasToken(pattern, { u"dd", u"d" });
}

bool patternHasEra(QStringView pattern)
{
    return hasToken(pattern, { u"ggg", u"gg", u"g", u"ee", u"e" });
}

std::optional<QDate> parseDateInput(QStringView text, QStringView pattern, QStringView defaultEra)
{
    const Split s = split(text);
    if (s.groups.isEmpty() || !allDigits(s.groups))
        return std::nullopt;
    const bool wantDay = patternHasDay(pattern);
    const int parts = wantDay ? 3 : 2;
    const Era* era = nullptr;
    // An era word that findEra does not know refuses the input; it does not fall back to the
    // default era.
    if (!s.eraText.isEmpty()) {
        era = findEra(s.eraText);
        if (!era)
            return std::nullopt;
    }

    // Year, month, day as typed.
    QList<int> n;
    bool western = false;
    if (s.groups.size() == 1) {
        const QString& g = s.groups[0];
        // This length is 8 with a day and 6 without, so six digits mean yyyymm in a month field
        // but eemmdd in a day field. A typed era rules the western reading out: "R20200501" is
        // refused, "R020501" is read as 2, 5, 1.
        if (!era && g.size() == 4 + 2 * (parts - 1)) { // yyyymmdd or yyyymm
            western = true;
            n << g.left(4).toInt() << g.mid(4, 2).toInt();
            if (wantDay)
                n << g.mid(6, 2).toInt();
        } else if (g.size() == 2 * parts) { // eemmdd or eemm
            for (int i = 0; i < parts; ++i)
                n << g.mid(2 * i, 2).toInt();
        } else {
            return std::nullopt;
        }
    } else if (s.groups.size() == parts || (!wantDay && s.groups.size() == 3)) {
        // A month field also accepts a full date. Only its first two groups are read, and the day
        // becomes the 1st below.
        for (int i = 0; i < parts; ++i)
            n << s.groups[i].toInt();
        // With separators only a first group of exactly four digits and no era word is a western
        // year; "2/5/1" goes on to the era branch.
        western = !era && s.groups[0].size() == 4;
    } else {
        return std::nullopt;
    }
    if (!wantDay)
        n << 1;

    std::optional<QDate> d;
    if (western) {
        const QDate q(n[0], n[1], n[2]);
        if (q.isValid())
            d = q;
    } else {
        // The default era helps only when the pattern shows an era. For a purely western pattern
        // "2/5/1" therefore stays without an era and is refused.
        if (!era && patternHasEra(pattern))
            era = findEra(defaultEra);
        if (!era)
            return std::nullopt;
        d = fromEra(*era, n[0], n[1], n[2]);
    }
    // A western date that exists can still lie outside the known eras; it is refused here.
    if (!d || !eraOf(*d))
        return std::nullopt;
    return d;
}

std::optional<QTime> parseTimeInput(QStringView text)
{
    const Split s = split(text);
    // Words before the first digit are refused, so "午後3時" is not read as three o'clock.
    if (!s.eraText.isEmpty() || s.groups.isEmpty() || !allDigits(s.groups) || s.groups.size() > 3)
        return std::nullopt;
    int h = 0, m = 0, sec = 0;
    if (s.groups.size() == 1) {
        const QString& g = s.groups[0];
        if (g.size() <= 2) {
            h = g.toInt();
        } else if (g.size() <= 4) {
            // The last two digits are the minutes and the rest is the hour: "930" gives 9 and 30,
            // "0930" gives the same.
            h = g.left(g.size() - 2).toInt();
            m = g.right(2).toInt();
        } else {
            return std::nullopt;
        }
    } else {
        h = s.groups[0].toInt();
        m = s.groups[1].toInt();
        if (s.groups.size() == 3)
            sec = s.groups[2].toInt();
    }
    // QTime checks the ranges, so 24:00 and 9:60 are both refused.
    const QTime t(h, m, sec);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace tvn::controls
