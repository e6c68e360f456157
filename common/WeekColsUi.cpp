/*
 * Spreads a week grid's columns evenly over its width and writes one header row, taking the width
 * from the grid's present size.
 */
#include "common/WeekColsUi.h"

#include "platform/controls/FlexGrid.h"

#include <cmath>

namespace tvn {

int WeekColumnWidth(int gridWidthTwips)
{
    // 1000 twips give 142.857, so 143; seven such columns take 1001.
    return int(std::lround(gridWidthTwips / 7.0));
}

void SetupWeekCols(controls::FlexGrid* grid, int row, const QStringList& headers)
{
    if (!grid)
        return;
    // The earlier state is kept so that a caller who had already switched repainting off finds it
    // still off.
    const bool redraw = grid->redraw();
    grid->setRedraw(false);
    const int width = WeekColumnWidth(grid->widthTwips());
    for (int col = 0; col < grid->cols(); ++col) {
        grid->setColWidthTwips(col, width);
        grid->select(row, col);
        grid->setTextMatrix(row, col, col < headers.size() ? headers[col] : QString());
        grid->setCellAlignment(row, col, Qt::AlignCenter);
    }
    if (redraw)
        grid->setRedraw(true);
}

} // namespace tvn
