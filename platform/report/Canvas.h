#pragma once

#include "platform/report/Font.h"
#include "platform/report/Page.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tvn::report {

// The drawing surface of the page being laid out, in page coordinates
// (twips from the paper's top left corner, margins not subtracted). Designs
// draw on it in their section and page events; what they draw becomes part
// of the current page. Outside a run only measuring works; drawing is
// ignored.
class Canvas {
public:
    Font font;
    QColor textColor = Qt::black;
    double lineWeight = 1; // 1/96 inch units
    LineStyle lineStyle = LineStyle::Solid;
    QColor lineColor = Qt::black;
    std::optional<QColor> fillColor; // fills rectangles and ellipses when set

    void drawLine(double x1, double y1, double x2, double y2);
    void drawRect(double left, double top, double width, double height);
    void drawRoundRect(double left, double top, double width, double height, double radius);
    void drawEllipse(double left, double top, double width, double height);
    // Writes text in a box with the canvas font; lines break at the box's
    // width when wordWrap is set, and the text is clipped to the box.
    void drawText(const QString& text, const QRectF& box,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool wordWrap = true);
    // The size in twips the text takes with the canvas font: wrapped at
    // wrapWidth when it is greater than 0, else on one line.
    QSizeF measureText(const QString& text, double wrapWidth = 0) const;

    bool hasPage() const { return page_ != nullptr; }

private:
    friend class Report;
    void shape(ShapeKind kind, const QRectF& rect, double radius);
    Page* page_ = nullptr;
};

} // namespace tvn::report
