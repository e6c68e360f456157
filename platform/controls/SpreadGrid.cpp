/*
 * Implements an editable grid on QTableView: a model holds the cells, a delegate paints check
 * boxes and makes editors, and the view class is the public face. Callers count columns and rows
 * from 1, Qt indexes and the vectors from 0. Text passes through normalise into a canonical
 * string, storeValue writes it, and afterChange runs the formulas or leaves them pending until a
 * reader calls ensureCalc. With redraw off, the signals for single cells are held back and one for
 * the whole grid follows later. The changed signal reports edits by the user, not writes by the
 * program.
 */
#include "platform/controls/SpreadGrid.h"

#include "platform/controls/DateFormat.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/InputMethod.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/types/Sjis.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

namespace tvn::controls {

// A limit of 0 or less means none, since normalise cuts only for a positive number of bytes.
CellFormat CellFormat::text(int maxBytes)
{
    CellFormat f;
    f.maxBytes = maxBytes;
    return f;
}

CellFormat CellFormat::integer(std::int64_t min, std::int64_t max)
{
    CellFormat f;
    f.type = CellType::Integer;
    f.min = Currency::fromInt(min);
    f.max = Currency::fromInt(max);
    return f;
}

// Both bounds belong to the range. Places are brought into 0 to 4, so a request for 6 gives 4.
CellFormat CellFormat::decimal(int places, Currency min, Currency max)
{
    CellFormat f;
    f.type = CellType::Decimal;
    f.decimals = std::clamp(places, 0, 4);
    f.min = min;
    f.max = max;
    return f;
}

CellFormat CellFormat::date(const QString& pattern)
{
    CellFormat f;
    f.type = CellType::Date;
    f.datePattern = pattern;
    return f;
}

CellFormat CellFormat::check()
{
    CellFormat f;
    f.type = CellType::Check;
    return f;
}

CellFormat CellFormat::list(const QStringList& items)
{
    CellFormat f;
    f.type = CellType::List;
    f.items = items;
    return f;
}

CellFormat CellFormat::editableList(const QStringList& items, int maxBytes)
{
    CellFormat f = list(items);
    f.editable = true;
    f.maxBytes = maxBytes;
    return f;
}

namespace {

constexpr int CheckedRole = Qt::UserRole + 1;
const QString kFormulaError = QStringLiteral("#VALUE!");

// The value is kept in a canonical form: dates as yyyyMMdd, checks as 1 or 0 or empty, numbers
// without separators. For a formula, value holds the result rounded to Currency and result the
// unrounded one, which display, sorting and other formulas prefer. A null format or an unset lock
// follows the column, so later changes of the column still reach such cells.
struct Cell {
    QString value;
    std::shared_ptr<const CellFormat> format; // null: the column's
    std::optional<bool> locked; // unset: the column's
    QColor fore;
    QColor back;
    std::optional<Formula> formula;
    std::optional<Ratio> result; // the formula's last result
    bool error = false; // the formula's last run failed
};

// The hidden flag travels with the row when rows are inserted, removed or sorted; the view knows
// hidden rows only by position and is brought into line by applyRowHidden.
struct RowData {
    std::vector<Cell> cells;
    bool hidden = false;
};

struct ColumnData {
    QString header;
    CellFormat format;
    bool locked = false;
};

// Letters count from 1 and have no zero, hence the col - 1 in both steps. For 28, 27 % 26 is 1 and
// gives B, then 27 / 26 is 1 and gives A: AB. For 26 the result is Z, and 0 gives an empty text.
QString columnLetters(int col)
{
    QString s;
    for (; col > 0; col = (col - 1) / 26)
        s.prepend(QChar(u'A' + (col - 1) % 26));
    return s;
}

bool isNumberType(CellType t)
{
    return t == CellType::Integer || t == CellType::Decimal;
}

// A number shown with the format's places (Integer: none).
QString numberText(const Ratio& r, const CellFormat& f)
{
    const int places = f.type == CellType::Decimal ? f.decimals : 0;
    QString s = r.toString(places);
    // Fills up with zeros to the fixed number of places: with 2 places, 2 becomes 2.00 and 1.5
    // becomes 1.50. The thousands separators come last, so they do not disturb the count after the
    // point.
    if (places > 0) {
        qsizetype dot = s.indexOf(u'.');
        if (dot < 0) {
            s += u'.';
            dot = s.size() - 1;
        }
        while (s.size() - dot - 1 < places)
            s += u'0';
    }
    return f.thousands ? groupThousands(s) : s;
}

QString todayEra()
{
    const Era* e = eraOf(Clock::now().date());
    return e ? e->name : QString();
}

} // namespace

// The cells of a grid. Rows and columns are stored from 0; the grid's
// public numbers start at 1.
class SpreadModel : public QAbstractTableModel {
public:
    explicit SpreadModel(SpreadGrid* grid)
        : QAbstractTableModel(grid)
        , grid_(grid)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(cols.size());
    }

    // The accessors below index the vectors without a check of their own, so call this first or
    // take the numbers from a valid model index.
    bool valid(int col, int row) const
    {
        return col >= 1 && row >= 1 && col <= int(cols.size()) && row <= int(rows.size());
    }
    // The reference points into nested vectors. Do not keep it over a call that inserts, removes
    // or sorts rows or changes the number of columns.
    Cell& cell(int col, int row) { return rows[row - 1].cells[col - 1]; }
    const Cell& cell(int col, int row) const { return rows[row - 1].cells[col - 1]; }
    const CellFormat& format(int col, int row) const
    {
        const Cell& c = cell(col, row);
        return c.format ? *c.format : cols[col - 1].format;
    }
    bool locked(int col, int row) const
    {
        const Cell& c = cell(col, row);
        return c.locked ? *c.locked : cols[col - 1].locked;
    }
    // A lock counts only while protection is on, and it binds the user alone: setText and
    // storeValue do not ask.
    bool editable(int col, int row) const { return !(protect && locked(col, row)); }

