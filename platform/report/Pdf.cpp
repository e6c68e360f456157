#include "platform/report/Pdf.h"

#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/Units.h"
#include "platform/win/FileOps.h"

#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSet>
#include <QTemporaryFile>
#include <map>

// qpdf's smart-pointer transition: use std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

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

// The characters printed in each font face (sizes share the glyphs).
using CharsPerFace = QHash<QString, QPair<Font, QSet<char32_t>>>;

void collectChars(const Page& page, CharsPerFace& perFace)
{
    for (const PageItem& item : page.items()) {
        const auto* t = std::get_if<TextItem>(&item);
        if (!t || t->text.isEmpty())
            continue;
        const QString face
            = mapFontFamily(t->font.name) + (t->font.bold ? "|b" : "|") + (t->font.italic ? "i" : "");
        auto it = perFace.find(face);
        if (it == perFace.end())
            it = perFace.insert(face, { t->font, {} });
        for (char32_t c : t->text.toUcs4())
            it->second.insert(c);
    }
}

QHash<QString, FontUse> fontsUsed(const CharsPerFace& perFace)
{
    QHash<QString, FontUse> out;
    for (const auto& [font, chars] : std::as_const(perFace)) {
        QFont qf = toQFont(font);
        QRawFont raw = QRawFont::fromFont(qf);
        if (!raw.isValid())
            continue;
        const QString key = nameKey(postscriptName(raw));
        FontUse& use = out[key];
        if (!use.raw.isValid())
            use.raw = raw;
        for (char32_t c : chars) {
            use.printed.insert(c);
            if (const quint32 g = use.glyphOf(c))
                use.byGlyph[g].insert(c);
        }
    }
    return out;
}

// Mends the text maps of the PDF file in and writes the result to out; false
// when nothing needed mending (out is then not written). Objects are read
// from the file as they are needed, so memory does not grow with its pages.
bool mendPdfFile(const QString& in, const QString& out, const QHash<QString, FontUse>& fonts)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(in).constData());
    bool anyChange = false;
    for (QPDFObjectHandle obj : pdf.getAllObjects()) {
        if (!obj.isDictionary() || !obj.hasKey("/ToUnicode"))
            continue;
        QPDFObjectHandle type = obj.getKey("/Type");
        if (!type.isName() || type.getName() != "/Font")
            continue;
        QPDFObjectHandle map = obj.getKey("/ToUnicode");
        if (!map.isStream())
            continue;
        QString base;
        if (QPDFObjectHandle b = obj.getKey("/BaseFont"); b.isName())
            base = QString::fromStdString(b.getName()).mid(1);
        const auto found = fonts.constFind(nameKey(base));
        const FontUse* use = found == fonts.constEnd() ? nullptr : &*found;
        auto fix = [use, &fonts](char32_t c) -> char32_t {
            if (use) {
                if (const char32_t p = use->printedFor(c))
                    return p;
            } else {
                // A font not found by name (a fallback face): any printed
                // character that the faces in use draw alike.
                for (const FontUse& u : fonts) {
                    if (const char32_t p = u.printedFor(c); p && p != c)
                        return p;
                }
            }
            return radicalToIdeograph(c);
        };
        const std::shared_ptr<Buffer> buf = map.getStreamData(qpdf_dl_generalized);
        const QByteArray cmap(reinterpret_cast<const char*>(buf->getBuffer()), qsizetype(buf->getSize()));
        bool changed = false;
        const QByteArray mended = mendToUnicodeCMap(cmap, fix, &changed);
        if (changed) {
            map.replaceStreamData(
                mended.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            anyChange = true;
        }
    }
    if (!anyChange)
        return false;
    // The writer keeps the name's pointer until it writes.
    const QByteArray outName = QFile::encodeName(out);
    QPDFWriter writer(pdf, outName.constData());
    writer.write();
    return true;
}

// Copies a file into an open device in pieces.
bool copyInto(const QString& from, QIODevice& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (to.write(chunk.constData(), n) != n)
            return false;
    }
}

} // namespace

// ------------------------------------------------------------ writing

struct PdfPageWriter::Impl {
    QString path;
    QString title;
    QTemporaryFile raw; // Qt's PDF as it is painted, beside the path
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
    d_->raw.setFileTemplate(path + QStringLiteral(".XXXXXX.tmp"));
    if (!d_->raw.open())
        d_->failure
            = QStringLiteral("PDFファイル「%1」に書き込めません。\n%2").arg(path, d_->raw.errorString());
}

PdfPageWriter::~PdfPageWriter()
{
    if (d_->painter.isActive())
        d_->painter.end();
}

void PdfPageWriter::addPage(Page&& page)
{
    if (!d_->failure.isEmpty())
        return;
    if (d_->pages == 0) {
        d_->writer = std::make_unique<QPdfWriter>(&d_->raw);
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
    collectChars(page, d_->chars);
    ++d_->pages;
}

int PdfPageWriter::pageCount() const
{
    return d_->pages;
}

bool PdfPageWriter::finish(QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!d_->failure.isEmpty())
        return fail(d_->failure);
    if (d_->pages == 0)
        return fail(QStringLiteral("出力するページがありません。"));
    d_->painter.end();
    d_->writer.reset();
    if (!d_->raw.flush())
        return fail(
            QStringLiteral("PDFファイル「%1」に書き込めません。\n%2").arg(d_->path, d_->raw.errorString()));

    QTemporaryFile mended(d_->path + QStringLiteral(".XXXXXX.tmp"));
    QString source = d_->raw.fileName();
    try {
        if (!mended.open())
            return fail(QStringLiteral("PDFファイル「%1」に書き込めません。\n%2")
                            .arg(d_->path, mended.errorString()));
        mended.close();
        if (mendPdfFile(d_->raw.fileName(), mended.fileName(), fontsUsed(d_->chars)))
            source = mended.fileName();
    } catch (const std::exception& e) {
        return fail(QStringLiteral("PDFファイルの文字情報を修正できませんでした。\n%1")
                        .arg(QString::fromLocal8Bit(e.what())));
    }

    win::SafeFile file(d_->path);
    QString reason;
    if (!file.openForWriting(&reason))
        return fail(QStringLiteral("PDFファイル「%1」に書き込めません。\n%2").arg(d_->path, reason));
    if (!copyInto(source, file)) {
        file.cancel();
        return fail(
            QStringLiteral("PDFファイル「%1」に書き込めませんでした。\n%2").arg(d_->path, file.failure()));
    }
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
