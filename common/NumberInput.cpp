/*
 * Checks numbers typed into boxes and words the refusal the user reads. CheckTypedNumber parses
 * the text, asks the box whether it holds the value, and if not, names the limits as
 * FixedPlacesText writes them. Values stay Currency throughout, so no binary fraction blurs a
 * comparison.
 */
#include "common/NumberInput.h"

#include <QLocale>
#include <algorithm>

namespace tvn {

NumberBox NumberBox::whole(std::int64_t min, std::int64_t max)
{
    return { Currency::fromInt(min), Currency::fromInt(max), 0 };
}

NumberBox NumberBox::withDecimals(int decimals, Currency min, Currency max)
{
    return { min, max, std::clamp(decimals, 0, 4) };
}

bool NumberBox::holds(Currency v) const
{
    // Cutting to the allowed places must change nothing: with one place, 1.25 becomes 1.2 and is
    // refused, while 1.20 passes.
    return v >= min && v <= max && v.rounded(decimals, Rounding::TowardZero) == v;
}

QString FixedPlacesText(Currency v, int places, bool grouped)
{
    places = std::clamp(places, 0, 4);
    // The sign is set aside and put back at the end, because the whole part of -0.5 is 0 and would
    // lose it.
    const std::int64_t raw = v.raw() < 0 ? -v.raw() : v.raw();
    const qlonglong whole = raw / Currency::Scale;
    QString s = grouped ? QLocale(QLocale::English).toString(whole) : QString::number(whole);
    // Padding to four digits comes before the cut: 0.05 leaves 500, which becomes "0500" and with
    // two places "05", not "50".
    if (places > 0)
        s += u'.' + QStringLiteral("%1").arg(raw % Currency::Scale, 4, 10, QLatin1Char('0')).left(places);
    return v.raw() < 0 ? u'-' + s : s;
}

std::optional<Currency> ParseTypedNumber(const QString& text)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty())
        return std::nullopt;
    return Currency::parse(t);
}

QString CheckTypedNumber(const QString& field, const QString& text, const NumberBox& box)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    const std::optional<Currency> v = ParseTypedNumber(typed);
    if (!v)
        return QStringLiteral("「%1」に数値でない値（%2）が入力されています。\n数値を入力してください。")
            .arg(field, typed);
    if (box.holds(*v))
        return {};
    const QString kind = box.decimals == 0 ? QStringLiteral("整数")
                                           : QStringLiteral("数値（小数点以下%1桁まで）").arg(box.decimals);
    return QStringLiteral(
        "「%1」に入力された値（%2）は登録できません。\n%3から%4までの%5を入力してください。")
        .arg(field, typed, FixedPlacesText(box.min, box.decimals, true),
            FixedPlacesText(box.max, box.decimals, true), kind);
}

} // namespace tvn
