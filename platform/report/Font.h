#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QSizeF>
#include <QString>

namespace tvn::report {

// A font as a design names it: the Windows family name ("ＭＳ 明朝") and the
// size in points. The family printed is the installed Japanese family that
// mapFontFamily() chooses for it.
struct Font {
    QString name = QStringLiteral("ＭＳ Ｐゴシック");
    double size = 9.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    friend bool operator==(const Font&, const Font&) = default;
};

// The installed family that prints a design's font family. The Windows
// Japanese families go to the installed free families of the same pitch:
// fixed-pitch ＭＳ 明朝 / ＭＳ ゴシック to IPAMincho / IPAGothic, the
// proportional ＭＳ Ｐ明朝 / ＭＳ Ｐゴシック / MS UI Gothic / Meiryo to IPAexMincho /
// IPAexGothic (each falling back to IPAex or Noto CJK when the first is not
// installed). Full-width and half-width spellings, blanks and case do not
// matter ("MS PGothic" is ＭＳ Ｐゴシック). An installed family keeps its name;
// any other name prints in the proportional Gothic.
QString mapFontFamily(const QString& designName);

// The Qt font of a design font on the twip grid: its pixel size is the size
// in twips (9.75 pt is 195 px), so a painter whose unit is the twip draws it
// at its size and its metrics are in twips on every device. No hinting and
// no kerning, so measuring gives the same widths on screen, paper and PDF.
QFont toQFont(const Font& font);

// Metrics in twips of a design font, cached (fonts of a run repeat).
const QFontMetricsF& fontMetrics(const Font& font);

// The drawing flags of a text box: alignment plus word wrap. Shared by
// measuring and drawing so that both break lines alike.
int textFlags(int alignment, bool wordWrap);

// Texts of the designs carry VB's line breaks (CR LF, CR, LF); all become LF.
QString normalizedText(const QString& text);

// The size in twips of text drawn with font: wrapped at wrapWidth when it is
// greater than 0, else on one line (line breaks in the text still count).
QSizeF measureText(const Font& font, const QString& text, double wrapWidth = 0);

} // namespace tvn::report
