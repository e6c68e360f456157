#pragma once

#include <QStringList>

namespace tvn {

namespace controls {
class FlexGrid;
}

// The width of each of the seven day columns of a week grid: the grid's
// width divided by 7, rounded to whole twips (7004 gives 1001).
int WeekColumnWidth(int gridWidthTwips);

// Lays out the columns of a week grid: every column gets WeekColumnWidth of
// the grid's width, and the cell of `row` in each column the header text of
// the same index (from 0; a missing text leaves the cell empty), centred
// both ways. Repainting is held back meanwhile and comes back as it was.
void SetupWeekCols(controls::FlexGrid* grid, int row, const QStringList& headers);

} // namespace tvn
