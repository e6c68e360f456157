/*
 * Checks a grid with cell texts, sizes in twips, colours, selection and redraw, by setting each
 * property and reading it back from one shown grid.
 */
#include "platform/controls/FlexGrid.h"

#include "tests/platform/controls/TestKeys.h"
#include <QTest>

#include <gtest/gtest.h>

using namespace tvn::controls;

namespace {

TEST(FlexGrid, TextsSizesAlignmentColoursAndSelection)
{
    FlexGrid g;
    g.setRows(4);
    g.setCols(3);
    g.resize(300, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));

    g.setTextMatrix(0, 1, QStringLiteral("月"));
    g.setTextMatrix(2, 2, QStringLiteral("訪看"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("月"));
    EXPECT_EQ(g.textMatrix(2, 2), QStringLiteral("訪看"));
    // A cell outside the 4 by 3 grid reads as empty text and is no error.
    EXPECT_EQ(g.textMatrix(9, 9), QString());

    // At 15 twips a pixel this is 66.7 pixels, so the twips cannot be worked back from the pixel
    // width.
    g.setColWidthTwips(1, 1001); // not a whole number of pixels: still reads back
    EXPECT_EQ(g.colWidthTwips(1), 1001);
    g.setColWidthTwips(2, 0);
    EXPECT_TRUE(g.isColumnHidden(2));
    EXPECT_EQ(g.colWidthTwips(2), 0);
    g.setRowHeightTwips(1, 300);
    // 300 twips / 15 = 20 pixels.
    EXPECT_EQ(g.rowHeight(1), 20);
    EXPECT_EQ(g.widthTwips(), 300 * 15);

    g.setCellAlignment(0, 1, Qt::AlignCenter);
    EXPECT_EQ(g.cellAlignment(0, 1), Qt::AlignCenter);
    g.setCellBackColor(1, 1, QColor(255, 0, 0));
    g.setCellForeColor(1, 1, Qt::blue);
    EXPECT_EQ(g.cellBackColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(g.cellForeColor(1, 1), QColor(Qt::blue));
    // An invalid colour takes the cell's own colour away.
    g.setCellBackColor(1, 1, QColor());
    EXPECT_FALSE(g.cellBackColor(1, 1).isValid());

    g.select(1, 1, 3, 2);
    EXPECT_EQ(g.activeRow(), 1);
    EXPECT_EQ(g.activeCol(), 1);
    EXPECT_EQ(g.rowSel(), 3);
    EXPECT_EQ(g.colSel(), 2);

    // Fixed cells are headings: a click does not select them.
    g.clearSelection();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(0, 1)).center());
    EXPECT_TRUE(g.selectedRanges().isEmpty());

    // Redraw off also stops Qt's updates for the widget, so the two must come back together.
    g.setRedraw(false);
    EXPECT_FALSE(g.redraw());
    EXPECT_FALSE(g.updatesEnabled());
    g.setRedraw(true);
    EXPECT_TRUE(g.updatesEnabled());
}

} // namespace
