/*
 * Checks how a week grid gets its column widths and header texts, and that filling it leaves the
 * redraw setting as it was.
 */
#include "common/WeekColsUi.h"
#include "platform/controls/FlexGrid.h"
#include "tests/platform/controls/TestKeys.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {

TEST(SetupWeekCols, ColumnWidthIsASeventhInWholeTwips)
{
    // Rounds to the nearest twip: 7004 / 7 is 1000.57 and gives 1001, while 7003 / 7 is 1000.43
    // and gives 1000.
    EXPECT_EQ(WeekColumnWidth(7000), 1000);
    EXPECT_EQ(WeekColumnWidth(7004), 1001);
    EXPECT_EQ(WeekColumnWidth(7003), 1000);
    EXPECT_EQ(WeekColumnWidth(0), 0);
}

TEST(SetupWeekCols, WidthsHeadersAndRedraw)
{
    controls::FlexGrid grid;
    grid.setCols(8);
    grid.setRows(3);
    // At 15 twips a pixel; a seventh is 1000.7, hence 1001 for each column below.
    grid.resize(467, 200); // 7005 twips
    const QStringList headers { "", "月", "火", "水", "木", "金", "土", "日" };

    SetupWeekCols(&grid, 0, headers);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(grid.colWidthTwips(c), 1001) << c;
        EXPECT_EQ(grid.textMatrix(0, c), headers[c]);
        EXPECT_EQ(grid.cellAlignment(0, c), Qt::AlignCenter);
    }
    EXPECT_TRUE(grid.redraw());

    // A grid that does not repaint stays so; a missing header leaves the
    // cell empty.
    grid.setRedraw(false);
    SetupWeekCols(&grid, 2, { "a", "b" });
    EXPECT_FALSE(grid.redraw());
    EXPECT_EQ(grid.textMatrix(2, 1), QStringLiteral("b"));
    EXPECT_EQ(grid.textMatrix(2, 2), QString());
}

} // namespace
