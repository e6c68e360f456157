/*
 * Checks the mapping between nine care level codes and their list positions, in both directions.
 */
#include "common/CareLevelIndex.h"
#include "tests/platform/controls/TestKeys.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {

TEST(CareLevelIndex, CodesAndPositionsBothWays)
{
    const QStringList codes { "01", "11", "12", "13", "21", "22", "23", "24", "25" };
    for (int i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(NursStatToIndex(codes[i]), i) << codes[i].toStdString();
        EXPECT_EQ(IndexToNursStat(i), codes[i]);
    }
}

TEST(CareLevelIndex, OthersGiveMinusOneOrNone)
{
    for (const char* code : { "", "99", "1", "011", " 21" })
        EXPECT_EQ(NursStatToIndex(QString::fromLatin1(code)), -1) << code;
    // Unlike an unknown code, which gives -1, an index outside 0 to 8 falls back to "01", the same
    // code as index 0.
    for (int index : { -1, 9, 100 })
        EXPECT_EQ(IndexToNursStat(index), QStringLiteral("01")) << index;
}

} // namespace
