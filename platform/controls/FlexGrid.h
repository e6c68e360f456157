#pragma once

#include <QHash>
#include <QTableWidget>

namespace tvn::controls {

// A plain grid of texts with fixed heading rows and columns (vsFlexArray).
// Rows and columns are counted from 0, fixed ones included, as the screens
// name them (textMatrix(0, 1) is the heading of the first data column).
// Sizes are in twips; cells are not edited in place unless setEditable.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    int rows() const { return rowCount(); }
    void setRows(int n);
    int cols() const { return columnCount(); }
    void setCols(int n);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int fixedCols() const { return fixedCols_; }
    void setFixedCols(int n);
    bool isFixed(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }
    void setEditable(bool on);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void clearTexts(); // every cell's text, fixed cells included

    // The active cell (Row, Col) and the other corner of the selection
    // (RowSel, ColSel).
    int activeRow() const;
    int activeCol() const;
    int rowSel() const;
    int colSel() const;
    // Makes (row, col) the active cell and selects up to (rowSel, colSel);
    // -1 selects the active cell alone.
    void select(int row, int col, int rowSel = -1, int colSel = -1);

    void setCellAlignment(int row, int col, Qt::Alignment a);
    Qt::Alignment cellAlignment(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& c); // invalid: default
    QColor cellBackColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& c);
    QColor cellForeColor(int row, int col) const;

    // Widths and heights in twips; a width of 0 hides the column.
    int colWidthTwips(int col) const;
    void setColWidthTwips(int col, int twips);
    int rowHeightTwips(int row) const;
    void setRowHeightTwips(int row, int twips);
    int widthTwips() const;
    int heightTwips() const;
    // Where a cell lies in the grid, in pixels of the grid widget.
    QRect cellRect(int row, int col) const;

    // Off stops repainting while many cells change; on repaints at once.
    void setRedraw(bool on);
    bool redraw() const { return redraw_; }

signals:
    // The active cell moved.
    void rowColChange();
    // The selection changed.
    void selChange();
    void cellClickedAt(int row, int col);
    void cellDoubleClickedAt(int row, int col);

private:
    QTableWidgetItem* ensureItem(int row, int col);
    void styleFixed();
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    bool redraw_ = true;
    bool editable_ = false;
    QHash<int, int> colTwips_; // widths as set, so that they read back exactly
    QHash<int, int> rowTwips_;
};

} // namespace tvn::controls
