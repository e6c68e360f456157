/*
 * Draws the items of a laid-out page with a QPainter and builds the matching QPageLayout. Items
 * are painted in list order, so later ones cover earlier ones. Their coordinates go to the painter
 * as they are, so the caller has to set its scale first, as the preview does with pixels per twip.
 */
#include "platform/report/Render.h"

#include "platform/report/Units.h"

#include <cmath>

namespace tvn::report {

namespace {

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::None:
        return Qt::NoPen;
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    case LineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    }
    return Qt::SolidLine;
}

QPen makePen(double weight, LineStyle style, const QColor& color)
{
    QPen pen(color);
    pen.setStyle(penStyle(style));
    // A negative weight counts as 0, and Qt draws a pen of width 0 one pixel wide at any scale.
    pen.setWidthF(std::max(0.0, weight) * kTwipsPerLineWeight);
    // Solid rules meet cleanly at the corners of frames built from lines;
    // dashes keep their pattern.
    pen.setCapStyle(style == LineStyle::Solid ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

void paintPage(const Page& page, QPainter& painter)
{
    painter.save();
    Font currentFont;
    bool fontSet = false;
    for (const PageItem& item : page.items()) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            if (t->text.isEmpty())
                continue;
            // The font is set only when it changes. fontSet is needed for the first text: its font
            // may equal a default Font, and the painter would then keep the caller's font.
            if (!fontSet || !(t->font == currentFont)) {
                painter.setFont(toQFont(t->font));
                currentFont = t->font;
                fontSet = true;
            }
            painter.setPen(t->color);
            painter.drawText(t->rect, textFlags(t->alignment, t->wordWrap), t->text);
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            if (l->style == LineStyle::None)
                continue;
            painter.setPen(makePen(l->weight, l->style, l->color));
            painter.drawLine(l->line);
        } else if (const auto* s = std::get_if<ShapeItem>(&item)) {
            // Unlike a line, a shape with style None is still drawn, because its fill can show
            // without an outline.
            painter.setPen(makePen(s->weight, s->style, s->color));
            painter.setBrush(s->fill ? QBrush(*s->fill) : QBrush(Qt::NoBrush));
            switch (s->kind) {
            case ShapeKind::Rectangle:
                painter.drawRect(s->rect);
                break;
            case ShapeKind::RoundRect:
                painter.drawRoundedRect(s->rect, s->radius, s->radius);
                break;
            case ShapeKind::Ellipse:
                painter.drawEllipse(s->rect);
                break;
            }
            painter.setBrush(Qt::NoBrush);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            painter.drawImage(i->rect, i->image);
        }
    }
    painter.restore();
}

// QPageLayout takes the upright size and turns it itself for Landscape. A page of 16000 x 12000
// twips is 800 x 600 points and goes in as 600 x 800; passed unturned, it would come out upright.
QPageLayout pageLayoutOf(const Page& page)
{
    const QSizeF pt = page.size() / kTwipsPerPoint;
    const QSizeF portrait = pt.width() > pt.height() ? pt.transposed() : pt;
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
        page.isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}

} // namespace tvn::report
