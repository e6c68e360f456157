#pragma once

#include "documents/DocumentRow.h"
#include "platform/report/Report.h"

#include <QString>
#include <memory>
#include <vector>

namespace tvn::documents {

// The parts the printed nursing forms are drawn from, in a section of a
// design, in twips: framed cells, captions, plain words, fields of the row
// and the hidden circles (marks) that a choice shows over its word. Texts
// in Mincho, as the official forms.
class FormLayout {
public:
    explicit FormLayout(report::Section* s)
        : s_(s)
    {
    }

    static report::Font mincho(double size, bool bold = false)
    {
        report::Font f { QStringLiteral("ＭＳ 明朝"), size };
        f.bold = bold;
        return f;
    }

    // A rectangle of thin lines.
    void frame(const QRectF& r)
    {
        report::Shape* box
            = s_->addShape(QStringLiteral("box%1").arg(++boxes_), report::ShapeKind::Rectangle, r);
        box->weight = 1;
    }
    // A word or text, unframed, vertically centred in r.
    report::Label* word(const QString& text, const QRectF& r, double size = 9,
        Qt::Alignment align = Qt::AlignLeft, const QString& name = {})
    {
        report::Label* l = s_->addLabel(
            name.isEmpty() ? QStringLiteral("lbl%1").arg(++labels_) : name, text, r, mincho(size));
        l->alignment = align;
        l->verticalAlignment = report::VAlign::Middle;
        return l;
    }
    // A caption in a framed cell, centred.
    report::Label* caption(const QString& text, const QRectF& r, double size = 9)
    {
        frame(r);
        return word(text, r.adjusted(kInset / 2, 0, -kInset / 2, 0), size, Qt::AlignHCenter);
    }
    // A field of the row, wrapped inside r (not grown); framed when asked.
    report::TextBox* field(const QString& column, const QRectF& r, bool framed = true,
        report::VAlign v = report::VAlign::Middle, double size = 9)
    {
        if (framed)
            frame(r);
        report::TextBox* t = s_->addTextBox(
            column, column, r.adjusted(kInset, kInset / 2, -kInset, -kInset / 2), mincho(size));
        t->verticalAlignment = v;
        return t;
    }
    // A field that carries a value for the format step and prints nothing.
    report::TextBox* carrier(const QString& column, double top)
    {
        report::TextBox* t = s_->addTextBox(column, column, { 0, top, 100, 100 }, mincho(8));
        t->visible = false;
        return t;
    }
    // A circle around r, hidden until the format step shows it; a long
    // word gets a wider circle, so that its ends stay inside.
    report::Shape* circle(const QString& name, const QRectF& r)
    {
        const double pad = 40 + r.width() * 0.12;
        report::Shape* c = s_->addShape(name, report::ShapeKind::Ellipse, r.adjusted(-pad, -30, pad, 30));
        c->visible = false;
        return c;
    }
    // A word with its mark: the circle's name is the mark's.
    report::Shape* markedWord(const QString& mark, const QString& text, const QRectF& r, double size = 9)
    {
        word(text, r, size, Qt::AlignHCenter);
        return circle(mark, r);
    }

    // One piece of a line of words: a word (with the name of its mark when
    // a choice circles it), or an item the format step fills (named, of a
    // given width).
    struct Piece {
        QString text;
        QString mark = {};
        QString item = {};
        double width = 0;
        Qt::Alignment align = Qt::AlignLeft;
    };
    // Lays the pieces out from x on the line top..top+h, each word as wide
    // as it prints; the marks made go into marks (by
    // name). Returns the right end.
    double flow(double x, double top, double h, const QList<Piece>& pieces, double size = 9,
        QList<report::Shape*>* marks = nullptr)
    {
        for (const Piece& p : pieces) {
            if (!p.item.isEmpty()) {
                word({}, { x, top, p.width, h }, size, p.align, p.item);
                x += p.width;
                continue;
            }
            const double w = textWidth(p.text, size);
            if (p.mark.isEmpty()) {
                word(p.text, { x, top, w, h }, size, Qt::AlignHCenter);
                x += w;
                continue;
            }
            // A little room on both sides for the circle.
            const double gap = size * 20 * 0.3;
            report::Shape* c = markedWord(p.mark, p.text, { x + gap, top + h * 0.1, w, h * 0.8 }, size);
            if (marks)
                *marks << c;
            x += w + 2 * gap;
        }
        return x;
    }
    // The width of a text in Mincho at a size, in twips, as it prints.
    static double textWidth(const QString& text, double size)
    {
        return report::measureText(mincho(size), text).width();
    }

    static constexpr double kInset = 60;

private:
    report::Section* s_;
    int boxes_ = 0;
    int labels_ = 0;
};

// Binds a design to one document row: its one record, every column by name.
inline void BindDocumentRow(report::Report& design, const DocumentRow& row)
{
    auto source = std::make_shared<report::MemoryRecordSource>(row.columns());
    std::vector<Value> values;
    for (const QString& c : row.columns())
        values.push_back(row.value(c));
    source->addRecord(std::move(values));
    design.setRecordSource(source);
}

} // namespace tvn::documents
