/*
 * Keeps report pages as lists of drawing items and lets callers query, combine and dump them. The
 * query methods filter a page's items by variant type, and dump() writes one line per item, all in
 * stored order. Pages holds the sequence of pages; its insert() and remove() count from 0, while
 * its dump numbers pages from 1.
 */
#include "platform/report/Page.h"

#include <stdexcept>

namespace tvn::report {

LineStyle lineStyleFromNumber(int n, LineStyle fallback)
{
    // Accepted numbers are cast directly, so the numeric values of LineStyle are part of the input
    // format and must not be reordered.
    if (n < 0 || n > 5)
        return fallback;
    return LineStyle(n);
}

void Page::overlay(const Page& other)
{
    // Copies the items in behind those already here and leaves other as it was. The two must be
    // different pages, since a container may not insert a range of itself.
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

// The pointers lead into items_, so use them only while the page lives and its items are
// unchanged.
std::vector<const TextItem*> Page::texts() const
{
    std::vector<const TextItem*> out;
    for (const PageItem& item : items_) {
        if (const auto* t = std::get_if<TextItem>(&item))
            out.push_back(t);
    }
    return out;
}

std::vector<const LineItem*> Page::lines() const
{
    std::vector<const LineItem*> out;
    for (const PageItem& item : items_) {
        if (const auto* l = std::get_if<LineItem>(&item))
            out.push_back(l);
    }
    return out;
}

std::vector<const ShapeItem*> Page::shapes() const
{
    std::vector<const ShapeItem*> out;
    for (const PageItem& item : items_) {
        if (const auto* s = std::get_if<ShapeItem>(&item))
            out.push_back(s);
    }
    return out;
}

// Gives the first item whose whole text matches, case included. Text drawn through Canvas holds LF
// only, so look for "a\nb", not "a\r\nb".
const TextItem* Page::findText(const QString& text) const
{
    for (const PageItem& item : items_) {
        if (const auto* t = std::get_if<TextItem>(&item); t && t->text == text)
            return t;
    }
    return nullptr;
}

QStringList Page::textList() const
{
    QStringList out;
    for (const TextItem* t : texts())
        out << t->text;
    return out;
}

namespace {

QString num(double v)
{
    // Going through an integer number of tenths drops the sign of tiny negatives: -0.04 becomes 0
    // and prints "0.0", while 12.34 becomes 123 and prints "12.3".
    return QString::number(qRound(v * 10) / 10.0, 'f', 1);
}

QString quoted(const QString& s)
{
    QString q = s;
    // Backslashes are doubled first, or those added for quotes and line breaks would be doubled
    // too.
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    q.replace(QLatin1Char('"'), QLatin1String("\\\""));
    q.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString rect(const QRectF& r)
{
    return num(r.left()) + ' ' + num(r.top()) + ' ' + num(r.width()) + ' ' + num(r.height());
}

} // namespace

QString Page::dump() const
{
    QString out;
    for (const PageItem& item : items_) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            // The letters keep a fixed order, so bold wrapped text gives "BW"; "-" later fills the
            // column when there are none.
            QString style = QString(t->font.bold ? "B" : "") + (t->font.italic ? "I" : "")
                + (t->font.underline ? "U" : "") + (t->font.strikeout ? "S" : "") + (t->wordWrap ? "W" : "");
            // The text goes in last because arg() fills the lowest marker left in the whole
            // string, and a "%1" within the text would catch a later value. Alignment is in hex:
            // left and top (0x1 and 0x20) print as "21". The family is the mapped one, so the dump
            // depends on the installed fonts.
            out += QStringLiteral("T %1 %2 %3 %4 %5 %6\n")
                       .arg(rect(t->rect), quoted(mapFontFamily(t->font.name)), QString::number(t->font.size))
                       .arg(style.isEmpty() ? QStringLiteral("-") : style)
                       .arg(t->alignment, 0, 16)
                       .arg(quoted(t->text));
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            out += QStringLiteral("L %1 %2 %3 %4 %5 %6\n")
                       .arg(num(l->line.x1()), num(l->line.y1()), num(l->line.x2()), num(l->line.y2()))
                       .arg(l->weight)
                       .arg(int(l->style));
        } else if (const auto* s = std::get_if<ShapeItem>(&item)) {
            // The fill is the only colour a dump shows; pages that differ just in text or line
            // colour dump alike.
            out += QStringLiteral("R %1 %2 %3 %4 %5 %6\n")
                       .arg(int(s->kind))
                       .arg(rect(s->rect), num(s->radius))
                       .arg(s->weight)
                       .arg(int(s->style))
                       .arg(s->fill ? s->fill->name() : QStringLiteral("-"));
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            out += QStringLiteral("I %1 %2x%3\n")
                       .arg(rect(i->rect))
                       .arg(i->image.width())
                       .arg(i->image.height());
        }
    }
    return out;
}

void Pages::insert(int index, Page page)
{
    // An index equal to count() is allowed and adds at the end: with 3 pages, insert() takes 0 to
    // 3 but remove() only 0 to 2.
    if (index < 0 || index > count())
        throw std::out_of_range("page index out of range");
    pages_.insert(pages_.begin() + index, std::move(page));
}

void Pages::append(const Pages& other)
{
    pages_.insert(pages_.end(), other.pages_.begin(), other.pages_.end());
}

void Pages::remove(int index)
{
    if (index < 0 || index >= count())
        throw std::out_of_range("page index out of range");
    pages_.erase(pages_.begin() + index);
}

QString Pages::dump() const
{
    QString out;
    for (int i = 0; i < count(); ++i) {
        const Page& p = pages_[std::size_t(i)];
        out += QStringLiteral("page %1 (%2 x %3)\n")
                   .arg(i + 1)
                   .arg(num(p.size().width()), num(p.size().height()));
        out += p.dump();
    }
    return out;
}

} // namespace tvn::report
