#pragma once

#include "platform/report/Report.h"

#include "platform/types/Value.h"

#include <QString>
#include <QStringList>

namespace tvn::claimout {

// The boxed fields and marked choices of the official forms (the
// benefit-management sheet, the care-management statement).

// A caption of the form, centred vertically in its box.
report::Label* AddCaption(report::Section* s, const QString& name, const QString& text, const QRectF& r,
    const report::Font& font, Qt::Alignment align = Qt::AlignHCenter);
// A value's text, "" for null.
QString TextOf(const tvn::Value& v);

// count text boxes of one character each, side by side from left, named
// prefix + number from first; with a frame prefix each box also gets its
// rectangle, named framePrefix + number.
void AddCharBoxes(report::Section* s, const QString& prefix, int first, int count, double left, double top,
    double boxWidth, double height, const report::Font& font, const QString& framePrefix = {});
// A value one character a box: aligned right (blanks before) or left
// (blanks after) in the count boxes; a longer value fills them with its
// first characters.
void FillCharBoxes(
    report::Section* s, const QString& prefix, int first, int count, const QString& value, bool right);

// Choices of a caption, each ringed by its own oval when chosen
// ("明・大・昭"): the pieces side by side from left with "・" between them,
// each a label named name + index, with its hidden ellipse ovals[index]
// around it. A character takes the font's size times 20 twips.
void AddChoices(report::Section* s, const QString& name, const QStringList& pieces, const QStringList& ovals,
    double left, double top, double height, const report::Font& font);

} // namespace tvn::claimout
