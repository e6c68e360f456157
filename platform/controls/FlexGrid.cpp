/*
 * Builds a grid with fixed heading rows and columns on top of QTableWidget, whose own headers are
 * hidden so that headings are ordinary cells. Every change to the cell counts, the fixed counts or
 * the editing mode runs through styleFixed, which gives each cell an item with flags matching its
 * role. The setters for text, colour and alignment go through ensureItem and ignore positions
 * outside the grid, while the getters answer an empty value there. Sizes are taken in twips,
 * remembered as given and applied in pixels, so that a size reads back exactly until something
 * else resizes the row or column.
 */
#include "platform/controls/FlexGrid.h"

#include "platform/controls/Twips.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tvn::controls {

namespace {

// Fixed cells look like headings: the button face unless coloured.
class FlexDelegate : public QStyledItemDelegate {
public:
    // The grid is also the delegate's Qt parent and deletes it, so grid_ stays valid for as long
    // as the delegate lives.
    explicit FlexDelegate(FlexGrid* grid)
        : QStyledItemDelegate(grid)
        , grid_(grid)
    {
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A colour set through setCellBackColor is stored under BackgroundRole and wins over the
        // button face.
        if (grid_->isFixed(index.row(), index.column()) && !index.data(Qt::BackgroundRole).isValid())
            option->backgroundBrush = grid_->palette().button();
    }

private:
    FlexGrid* grid_;
};

} // namespace

FlexGrid::FlexGrid(QWidget* parent)
    : QTableWidget(2, 2, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new FlexDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ContiguousSelection);
    styleFixed();
    connect(this, &QTableWidget::currentCellChanged, this, &FlexGrid::rowColChange);
    connect(this, &QTableWidget::itemSelectionChanged, this, &FlexGrid::selChange);
    connect(this, &QTableWidget::cellClicked, this, &FlexGrid::cellClickedAt);
    connect(this, &QTableWidget::cellDoubleClicked, this, &FlexGrid::cellDoubleClickedAt);
}

void FlexGrid::setRows(int n)
{
    setRowCount(std::max(n, 0));
    styleFixed();
}

void FlexGrid::setCols(int n)
{
    setColumnCount(std::max(n, 0));
    styleFixed();
}

// The count is not held to the number of rows; when it is larger, isFixed is true for all cells.
void FlexGrid::setFixedRows(int n)
{
    fixedRows_ = std::max(n, 0);
    styleFixed();
}

void FlexGrid::setFixedCols(int n)
{
    fixedCols_ = std::max(n, 0);
    styleFixed();
}

void FlexGrid::setEditable(bool on)
{
    editable_ = on;
    // The triggers alone do not open a cell for editing: its item needs the editable flag too,
    // which the styleFixed call below sets. Fixed cells never get that flag and stay closed.
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    styleFixed();
}

// Gives the item of a cell, making it on first use; null outside the grid. The table owns the item
// once setItem has taken it.
QTableWidgetItem* FlexGrid::ensureItem(int row, int col)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        const Qt::ItemFlags data
            = Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable_ ? Qt::ItemIsEditable : Qt::NoItemFlags);
        it->setFlags(isFixed(row, col) ? Qt::ItemIsEnabled : data);
        setItem(row, col, it);
    }
    return it;
}

void FlexGrid::styleFixed()
{
    // Every cell gets an item so that fixed cells refuse the selection.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* it = ensureItem(r, c);
            const Qt::ItemFlags data = Qt::ItemIsEnabled | Qt::ItemIsSelectable
                | (editable_ ? Qt::ItemIsEditable : Qt::NoItemFlags);
            // Flags are rewritten on existing items as well, since a cell may have turned from
            // heading to data or back when the fixed counts changed.
            it->setFlags(isFixed(r, c) ? Qt::ItemIsEnabled : data);
        }
}

QString FlexGrid::textMatrix(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (QTableWidgetItem* it = ensureItem(row, col))
        it->setText(text);
}

void FlexGrid::clearTexts()
{
    // Only the texts go; the items stay, and with them colours, alignments and flags.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c))
                it->setText(QString());
}

int FlexGrid::activeRow() const
{
    return currentRow();
}
int FlexGrid::activeCol() const
{
    return currentColumn();
}

// Answers the edge of the selection opposite the active cell. With rows 2 to 5 selected and row 5
// active it is 2, with row 2 active it is 5. Only the first range counts, and without a selection
// the active row is the answer.
int FlexGrid::rowSel() const
{
    const auto ranges = selectedRanges();
    if (ranges.isEmpty())
        return currentRow();
    const auto& r = ranges.first();
    return r.topRow() == currentRow() ? r.bottomRow() : r.topRow();
}

