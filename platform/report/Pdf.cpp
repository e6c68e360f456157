#include "platform/report/Pdf.h"

#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/Units.h"
#include "platform/win/FileOps.h"

#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSet>
#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace tvn::report {

// ------------------------------------------------------------ CMap rewrite

namespace {

struct CMapToken {
    enum Kind { Hex, Word, Open, Close } kind;
    QByteArray text;
};

std::vector<CMapToken> tokenize(const QByteArray& s)
{
    std::vector<CMapToken> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            ++i;
        } else if (c == '%') {
            while (i < n && s[i] != '\n' && s[i] != '\r')
                ++i;
        } else if (c == '<' && i + 1 < n && s[i + 1] == '<') {
            out.push_back({ CMapToken::Word, "<<" });
            i += 2;
        } else if (c == '>' && i + 1 < n && s[i + 1] == '>') {
            out.push_back({ CMapToken::Word, ">>" });
            i += 2;
        } else if (c == '<') {
            const qsizetype end = s.indexOf('>', i);
            if (end < 0)
                break;
            QByteArray hex = s.mid(i + 1, end - i - 1);
            hex = hex.simplified().replace(" ", "");
            out.push_back({ CMapToken::Hex, hex });
            i = end + 1;
        } else if (c == '[') {
            out.push_back({ CMapToken::Open, "[" });
            ++i;
        } else if (c == ']') {
            out.push_back({ CMapToken::Close, "]" });
            ++i;
        } else {
            const qsizetype start = i;
            while (i < n && !QByteArrayView(" \n\r\t\f<>[]%").contains(s[i]))
                ++i;
            if (i == start)
                ++i;
            out.push_back({ CMapToken::Word, s.mid(start, i - start) });
        }
    }
    return out;
}

QString utf16FromHex(const QByteArray& hex)
{
    QString s;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        s.append(QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16))));
    return s;
}

