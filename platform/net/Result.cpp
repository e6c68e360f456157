#include "platform/net/Result.h"

#include <utility>

namespace tvn::net {

namespace {

constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopDirectionalIsolate = u'\u2069';

// Whether a character sets or turns the direction of the text around it: a letter or
// digit written right to left, or an explicit embedding, override or
// isolate, or its end.
bool turnsDirection(QChar::Direction d)
{
    switch (d) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// The code point at i of text (a lone surrogate as itself), and its length.
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return { QChar::surrogateToUcs4(c, text[i + 1]), 2 };
    return { c.unicode(), 1 };
}

// One paragraph of a quote: as it is where it holds no character that sets
// or turns a direction; else between isolates, as many U+2068 before it as
// the U+2069 it closes without opening, and one more, and as many U+2069
// after it as the isolates it leaves open, and one more.
void appendIsolated(QString& out, QStringView paragraph)
{
    bool turns = false;
    qsizetype open = 0;
    qsizetype unopened = 0;
    for (qsizetype i = 0; i < paragraph.size();) {
        const auto [c, length] = codePointAt(paragraph, i);
        i += length;
        const QChar::Direction d = QChar::direction(c);
        turns = turns || turnsDirection(d);
        switch (d) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++open;
            break;
        case QChar::DirPDI:
            if (open > 0)
                --open;
            else
                ++unopened;
            break;
        default:
            break;
        }
    }
    if (!turns) {
        out += paragraph;
        return;
    }
    out += QString(unopened + 1, kFirstStrongIsolate);
    out += paragraph;
    out += QString(open + 1, kPopDirectionalIsolate);
}

} // namespace

QString shortenedAsSent(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    QString kept = text.left(most - 1);
    if (kept.back().isHighSurrogate())
        kept.chop(1);
    // After the last whole item of a list, unless that would leave less than
    // half the room.
    const qsizetype comma = kept.lastIndexOf(QLatin1String(", "));
    if (comma + 2 > most / 2)
        kept.truncate(comma + 2);
    return kept + u'…';
}

QString shortened(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return isolated(text);
    QString kept = shortenedAsSent(text, most);
    kept.chop(1);
    return isolated(kept) + u'…';
}

QString isolated(const QString& text)
{
    // A paragraph separator ends every isolate, so each paragraph of the
    // quote is isolated on its own: the last one stands in the paragraph of
    // the words that follow the quote.
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].direction() != QChar::DirB)
            continue;
        appendIsolated(out, QStringView(text).sliced(start, i - start));
        out += text[i];
        start = i + 1;
    }
    appendIsolated(out, QStringView(text).sliced(start));
    return out;
}

} // namespace tvn::net