int FlexGrid::colSel() const
{
    const auto ranges = selectedRanges();
    if (ranges.isEmpty())
        return currentColumn();
    const auto& r = ranges.first();
    return r.leftColumn() == currentColumn() ? r.rightColumn() : r.leftColumn();
}

void FlexGrid::select(int row, int col, int rowSel, int colSel)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    ensureItem(row, col);
    // The active cell may be a fixed one (the headings are set so).
    selectionModel()->setCurrentIndex(model()->index(row, col), QItemSelectionModel::Clear);
    // The old selection was cleared with the move of the current cell, so the range added below is
    // the only one. A far corner beyond the grid is pulled to the last row or column: select(1, 2,
    // 99) in a grid of ten rows selects rows 1 to 9 of column 2.
    const int r2 = rowSel < 0 ? row : std::min(rowSel, rowCount() - 1);
    const int c2 = colSel < 0 ? col : std::min(colSel, columnCount() - 1);
    // The range needs its corners as top left and bottom right, while the far corner may lie above
    // or left of the active cell.
    setRangeSelected(QTableWidgetSelectionRange(
                         std::min(row, r2), std::min(col, c2), std::max(row, r2), std::max(col, c2)),
        true);
}

void FlexGrid::setCellAlignment(int row, int col, Qt::Alignment a)
{
    if (QTableWidgetItem* it = ensureItem(row, col))
        it->setTextAlignment(a);
}

Qt::Alignment FlexGrid::cellAlignment(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? Qt::Alignment(it->textAlignment()) : Qt::Alignment();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& c)
{
    // An invalid colour stores an empty QVariant, which takes the role's value away; a fixed cell
    // then shows the button face again.
    if (QTableWidgetItem* it = ensureItem(row, col))
        it->setData(Qt::BackgroundRole, c.isValid() ? QVariant(c) : QVariant());
}

QColor FlexGrid::cellBackColor(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->data(Qt::BackgroundRole).value<QColor>() : QColor();
}

void FlexGrid::setCellForeColor(int row, int col, const QColor& c)
{
    if (QTableWidgetItem* it = ensureItem(row, col))
        it->setData(Qt::ForegroundRole, c.isValid() ? QVariant(c) : QVariant());
}

QColor FlexGrid::cellForeColor(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->data(Qt::ForegroundRole).value<QColor>() : QColor();
}

// Several twip values can fall on one pixel width, so the remembered value is given back when it
// still matches the width on screen. After a resize by other means it no longer matches, and the
// pixels are converted instead.
int FlexGrid::colWidthTwips(int col) const
{
    if (isColumnHidden(col))
        return 0;
    const int px = columnWidth(col);
    const auto set = colTwips_.constFind(col);
    return set != colTwips_.cend() && twipsToPixels(*set) == px ? *set : pixelsToTwips(px);
}

void FlexGrid::setColWidthTwips(int col, int twips)
{
    if (col < 0 || col >= columnCount())
        return;
    colTwips_[col] = std::max(twips, 0);
    // A positive width shows a hidden column again before it is sized; zero or less hides it and
    // leaves the pixel width alone.
    setColumnHidden(col, twips <= 0);
    if (twips > 0)
        setColumnWidth(col, twipsToPixels(twips));
}

int FlexGrid::rowHeightTwips(int row) const
{
    // Hidden rows need no test of their own, because Qt reports the height 0 for them.
    const int px = rowHeight(row);
    const auto set = rowTwips_.constFind(row);
    return set != rowTwips_.cend() && twipsToPixels(*set) == px ? *set : pixelsToTwips(px);
}

void FlexGrid::setRowHeightTwips(int row, int twips)
{
    if (row < 0 || row >= rowCount())
        return;
    rowTwips_[row] = std::max(twips, 0);
    setRowHidden(row, twips <= 0);
    if (twips > 0)
        setRowHeight(row, twipsToPixels(twips));
}

int FlexGrid::widthTwips() const
{
    return pixelsToTwips(width());
}
int FlexGrid::heightTwips() const
{
    return pixelsToTwips(height());
}

QRect FlexGrid::cellRect(int row, int col) const
{
    const QRect r = visualRect(model()->index(row, col));
    // visualRect answers in the viewport's coordinates; the shift by the viewport's position makes
    // them those of the grid widget, frame included.
    return r.translated(viewport()->pos());
}

// The calls are not counted: a single on ends any number of offs.
void FlexGrid::setRedraw(bool on)
{
    redraw_ = on;
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

} // namespace tvn::controls

#include "moc_FlexGrid.cpp"