QByteArray hexFromUtf16(const QString& s)
{
    QByteArray out;
    for (QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// The single code point of s, or 0 when s is not exactly one.
char32_t singleCodePoint(const QString& s)
{
    if (s.size() == 1 && !s[0].isSurrogate())
        return s[0].unicode();
    if (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return 0;
}

QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

char32_t radicalToIdeograph(char32_t c)
{
    if (c < 0x2E80 || c > 0x2FDF)
        return c;
    const QString n = fromCodePoint(c).normalized(QString::NormalizationForm_KC);
    const char32_t m = singleCodePoint(n);
    return m ? m : c;
}

QByteArray mendToUnicodeCMap(
    const QByteArray& cmap, const std::function<char32_t(char32_t)>& fix, bool* changed)
{
    if (changed)
        *changed = false;
    const std::vector<CMapToken> tokens = tokenize(cmap);
    std::map<quint32, QString> entries;
    QList<QPair<QByteArray, QByteArray>> codespace;
    int codeDigits = 4;
    enum { None, Char, Range, Space } mode = None;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CMapToken& t = tokens[i];
        if (t.kind == CMapToken::Word) {
            if (t.text == "beginbfchar")
                mode = Char;
            else if (t.text == "beginbfrange")
                mode = Range;
            else if (t.text == "begincodespacerange")
                mode = Space;
            else if (t.text.startsWith("end"))
                mode = None;
            continue;
        }
        if (mode == Space && t.kind == CMapToken::Hex && i + 1 < tokens.size()
            && tokens[i + 1].kind == CMapToken::Hex) {
            codespace.append({ t.text, tokens[i + 1].text });
            codeDigits = int(t.text.size());
            ++i;
        } else if (mode == Char && t.kind == CMapToken::Hex && i + 1 < tokens.size()
            && tokens[i + 1].kind == CMapToken::Hex) {
            entries[t.text.toUInt(nullptr, 16)] = utf16FromHex(tokens[i + 1].text);
            codeDigits = int(t.text.size());
            ++i;
        } else if (mode == Range && t.kind == CMapToken::Hex && i + 2 < tokens.size()
            && tokens[i + 1].kind == CMapToken::Hex) {
            const quint32 lo = t.text.toUInt(nullptr, 16);
            const quint32 hi = tokens[i + 1].text.toUInt(nullptr, 16);
            codeDigits = int(t.text.size());
            if (tokens[i + 2].kind == CMapToken::Hex) {
                QString dst = utf16FromHex(tokens[i + 2].text);
                for (quint32 code = lo; code <= hi && !dst.isEmpty(); ++code) {
                    entries[code] = dst;
                    dst.back() = QChar(char16_t(dst.back().unicode() + 1));
                }
                i += 2;
            } else if (tokens[i + 2].kind == CMapToken::Open) {
                std::size_t j = i + 3;
                quint32 code = lo;
                for (; j < tokens.size() && tokens[j].kind == CMapToken::Hex; ++j, ++code) {
                    if (code <= hi)
                        entries[code] = utf16FromHex(tokens[j].text);
                }
                i = j; // the closing bracket
            }
        }
    }

    bool any = false;
    for (auto& [code, dst] : entries) {
        const char32_t c = singleCodePoint(dst);
        if (!c)
            continue;
        const char32_t m = fix(c);
        if (m && m != c) {
            dst = fromCodePoint(m);
            any = true;
        }
    }
    if (!any)
        return cmap;
    if (changed)
        *changed = true;

    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
    if (codespace.isEmpty())
        codespace.append({ QByteArray(codeDigits, '0'), QByteArray(codeDigits, 'F') });
    out += QByteArray::number(codespace.size()) + " begincodespacerange\n";
    for (const auto& [lo, hi] : codespace)
        out += '<' + lo + "> <" + hi + ">\n";
    out += "endcodespacerange\n";
    auto it = entries.begin();
    while (it != entries.end()) {
        QByteArray block;
        int count = 0;
        for (; it != entries.end() && count < 100; ++it, ++count)
            block += '<' + QByteArray::number(it->first, 16).rightJustified(codeDigits, '0').toUpper() + "> <"
                + hexFromUtf16(it->second) + ">\n";
        out += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// ------------------------------------------------------------ fonts used

namespace {

// The PostScript name of a font (name table, name id 6): the name the PDF
// writer gives the embedded font.
QString postscriptName(const QRawFont& raw)
{
    const QByteArray t = raw.fontTable("name");
    auto u16 = [&t](qsizetype at) -> quint16 {
        if (at + 2 > t.size())
            return 0;
        return quint16((quint8(t[at]) << 8) | quint8(t[at + 1]));
    };
    const quint16 count = u16(2);
    const quint16 strings = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 6 + 12 * i;
        const quint16 platform = u16(rec), nameId = u16(rec + 6), length = u16(rec + 8),
                      offset = u16(rec + 10);
        if (nameId != 6)
            continue;
        const QByteArray data = t.mid(strings + offset, length);
        if (platform == 1)
            return QString::fromLatin1(data);
        QString s;
        for (qsizetype k = 0; k + 1 < data.size(); k += 2)
            s.append(QChar(char16_t((quint8(data[k]) << 8) | quint8(data[k + 1]))));
        return s;
    }
    return raw.familyName();
}

QString nameKey(QString s)
{
    const qsizetype plus = s.indexOf(QLatin1Char('+'));
    if (plus == 6)
        s = s.mid(7); // a subset tag "ABCDEF+"
    QString out;
    for (QChar c : s) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// Which characters each font printed, by glyph.
struct FontUse {
    QRawFont raw;
    QSet<char32_t> printed;
    QHash<quint32, QSet<char32_t>> byGlyph;

    quint32 glyphOf(char32_t c) const
    {
        const QList<quint32> g = raw.glyphIndexesForString(fromCodePoint(c));
        return g.isEmpty() ? 0 : g.first();
    }
    // The printed character that shares its glyph with c; 0 when none or
    // more than one.
    char32_t printedFor(char32_t c) const
    {
        if (printed.contains(c))
            return c;
        const quint32 g = glyphOf(c);
        if (!g)
            return 0;
        const auto it = byGlyph.constFind(g);
        if (it == byGlyph.constEnd() || it->size() != 1)
            return 0;
        return *it->begin();
    }
};

// The characters printed in one font face: a bit for each character of the
// Basic Multilingual Plane, a set for the few beyond it.
class PrintedChars {
public:
    void add(char32_t c)
    {
        if (c < 0x10000)
            bmp_[c >> 6] |= quint64(1) << (c & 63);
        else
            beyond_.insert(c);
    }
    void addText(QStringView text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (!c.isSurrogate()) {
                add(c.unicode());
            } else if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
                add(QChar::surrogateToUcs4(c, text[i + 1]));
                ++i;
            } else {
                add(QChar::ReplacementCharacter); // as QString::toUcs4 reads a lone surrogate
            }
        }
    }
    template <typename F> void forEach(F&& f) const
    {
        for (std::size_t w = 0; w < bmp_.size(); ++w) {
            for (quint64 bits = bmp_[w]; bits; bits &= bits - 1)
                f(char32_t(w * 64 + std::size_t(std::countr_zero(bits))));
        }
        for (char32_t c : beyond_)
            f(c);
    }

private:
    std::vector<quint64> bmp_ = std::vector<quint64>(0x10000 / 64);
    QSet<char32_t> beyond_;
};

// The characters printed in each font face (sizes share the glyphs), by
// the face's key: its family, bold and italic.
class CharsPerFace {
public:
    // Adds the texts of a page. The face is looked up only where the font
    // changes from one text to the next, as the painter sets it.
    void addPage(const Page& page)
    {
        const Font* last = nullptr;
        PrintedChars* into = nullptr;
        for (const PageItem& item : page.items()) {
            const auto* t = std::get_if<TextItem>(&item);
            if (!t || t->text.isEmpty())
                continue;
            if (!last || !(t->font == *last)) {
                into = &faceOf(t->font);
                last = &t->font;
            }
            into->addText(t->text);
        }
    }
    template <typename F> void forEachFace(F&& f) const
    {
        for (const Face& face : faces_)
            f(face.font, *face.chars);
    }

private:
    // Each font seen keeps its face, found by the font's size and style
    // without hashing its name (a run prints in a few names); only a font
    // not seen before is put to its face by name.
    PrintedChars& faceOf(const Font& font)
    {
        if (const auto seen = fonts_.find(font); seen != fonts_.end())
            return *seen->second;
        const QString key = mapFontFamily(font.name) + (font.bold ? "|b" : "|") + (font.italic ? "i" : "");
        auto it = std::find_if(faces_.begin(), faces_.end(), [&key](const Face& f) { return f.key == key; });
        if (it == faces_.end())
            it = faces_.insert(faces_.end(), { key, font, std::make_unique<PrintedChars>() });
        fonts_.emplace(font, it->chars.get());
        return *it->chars;
    }
    struct FontHash {
        std::size_t operator()(const Font& f) const noexcept
        {
            return std::hash<double>()(f.size) ^ (std::size_t(f.name.size()) << 4)
                ^ std::size_t(f.bold | f.italic << 1 | f.underline << 2 | f.strikeout << 3);
        }
    };
    struct Face {
        QString key;
        Font font; // the first font of the face printed
        std::unique_ptr<PrintedChars> chars;
    };
    std::vector<Face> faces_;
    std::unordered_map<Font, PrintedChars*, FontHash> fonts_;
};

QHash<QString, FontUse> fontsUsed(const CharsPerFace& perFace)
{
    QHash<QString, FontUse> out;
    perFace.forEachFace([&out](const Font& font, const PrintedChars& chars) {
        QFont qf = toQFont(font);
        QRawFont raw = QRawFont::fromFont(qf);
        if (!raw.isValid())
            return;
        const QString key = nameKey(postscriptName(raw));
        FontUse& use = out[key];
        if (!use.raw.isValid())
            use.raw = raw;
        chars.forEach([&use](char32_t c) {
            use.printed.insert(c);
            if (const quint32 g = use.glyphOf(c))
                use.byGlyph[g].insert(c);
        });
    });
    return out;
}

// The character a glyph's text map should give back in place of c: the
// printed character that shares c's glyph in the font (use, or any face in
// use when the font was not found by name), else c's ideograph when c is a
// radical, else c.
char32_t mendedChar(char32_t c, const FontUse* use, const QHash<QString, FontUse>& fonts)
{
    if (use) {
        if (const char32_t p = use->printedFor(c))
            return p;
    } else {
        // A font not found by name (a fallback face): any printed character
        // that the faces in use draw alike.
        for (const FontUse& u : fonts) {
            if (const char32_t p = u.printedFor(c); p && p != c)
                return p;
        }
    }
    return radicalToIdeograph(c);
}

// ------------------------------------------------------------ the file's tail

// Reading the few objects of Qt's PDF that the mend touches. Qt writes a
// plain PDF: objects one after the other, then one cross-reference table
// and the trailer; fonts, with their text maps, only when the painter ends,
// after the last page. The mend therefore needs only the bytes written at
// the end (the tail), never the pages before it.

bool isPdfSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isPdfDelimiter(char c)
{
    return QByteArrayView("()<>[]{}/%").contains(c);
}

void skipPdfSpace(QByteArrayView s, qsizetype& at)
{
    while (at < s.size()) {
        if (isPdfSpace(s[at])) {
            ++at;
        } else if (s[at] == '%') {
            while (at < s.size() && s[at] != '\n' && s[at] != '\r')
                ++at;
        } else {
            return;
        }
    }
}

// A token of regular characters (a number or a keyword) at at.
QByteArrayView pdfWord(QByteArrayView s, qsizetype& at)
{
    const qsizetype start = at;
    while (at < s.size() && !isPdfSpace(s[at]) && !isPdfDelimiter(s[at]))
        ++at;
    return s.sliced(start, at - start);
}

// Steps over one value (a name, number, reference, string, array or
// dictionary) at at; false when the text ends first.
bool skipPdfValue(QByteArrayView s, qsizetype& at)
{
    skipPdfSpace(s, at);
    if (at >= s.size())
        return false;
    const char c = s[at];
    if (c == '<' && at + 1 < s.size() && s[at + 1] == '<') {
        at += 2;
        for (;;) {
            skipPdfSpace(s, at);
            if (at + 1 < s.size() && s[at] == '>' && s[at + 1] == '>') {
                at += 2;
                return true;
            }
            if (!skipPdfValue(s, at))
                return false;
        }
    }
    if (c == '<') {
        const qsizetype end = s.indexOf('>', at);
        if (end < 0)
            return false;
        at = end + 1;
        return true;
    }
    if (c == '(') {
        int depth = 0;
        for (; at < s.size(); ++at) {
            if (s[at] == '\\')
                ++at;
            else if (s[at] == '(')
                ++depth;
            else if (s[at] == ')' && --depth == 0) {
                ++at;
                return true;
            }
        }
        return false;
    }
    if (c == '[') {
        ++at;
        for (;;) {
            skipPdfSpace(s, at);
            if (at < s.size() && s[at] == ']') {
                ++at;
                return true;
            }
            if (!skipPdfValue(s, at))
                return false;
        }
    }
    if (c == '/') {
        ++at;
        pdfWord(s, at);
        return true;
    }
    if (isPdfDelimiter(c))
        return false;
    // A number, a keyword, or a reference "12 0 R".
    const QByteArrayView word = pdfWord(s, at);
    bool number = false;
    (void)word.toLongLong(&number);
    if (number) {
        qsizetype probe = at;
        skipPdfSpace(s, probe);
        const QByteArrayView generation = pdfWord(s, probe);
        skipPdfSpace(s, probe);
        bool isInt = false;
        (void)generation.toInt(&isInt);
        if (isInt && probe < s.size() && s[probe] == 'R'
            && (probe + 1 == s.size() || isPdfSpace(s[probe + 1]) || isPdfDelimiter(s[probe + 1])))
            at = probe + 1;
    }
    return !word.isEmpty();
}

// One object of the tail: "n g obj", its dictionary's entries (the values'
// text), and where its stream's data lies when it has one.
struct PdfObject {
    QHash<QByteArray, QByteArrayView> entries;
    qsizetype lengthAt = -1, lengthSize = 0; // the digits of a direct /Length
    qsizetype dataAt = -1; // the first byte of the stream's data
};

// Reads the object whose text is s; false when it is no dictionary.
bool readPdfObject(QByteArrayView s, PdfObject& out)
{
    qsizetype at = 0;
    skipPdfSpace(s, at);
    pdfWord(s, at); // number
    skipPdfSpace(s, at);
    pdfWord(s, at); // generation
    skipPdfSpace(s, at);
    if (pdfWord(s, at) != "obj")
        return false;
    skipPdfSpace(s, at);
    if (!s.sliced(at).startsWith("<<"))
        return false;
    at += 2;
    for (;;) {
        skipPdfSpace(s, at);
        if (at >= s.size() || s[at] != '/') {
            if (!s.sliced(at).startsWith(">>"))
                return false;
            at += 2;
            break;
        }
        ++at;
        const QByteArray key = pdfWord(s, at).toByteArray();
        skipPdfSpace(s, at);
        const qsizetype start = at;
        if (!skipPdfValue(s, at))
            return false;
        out.entries.insert(key, s.sliced(start, at - start));
        if (key == "Length") {
            out.lengthAt = start;
            out.lengthSize = at - start;
        }
    }
    skipPdfSpace(s, at);
    if (pdfWord(s, at) == "stream") {
        // The keyword ends with CR LF or LF.
        if (at < s.size() && s[at] == '\r')
            ++at;
        if (at < s.size() && s[at] == '\n')
            ++at;
        out.dataAt = at;
    }
    return true;
}

// A PDF name's text without its slash, #xx escapes decoded.
QString pdfNameText(QByteArrayView value)
{
    if (!value.startsWith('/'))
        return {};
    QByteArray out;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == '#' && i + 2 < value.size()) {
            out += char(value.sliced(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return QString::fromUtf8(out);
}

// The object number of a reference "12 0 R"; 0 when value is none.
int pdfReference(QByteArrayView value)
{
    if (!value.endsWith('R'))
        return 0;
    qsizetype at = 0;
    return pdfWord(value, at).toInt();
}

struct TailFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Mends the text maps in the tail of a PDF that Qt wrote: tail holds the
// bytes from tailStart to the end of the file, with every font, the
// cross-reference table and the trailer. Each text map is mended where it
// needs it (its object rewritten with the new map and length) and the table
// and the trailer's "startxref" follow the objects that moved. Objects
// before the tail do not move. Throws TailFailure when the tail is not laid
// out as expected.
QByteArray mendPdfTail(const QByteArray& tail, qint64 tailStart, const QHash<QString, FontUse>& fonts)
{
    const QByteArrayView s(tail);
    // The trailer's pointer to the cross-reference table.
    const qsizetype startxref = s.lastIndexOf("startxref");
    if (startxref < 0)
        throw TailFailure("no startxref");
    qsizetype at = startxref + 9;
    skipPdfSpace(s, at);
    const qsizetype xrefNumberAt = at;
    const QByteArrayView xrefNumber = pdfWord(s, at);
    const qint64 xrefOffset = xrefNumber.toLongLong();
    if (xrefOffset < tailStart || xrefOffset - tailStart >= startxref)
        throw TailFailure("the cross-reference table is not in the tail");
    const qsizetype xrefAt = qsizetype(xrefOffset - tailStart);

    // The table's entries of objects in the tail: where each one's offset
    // stands, and where its text lies.
    struct Entry {
        int number;
        qsizetype offsetAt; // of the entry's ten digits
        qint64 offset;
    };
    std::vector<Entry> inTail;
    at = xrefAt;
    if (pdfWord(s, at) != "xref")
        throw TailFailure("no cross-reference table");
    for (;;) {
        skipPdfSpace(s, at);
        qsizetype probe = at;
        const QByteArrayView first = pdfWord(s, probe);
        if (first == "trailer")
            break;
        skipPdfSpace(s, probe);
        const QByteArrayView count = pdfWord(s, probe);
        bool ok1 = false, ok2 = false;
        const int from = first.toInt(&ok1);
        const int n = count.toInt(&ok2);
        if (!ok1 || !ok2)
            throw TailFailure("a cross-reference section cannot be read");
        at = probe;
        for (int i = 0; i < n; ++i) {
            skipPdfSpace(s, at);
            if (at + 18 > s.size())
                throw TailFailure("the cross-reference table is cut short");
            const qint64 offset = s.sliced(at, 10).toLongLong();
            if (s[at + 17] == 'n' && offset >= tailStart)
                inTail.push_back({ from + i, at, offset });
            at += 18;
        }
    }
    std::sort(
        inTail.begin(), inTail.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    QHash<int, std::size_t> byNumber;
    for (std::size_t i = 0; i < inTail.size(); ++i)
        byNumber.insert(inTail[i].number, i);
    auto textOf = [&](std::size_t i) {
        const qsizetype begin = qsizetype(inTail[i].offset - tailStart);
        const qsizetype end = i + 1 < inTail.size() ? qsizetype(inTail[i + 1].offset - tailStart) : xrefAt;
        return s.sliced(begin, end - begin);
    };

    // The fonts with a text map, and the new text of each map that changes.
    std::map<std::size_t, QByteArray> replaced; // by place in inTail
    for (std::size_t i = 0; i < inTail.size(); ++i) {
        PdfObject font;
        if (!readPdfObject(textOf(i), font)
            || pdfNameText(font.entries.value("Type")) != QLatin1String("Font"))
            continue;
        const int mapNumber = pdfReference(font.entries.value("ToUnicode"));
        if (!mapNumber)
            continue;
        const auto found = byNumber.constFind(mapNumber);
        if (found == byNumber.constEnd())
            throw TailFailure("a font's text map is not in the tail");
        const QString base = pdfNameText(font.entries.value("BaseFont"));
        const auto use = fonts.constFind(nameKey(base));
        const FontUse* printed = use == fonts.constEnd() ? nullptr : &*use;

        const QByteArrayView text = textOf(*found);
        PdfObject map;
        bool direct = false;
        if (!readPdfObject(text, map) || map.dataAt < 0 || map.entries.contains("Filter"))
            throw TailFailure("a text map is no plain stream");
        const qint64 size = map.entries.value("Length").toLongLong(&direct);
        if (!direct || size < 0 || map.dataAt + size > text.size())
            throw TailFailure("a text map's length cannot be read");
        bool changed = false;
        const QByteArray mended = mendToUnicodeCMap(
            text.sliced(map.dataAt, qsizetype(size)).toByteArray(),
            [printed, &fonts](char32_t c) { return mendedChar(c, printed, fonts); }, &changed);
        if (!changed)
            continue;
        // The object as Qt wrote it, with the new length and data.
        replaced[*found] = text.first(map.lengthAt).toByteArray() + QByteArray::number(mended.size())
            + text.sliced(map.lengthAt + map.lengthSize, map.dataAt - map.lengthAt - map.lengthSize)
                  .toByteArray()
            + mended + text.sliced(map.dataAt + qsizetype(size)).toByteArray();
    }
    if (replaced.empty())
        return tail;

    // The tail anew: the objects, the table with the offsets that moved,
    // the trailer with the table's new place.
    QByteArray out;
    out.reserve(tail.size() + 4096);
    out += s.first(inTail.empty() ? xrefAt : qsizetype(inTail.front().offset - tailStart));
    std::vector<qint64> moved(inTail.size());
    for (std::size_t i = 0; i < inTail.size(); ++i) {
        moved[i] = tailStart + out.size();
        const auto r = replaced.find(i);
        out += r != replaced.end() ? QByteArrayView(r->second) : textOf(i);
    }
    const qint64 newXrefOffset = tailStart + out.size();
    QByteArray table = s.sliced(xrefAt, xrefNumberAt - xrefAt).toByteArray();
    for (std::size_t i = 0; i < inTail.size(); ++i) {
        if (moved[i] == inTail[i].offset)
            continue;
        const QByteArray digits = QByteArray::number(moved[i]).rightJustified(10, '0');
        if (digits.size() != 10)
            throw TailFailure("the file is too large");
        table.replace(inTail[i].offsetAt - xrefAt, 10, digits);
    }
    out += table;
    out += QByteArray::number(newXrefOffset);
    out += s.sliced(xrefNumberAt + xrefNumber.size());
    return out;
}

} // namespace

// ------------------------------------------------------------ writing

namespace {

// Passes Qt's PDF on to the file as it is written. From holdTail() on it
// keeps what follows in memory instead: what QPdfWriter writes when the
// painter ends (the last page, the fonts, the page tree, the table and the
// trailer), which finish() mends before it reaches the file.
class PdfStream : public QIODevice {
public:
    explicit PdfStream(QIODevice& file)
        : file_(file)
    {
        open(QIODevice::WriteOnly);
    }
    void holdTail() { holding_ = true; }
    qint64 passed() const { return passed_; }
    const QByteArray& tail() const { return tail_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (holding_) {
            tail_.append(data, qsizetype(len));
            return len;
        }
        const qint64 written = file_.write(data, len);
        if (written > 0)
            passed_ += written;
        return written;
    }

private:
    QIODevice& file_;
    bool holding_ = false;
    qint64 passed_ = 0;
    QByteArray tail_;
};

} // namespace

struct PdfPageWriter::Impl {
    QString path;
    QString title;
    std::optional<win::SafeFile> file; // beside the path, renamed over it by finish()
    std::unique_ptr<PdfStream> stream;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    CharsPerFace chars;
    int pages = 0;
    QString failure;
};

PdfPageWriter::PdfPageWriter(const QString& path, const QString& title)
    : d_(std::make_unique<Impl>())
{
    d_->path = path;
    d_->title = title;
    d_->file.emplace(path);
    QString reason;
    if (!d_->file->openForWriting(&reason))
        d_->failure = QStringLiteral("PDFファイル「%1」に書き込めません。\n%2").arg(path, reason);
}

PdfPageWriter::~PdfPageWriter()
{
    if (d_->painter.isActive())
        d_->painter.end();
    d_->writer.reset();
    d_->stream.reset();
    if (d_->file)
        d_->file->cancel();
}

void PdfPageWriter::addPage(Page&& page)
{
    if (!d_->failure.isEmpty())
        return;
    if (d_->pages == 0) {
        d_->stream = std::make_unique<PdfStream>(*d_->file);
        d_->writer = std::make_unique<QPdfWriter>(d_->stream.get());
        d_->writer->setResolution(int(kTwipsPerInch)); // one device unit is one twip
        d_->writer->setCreator(QStringLiteral("Tavenna"));
        d_->writer->setTitle(d_->title);
        d_->writer->setPageLayout(pageLayoutOf(page));
        if (!d_->painter.begin(d_->writer.get())) {
            d_->failure = QStringLiteral("PDFファイルを作成できませんでした。");
            return;
        }
    } else {
        d_->writer->setPageLayout(pageLayoutOf(page));
        d_->writer->newPage();
    }
    paintPage(page, d_->painter);
    d_->chars.addPage(page);
    ++d_->pages;
}

int PdfPageWriter::pageCount() const
{
    return d_->pages;
}

bool PdfPageWriter::finish(QString* error)
{
    win::SafeFile& file = *d_->file;
    auto fail = [error, &file](const QString& message) {
        file.cancel();
        if (error)
            *error = message;
        return false;
    };
    if (!d_->failure.isEmpty())
        return fail(d_->failure);
    if (d_->pages == 0)
        return fail(QStringLiteral("出力するページがありません。"));
    if (!d_->stream)
        return fail(QStringLiteral("PDFファイル「%1」は書き終えています。").arg(d_->path));
    d_->stream->holdTail();
    d_->painter.end();
    d_->writer.reset();
    if (!file.failure().isEmpty())
        return fail(
            QStringLiteral("PDFファイル「%1」に書き込めませんでした。\n%2").arg(d_->path, file.failure()));

    QByteArray tail;
    try {
        tail = mendPdfTail(d_->stream->tail(), d_->stream->passed(), fontsUsed(d_->chars));
    } catch (const std::exception& e) {
        return fail(QStringLiteral("PDFファイルの文字情報を修正できませんでした。\n%1")
                        .arg(QString::fromLocal8Bit(e.what())));
    }
    d_->stream.reset();
    if (file.write(tail) != tail.size())
        return fail(
            QStringLiteral("PDFファイル「%1」に書き込めませんでした。\n%2").arg(d_->path, file.failure()));
    QString reason;
    if (!file.commitOrCancel(&reason))
        return fail(QStringLiteral("PDFファイル「%1」に書き込めませんでした。\n%2").arg(d_->path, reason));
    return true;
}

bool writePdf(const Pages& pages, const QString& path, const QString& title, QString* error)
{
    PdfPageWriter writer(path, title);
    for (const Page& page : pages)
        writer.addPage(Page(page));
    return writer.finish(error);
}

bool writePdf(Report& report, const QString& path, const QString& title, QString* error)
{
    PdfPageWriter writer(path, title);
    if (!report.run(writer)) {
        if (error)
            *error = QStringLiteral("帳票を作成できませんでした。");
        return false;
    }
    return writer.finish(error);
}

} // namespace tvn::report
