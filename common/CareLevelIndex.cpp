/*
 * Maps care-level codes to list positions and back through one table, whose order alone defines
 * both directions.
 */
#include "common/CareLevelIndex.h"

#include <array>

namespace tvn {

namespace {
constexpr std::array<const char16_t*, 9> kCodes
    = { u"01", u"11", u"12", u"13", u"21", u"22", u"23", u"24", u"25" };
}

int NursStatToIndex(const QString& code)
{
    for (size_t i = 0; i < kCodes.size(); ++i)
        if (code == QStringView(kCodes[i]))
            return int(i);
    return -1;
}

QString IndexToNursStat(int index)
{
    // Tested before the cast to size_t, which would turn -1 into a huge subscript.
    if (index < 0 || index >= int(kCodes.size()))
        return QStringLiteral("01");
    return QString::fromUtf16(kCodes[size_t(index)]);
}

} // namespace tvn