    // The value a text gives in a cell of format f; nullopt when refused.
    std::optional<QString> normalise(const CellFormat& f, const QString& text) const
    {
        // An empty string is an accepted value, while nullopt means refused; callers must keep the
        // two apart. The callers decide what a refusal does: setText empties the cell,
        // setModelData leaves it as it was.
        switch (f.type) {
        case CellType::Text:
            return f.maxBytes > 0 ? cp932Left(text, f.maxBytes) : text;
        case CellType::Integer:
        case CellType::Decimal: {
            QString t = text.trimmed();
            t.remove(u',');
            if (t.isEmpty())
                return QString();
            const auto v = Currency::parse(t);
            const int places = f.type == CellType::Decimal ? f.decimals : 0;
            // Digits beyond the allowed places are refused, not rounded away: with one place 1.25
            // truncates to 1.2, which differs, so it is turned down, while 1,234.5 loses its comma
            // and passes. An Integer cell uses 0 places, so 3.5 fails.
            if (!v || *v < f.min || *v > f.max || v->rounded(places, Rounding::TowardZero) != *v)
                return std::nullopt;
            return v->toString();
        }
        case CellType::Date: {
            const QString t = text.trimmed();
            if (t.isEmpty())
                return QString();
            // The cell's own pattern is tried first. The second try takes the stored form, which
            // comes back here when setCellFormat reads an existing value again.
            auto d = parseDateInput(t, f.datePattern, todayEra());
            if (!d)
                d = parseDateInput(t, u"yyyymmdd", todayEra());
            if (!d)
                return std::nullopt;
            return d->toString(u"yyyyMMdd");
        }
        case CellType::Check: {
            const QString t = text.trimmed();
            if (t.isEmpty())
                return QString();
            // Only 1 means checked; other text becomes 0. Empty stays empty, so a cell that was
            // never set can be told from an unchecked one by its value, though isChecked gives
            // false for both.
            return t == u"1" ? QStringLiteral("1") : QStringLiteral("0");
        }
        case CellType::List:
            if (f.editable)
                return f.maxBytes > 0 ? cp932Left(text, f.maxBytes) : text;
            // A list that is not editable takes one of its items or nothing. The comparison is
            // exact: no trimming, and case counts.
            if (text.isEmpty() || f.items.contains(text))
                return text;
            return std::nullopt;
        }
        return std::nullopt;
    }

    // Stores a value already normalised; true when it differs.
    bool storeValue(int col, int row, const QString& v, bool replacesFormula)
    {
        Cell& c = cell(col, row);
        // A cell in error counts as different even when the text is the same, because the view has
        // to change from the error text back to the value.
        bool differs = c.value != v || c.error;
        // When the formula is kept, the value written here lasts only until the next calculation
        // writes the result over it.
        if (replacesFormula && c.formula) {
            c.formula.reset();
            differs = true;
        }
        c.value = v;
        // The old result must go, since display, number and compareCells would take it in
        // preference to the new value.
        c.result.reset();
        c.error = false;
        if (differs) {
            cellChanged(index(row - 1, col - 1));
            afterChange();
        }
        return differs;
    }

    // Tells the views of a changed cell; while the grid's redraw is off
    // nothing is told, and switching it on again tells of every cell at once
    // (filling thousands of rows would otherwise lay the view out per cell).
    void cellChanged(const QModelIndex& i, const QList<int>& roles = {})
    {
        if (grid_->redraw())
            emit dataChanged(i, i, roles);
    }

    bool setText(int col, int row, const QString& text)
    {
        if (!valid(col, row))
            return false;
        const auto v = normalise(format(col, row), text);
        // A refused text leaves the cell empty instead of keeping the former value; the false
        // returned is the only sign of it.
        storeValue(col, row, v.value_or(QString()), false);
        return v.has_value();
    }

    // A change of a cell: formulas follow when automatic calculation is on.
    void afterChange()
    {
        // With automatic calculation off the change is not even marked, so formulas keep their old
        // results until recalc or until setAutoCalc turns it on. Otherwise the run happens at
        // once, or, during a load or with redraw off, stays marked for ensureCalc.
        if (!autoCalc)
            return;
        dirty = true;
        if (suspend == 0 && grid_->redraw())
            calcNow();
    }
    void ensureCalc() const
    {
        // Const readers such as data and display come through here, so a pending calculation has
        // to be possible from a const model. Code that reads result, value or error of a formula
        // cell directly needs this call first.
        if (dirty)
            const_cast<SpreadModel*>(this)->calcNow();
    }

