#pragma once

#include "platform/controls/Formula.h"
#include "platform/types/Currency.h"

#include <QColor>
#include <QDate>
#include <QStringList>
#include <QTableView>
#include <optional>

namespace tvn::controls {

class SpreadModel;

enum class CellType {
    Text,
    Integer, // whole numbers within a range
    Decimal, // fixed decimal places within a range
    Date, // value "yyyymmdd", shown by a pattern of DateFormat.h
    Check, // value "1" ticked, "0" unticked ("" never set)
    List, // one of the entries; value the entry's text
};

// The type of a column or of a single cell.
struct CellFormat {
    CellType type = CellType::Text;
    int decimals = 0; // Decimal: places (0..4)
    Currency min = Currency::fromInt(-999999999);
    Currency max = Currency::fromInt(999999999);
    bool thousands = false; // numbers shown as "#,##0"
    QString datePattern = QStringLiteral("yyyy/mm/dd");
    QStringList items; // List entries
    bool editable = false; // List: any text may be typed besides the entries
    int maxBytes = 0; // Text: limit in CP932 bytes, 0 none

    static CellFormat text(int maxBytes = 0);
    static CellFormat integer(std::int64_t min, std::int64_t max);
    static CellFormat decimal(int places, Currency min, Currency max);
    static CellFormat date(const QString& pattern = QStringLiteral("yyyy/mm/dd"));
    static CellFormat check();
    static CellFormat list(const QStringList& items);
    // A drop-down of entries in which another text can be typed (up to
    // maxBytes CP932 bytes when given).
    static CellFormat editableList(const QStringList& items, int maxBytes = 0);
};

// A rectangle of cells, columns and rows from 1, corners included.
struct CellBlock {
    int col = 0, row = 0, col2 = 0, row2 = 0;
    friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// A list grid in the manner of a spreadsheet (vaSpread).
//
// Cells are addressed as the screens name them: column first, then row,
// both counted from 1; row 0 is the column headers. (setRowHidden,
// isRowHidden, setColumnHidden and isColumnHidden hide QTableView's
// functions of the same name, which count from 0.) Every cell holds a value
// as text (see CellType); text() gives what the cell shows, value() what it
// holds. A cell is edited by the user only when it is not locked or the
// grid is not protected; check cells toggle on a click or Space.
//
// Formulas (see Formula.h) make a cell follow others of its row; with
// automatic calculation on (the default) every formula is computed again
// whenever a cell changes. A value the user types into a formula cell
// replaces the formula while automatic calculation is on, and is kept
// beside it (until recalc()) while it is off.
class SpreadGrid : public QTableView {
    Q_OBJECT
public:
    enum class SelectionMode {
        Cells, // one cell or a block of cells
        SingleRow, // whole rows, one at a time
        MultiRow, // whole rows, several with Ctrl and Shift
    };

    explicit SpreadGrid(QWidget* parent = nullptr);
    ~SpreadGrid() override;
    using QTableView::edit; // edit(index) opens the editor of a cell

    // Size ------------------------------------------------------------------
    int maxCols() const;
    void setMaxCols(int cols);
    int maxRows() const;
    void setMaxRows(int rows); // new rows are empty; rows beyond go away
    int appendRow(); // returns the new row's number
    void insertRows(int row, int count = 1);
    void deleteRows(int row, int count = 1);
    void clearData(); // every value and formula emptied, rows kept

    // Columns ---------------------------------------------------------------
    void setColumnHeader(int col, const QString& text);
    QString columnHeader(int col) const;
    void setColumnFormat(int col, const CellFormat& format);
    const CellFormat& columnFormat(int col) const;
    // Width in characters of the grid's font; 0 hides the column.
    void setColumnWidthChars(int col, double chars);
    void setColumnHidden(int col, bool hidden);
    bool isColumnHidden(int col) const;
    void setColumnLocked(int col, bool locked);
    void setRowHeadersVisible(bool visible);

    // Rows ------------------------------------------------------------------
    void setRowHidden(int row, bool hidden);
    bool isRowHidden(int row) const;

