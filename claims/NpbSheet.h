#pragma once

#include "platform/types/Currency.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tvn::claims {

// A cell address of a sheet: column and row counted from 1.
struct CellPos {
    int col = 0;
    int row = 0;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};
inline size_t qHash(const CellPos& p, size_t seed = 0)
{
    return ::qHash((p.col << 16) ^ p.row, seed);
}

// A cell rule: an expression over other cells, numbers and the sheet's
// functions. References are relative to the cell that holds the rule
// (RelCell(0, -3): three rows up in the same column) or name a row or a
// column absolutely, so one rule serves every row of a line grid or every
// column of a totals grid.
class Rule {
public:
    struct Node;

    static Rule number(Currency v);
    static Rule number(std::int64_t v) { return number(Currency::fromInt(v)); }
    // dc, dr relative to the cell of the rule.
    static Rule relCell(int dc, int dr);
    // Same column as the rule, absolute row.
    static Rule row(int row);
    // Absolute column, same row as the rule.
    static Rule col(int col);
    // Absolute cell.
    static Rule at(int col, int row);
    // A function of the sheet's registry (name in any case).
    static Rule call(const QString& name, QList<Rule> args);
    // Whole number of a / b, halves away from zero; fails when b is 0.
    static Rule roundDiv(Rule a, Rule b);
    static Rule min(Rule a, Rule b);
    // a == b ? then : otherwise
    static Rule ifEqual(Rule a, Rule b, Rule then, Rule otherwise);
    // a > 0 ? then : otherwise
    static Rule ifPositive(Rule a, Rule then, Rule otherwise);
    // a != 0 && b != 0 ? then : otherwise
    static Rule ifBothNonZero(Rule a, Rule b, Rule then, Rule otherwise);

    friend Rule operator+(Rule a, Rule b);
    friend Rule operator-(Rule a, Rule b);
    friend Rule operator*(Rule a, Rule b);

    bool isNull() const { return !node_; }
    // The rule as text with cells named as A1 (column letters, row number)
    // for the cell at `self` (the diagnostic dump).
    QString text(CellPos self) const;
    // Every cell the rule reads, for the cell at `self`.
    void references(CellPos self, QList<CellPos>& out) const;

    std::shared_ptr<const Node> node() const { return node_; }
    static Rule wrap(Node n);

private:
    std::shared_ptr<const Node> node_;
};

// A sheet function: the arguments as amounts (a blank cell reads 0);
// nullopt makes the rule fail and the cell show an error.
using SheetFunction = std::function<std::optional<Currency>(std::span<const Currency>)>;

// The letters of a column (1 -> "A", 27 -> "AA").
QString ColumnLetters(int col);

// A sheet of computed cells, the model that the statement editor's grids
// show: cells hold texts; a cell may carry a rule. Nothing is computed when
// rules are set or values loaded: while automatic calculation is on, a
// change of a cell recomputes the rules that read it (and what reads those),
// and only those; while it is off every cell keeps what it was given. A
// value given to a cell with a rule replaces the cell's value, the rule
// stays and applies again when a cell it reads changes. Cells carry a lock
// that counts while the sheet is protected.
class NpbSheet {
public:
    NpbSheet(int cols = 0, int rows = 0);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    void setCols(int cols);
    void setRows(int rows);
    // Inserts an empty row before `row` (rows + 1 appends); the rows below
    // move down with their rules.
    void insertRow(int row);
    void deleteRow(int row);
    void appendCol() { setCols(cols_ + 1); }
    void clear(); // no cells, no rows, no columns

    QString text(int col, int row) const;
    // The cell's number: blank or not a number is nullopt.
    std::optional<Currency> number(int col, int row) const;
    // The cell's number, blank and not a number read 0.
    Currency amount(int col, int row) const { return number(col, row).value_or(Currency()); }
    // Gives the cell a text; recomputes what reads it while automatic
    // calculation is on. True when the text changed.
    bool setText(int col, int row, const QString& text);
    bool setNumber(int col, int row, std::optional<Currency> v);
    // True when the cell's last computation failed (it shows "#VALUE!").
    bool hasError(int col, int row) const;

    void setRule(int col, int row, const Rule& rule);
    void clearRule(int col, int row);
    const Rule* rule(int col, int row) const;
    // Recomputes the cell's rule now (nothing when it has none).
    void recalcCell(int col, int row);

    void setLocked(int col, int row, bool locked);
    bool isLocked(int col, int row) const;
    void setProtected(bool on) { protected_ = on; }
    bool isProtected() const { return protected_; }
    bool isEditable(int col, int row) const { return !protected_ || !isLocked(col, row); }

    void setAutoCalc(bool on) { autoCalc_ = on; }
    bool autoCalc() const { return autoCalc_; }

    void registerFunction(const QString& name, SheetFunction fn);

    // The cells whose text changed since the last call (for the grid that
    // shows the sheet), and whether rows or columns were added or removed.
    QSet<CellPos> takeChanged();
    bool takeReshaped();

    // Diagnostic text: for each column and row "A1:value", a tab and the
    // rule's text when the cell has one.
    QString dump() const;

private:
    struct Cell {
        QString text;
        Rule rule;
        bool locked = false;
        bool error = false;
    };
    const Cell* cell(int col, int row) const;
    Cell& cellRef(int col, int row);
    void markDirtyDeps() { depsDirty_ = true; }
    void rebuildDeps();
    void propagate(CellPos from);
    std::optional<Currency> evaluate(const Rule::Node& n, CellPos self) const;

    int cols_ = 0;
    int rows_ = 0;
    std::vector<std::vector<Cell>> grid_; // [row - 1][col - 1]
    bool protected_ = false;
    bool autoCalc_ = true;
    QHash<QString, SheetFunction> functions_;
    QHash<CellPos, QList<CellPos>> readers_;
    bool depsDirty_ = true;
    QSet<CellPos> changed_;
    bool reshaped_ = false;
};

// The statement's sheet function: amount := units x price cut to whole yen
// toward zero; result := amount x rate / 100 cut toward zero. Missing
// arguments are units 0, price 0, rate 100; more than three read as three.
std::optional<Currency> unittoprice(std::span<const Currency> args);

} // namespace tvn::claims