    void calcNow()
    {
        // Cleared before the work: views that answer the dataChanged below read cells through
        // ensureCalc and would otherwise start the calculation again.
        dirty = false;
        const int nc = int(cols.size());
        std::vector<char> state(rows.size() * cols.size(), 0); // 0 new, 1 running, 2 done
        bool any = false;
        // Evaluates cells in the order they are needed. A formula asks for its operands through
        // this function, which may evaluate another formula first; the state table then keeps each
        // formula to one evaluation in a run. It is a std::function because it calls itself and is
        // handed to evaluate.
        std::function<std::optional<Ratio>(int, int)> read = [&](int col, int row) -> std::optional<Ratio> {
            if (!valid(col, row))
                return std::nullopt;
            Cell& c = cell(col, row);
            if (!c.formula) {
                const QString v = c.value.trimmed();
                // An empty cell counts as a value and not as a failure. Text that is no number,
                // like a cell outside the grid, gives nullopt.
                if (v.isEmpty())
                    return Ratio();
                return Ratio::parse(v);
            }
            // The table is laid out row by row: with 5 columns, column 2 of row 3 is entry 2 * 5 +
            // 1 = 11. The references st and c are used again after evaluate, so a registered
            // function must not change the number of rows or columns.
            char& st = state[size_t(row - 1) * nc + (col - 1)];
            // If A1 needs B1 and B1 needs A1, the second request for A1 finds it running and gets
            // no value, which ends the recursion.
            if (st == 1) // a cell that needs itself
                return std::nullopt;
            if (st == 0) {
                st = 1;
                const auto r = c.formula->evaluate(row, read, functions);
                std::optional<Currency> amount;
                if (r)
                    amount = r->toCurrency(Rounding::HalfAwayFromZero);
                const QString v = amount ? amount->toString() : QString();
                if (v != c.value || c.error != !amount)
                    any = true;
                // The unrounded result is kept beside the rounded value, so formulas built on this
                // cell do not add up rounding differences. Without an amount the cell is in error,
                // its value is empty, and cells that read it get nullopt.
                c.result = amount ? r : std::nullopt;
                c.error = !amount;
                c.value = v;
                st = 2;
            }
            return c.result;
        };
        for (int r = 1; r <= int(rows.size()); ++r)
            for (int c = 1; c <= nc; ++c)
                if (cell(c, r).formula)
                    read(c, r);
        // One signal covers the whole grid instead of one for each formula, and none is sent when
        // every value and error state stayed as it was.
        if (any && !rows.empty() && !cols.empty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, nc - 1));
    }

    QString display(int col, int row) const
    {
        ensureCalc();
        const Cell& c = cell(col, row);
        if (c.error)
            return kFormulaError;
        const CellFormat& f = format(col, row);
        switch (f.type) {
        case CellType::Integer:
        case CellType::Decimal: {
            // The unrounded result is formatted directly, so the places come from this cell's
            // format and not from an amount rounded before. A value that is no number is shown as
            // it stands.
            if (c.result)
                return numberText(*c.result, f);
            if (const auto r = Ratio::parse(c.value))
                return numberText(*r, f);
            return c.value;
        }
        case CellType::Date: {
            const QDate d = QDate::fromString(c.value, u"yyyyMMdd");
            // setColumnFormat does not convert stored values, so a date column can hold other
            // text; that text is shown unchanged.
            return d.isValid() ? formatDate(d, f.datePattern) : c.value;
        }
        default:
            if (c.result)
                return c.result->toString();
            return c.value;
        }
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int col = index.column() + 1, row = index.row() + 1;
        const Cell& c = cell(col, row);
        const CellFormat& f = format(col, row);
        switch (role) {
        case Qt::DisplayRole:
            // A check cell has no text; SpreadDelegate::paint draws its box from CheckedRole.
            return f.type == CellType::Check ? QVariant() : QVariant(display(col, row));
        case Qt::EditRole:
            ensureCalc();
            return c.value;
        case CheckedRole:
            return c.value == u"1";
        case Qt::ForegroundRole:
            return c.fore.isValid() ? QVariant(c.fore) : QVariant();
        case Qt::BackgroundRole:
            return c.back.isValid() ? QVariant(c.back) : QVariant();
        case Qt::TextAlignmentRole:
            if (isNumberType(f.type))
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            if (f.type == CellType::Check)
                return QVariant(Qt::AlignCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Vertical)
            return section + 1;
        if (section < 0 || section >= int(cols.size()))
            return {};
        const QString& h = cols[section].header;
        // A null header means none was set and shows the column letters; a header set to an empty,
        // non-null string stays blank.
        return h.isNull() ? columnLetters(section + 1) : h;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const int col = index.column() + 1, row = index.row() + 1;
        // Check cells are not marked editable because no editor opens for them; toggleCheck
        // applies the lock itself.
        if (editable(col, row) && format(col, row).type != CellType::Check)
            f |= Qt::ItemIsEditable;
        return f;
    }

    void resizeColumns(int n)
    {
        // Each row must have as many cells as there are columns, so both are resized between the
        // begin and end calls. Going from 3 to 5 columns announces 3 to 4 as inserted, counted
        // from 0; going from 5 to 3 announces the same range as removed. After a removal, formulas
        // may have lost a cell they read, hence afterChange.
        n = std::max(n, 0);
        const int old = int(cols.size());
        if (n > old) {
            beginInsertColumns({}, old, n - 1);
            cols.resize(n);
            for (auto& r : rows)
                r.cells.resize(n);
            endInsertColumns();
        } else if (n < old) {
            beginRemoveColumns({}, n, old - 1);
            cols.resize(n);
            for (auto& r : rows)
                r.cells.resize(n);
            endRemoveColumns();
            afterChange();
        }
    }

    void insertRowsAt(int at0, int count)
    {
        // The position counts from 0 and must lie between 0 and the number of rows, which the
        // callers see to; the number of rows itself means append.
        if (count <= 0)
            return;
        beginInsertRows({}, at0, at0 + count - 1);
        RowData blank;
        blank.cells.resize(cols.size());
        rows.insert(rows.begin() + at0, size_t(count), blank);
        endInsertRows();
        afterChange();
    }

    void removeRowsAt(int at0, int count)
    {
        // A count that runs past the end is cut: from position 8 of 10 rows, a request for 5
        // removes 2. A position at or behind the end leaves nothing to remove.
        count = std::min(count, int(rows.size()) - at0);
        if (at0 < 0 || count <= 0)
            return;
        beginRemoveRows({}, at0, at0 + count - 1);
        rows.erase(rows.begin() + at0, rows.begin() + at0 + count);
        endRemoveRows();
        afterChange();
    }

    // Sort key comparison of two cells of one column.
    int compareCells(int col, int rowA, int rowB) const
    {
        // Gives a negative, zero or positive number for the ascending order. The format of the
        // first cell decides how both are compared.
        const Cell& a = cell(col, rowA);
        const Cell& b = cell(col, rowB);
        const CellFormat& f = format(col, rowA);
        const bool ea = a.value.isEmpty(), eb = b.value.isEmpty();
        // Comes before the test for empty cells, so an empty check cell sorts together with an
        // unchecked one.
        if (f.type == CellType::Check) {
            const int ca = a.value == u"1", cb = b.value == u"1";
            return ca - cb;
        }
        if (ea && eb)
            return 0;
        // Empty cells stand before filled ones; a descending sort turns this round and puts them
        // last.
        if (ea || eb)
            return ea ? -1 : 1;
        if (isNumberType(f.type) || a.result || b.result) {
            const auto ra = a.result ? a.result : Ratio::parse(a.value);
            const auto rb = b.result ? b.result : Ratio::parse(b.value);
            // Compared as numbers 9 comes before 10, which as text would be the other way round.
            // If either side is no number, the text comparison below decides.
            if (ra && rb)
                return compare(*ra, *rb);
        }
        // Stored dates come here too: as yyyyMMdd their text order is their order in time.
        const int c = a.value.compare(b.value);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    void sortRows(int col, Qt::SortOrder order, int row1, int row2)
    {
        // The comparison reads results directly from the cells, so pending formulas have to be
        // worked out before it.
        ensureCalc();
        if (col < 1 || col > int(cols.size()))
            return;
        // The range includes both ends, and a negative row2 stands for the last row. With fewer
        // than two rows nothing is done and no signal is sent.
        row2 = row2 < 0 ? int(rows.size()) : std::min(row2, int(rows.size()));
        row1 = std::max(row1, 1);
        if (row2 - row1 < 1)
            return;
        std::vector<int> perm(size_t(row2 - row1 + 1));
        std::iota(perm.begin(), perm.end(), row1);
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const int c = compareCells(col, a, b);
            // Descending order reverses the test, not the finished list, so with the stable sort
            // rows with equal keys keep their former order in both directions.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        // Qt needs this sequence: announce the change, move the data, remap the persistent
        // indexes, then report the new layout. Otherwise the selection, the current cell and an
        // edit in progress would point at the wrong rows.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<RowData> moved;
        moved.reserve(perm.size());
        std::vector<int> newRowOf(rows.size());
        std::iota(newRowOf.begin(), newRowOf.end(), 0);
        for (size_t i = 0; i < perm.size(); ++i) {
            moved.push_back(std::move(rows[perm[i] - 1]));
            // Maps an old row to its new one, both from 0. If rows 2 to 4 are to stand in the
            // order 4, 2, 3, entry 3 becomes 1, entry 1 becomes 2 and entry 2 becomes 3; rows
            // outside the range keep their own number. Rows are first moved to a separate vector,
            // as writing in place would overwrite rows not yet moved.
            newRowOf[perm[i] - 1] = row1 - 1 + int(i);
        }
        for (size_t i = 0; i < moved.size(); ++i)
            rows[row1 - 1 + i] = std::move(moved[i]);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex& i : from)
            to.append(index(newRowOf[i.row()], i.column()));
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        // Formulas are evaluated with their row number, so rows that moved have to be calculated
        // again.
        afterChange();
    }

    void emitAll()
    {
        // An empty grid has no last cell to name in the signal. Unlike cellChanged, this does not
        // wait for redraw.
        if (!rows.empty() && !cols.empty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, int(cols.size()) - 1));
    }

    std::vector<ColumnData> cols;
    std::vector<RowData> rows;
    // On from the start, but columns start unlocked, so a new grid can be edited until a column or
    // cell is locked.
    bool protect = true;
    bool autoCalc = true;
    bool dirty = false;
    // Above 0 while a load runs. It is a count, so each increment needs its decrement before
    // afterChange can calculate again.
    int suspend = 0;
    FormulaFunctions functions;