    // Cells -----------------------------------------------------------------
    void setCellFormat(int col, int row, const CellFormat& format);
    const CellFormat& cellFormat(int col, int row) const;
    // What the cell shows (a date in its pattern, a number with its places;
    // a check cell its value).
    QString text(int col, int row) const;
    // What the cell holds: a date as "yyyymmdd", a check as "1"/"0", a
    // number as plain decimal text, a list entry as its text.
    QString value(int col, int row) const;
    // Puts a text into the cell, read by the cell's type: a date cell takes
    // "yyyymmdd" or a typed date, a number cell a number, a check cell "1"
    // (ticked) or anything else (unticked), a list cell one of its entries.
    // A text the cell cannot take empties it and gives false.
    bool setText(int col, int row, const QString& text);
    bool isChecked(int col, int row) const;
    void setChecked(int col, int row, bool checked);
    int listIndex(int col, int row) const; // -1 when no entry
    void setListIndex(int col, int row, int index); // out of range empties
    std::optional<QDate> date(int col, int row) const;
    void setDate(int col, int row, std::optional<QDate> d);
    // The cell's number (a formula's result rounded to four places); nullopt
    // when the cell is empty or holds no number.
    std::optional<Currency> number(int col, int row) const;
    bool setNumber(int col, int row, std::optional<Currency> v);

    // Locks -----------------------------------------------------------------
    void setLocked(int col, int row, bool locked);
    bool isLocked(int col, int row) const;
    void setProtected(bool on);
    bool isProtected() const;
    bool isEditable(int col, int row) const;

    // Colours (an invalid colour returns to the default) --------------------
    void setForeColor(int col, int row, const QColor& c);
    void setBackColor(int col, int row, const QColor& c);
    QColor foreColor(int col, int row) const;
    QColor backColor(int col, int row) const;
    void setRowForeColor(int row, const QColor& c);
    void setBlockBackColor(const CellBlock& block, const QColor& c);

    // Formulas --------------------------------------------------------------
    // An empty text removes the formula (the cell keeps its last value).
    // Returns false, and leaves the cell as it was, for a text that is no
    // formula.
    bool setFormula(int col, int row, const QString& formula);
    QString formula(int col, int row) const;
    bool hasFormulaError(int col, int row) const;
    void setAutoCalc(bool on); // turning it on computes at once
    bool autoCalc() const;
    void recalc();
    // Adds a function to the formula language (name in any case).
    void registerFunction(const QString& name, FormulaFunction function);

    // Sorting ---------------------------------------------------------------
    // Sorts rows row..row2 (all rows by default) by one column; rows equal
    // in that column keep their order. Numbers and dates by value, check
    // cells ticked after unticked, texts by character codes; an empty cell
    // comes before every value.
    void sortRows(int col, Qt::SortOrder order, int row = 1, int row2 = -1);
    // A header click sorts by that column: ascending on the first click,
    // descending on the next click of the same header, and so on. Off by
    // default (screens with rules of their own use headerClicked).
    void setUserSort(bool on);

    // Active cell and selection ---------------------------------------------
    void setSelectionMode(SelectionMode mode);
    int activeCol() const; // 0 when none
    int activeRow() const;
    void setActiveCell(int col, int row);
    void selectRow(int row);
    QList<int> selectedRows() const;
    void selectBlock(const CellBlock& block);
    // The selected block, or the active cell; all 0 when there is none.
    CellBlock selectionBlock() const;

    // Drawing ---------------------------------------------------------------
    // Off stops repainting (and computing formulas) while many cells are
    // filled; on repaints at once.
    void setRedraw(bool on);
    bool redraw() const { return redraw_; }

    // Tab-separated text: one row per line, fields into columns 1, 2, ...
    // Replaces every row; columns are added when a line has more fields.
    // Returns the number of rows.
    int loadTabText(const QString& text);
    // The same from a UTF-8 file; -1 when it cannot be read.
    int loadTabFile(const QString& path);

signals:
    void headerClicked(int col);
    void cellClicked(int col, int row);
    void cellDoubleClicked(int col, int row);
    void cellRightClicked(int col, int row);
    // The user ticked or unticked a check cell.
    void buttonClicked(int col, int row, bool checked);
    // The user changed a cell (an edit or a check).
    void changed(int col, int row);
    // Editing a cell starts (editing true) or ends; changeMade tells whether
    // the edit changed the value.
    void editModeChanged(int col, int row, bool editing, bool changeMade);
    // The active cell moves (columns and rows 0 when there was none).
    void leaveCell(int col, int row, int newCol, int newRow);
    // The selected cells or rows changed.
    void selChange();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SpreadDelegate;
    friend class SpreadModel;
    void applyRowHidden();
    void toggleCheck(const QModelIndex& index);
    void userEdited(int col, int row, bool changed);
    SpreadModel* model_;
    bool redraw_ = true;
    bool userSort_ = false;
    int sortCol_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QPersistentModelIndex editing_;
    bool editChanged_ = false;
    QPersistentModelIndex pressed_;
};

} // namespace tvn::controls
