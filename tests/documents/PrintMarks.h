#pragma once

#include "platform/report/Page.h"

#include <QLineF>
#include <QStringList>
#include <cmath>

namespace tvn::test {

// The text whose centre lies nearest the centre of a circle, among those
// inside it: the word the circle marks.
inline QString markedWord(const report::Page& page, const report::ShapeItem& circle)
{
    QString word;
    double best = 1e9;
    for (const report::TextItem* t : page.texts()) {
        const double d = QLineF(t->rect.center(), circle.rect.center()).length();
        if (circle.rect.contains(t->rect.center()) && d < best) {
            word = t->text;
            best = d;
        }
    }
    return word;
}

// The words a print circles, each with the caption of its line: the nearest
// text left of the circle on the same line that is not one of the choices.
inline QStringList circled(const report::Page& page)
{
    static const QStringList choices = { "・", "（", "）", "自立", "一部介助", "全面介助", "１", "２", "３",
        "４", "５", "男", "明", "大", "昭", "平" };
    QStringList out;
    for (const report::ShapeItem* s : page.shapes()) {
        if (s->kind != report::ShapeKind::Ellipse)
            continue;
        const QString word = markedWord(page, *s);
        QString caption;
        double captionRight = -1;
        for (const report::TextItem* t : page.texts()) {
            if (s->rect.contains(t->rect.center()))
                continue;
            if (std::abs(t->rect.center().y() - s->rect.center().y()) < 150
                && t->rect.right() <= s->rect.left() + 60 && t->rect.right() > captionRight
                && !choices.contains(t->text)) {
                caption = t->text;
                captionRight = t->rect.right();
            }
        }
        out << caption + u':' + word;
    }
    out.sort();
    return out;
}

// The words a print circles, each with the caption of its row: the
// leftmost text whose height takes in the circle's centre (the framed
// caption at the left of the forms whose sections span several lines).
inline QStringList circledInRows(const report::Page& page)
{
    QStringList out;
    for (const report::ShapeItem* s : page.shapes()) {
        if (s->kind != report::ShapeKind::Ellipse)
            continue;
        const QPointF c = s->rect.center();
        const QString word = markedWord(page, *s);
        const report::TextItem* caption = nullptr;
        for (const report::TextItem* t : page.texts()) {
            if (s->rect.contains(t->rect.center()))
                continue;
            if (t->rect.top() <= c.y() && c.y() <= t->rect.bottom() && t->rect.right() <= s->rect.left()
                && (!caption || t->rect.left() < caption->rect.left()))
                caption = t;
        }
        out << (caption ? caption->text : QString()) + u':' + word;
    }
    out.sort();
    return out;
}

} // namespace tvn::test
