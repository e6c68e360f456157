/*
 * Records drawing calls as items on the page that page_ points to, taking the canvas's line, fill,
 * font and colour fields as they stand at the moment of the call. The three box-like figures share
 * shape(), which alone reads the fill colour. Measuring needs no page and goes straight to the
 * font code.
 */
#include "platform/report/Canvas.h"

namespace tvn::report {

void Canvas::drawLine(double x1, double y1, double x2, double y2)
{
    if (page_)
        page_->add(LineItem { QLineF(x1, y1, x2, y2), lineWeight, lineStyle, lineColor });
}

void Canvas::shape(ShapeKind kind, const QRectF& rect, double radius)
{
    if (page_)
        page_->add(ShapeItem { kind, rect, radius, lineWeight, lineStyle, lineColor, fillColor });
}

void Canvas::drawRect(double left, double top, double width, double height)
{
    shape(ShapeKind::Rectangle, QRectF(left, top, width, height), 0);
}

void Canvas::drawRoundRect(double left, double top, double width, double height, double radius)
{
    shape(ShapeKind::RoundRect, QRectF(left, top, width, height), radius);
}

void Canvas::drawEllipse(double left, double top, double width, double height)
{
    shape(ShapeKind::Ellipse, QRectF(left, top, width, height), 0);
}

void Canvas::drawText(const QString& text, const QRectF& box, Qt::Alignment alignment, bool wordWrap)
{
    // Line ends become LF before the item is stored, as they do in measureText(), so measuring and
    // drawing see the same lines.
    if (page_ && !text.isEmpty())
        page_->add(TextItem { box, normalizedText(text), font, int(alignment), wordWrap, textColor });
}

QSizeF Canvas::measureText(const QString& text, double wrapWidth) const
{
    return tvn::report::measureText(font, text, wrapWidth);
}

} // namespace tvn::report