private:
    SpreadGrid* grid_;
};

// Editors of the cell types, and the check boxes drawn in the middle.
class SpreadDelegate : public QStyledItemDelegate {
public:
    SpreadDelegate(SpreadGrid* grid)
        : QStyledItemDelegate(grid)
        , grid_(grid)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const SpreadModel* m = grid_->model_;
        if (m->format(index.column() + 1, index.row() + 1).type != CellType::Check) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle* style = grid_->style();
        // The item panel is drawn first, so selection and background colour show behind the box
        // that is centred on top of it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, grid_);
        QStyleOptionButton box;
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid_);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, grid_);
        box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
        box.state = QStyle::State_Enabled
            | (index.data(CheckedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, grid_);
    }

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const CellFormat& f = grid_->model_->format(index.column() + 1, index.row() + 1);
        QWidget* editor = nullptr;
        switch (f.type) {
        case CellType::Integer:
        case CellType::Decimal: {
            auto* e = new ImNumber(parent);
            e->setDecimals(f.type == CellType::Decimal ? f.decimals : 0);
            e->setRange(f.min, f.max);
            e->setFrame(false);
            editor = e;
            break;
        }
        case CellType::Date: {
            auto* e = new ImDate(parent);
            e->setFormat(f.datePattern);
            e->setToolTip({});
            e->setFrame(false);
            editor = e;
            break;
        }
        case CellType::List: {
            auto* e = new QComboBox(parent);
            e->addItems(f.items);
            if (f.editable) {
                // The typed text goes through the text field's CP932 check.
                e->setEditable(true);
                e->setInsertPolicy(QComboBox::NoInsert);
                // setEditable gives the combo box a line edit of its own, which this field
                // replaces. NoInsert above keeps typed text out of the item list when Enter is
                // pressed.
                auto* line = new ImText(e);
                line->setMaxBytes(f.maxBytes);
                line->setFrame(false);
                e->setLineEdit(line);
            }
            editor = e;
            break;
        }
        case CellType::Check:
            return nullptr;
        case CellType::Text: {
            auto* e = new ImText(parent);
            e->setMaxBytes(f.maxBytes);
            e->setFrame(false);
            editor = e;
            break;
        }
        }
        // The editor did not exist when the mode was set on the grid, so it has to take the mode
        // over now.
        inheritImeMode(grid_, editor);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const int col = index.column() + 1, row = index.row() + 1;
        const SpreadGrid* g = grid_;
        // An editable combo box gets the value as text, because the value need not be among the
        // items. A fixed list gets an index, and -1 for an empty or unlisted value leaves nothing
        // selected.
        if (auto* e = qobject_cast<ImNumber*>(editor))
            e->setValue(g->number(col, row));
        else if (auto* e = qobject_cast<ImDate*>(editor))
            e->setDate(g->date(col, row));
        else if (auto* e = qobject_cast<QComboBox*>(editor); e && e->isEditable())
            e->setCurrentText(g->value(col, row));
        else if (auto* e = qobject_cast<QComboBox*>(editor))
            e->setCurrentIndex(g->listIndex(col, row));
        else if (auto* e = qobject_cast<ImText*>(editor))
            e->setText(g->value(col, row));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const int col = index.column() + 1, row = index.row() + 1;
        SpreadModel* m = grid_->model_;
        const CellFormat& f = m->format(col, row);
        QString v;
        if (auto* e = qobject_cast<ImNumber*>(editor)) {
            // The editor may still have the focus, with text typed but not yet read into its
            // value; commit reads it first. The date editor below needs the same.
            e->commit();
            v = e->value() ? e->value()->toString() : QString();
        } else if (auto* e = qobject_cast<ImDate*>(editor)) {
            e->commit();
            v = e->date() ? e->date()->toString(u"yyyyMMdd") : QString();
        } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
            v = e->currentText();
        } else if (auto* e = qobject_cast<ImText*>(editor)) {
            v = e->text();
        }
        const auto n = m->normalise(f, v);
        // Refused input leaves the cell and its formula untouched, and the edit does not count as
        // a change.
        if (!n)
            return;
        // Typed over a formula: the typed value stands while formulas
        // follow automatically; otherwise both are kept until recalc().
        const bool changed = m->storeValue(col, row, *n, m->autoCalc);
        // Data can be written more than once before the editor closes, so a change already noted
        // must not be lost. closeEditor reads the flag and clears it.
        grid_->editChanged_ = grid_->editChanged_ || changed;
    }

    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    SpreadGrid* grid_;
};

