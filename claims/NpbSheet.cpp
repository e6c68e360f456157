/*
 * Builds cell formulas as shared expression trees and keeps a grid of text cells in step with
 * them. Storing a rule computes nothing and only marks the reader index stale; the next
 * propagation rebuilds that index from the rules' references, then walks from the changed cell to
 * its readers. Evaluation parses the stored text of the cells it reads and does not run their
 * rules, so a result is only as fresh as those texts. A failure is nullopt within a tree and
 * "#VALUE!" plus the error flag in a cell, from where it passes to rules that read the cell.
 */
#include "claims/NpbSheet.h"

#include "common/NumberInput.h"

#include <QStringList>
#include <stdexcept>

namespace tvn::claims {

// The kind decides which fields count: value for Number, the column and row fields for Ref, name
// and args for Call, args alone for the others. Once wrapped a node is const, so copies of a Rule
// can share it.
struct Rule::Node {
    enum Kind { Number, Ref, Call, Add, Sub, Mul, RoundDiv, Min, IfEqual, IfPositive, IfBothNonZero };
    Kind kind = Number;
    Currency value;
    // Ref: a column and a row, each relative to the rule's cell or absolute.
    int col = 0;
    bool colRel = true;
    int row = 0;
    bool rowRel = true;
    QString name; // Call: upper-case
    QList<Rule> args;
};

namespace {

Rule::Node ref(int col, bool colRel, int row, bool rowRel)
{
    Rule::Node n;
    n.kind = Rule::Node::Ref;
    n.col = col;
    n.colRel = colRel;
    n.row = row;
    n.rowRel = rowRel;
    return n;
}

Rule::Node op(Rule::Node::Kind kind, QList<Rule> args)
{
    Rule::Node n;
    n.kind = kind;
    n.args = std::move(args);
    return n;
}

// For a rule in column 3, row 5, relCell(0, -3) gives column 3, row 2, and row(4) gives column 3,
// row 4. The position is not checked against the sheet here; evaluate fails the rule when it lies
// outside.
CellPos resolve(const Rule::Node& n, CellPos self)
{
    return { n.colRel ? self.col + n.col : n.col, n.rowRel ? self.row + n.row : n.row };
}

} // namespace

Rule Rule::wrap(Node n)
{
    Rule r;
    r.node_ = std::make_shared<const Node>(std::move(n));
    return r;
}

static Rule ruleOf(Rule::Node n)
{
    return Rule::wrap(std::move(n));
}

Rule Rule::number(Currency v)
{
    Node n;
    n.kind = Node::Number;
    n.value = v;
    return ruleOf(std::move(n));
}

Rule Rule::relCell(int dc, int dr)
{
    return ruleOf(ref(dc, true, dr, true));
}
Rule Rule::row(int row)
{
    return ruleOf(ref(0, true, row, false));
}
Rule Rule::col(int col)
{
    return ruleOf(ref(col, false, 0, true));
}
Rule Rule::at(int col, int row)
{
    return ruleOf(ref(col, false, row, false));
}

Rule Rule::call(const QString& name, QList<Rule> args)
{
    Node n = op(Node::Call, std::move(args));
    // registerFunction upper-cases its keys too, and evaluate looks the name up as stored, so both
    // sides must fold case alike.
    n.name = name.toUpper();
    return ruleOf(std::move(n));
}

Rule Rule::roundDiv(Rule a, Rule b)
{
    return ruleOf(op(Node::RoundDiv, { a, b }));
}
Rule Rule::min(Rule a, Rule b)
{
    return ruleOf(op(Node::Min, { a, b }));
}
Rule Rule::ifEqual(Rule a, Rule b, Rule then, Rule otherwise)
{
    return ruleOf(op(Node::IfEqual, { a, b, then, otherwise }));
}
Rule Rule::ifPositive(Rule a, Rule then, Rule otherwise)
{
    return ruleOf(op(Node::IfPositive, { a, then, otherwise }));
}
Rule Rule::ifBothNonZero(Rule a, Rule b, Rule then, Rule otherwise)
{
    return ruleOf(op(Node::IfBothNonZero, { a, b, then, otherwise }));
}
Rule operator+(Rule a, Rule b)
{
    return ruleOf(op(Rule::Node::Add, { a, b }));
}
Rule operator-(Rule a, Rule b)
{
    return ruleOf(op(Rule::Node::Sub, { a, b }));
}
Rule operator*(Rule a, Rule b)
{
    return ruleOf(op(Rule::Node::Mul, { a, b }));
}

// Letters are digits from 1 to 26 with no zero, hence the col - 1 in both steps. For 28: 27 % 26 =
// 1 gives "B", 27 / 26 = 1 remains and gives "A" in front, so "AB". Zero or a negative column
// gives "".
QString ColumnLetters(int col)
{
    QString s;
    while (col > 0) {
        const int d = (col - 1) % 26;
        s.prepend(QChar(u'A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

static QString nodeText(const Rule::Node& n, CellPos self)
{
    auto arg = [&](int i) { return nodeText(*n.args[i].node(), self); };
    auto list = [&](const char* name) {
        QStringList parts;
        for (int i = 0; i < n.args.size(); ++i)
            parts << arg(i);
        return QLatin1String(name) + u'(' + parts.join(QStringLiteral(", ")) + u')';
    };
    switch (n.kind) {
    case Rule::Node::Number:
        return n.value.toString();
    case Rule::Node::Ref: {
        const CellPos p = resolve(n, self);
        return ColumnLetters(p.col) + QString::number(p.row);
    }
    case Rule::Node::Call: {
        QStringList parts;
        for (int i = 0; i < n.args.size(); ++i)
            parts << arg(i);
        return n.name.toLower() + u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    // Sums and differences bring their own brackets, so that one used as a factor still reads as a
    // unit: (A1 + B1) * C1.
    case Rule::Node::Add:
        return u'(' + arg(0) + QStringLiteral(" + ") + arg(1) + u')';
    case Rule::Node::Sub:
        return u'(' + arg(0) + QStringLiteral(" - ") + arg(1) + u')';
    case Rule::Node::Mul:
        return arg(0) + QStringLiteral(" * ") + arg(1);
    case Rule::Node::RoundDiv:
        return list("round_div");
    case Rule::Node::Min:
        return list("min");
    case Rule::Node::IfEqual:
        return list("if_equal");
    case Rule::Node::IfPositive:
        return list("if_positive");
    case Rule::Node::IfBothNonZero:
        return list("if_both_non_zero");
    }
    return {};
}

QString Rule::text(CellPos self) const
{
    return node_ ? nodeText(*node_, self) : QString();
}

// Takes the cells of both branches of a conditional, whichever applies at present, so a change in
// either one triggers the rule. A cell named twice is listed twice.
static void collect(const Rule::Node& n, CellPos self, QList<CellPos>& out)
{
    if (n.kind == Rule::Node::Ref)
        out << resolve(n, self);
    for (const Rule& a : n.args)
        collect(*a.node(), self, out);
}

void Rule::references(CellPos self, QList<CellPos>& out) const
{
    if (node_)
        collect(*node_, self, out);
}

std::optional<Currency> unittoprice(std::span<const Currency> args)
{
    const Currency units = args.size() > 0 ? args[0] : Currency();
    const Currency price = args.size() > 1 ? args[1] : Currency();
    const Currency rate = args.size() > 2 ? args[2] : Currency::fromInt(100);
    try {
        const Currency amount = yenTowardZero(units.times(price, Rounding::TowardZero));
        return yenTowardZero(amount.times(rate, Rounding::TowardZero).mulDiv(1, 100, Rounding::TowardZero));
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------

NpbSheet::NpbSheet(int cols, int rows)
{
    setCols(cols);
    setRows(rows);
    registerFunction(QStringLiteral("unittoprice"), unittoprice);
}

// A negative count reads as 0. Shrinking drops the cut-off cells with their rules; growing adds
// blank cells without rules.
void NpbSheet::setCols(int cols)
{
    cols_ = std::max(0, cols);
    for (auto& r : grid_)
        r.resize(cols_);
    reshaped_ = true;
    markDirtyDeps();
}

void NpbSheet::setRows(int rows)
{
    rows_ = std::max(0, rows);
    grid_.resize(rows_);
    for (auto& r : grid_)
        r.resize(cols_);
    reshaped_ = true;
    markDirtyDeps();
}

// A row below 1 inserts at the top, one past the end appends. Stored rules are not rewritten:
// relative references move with their cell, while an absolute row 10 still means row 10 after the
// insertion. No cell is recomputed.
void NpbSheet::insertRow(int row)
{
    row = std::clamp(row, 1, rows_ + 1);
    grid_.insert(grid_.begin() + (row - 1), std::vector<Cell>(cols_));
    ++rows_;
    reshaped_ = true;
    markDirtyDeps();
}

void NpbSheet::deleteRow(int row)
{
    if (row < 1 || row > rows_)
        return;
    grid_.erase(grid_.begin() + (row - 1));
    --rows_;
    reshaped_ = true;
    markDirtyDeps();
}

// Registered functions, protection and the automatic calculation setting stay. Pending changes are
// dropped because their positions no longer exist.
void NpbSheet::clear()
{
    grid_.clear();
    rows_ = cols_ = 0;
    reshaped_ = true;
    changed_.clear();
    markDirtyDeps();
}

// Readers get nullptr outside the sheet and turn it into a blank or false answer; cellRef, used
// for writing, throws instead.
const NpbSheet::Cell* NpbSheet::cell(int col, int row) const
{
    if (col < 1 || row < 1 || col > cols_ || row > rows_)
        return nullptr;
    return &grid_[row - 1][col - 1];
}

NpbSheet::Cell& NpbSheet::cellRef(int col, int row)
{
    if (col < 1 || row < 1 || col > cols_ || row > rows_)
        throw std::out_of_range("sheet cell out of range");
    return grid_[row - 1][col - 1];
}

QString NpbSheet::text(int col, int row) const
{
    const Cell* c = cell(col, row);
    return c ? c->text : QString();
}

std::optional<Currency> NpbSheet::number(int col, int row) const
{
    const Cell* c = cell(col, row);
    if (!c || c->error)
        return std::nullopt;
    return ParseTypedNumber(c->text);
}

bool NpbSheet::hasError(int col, int row) const
{
    const Cell* c = cell(col, row);
    return c && c->error;
}

bool NpbSheet::setText(int col, int row, const QString& text)
{
    Cell& c = cellRef(col, row);
    // A cell in error goes on even when the text is equal, so that the error flag is cleared and
    // its readers are computed again.
    if (c.text == text && !c.error)
        return false;
    c.text = text;
    c.error = false;
    changed_.insert({ col, row });
    // With automatic calculation off the change is still recorded for takeChanged, but readers
    // keep their old values. Turning it on later does not catch up on them.
    if (autoCalc_)
        propagate({ col, row });
    return true;
}

bool NpbSheet::setNumber(int col, int row, std::optional<Currency> v)
{
    return setText(col, row, v ? v->toString() : QString());
}

void NpbSheet::setRule(int col, int row, const Rule& rule)
{
    cellRef(col, row).rule = rule;
    markDirtyDeps();
}

void NpbSheet::clearRule(int col, int row)
{
    // Uses cell() rather than cellRef() so that a position outside the sheet is ignored instead of
    // throwing. The cast is valid because this method is not const.
    if (Cell* c = const_cast<Cell*>(cell(col, row)); c && !c->rule.isNull()) {
        c->rule = Rule();
        markDirtyDeps();
    }
}

// The pointer leads into the grid; do not keep it across a call that resizes the sheet or inserts
// or deletes rows.
const Rule* NpbSheet::rule(int col, int row) const
{
    const Cell* c = cell(col, row);
    return c && !c->rule.isNull() ? &c->rule : nullptr;
}

// The lock does not stop setText or a recalculation; callers ask isEditable before they let a user
// type.
void NpbSheet::setLocked(int col, int row, bool locked)
{
    cellRef(col, row).locked = locked;
}

bool NpbSheet::isLocked(int col, int row) const
{
    const Cell* c = cell(col, row);
    return c && c->locked;
}

void NpbSheet::registerFunction(const QString& name, SheetFunction fn)
{
    functions_.insert(name.toUpper(), std::move(fn));
}

QSet<CellPos> NpbSheet::takeChanged()
{
    return std::exchange(changed_, {});
}
bool NpbSheet::takeReshaped()
{
    return std::exchange(reshaped_, false);
}

// Turns "this rule reads those cells" around into "this cell is read by those rules", the
// direction propagate needs.
void NpbSheet::rebuildDeps()
{
    readers_.clear();
    QList<CellPos> refs;
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c) {
            const Cell& cl = grid_[r - 1][c - 1];
            if (cl.rule.isNull())
                continue;
            refs.clear();
            cl.rule.references({ c, r }, refs);
            for (const CellPos& p : refs)
                readers_[p].append({ c, r });
        }
    depsDirty_ = false;
}

// Both operands must succeed, but a conditional evaluates only the branch it picks, so a failure
// in the other branch does not matter.
std::optional<Currency> NpbSheet::evaluate(const Rule::Node& n, CellPos self) const
{
    using N = Rule::Node;
    auto arg = [&](int i) { return evaluate(*n.args[i].node(), self); };
    try {
        switch (n.kind) {
        case N::Number:
            return n.value;
        case N::Ref: {
            const CellPos p = resolve(n, self);
            const Cell* c = cell(p.col, p.row);
            if (!c)
                return std::nullopt;
            if (c->error)
                return std::nullopt;
            // A blank cell counts as 0 in a rule, whereas number() reports it as nullopt.
            if (c->text.trimmed().isEmpty())
                return Currency();
            return ParseTypedNumber(c->text); // a text that is no number fails
        }
        case N::Call: {
            const auto fn = functions_.constFind(n.name);
            if (fn == functions_.cend())
                return std::nullopt;
            std::vector<Currency> values;
            // Arguments after the third are not evaluated, so an error in one of them cannot fail
            // the call.
            for (int i = 0; i < n.args.size() && i < 3; ++i) {
                const auto v = arg(i);
                if (!v)
                    return std::nullopt;
                values.push_back(*v);
            }
            return (*fn)(values);
        }
        case N::Add:
        case N::Sub:
        case N::Mul:
        case N::Min: {
            const auto a = arg(0), b = arg(1);
            if (!a || !b)
                return std::nullopt;
            if (n.kind == N::Add)
                return *a + *b;
            if (n.kind == N::Sub)
                return *a - *b;
            if (n.kind == N::Min)
                return std::min(*a, *b);
            return a->times(*b, Rounding::HalfAwayFromZero);
        }
        case N::RoundDiv: {
            const auto a = arg(0), b = arg(1);
            if (!a || !b || b->isZero())
                return std::nullopt;
            // Both raw values carry the same scale, which cancels in the quotient: 7 / 2 gives 4
            // and -7 / 2 gives -4.
            return Currency::fromInt(divideRounded(a->raw(), b->raw(), Rounding::HalfAwayFromZero));
        }
        case N::IfEqual: {
            const auto a = arg(0), b = arg(1);
            if (!a || !b)
                return std::nullopt;
            return *a == *b ? arg(2) : arg(3);
        }
        case N::IfPositive: {
            const auto a = arg(0);
            if (!a)
                return std::nullopt;
            return *a > Currency() ? arg(1) : arg(2);
        }
        case N::IfBothNonZero: {
            const auto a = arg(0), b = arg(1);
            if (!a || !b)
                return std::nullopt;
            return !a->isZero() && !b->isZero() ? arg(2) : arg(3);
        }
        }
    } catch (const std::overflow_error&) {
    }
    // Reached after an overflow, which thereby shows as an error in the cell like any other
    // failure.
    return std::nullopt;
}

// Works with automatic calculation off as well, but then the new value stays in this cell and is
// not passed on to its readers.
void NpbSheet::recalcCell(int col, int row)
{
    Cell& c = cellRef(col, row);
    if (c.rule.isNull())
        return;
    const auto v = evaluate(*c.rule.node(), { col, row });
    const QString text = v ? v->toString() : QStringLiteral("#VALUE!");
    if (c.text == text && c.error == !v)
        return;
    c.text = text;
    c.error = !v;
    changed_.insert({ col, row });
    if (autoCalc_)
        propagate({ col, row });
}

void NpbSheet::propagate(CellPos from)
{
    // Must come before the walk: the positions in readers_ index grid_ unchecked below, and after
    // a change of shape old ones could point past its end.
    if (depsDirty_)
        rebuildDeps();
    // Breadth first over the readers of the changed cell; a cell whose value
    // does not change stops the walk there. The rules form no cycle; the
    // bound keeps a faulty one from looping.
    QList<CellPos> work = readers_.value(from);
    // Counts evaluations, not distinct cells. When it runs out, the cells still queued keep their
    // old values.
    int budget = 100000;
    while (!work.isEmpty() && --budget > 0) {
        const CellPos p = work.takeFirst();
        Cell& c = grid_[p.row - 1][p.col - 1];
        const auto v = evaluate(*c.rule.node(), p);
        const QString text = v ? v->toString() : QStringLiteral("#VALUE!");
        if (c.text == text && c.error == !v)
            continue;
        c.text = text;
        c.error = !v;
        changed_.insert(p);
        // A cell can be computed before all its inputs are settled. If B and C read A and C also
        // reads B, C may run first with the old B; the change of B queues C again, and the last
        // run gives the right value.
        work += readers_.value(p);
    }
}

// Goes down each column before the next one: A1, A2, then B1.
QString NpbSheet::dump() const
{
    QString out;
    for (int c = 1; c <= cols_; ++c)
        for (int r = 1; r <= rows_; ++r) {
            out += ColumnLetters(c) + QString::number(r) + u':' + text(c, r);
            if (const Rule* rl = rule(c, r))
                out += u'\t' + rl->text({ c, r });
            out += u'\n';
        }
    return out;
}

} // namespace tvn::claims
