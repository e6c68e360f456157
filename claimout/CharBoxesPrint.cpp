/*
 * Lays out and fills parts of printed claim forms: captions, rows of one-character boxes, and
 * lists of choices with an oval over each. Controls are tied together by name alone, a prefix plus
 * a running number, so filling a row of boxes needs the same prefix and first number it was
 * created with.
 */
#include "claimout/CharBoxesPrint.h"

#include <algorithm>

namespace tvn::claimout {

using namespace tvn::report;

Label* AddCaption(Section* s, const QString& name, const QString& text, const QRectF& r, const Font& font,
    Qt::Alignment align)
{
    Label* l = s->addLabel(name, text, r, font);
    l->alignment = align;
    l->verticalAlignment = VAlign::Middle;
    return l;
}

QString TextOf(const tvn::Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

void AddCharBoxes(Section* s, const QString& prefix, int first, int count, double left, double top,
    double boxWidth, double height, const Font& font, const QString& framePrefix)
{
    for (int i = 0; i < count; ++i) {
        const QRectF r { left + i * boxWidth, top, boxWidth, height };
        if (!framePrefix.isEmpty())
            s->addShape(framePrefix + QString::number(first + i), ShapeKind::Rectangle, r);
        TextBox* t = s->addTextBox(prefix + QString::number(first + i), QString(), r, font);
        t->alignment = Qt::AlignHCenter;
        t->verticalAlignment = VAlign::Middle;
        t->wordWrap = false;
    }
}

void FillCharBoxes(Section* s, const QString& prefix, int first, int count, const QString& value, bool right)
{
    // Too long a value keeps its first count characters, whichever side it is aligned to. In four
    // boxes "12" becomes "  12" when right is set and "12  " when not; trimming each character
    // below leaves the padded boxes empty.
    const QString v = value.size() >= count ? value.left(count)
        : right                             ? value.rightJustified(count, u' ')
                                            : value.leftJustified(count, u' ');
    // A number without a text box is passed over silently.
    for (int i = 0; i < count; ++i)
        if (auto* t = s->find<TextBox>(prefix + QString::number(first + i)))
            t->text = v.mid(i, 1).trimmed();
}

void AddChoices(Section* s, const QString& name, const QStringList& pieces, const QStringList& ovals,
    double left, double top, double height, const Font& font)
{
    const double charWidth = font.size * 20;
    const auto label = [&](const QString& n, const QString& text, const QRectF& r) {
        AddCaption(s, n, text, r, font)->wordWrap = false;
    };
    // x runs along the line. At font size 10 a character is 200 wide, so a piece of two characters
    // takes 400 + 120 = 520, and after a dot of 200 the next begins at left + 720.
    double x = left;
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            label(QStringLiteral("%1Dot%2").arg(name).arg(i), QStringLiteral("・"),
                { x, top, charWidth, height });
            x += charWidth;
        }
        const double w = pieces[i].size() * charWidth + charWidth * 0.6;
        label(QStringLiteral("%1%2").arg(name).arg(i), pieces[i], { x, top, w, height });
        // The oval stays at least 30 clear of the line's top and bottom: with height 300 and
        // character width 200 it is min(240, 340) = 240 high.
        const double h = std::min(height - 60, charWidth * 1.7);
        Shape* o = s->addShape(ovals.value(i), ShapeKind::Ellipse, { x, top + (height - h) / 2, w, h });
        // Hidden at first; the caller shows the chosen one by the name it gave in ovals, which
        // pairs with pieces by index.
        o->visible = false;
        x += w;
    }
}

} // namespace tvn::claimout
