#pragma once

#include "platform/report/Font.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace tvn::report {

// Line styles as the designs number them.
enum class LineStyle { None = 0, Solid = 1, Dash = 2, Dot = 3, DashDot = 4, DashDotDot = 5 };
// A style number of a setting: 0..5, anything else gives fallback.
LineStyle lineStyleFromNumber(int n, LineStyle fallback = LineStyle::Dash);

// The page model: what one printed page shows, in page coordinates (twips
// from the paper's top left corner), in drawing order. The renderer draws it
// on screen, paper and PDF; tests read it.

struct TextItem {
    QRectF rect;
    QString text; // line breaks as "\n"
    Font font;
    int alignment = Qt::AlignLeft | Qt::AlignTop; // Qt::Alignment flags
    bool wordWrap = true;
    QColor color = Qt::black;
};

struct LineItem {
    QLineF line;
    double weight = 1; // line weight units (1/96 inch)
    LineStyle style = LineStyle::Solid;
    QColor color = Qt::black;
};

enum class ShapeKind { Rectangle, RoundRect, Ellipse };

struct ShapeItem {
    ShapeKind kind = ShapeKind::Rectangle;
    QRectF rect;
    double radius = 0; // corner radius of a rounded rectangle, twips
    double weight = 1;
    LineStyle style = LineStyle::Solid;
    QColor color = Qt::black;
    std::optional<QColor> fill;
};

struct ImageItem {
    QRectF rect; // the picture is stretched to it
    QImage image;
};

using PageItem = std::variant<TextItem, LineItem, ShapeItem, ImageItem>;

class Page {
public:
    Page() = default;
    explicit Page(QSizeF size)
        : size_(size)
    {
    }

    // The paper size in twips (landscape pages are wider than high).
    QSizeF size() const { return size_; }
    void setSize(QSizeF size) { size_ = size; }
    bool isLandscape() const { return size_.width() > size_.height(); }

    const std::vector<PageItem>& items() const { return items_; }
    void add(PageItem item) { items_.push_back(std::move(item)); }

    // Lays another page over this one: its items are drawn after (on top of)
    // this page's own.
    void overlay(const Page& other);

    // Readers for tests and checks.
    std::vector<const TextItem*> texts() const;
    std::vector<const LineItem*> lines() const;
    std::vector<const ShapeItem*> shapes() const;
    // The first text item whose text is exactly text; nullptr when none.
    const TextItem* findText(const QString& text) const;
    // Every text of the page in drawing order.
    QStringList textList() const;

    // A text dump of the page, one line per item, for golden files:
    //   T left top width height "family" size flags alignment "text"
    //   L x1 y1 x2 y2 weight style
    //   R kind left top width height radius weight style fill
    //   I left top width height imageWidthxHeight
    // Coordinates in twips, rounded to 0.1.
    QString dump() const;

private:
    QSizeF size_;
    std::vector<PageItem> items_;
};

// The pages of a run or of a page container.
class Pages {
public:
    int count() const { return int(pages_.size()); }
    bool isEmpty() const { return pages_.empty(); }
    Page& operator[](int index) { return pages_.at(std::size_t(index)); }
    const Page& operator[](int index) const { return pages_.at(std::size_t(index)); }
    Page& item(int index) { return (*this)[index]; }
    const Page& item(int index) const { return (*this)[index]; }

    // Appends a page at the end.
    void add(Page page) { pages_.push_back(std::move(page)); }
    // Inserts a page before index (count() appends); out of range throws
    // std::out_of_range.
    void insert(int index, Page page);
    // Appends every page of another collection, in order.
    void append(const Pages& other);
    void remove(int index);
    void clear() { pages_.clear(); }

    auto begin() const { return pages_.begin(); }
    auto end() const { return pages_.end(); }

    // Every page's dump, each after a line "page n (width x height)".
    QString dump() const;

private:
    std::vector<Page> pages_;
};

// Where the pages of a run go one at a time, as each is finished (a print
// that is not shown in a preview: PdfPageWriter).
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void addPage(Page&& page) = 0;
};

} // namespace tvn::report