// ---------------------------------------------------------------------------

SpreadGrid::SpreadGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new SpreadModel(this))
{
    // Must come before the connections below: the selection model they listen to is created by
    // setModel.
    setModel(model_);
    setItemDelegate(new SpreadDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(SelectionMode::Cells);
    // Sorting and headerClicked do not use the header's own click handling; eventFilter watches
    // the header's viewport for them.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& now, const QModelIndex& before) {
            // Column and row 0 stand for no cell, as when the first cell becomes current.
            emit leaveCell(before.isValid() ? before.column() + 1 : 0,
                before.isValid() ? before.row() + 1 : 0, now.isValid() ? now.column() + 1 : 0,
                now.isValid() ? now.row() + 1 : 0);
        });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SpreadGrid::selChange);
    connect(this, &QAbstractItemView::clicked, this,
        [this](const QModelIndex& i) { emit cellClicked(i.column() + 1, i.row() + 1); });
    connect(this, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& i) { emit cellDoubleClicked(i.column() + 1, i.row() + 1); });
}

SpreadGrid::~SpreadGrid() = default;

int SpreadGrid::maxCols() const
{
    return int(model_->cols.size());
}
void SpreadGrid::setMaxCols(int cols)
{
    model_->resizeColumns(cols);
}
int SpreadGrid::maxRows() const
{
    return int(model_->rows.size());
}

void SpreadGrid::setMaxRows(int rows)
{
    // Rows are added or removed at the bottom, so the rows that remain keep their contents. A
    // negative number counts as 0.
    rows = std::max(rows, 0);
    const int old = maxRows();
    if (rows > old)
        model_->insertRowsAt(old, rows - old);
    else if (rows < old)
        model_->removeRowsAt(rows, old - rows);
}

int SpreadGrid::appendRow()
{
    model_->insertRowsAt(maxRows(), 1);
    return maxRows();
}

void SpreadGrid::insertRows(int row, int count)
{
    // Any row number is brought to a possible place: with 5 rows, 9 becomes 6 and appends, while 0
    // becomes 1 and inserts at the top.
    model_->insertRowsAt(std::clamp(row, 1, maxRows() + 1) - 1, count);
    applyRowHidden();
}

void SpreadGrid::deleteRows(int row, int count)
{
    if (row < 1)
        return;
    model_->removeRowsAt(row - 1, count);
    applyRowHidden();
}

void SpreadGrid::clearData()
{
    // Only contents go: values, formulas and their results. Rows, formats, locks, colours and
    // hidden flags stay.
    for (auto& r : model_->rows)
        for (auto& c : r.cells) {
            c.value.clear();
            c.formula.reset();
            c.result.reset();
            c.error = false;
        }
    model_->emitAll();
}

