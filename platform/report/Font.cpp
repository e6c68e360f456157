/*
 * Turns a design's font into an installed family, a twip-sized QFont and metrics, and measures
 * text with them. mapFontFamily() folds the name to a key, classifies it and picks an installed
 * candidate; toQFont() builds on that answer, and fontMetrics() on toQFont(). Both caches last as
 * long as the program and are filled without a lock, so calls from several threads must not
 * overlap. A QGuiApplication must exist before the first call, as Qt's font database needs one.
 */
#include "platform/report/Font.h"

#include "platform/report/Units.h"

#include <QFontDatabase>
#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tvn::report {

namespace {

// The first installed family of a list of candidates; the last one when none
// is installed (Qt then falls back on its own).
QString firstInstalled(std::initializer_list<const char*> candidates)
{
    const QStringList installed = QFontDatabase::families();
    for (const char* c : candidates) {
        if (installed.contains(QLatin1String(c), Qt::CaseInsensitive))
            return QString::fromLatin1(c);
    }
    // The list must hold at least one name, because this reads its last element.
    return QString::fromLatin1(*(candidates.end() - 1));
}

// Family names compared without blanks, case and width: "ＭＳ Ｐゴシック",
// "MS PGothic" and "ms pｺﾞｼｯｸ" all become "MSPゴシック"/"MSPGOTHIC".
QString familyKey(const QString& name)
{
    // KC normalisation turns full-width Latin letters into ASCII and joins half-width kana with
    // their voicing mark (ｺﾞ becomes ゴ), so one table entry covers these spellings.
    QString s = name.normalized(QString::NormalizationForm_KC).toUpper();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x3000));
    return s;
}

enum class Kind { FixedGothic, FixedMincho, PropGothic, PropMincho, Other };

// Expects a key made by familyKey(); a raw "MS Gothic" would miss the table because of its blank
// and lower-case letters.
Kind kindOf(const QString& key)
{
    static const QHash<QString, Kind> table = {
        { QStringLiteral("MSゴシック"), Kind::FixedGothic },
        { QStringLiteral("MSGOTHIC"), Kind::FixedGothic },
        { QStringLiteral("MS明朝"), Kind::FixedMincho },
        { QStringLiteral("MSMINCHO"), Kind::FixedMincho },
        { QStringLiteral("MSPゴシック"), Kind::PropGothic },
        { QStringLiteral("MSPGOTHIC"), Kind::PropGothic },
        { QStringLiteral("MSUIGOTHIC"), Kind::PropGothic },
        { QStringLiteral("MEIRYO"), Kind::PropGothic },
        { QStringLiteral("メイリオ"), Kind::PropGothic },
        { QStringLiteral("MEIRYOUI"), Kind::PropGothic },
        { QStringLiteral("MSP明朝"), Kind::PropMincho },
        { QStringLiteral("MSPMINCHO"), Kind::PropMincho },
    };
    return table.value(key, Kind::Other);
}

} // namespace

QString mapFontFamily(const QString& designName)
{
    // The answers so far. Designs use a handful of font names, and the
    // painter asks at every change of font, so the few names are compared in
    // turn rather than hashed.
    static std::vector<std::pair<QString, QString>> cache;
    // Names are matched here exactly as spelt, so "MS PGothic" and "ms pgothic" take two entries
    // that hold the same family.
    for (const auto& [name, mapped] : cache) {
        if (name == designName)
            return mapped;
    }

    QString family;
    switch (kindOf(familyKey(designName))) {
    case Kind::FixedGothic:
        family = firstInstalled({ "IPAGothic", "Noto Sans Mono CJK JP", "IPAexGothic" });
        break;
    case Kind::FixedMincho:
        family = firstInstalled({ "IPAMincho", "IPAexMincho" });
        break;
    case Kind::PropMincho:
        family = firstInstalled({ "IPAexMincho", "IPAPMincho", "Noto Serif CJK JP" });
        break;
    case Kind::PropGothic:
        family = firstInstalled({ "IPAexGothic", "IPAPGothic", "Noto Sans CJK JP" });
        break;
    case Kind::Other:
        // This test ignores case but not blanks or width, unlike the table lookup above. An empty
        // name goes to the proportional Gothic.
        if (!designName.isEmpty() && QFontDatabase::families().contains(designName, Qt::CaseInsensitive))
            family = designName;
        else
            family = firstInstalled({ "IPAexGothic", "IPAPGothic", "Noto Sans CJK JP" });
        break;
    }
    // The choice is final for the run: a font added to the application after a name's first
    // request is not considered for that name.
    cache.emplace_back(designName, family);
    return family;
}

QFont toQFont(const Font& font)
{
    QFont f;
    f.setFamilies({ mapFontFamily(font.name) });
    // setPixelSize() accepts only positive values, so a size that rounds to 0 is raised to 1.
    f.setPixelSize(std::max(1, qRound(font.size * kTwipsPerPoint)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeout);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const QFontMetricsF& fontMetrics(const Font& font)
{
    static std::unordered_map<QString, std::unique_ptr<QFontMetricsF>> cache;
    // The key repeats toQFont()'s rounding, so 9 pt and 9.01 pt (180.2) share the entry ending in
    // "|180|----". An attribute added to toQFont() must be added here too, or fonts that differ in
    // it would share metrics.
    const QString key = font.name + QLatin1Char('|') + QString::number(qRound(font.size * kTwipsPerPoint))
        + QLatin1Char('|') + QLatin1Char(font.bold ? 'b' : '-') + QLatin1Char(font.italic ? 'i' : '-')
        + QLatin1Char(font.underline ? 'u' : '-') + QLatin1Char(font.strikeout ? 's' : '-');
    auto it = cache.find(key);
    // Entries are never erased, so the returned reference stays valid and callers may hold it.
    if (it == cache.end())
        it = cache.emplace(key, std::make_unique<QFontMetricsF>(toQFont(font))).first;
    return *it->second;
}

int textFlags(int alignment, bool wordWrap)
{
    return alignment | (wordWrap ? int(Qt::TextWordWrap) : 0);
}

QString normalizedText(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString s = text;
    // CR LF must go first; otherwise "a\r\nb" would end up with two line breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QSizeF measureText(const Font& font, const QString& text, double wrapWidth)
{
    if (text.isEmpty())
        return { 0, 0 };
    const QFontMetricsF& fm = fontMetrics(font);
    const bool wrap = wrapWidth > 0;
    // Without wrapping, the box is made so wide that its edge plays no part and only breaks in the
    // text start new lines.
    const QRectF box(0, 0, wrap ? wrapWidth : 1e7, 1e7);
    return fm.boundingRect(box, textFlags(Qt::AlignLeft | Qt::AlignTop, wrap), normalizedText(text)).size();
}

} // namespace tvn::report
