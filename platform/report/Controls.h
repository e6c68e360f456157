#pragma once

#include "platform/report/Font.h"
#include "platform/report/Page.h"
#include "platform/types/Value.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

namespace tvn::report {

enum class ControlKind { Label, TextBox, Line, Shape, Picture, PageBreak };

// One control of a section. Positions and sizes in twips from the section's
// top left corner. Designs change controls in their events (texts, fonts,
// visibility, positions); each print of a section draws the controls as they
// then are.
class Control {
public:
    Control(ControlKind kind, QString name)
        : name(std::move(name))
        , kind_(kind)
    {
    }
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }

    // The control's font; nullptr for controls without text (lines, shapes,
    // pictures, page breaks).
    virtual Font* font() { return nullptr; }

    virtual QRectF rect() const { return { left, top, width, height }; }
    void setRect(const QRectF& r)
    {
        left = r.left();
        top = r.top();
        width = r.width();
        height = r.height();
    }

    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;

private:
    ControlKind kind_;
};

// A frame around a box: one style and weight for its four sides.
struct Border {
    LineStyle style = LineStyle::None;
    double weight = 1;
    QColor color = Qt::black;
};

enum class VAlign { Top, Middle, Bottom };

// Labels and text boxes: a text drawn in the control's box.
class TextControl : public Control {
public:
    using Control::Control;

    Font* font() override { return &fontValue; }

    QString text;
    Font fontValue;
    Qt::Alignment alignment = Qt::AlignLeft; // left, centre or right
    VAlign verticalAlignment = VAlign::Top;
    bool wordWrap = true;
    // A control that can grow becomes as high as its wrapped text needs; the
    // section grows with it and the controls below move down.
    bool canGrow = false;
    QColor foreColor = Qt::black;
    std::optional<QColor> backColor;
    Border border;

    // The height the control had when its section was last printed (its
    // own height, or more when it grew). Read it in AfterPrint.
    double printedHeight() const { return printedHeight_; }

private:
    friend class Report;
    double printedHeight_ = 0;
};

class Label : public TextControl {
public:
    explicit Label(QString name)
        : TextControl(ControlKind::Label, std::move(name))
    {
    }
};

// A field: when dataField names a field of the report, every print takes
// the field's value and shows it through outputFormat (VB's Format); events
// may then change value or text.
class TextBox : public TextControl {
public:
    explicit TextBox(QString name)
        : TextControl(ControlKind::TextBox, std::move(name))
    {
    }

    // Sets the value and the text shown for it.
    void setValue(const tvn::Value& v);

    QString dataField;
    QString outputFormat;
    tvn::Value value;
};

// A straight line from (x1, y1) to (x2, y2).
class Line : public Control {
public:
    explicit Line(QString name)
        : Control(ControlKind::Line, std::move(name))
    {
    }

    QRectF rect() const override { return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(); }

    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double weight = 1;
    LineStyle style = LineStyle::Solid;
    QColor color = Qt::black;
};

class Shape : public Control {
public:
    explicit Shape(QString name)
        : Control(ControlKind::Shape, std::move(name))
    {
    }

    ShapeKind shape = ShapeKind::Rectangle;
    double radius = 0; // twips, rounded rectangles
    double weight = 1;
    LineStyle style = LineStyle::Solid;
    QColor color = Qt::black;
    std::optional<QColor> fill;
};

class Picture : public Control {
public:
    explicit Picture(QString name)
        : Control(ControlKind::Picture, std::move(name))
    {
    }

    enum class SizeMode { Clip, Stretch, Zoom };
    QImage image;
    SizeMode sizeMode = SizeMode::Stretch;
    Border border;
};

// A page break inside a section: what lies above its top prints on the
// current page, the rest at the top of the next page.
class PageBreak : public Control {
public:
    explicit PageBreak(QString name)
        : Control(ControlKind::PageBreak, std::move(name))
    {
    }
};

} // namespace tvn::report