void SpreadGrid::setColumnHeader(int col, const QString& text)
{
    if (col < 1 || col > maxCols())
        return;
    model_->cols[col - 1].header = text;
    emit model_->headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

QString SpreadGrid::columnHeader(int col) const
{
    return model_->headerData(col - 1, Qt::Horizontal, Qt::DisplayRole).toString();
}

void SpreadGrid::setColumnFormat(int col, const CellFormat& format)
{
    if (col < 1 || col > maxCols())
        return;
    // Values already in the column are not read again by the new format, unlike in setCellFormat,
    // so set the format before filling the column.
    model_->cols[col - 1].format = format;
    model_->emitAll();
}

const CellFormat& SpreadGrid::columnFormat(int col) const
{
    // The function returns a reference, so the answer for a column outside the grid needs an
    // object that outlives the call.
    static const CellFormat none;
    return col >= 1 && col <= maxCols() ? model_->cols[col - 1].format : none;
}

void SpreadGrid::setColumnWidthChars(int col, double chars)
{
    if (col < 1 || col > maxCols())
        return;
    if (chars <= 0) {
        QTableView::setColumnHidden(col - 1, true);
        return;
    }
    QTableView::setColumnHidden(col - 1, false);
    // Counts in widths of the digit 0: with a digit 7 pixels wide, 10 characters give 10 * 7 + 4 =
    // 74 pixels. A width of 0 or less has hidden the column above, and a positive one shows it
    // again.
    setColumnWidth(col - 1, int(std::lround(chars * fontMetrics().horizontalAdvance(u'0'))) + 4);
}

void SpreadGrid::setColumnHidden(int col, bool hidden)
{
    if (col >= 1 && col <= maxCols())
        QTableView::setColumnHidden(col - 1, hidden);
}

bool SpreadGrid::isColumnHidden(int col) const
{
    return QTableView::isColumnHidden(col - 1);
}

void SpreadGrid::setColumnLocked(int col, bool locked)
{
    if (col < 1 || col > maxCols())
        return;
    model_->cols[col - 1].locked = locked;
    model_->emitAll();
}

void SpreadGrid::setRowHeadersVisible(bool visible)
{
    verticalHeader()->setVisible(visible);
}

void SpreadGrid::setRowHidden(int row, bool hidden)
{
    if (row < 1 || row > maxRows())
        return;
    model_->rows[row - 1].hidden = hidden;
    QTableView::setRowHidden(row - 1, hidden);
}

bool SpreadGrid::isRowHidden(int row) const
{
    return row >= 1 && row <= maxRows() && model_->rows[row - 1].hidden;
}

void SpreadGrid::applyRowHidden()
{
    // Needed after rows were inserted, removed or sorted, because the flags in the model have
    // moved with their rows while the view still goes by position.
    for (int r = 0; r < maxRows(); ++r)
        QTableView::setRowHidden(r, model_->rows[r].hidden);
}

void SpreadGrid::setCellFormat(int col, int row, const CellFormat& format)
{
    if (!model_->valid(col, row))
        return;
    Cell& c = model_->cell(col, row);
    c.format = std::make_shared<const CellFormat>(format);
    // The value is read again by the new type.
    const auto v = model_->normalise(format, c.value);
    // A value the new type refuses is emptied.
    model_->storeValue(col, row, v.value_or(QString()), false);
    // storeValue reports nothing when the text stays the same, yet a new date pattern or number of
    // places shows it differently.
    model_->cellChanged(model_->index(row - 1, col - 1));
}

const CellFormat& SpreadGrid::cellFormat(int col, int row) const
{
    return model_->valid(col, row) ? model_->format(col, row) : columnFormat(col);
}

QString SpreadGrid::text(int col, int row) const
{
    if (!model_->valid(col, row))
        return {};
    // Check cells have their own path, which returns the stored 1, 0 or empty text and leaves
    // formatting out.
    if (model_->format(col, row).type == CellType::Check)
        return value(col, row);
    return model_->display(col, row);
}

QString SpreadGrid::value(int col, int row) const
{
    if (!model_->valid(col, row))
        return {};
    model_->ensureCalc();
    return model_->cell(col, row).value;
}

bool SpreadGrid::setText(int col, int row, const QString& text)
{
    return model_->setText(col, row, text);
}

bool SpreadGrid::isChecked(int col, int row) const
{
    return value(col, row) == u"1";
}

void SpreadGrid::setChecked(int col, int row, bool checked)
{
    if (model_->valid(col, row))
        model_->storeValue(col, row, checked ? QStringLiteral("1") : QStringLiteral("0"), false);
}

int SpreadGrid::listIndex(int col, int row) const
{
    if (!model_->valid(col, row))
        return -1;
    const QString v = value(col, row);
    // An empty value means no choice and gives -1, even if the list contains an empty item.
    return v.isEmpty() ? -1 : int(model_->format(col, row).items.indexOf(v));
}

void SpreadGrid::setListIndex(int col, int row, int index)
{
    if (!model_->valid(col, row))
        return;
    const QStringList& items = model_->format(col, row).items;
    // An index outside the list clears the cell. The item comes from the cell's own list, so it is
    // stored without normalise.
    model_->storeValue(col, row, index >= 0 && index < items.size() ? items[index] : QString(), false);
}

std::optional<QDate> SpreadGrid::date(int col, int row) const
{
    const QDate d = QDate::fromString(value(col, row), u"yyyyMMdd");
    if (!d.isValid())
        return std::nullopt;
    return d;
}

void SpreadGrid::setDate(int col, int row, std::optional<QDate> d)
{
    const QString value = d && d->isValid() ? d->toString(u"yyyyMMdd") : QString();
    // A date cell holds the date as it is: nothing to read from a text.
    if (model_->valid(col, row) && model_->format(col, row).type == CellType::Date)
        model_->storeValue(col, row, value, false);
    else
        setText(col, row, value);
}

std::optional<Currency> SpreadGrid::number(int col, int row) const
{
    if (!model_->valid(col, row))
        return std::nullopt;
    model_->ensureCalc();
    const Cell& c = model_->cell(col, row);
    // The formula's result is preferred over value, which holds it already rounded. For other
    // cells separators are removed, so a text cell with 1,200 is read as 1200.
    if (c.result)
        return c.result->toCurrency(Rounding::HalfAwayFromZero);
    QString v = c.value.trimmed();
    v.remove(u',');
    return Currency::parse(v);
}

bool SpreadGrid::setNumber(int col, int row, std::optional<Currency> v)
{
    return setText(col, row, v ? v->toString() : QString());
}

void SpreadGrid::setLocked(int col, int row, bool locked)
{
    if (!model_->valid(col, row))
        return;
    // From here on the cell has its own setting, also when it is false: an unlocked cell stays
    // open in a locked column.
    model_->cell(col, row).locked = locked;
}

bool SpreadGrid::isLocked(int col, int row) const
{
    return model_->valid(col, row) && model_->locked(col, row);
}

void SpreadGrid::setProtected(bool on)
{
    model_->protect = on;
}
bool SpreadGrid::isProtected() const
{
    return model_->protect;
}
bool SpreadGrid::isEditable(int col, int row) const
{
    return model_->valid(col, row) && model_->editable(col, row);
}

void SpreadGrid::setForeColor(int col, int row, const QColor& c)
{
    if (!model_->valid(col, row))
        return;
    model_->cell(col, row).fore = c;
    model_->cellChanged(model_->index(row - 1, col - 1), { Qt::ForegroundRole });
}

void SpreadGrid::setBackColor(int col, int row, const QColor& c)
{
    if (!model_->valid(col, row))
        return;
    model_->cell(col, row).back = c;
    model_->cellChanged(model_->index(row - 1, col - 1), { Qt::BackgroundRole });
}

QColor SpreadGrid::foreColor(int col, int row) const
{
    return model_->valid(col, row) ? model_->cell(col, row).fore : QColor();
}

QColor SpreadGrid::backColor(int col, int row) const
{
    return model_->valid(col, row) ? model_->cell(col, row).back : QColor();
}

void SpreadGrid::setRowForeColor(int row, const QColor& c)
{
    for (int col = 1; col <= maxCols(); ++col)
        setForeColor(col, row, c);
}

void SpreadGrid::setBlockBackColor(const CellBlock& b, const QColor& c)
{
    for (int row = b.row; row <= b.row2; ++row)
        for (int col = b.col; col <= b.col2; ++col)
            setBackColor(col, row, c);
}

bool SpreadGrid::setFormula(int col, int row, const QString& formula)
{
    if (!model_->valid(col, row))
        return false;
    Cell& c = model_->cell(col, row);
    // Empty text removes the formula only. The value last calculated stays in the cell as an
    // ordinary value.
    if (formula.trimmed().isEmpty()) {
        c.formula.reset();
        c.result.reset();
        c.error = false;
        return true;
    }
    // Parsed before anything is touched, so a text that cannot be read leaves an existing formula
    // in force.
    auto f = Formula::parse(formula);
    if (!f)
        return false;
    c.formula = std::move(*f);
    model_->afterChange();
    return true;
}

QString SpreadGrid::formula(int col, int row) const
{
    if (!model_->valid(col, row))
        return {};
    const Cell& c = model_->cell(col, row);
    return c.formula ? c.formula->text() : QString();
}

bool SpreadGrid::hasFormulaError(int col, int row) const
{
    if (!model_->valid(col, row))
        return false;
    model_->ensureCalc();
    return model_->cell(col, row).error;
}

void SpreadGrid::setAutoCalc(bool on)
{
    model_->autoCalc = on;
    // Changes made while it was off left no mark, so a run is asked for in any case.
    if (on)
        model_->afterChange();
}

bool SpreadGrid::autoCalc() const
{
    return model_->autoCalc;
}

void SpreadGrid::recalc()
{
    model_->calcNow();
}

void SpreadGrid::registerFunction(const QString& name, FormulaFunction function)
{
    // Names are stored in upper case, and registering a name again replaces its function. Formulas
    // run afresh because their results may depend on it.
    model_->functions.insert(name.toUpper(), std::move(function));
    model_->afterChange();
}

void SpreadGrid::sortRows(int col, Qt::SortOrder order, int row, int row2)
{
    model_->sortRows(col, order, row, row2);
    applyRowHidden();
}

void SpreadGrid::setUserSort(bool on)
{
    userSort_ = on;
}

void SpreadGrid::setSelectionMode(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::Cells:
        setSelectionBehavior(SelectItems);
        QTableView::setSelectionMode(ExtendedSelection);
        break;
    case SelectionMode::SingleRow:
        setSelectionBehavior(SelectRows);
        QTableView::setSelectionMode(SingleSelection);
        break;
    case SelectionMode::MultiRow:
        setSelectionBehavior(SelectRows);
        QTableView::setSelectionMode(ExtendedSelection);
        break;
    }
}

