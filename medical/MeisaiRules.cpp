/*
 * Turns the stored column values of a medical statement into the texts, circles and number formats
 * its printed form shows. Each function works from its arguments and constant tables alone, so
 * they can be called in any order. The one link between them runs through the caller: the shaho
 * and kouhi flags found with the top boxes are what the benefit rate asks for. An unknown code
 * gives an empty text, no circle or a default text, not an error.
 */
#include "medical/MeisaiRules.h"

#include "platform/types/Value.h"

#include <QRegularExpression>
#include <cmath>

namespace tvn::medical {

namespace {

// A code column as a whole number; nullopt for an empty or non-numeric one.
std::optional<int> codeOf(const Value& v)
{
    if (v.isNull())
        return std::nullopt;
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Reading through a double lets a text such as "2.0" give code 2; the rounding below takes
    // halves away from zero, so "2.5" gives 3.
    const double d = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return WholeNumber<int>(std::round(d));
}

} // namespace

MeisaiTopBoxes MeisaiTopBoxesOf(const Value& f05, const Value& f06, const Value& f07, const Value& f08)
{
    MeisaiTopBoxes b;
    b.top1 = QStringLiteral("6 訪問");
    switch (codeOf(f05).value_or(0)) {
    case 1:
        b.top2 = QStringLiteral("1 社");
        b.shaho = true;
        break;
    case 2:
        b.top2 = QStringLiteral("1 国");
        break;
    case 3:
        b.top2 = QStringLiteral("2 公費");
        b.kouhi = true;
        break;
    default:
        break;
    }
    // f06 is read after f05 because it overwrites top2, while shaho and kouhi keep what f05
    // decided: f05 = 1 with f06 = 2 prints "4 退職" and still has shaho set.
    switch (codeOf(f06).value_or(0)) {
    case 1:
        b.top2 = QStringLiteral("3 後期");
        break;
    case 2:
        b.top2 = QStringLiteral("4 退職");
        break;
    default:
        break;
    }
    switch (codeOf(f07).value_or(0)) {
    case 1:
        b.top3 = QStringLiteral("1 単独");
        break;
    case 2:
        b.top3 = QStringLiteral("2 2併");
        break;
    case 3:
        b.top3 = QStringLiteral("3 3併");
        break;
    default:
        break;
    }
    static const QStringList persons { QStringLiteral("2 本人"), QStringLiteral("6 家族"),
        QStringLiteral("4 六歳"), QStringLiteral("8 高齢一"), QStringLiteral("0 高齢7") };
    // f08 counts from 1 and the list from 0, so 3 picks "4 六歳"; an empty or out-of-range code
    // fails the test and leaves the box empty.
    const int f = codeOf(f08).value_or(0);
    if (f >= 1 && f <= 5)
        b.top4 = persons[f - 1];
    return b;
}

QString MeisaiSexLabel(const QString& f19)
{
    if (f19 == u"1")
        return QStringLiteral("1 男");
    if (f19 == u"2")
        return QStringLiteral("2 女");
    return {};
}

QString MeisaiEraLabel(const QString& eraChar)
{
    if (eraChar == u"明" || eraChar == u"㍾")
        return QStringLiteral("1 明");
    if (eraChar == u"大" || eraChar == u"㍽")
        return QStringLiteral("2 大");
    if (eraChar == u"昭" || eraChar == u"㍼")
        return QStringLiteral("3 昭");
    if (eraChar == u"平" || eraChar == u"㍻")
        return QStringLiteral("4 平");
    return {};
}

MeisaiRate MeisaiRateOf(const QString& f16, bool kouhi, bool shaho, bool shahoWariai)
{
    MeisaiRate r;
    if (kouhi || (shaho && shahoWariai))
        return r;
    const QString s = f16.trimmed();
    if (s.isEmpty())
        return r;
    // Only exactly 10, 9, 8 and 7 get a circle; another number goes into the label in its shortest
    // form, so "8.50" becomes 8.5.
    const double v = Val(s);
    if (v == 10)
        r.circle = 1;
    else if (v == 9)
        r.circle = 2;
    else if (v == 8)
        r.circle = 3;
    else if (v == 7)
        r.circle = 4;
    else
        r.label = QString::number(v);
    return r;
}

std::array<bool, 4> MeisaiReductionCircles(const QString& f111, const QString& f112, const QString& f113)
{
    std::array<bool, 4> c {};
    if (f111.isEmpty())
        return c;
    // unit chooses between the first two circles and kind between the last two, independently: "1"
    // and "2" circle 割 and 支払猶予.
    const double unit = Val(f112);
    const double kind = Val(f113);
    c[0] = unit == 1;
    c[1] = unit == 2;
    c[2] = kind == 1;
    c[3] = kind == 2;
    return c;
}

QString MeisaiZeroAmountText(int column, const QString& text)
{
    // A column loses its zero when it is tagged and not kept: column 84 turns "0" into "", column
    // 89 keeps it. The test is on the exact text, so "0.0" stays as it is.
    const bool tagged = (column >= 73 && column <= 75) || (column >= 84 && column <= 91) || column == 111;
    const bool keeps = column == 73 || column == 74 || column == 75 || column == 89 || column == 91;
    if (tagged && !keeps && text == u"0")
        return {};
    return text;
}

std::array<QString, 4> MeisaiDiseaseLines(const QString& f26)
{
    // "\r\n" comes first in the pattern so that the pair counts as one break; matching "\r" alone
    // would add an empty line and push the later ones down.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = f26.split(breaks);
    std::array<QString, 4> out;
    for (int k = 0; k < 3; ++k)
        if (k < lines.size())
            out[size_t(k)] = QString::number(k + 1) + u'.' + lines[k];
    if (lines.size() > 3)
        out[3] = lines[3];
    return out;
}

bool MeisaiKouhiShown(bool kouhiKingakuHyouji, const QString& own, const QString& insurance)
{
    return kouhiKingakuHyouji || own != insurance;
}

std::array<bool, 3> MeisaiKijunCircles(const QString& kijunkokuji2_1)
{
    // Truncating after the division leaves the tens: 20 gives 2 and circles 別表８, 40 circles the
    // first two together.
    const double t = std::trunc(Val(kijunkokuji2_1) / 10);
    std::array<bool, 3> c {};
    if (t == 1)
        c[0] = true;
    else if (t == 2)
        c[1] = true;
    else if (t == 3)
        c[2] = true;
    else if (t == 4)
        c[0] = c[1] = true;
    return c;
}

QString MeisaiKijunText()
{
    return QStringLiteral("1.別表７　2.別表８　3.無");
}

MeisaiPlaceDead MeisaiPlaceDeadOf(const QString& placedead)
{
    // Only the first character decides; what follows matters for '5' alone, whose free text stands
    // after a tab. Without such text ten full-width spaces fill the parentheses. An empty or
    // unknown value prints the whole list of choices in the smaller size 7.
    const QChar first = placedead.isEmpty() ? QChar() : placedead.front();
    switch (first.unicode()) {
    case u'1':
        return { QStringLiteral("1 自宅"), 9 };
    case u'2':
        return { QStringLiteral("2 施設"), 9 };
    case u'3':
        return { QStringLiteral("3 病院"), 9 };
    case u'4':
        return { QStringLiteral("4 診療所"), 9 };
    case u'5': {
        const int tab = placedead.indexOf(u'\t');
        const QString free = tab < 0 ? QString() : placedead.mid(tab + 1);
        return { QStringLiteral("5 その他 (") + (free.isEmpty() ? QString(10, QChar(0x3000)) : free) + u')',
            9 };
    }
    default:
        return { QStringLiteral("1 自宅　2 施設　3 病院　4 診療所　5 その他 (　　　　　)"), 7 };
    }
}

MeisaiTokki MeisaiTokkiOf(const std::array<QString, 10>& tokki, const QString& f83)
{
    struct Item {
        const char16_t* circled;
        const char16_t* plain;
        const char16_t* label;
        bool details;
    };
    static constexpr Item items[10] = {
        { u"①", u"１", u"他①", true },
        { u"②", u"２", u"他②", true },
        { u"③", u"３", u"従", false },
        { u"④", u"４", u"特地", true },
        { u"⑤", u"５", u"介", false },
        { u"⑥", u"６", u"支援", false },
        { u"⑦", u"７", u"同一日", true },
        { u"⑧", u"８", u"同一緊急", true },
        { u"⑨", u"９", u"退支", true },
        { u"⑩", u"10", u"連", true },
    };
    MeisaiTokki t;
    t.details = f83;
    for (size_t k = 0; k < 10; ++k) {
        const Item& it = items[k];
        const QString label = QString::fromUtf16(it.label);
        const bool marked = !tokki[k].isEmpty();
        const QString line = (QString::fromUtf16(marked ? it.circled : it.plain) + u' ' + label).trimmed();
        if (!t.marks.trimmed().isEmpty() && !t.marks.endsWith(u'\n'))
            t.marks += u'\n';
        t.marks += line;
        if (marked && it.details) {
            // The detail is what follows the tab, or the whole text when there is no tab: "1" +
            // tab + "abc" for the first code gives "①他① abc".
            const int tab = tokki[k].indexOf(u'\t');
            const QString detail = tab < 0 ? tokki[k] : tokki[k].mid(tab + 1);
            if (!t.details.isEmpty())
                t.details += u'\n';
            t.details += QString::fromUtf16(it.circled) + label + u' ' + detail;
        }
    }
    return t;
}

QString MeisaiCombinedPeriods(const QList<std::pair<QString, QString>>& pairs)
{
    QString s;
    // A pair with one date missing is left out whole; each piece brings its own leading space, and
    // the final trim drops the first one.
    for (const auto& [from, to] : pairs)
        if (!from.isEmpty() && !to.isEmpty())
            s += u' ' + from + u'～' + to;
    return s.trimmed();
}

QString MeisaiPrefectureNumber(const QString& f03, const QString& pvdNo, const QString& prefNo)
{
    if (!f03.trimmed().isEmpty())
        return f03;
    const QString fromOffice = pvdNo.left(2);
    if (!fromOffice.trimmed().isEmpty())
        return fromOffice;
    return prefNo.trimmed();
}

QString MeisaiInfoTargetCaption(int k, bool given)
{
    static const QStringList captions { QStringLiteral("１　市(区)町村等"), QStringLiteral("２　学校"),
        QStringLiteral("３　医療機関等") };
    static const QString circled = QStringLiteral("①②③");
    if (k < 1 || k > 3)
        return {};
    QString c = captions[k - 1];
    if (given)
        c[0] = circled[k - 1];
    return c;
}

QString MeisaiItemFormat(int itemId)
{
    // The id splits into code and part: 51002 is part 2 of code 510 and is formatted as a price,
    // while 11002 is part 2 of code 110, a count without a format.
    const int code = itemId / 100;
    const int sub = itemId % 100;
    switch (sub) {
    case 0:
    case 10:
    case 20:
    case 50:
    case 60:
    case 70:
    case 1:
    case 51:
        return QStringLiteral("#,##0");
    case 2:
        return code == 510 ? QStringLiteral("#,##0") : QString();
    default:
        return {};
    }
}

QString MeisaiCalendarCellText(int cell, const QDate& month)
{
    const int days = month.isValid() ? month.daysInMonth() : 31;
    return cell >= 1 && cell <= days ? QString::number(cell) : QString();
}

double MeisaiFitFontDown(double start, double step, double floor, double width, double margin,
    const std::function<double(double size)>& textWidth)
{
    // Sizes are counted in steps from the start, so that no rounding drift
    // carries the series past its floor.
    if (step <= 0)
        return std::max(start, floor);
    // With start 9, step 0.5 and floor 8, the sizes 9 and 8.5 are measured; 8 is returned
    // unmeasured, even if the text is still too wide there.
    for (int k = 0;; ++k) {
        const double size = std::round((start - k * step) * 1000.0) / 1000.0;
        if (size <= floor)
            return floor;
        if (textWidth(size) + margin < width)
            return size;
    }
}

} // namespace tvn::medical