int SpreadGrid::activeCol() const
{
    return currentIndex().isValid() ? currentIndex().column() + 1 : 0;
}
int SpreadGrid::activeRow() const
{
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

void SpreadGrid::setActiveCell(int col, int row)
{
    if (!model_->valid(col, row))
        return;
    const QModelIndex i = model_->index(row - 1, col - 1);
    // When whole rows are selected, the Rows flag extends the selection from this cell to its row;
    // otherwise only the cell is selected.
    selectionModel()->setCurrentIndex(i,
        QItemSelectionModel::ClearAndSelect
            | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                 : QItemSelectionModel::NoUpdate));
    scrollTo(i);
}

void SpreadGrid::selectRow(int row)
{
    if (row >= 1 && row <= maxRows())
        QTableView::selectRow(row - 1);
}

QList<int> SpreadGrid::selectedRows() const
{
    QList<int> out;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (!out.contains(i.row() + 1))
            out.append(i.row() + 1);
    std::sort(out.begin(), out.end());
    return out;
}

void SpreadGrid::selectBlock(const CellBlock& b)
{
    if (!model_->valid(b.col, b.row) || !model_->valid(b.col2, b.row2))
        return;
    const QItemSelection sel(model_->index(b.row - 1, b.col - 1), model_->index(b.row2 - 1, b.col2 - 1));
    // The current cell moves without touching the selection; the next call then replaces the
    // selection with the block.
    selectionModel()->setCurrentIndex(model_->index(b.row - 1, b.col - 1), QItemSelectionModel::NoUpdate);
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

CellBlock SpreadGrid::selectionBlock() const
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    if (sel.isEmpty()) {
        if (!currentIndex().isValid())
            return {};
        const int c = currentIndex().column() + 1, r = currentIndex().row() + 1;
        return { c, r, c, r };
    }
    // Starts with reversed extremes, so the first cell sets all four edges. The result is the
    // smallest block around the selection: cells B2 and D5 alone give columns 2 to 4 and rows 2 to
    // 5, including cells that are not selected.
    CellBlock b { INT_MAX, INT_MAX, 0, 0 };
    for (const QModelIndex& i : sel) {
        b.col = std::min(b.col, i.column() + 1);
        b.row = std::min(b.row, i.row() + 1);
        b.col2 = std::max(b.col2, i.column() + 1);
        b.row2 = std::max(b.row2, i.row() + 1);
    }
    return b;
}

void SpreadGrid::setRedraw(bool on)
{
    redraw_ = on;
    setUpdatesEnabled(on);
    if (on) {
        // Formulas held back while redraw was off are worked out first, so the one signal for the
        // whole grid reports finished values.
        model_->ensureCalc();
        if (model_->rowCount() > 0 && model_->columnCount() > 0)
            emit model_->dataChanged(
                model_->index(0, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
        viewport()->update();
    }
}

int SpreadGrid::loadTabText(const QString& text)
{
    QStringList lines = text.split(u'\n');
    // A line break at the end does not make a row: a, line break, b, line break gives 2 rows, and
    // an empty text gives none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ++model_->suspend;
    // Going through 0 rows drops the old ones with their formats, locks, colours and formulas, so
    // the loaded rows start blank.
    setMaxRows(0);
    setMaxRows(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        QString line = lines[r];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringList fields = line.split(u'\t');
        // Columns are added for a longer line but not removed for a shorter one. A field its
        // column refuses stays empty, and the load goes on.
        if (fields.size() > maxCols())
            setMaxCols(int(fields.size()));
        for (int c = 0; c < fields.size(); ++c)
            model_->setText(c + 1, r + 1, fields[c]);
    }
    // Must be lowered before afterChange, which would otherwise only mark the formulas. Suspended
    // during the loop, they are calculated once for the whole load and not once per field.
    --model_->suspend;
    model_->afterChange();
    applyRowHidden();
    return maxRows();
}

int SpreadGrid::loadTabFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives -1 and leaves the rows alone; an empty file gives 0 and
    // empties the grid.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return loadTabText(QString::fromUtf8(f.readAll()));
}

bool SpreadGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool wasEditing = editing_.isValid();
    const bool ok = QTableView::edit(index, trigger, event);
    // The base class is called for triggers that open nothing and again while an editor is open.
    // Comparing the state before and after reports each opening once.
    if (ok && !wasEditing && state() == EditingState) {
        editing_ = index;
        editChanged_ = false;
        emit editModeChanged(index.column() + 1, index.row() + 1, true, false);
    }
    return ok;
}

void SpreadGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Copied and cleared before the base call, because the hint may make it open the next cell's
    // editor through edit, which sets both members anew. Clearing afterwards would wipe that new
    // edit.
    const QPersistentModelIndex index = editing_;
    const bool changedByEdit = editChanged_;
    editing_ = QPersistentModelIndex();
    editChanged_ = false;
    QTableView::closeEditor(editor, hint);
    if (index.isValid())
        userEdited(index.column() + 1, index.row() + 1, changedByEdit);
}

void SpreadGrid::userEdited(int col, int row, bool changedByEdit)
{
    // The end of the edit is reported first, then the change, and the change only if a stored
    // value differs.
    emit editModeChanged(col, row, false, changedByEdit);
    if (changedByEdit)
        emit changed(col, row);
}

void SpreadGrid::toggleCheck(const QModelIndex& index)
{
    const int col = index.column() + 1, row = index.row() + 1;
    // The lock is tested here because setChecked, also used by the program, does not look at it.
    if (!model_->valid(col, row) || model_->format(col, row).type != CellType::Check
        || !model_->editable(col, row))
        return;
    const bool now = !isChecked(col, row);
    setChecked(col, row, now);
    emit buttonClicked(col, row, now);
    emit changed(col, row);
}

void SpreadGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    // Remembered as a persistent index, so it still names the same cell if rows move before the
    // button is released. Other buttons clear it.
    pressed_ = e->button() == Qt::LeftButton ? QPersistentModelIndex(i) : QPersistentModelIndex();
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::RightButton && i.isValid())
        emit cellRightClicked(i.column() + 1, i.row() + 1);
}

void SpreadGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    // A box switches only when pressed and released on the same cell, so dragging off it cancels.
    // The toggle follows the base handler, which emits clicked, so cellClicked comes before
    // buttonClicked.
    const bool toggle = e->button() == Qt::LeftButton && i.isValid() && i == pressed_;
    pressed_ = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(e);
    if (toggle)
        toggleCheck(i);
}

void SpreadGrid::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex i = currentIndex();
    // Taken before the base class, for which Space is a selection key. While an editor is open the
    // key is left to it.
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && i.isValid()
        && state() != EditingState && model_->format(i.column() + 1, i.row() + 1).type == CellType::Check) {
        toggleCheck(i);
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool SpreadGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        const int section = horizontalHeader()->logicalIndexAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && section >= 0) {
            const int col = section + 1;
            if (userSort_) {
                // A click on a new column sorts ascending, and further clicks on the same column
                // alternate. headerClicked follows the sort and is sent with sorting by the user
                // off as well.
                sortOrder_ = (sortCol_ == col && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                   : Qt::AscendingOrder;
                sortCol_ = col;
                sortRows(col, sortOrder_);
            }
            emit headerClicked(col);
        }
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace tvn::controls

#include "moc_SpreadGrid.cpp"
