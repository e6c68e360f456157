/*
 * Parses and evaluates spreadsheet-like formulas with exact fractions of 128-bit integers, so that
 * steps such as a division by three lose nothing before the final rounding. Formula::parse runs a
 * recursive descent parser over the text and keeps the resulting tree; evaluate walks that tree
 * for a given row, asking a callback for cell values and a table for named functions. Arithmetic
 * that overflows, a division by zero, an absent cell value or a failing function gives nullopt,
 * which passes up through the whole evaluation. Messages for the user come from parsing alone.
 */
#include "platform/controls/Formula.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tvn::controls {

namespace {

__int128 abs128(__int128 v)
{
    return v < 0 ? -v : v;
}

// Euclid's algorithm on the absolute values: 12 and 18 go through (18, 12) and (12, 6) to 6. With
// one argument 0 it gives the other, which is how make turns 0/7 into 0/1.
__int128 gcd128(__int128 a, __int128 b)
{
    a = abs128(a);
    b = abs128(b);
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Signed overflow is undefined in C++, so products whose size is not known beforehand go through
// this check; nullopt means the result does not fit.
std::optional<__int128> mul(__int128 a, __int128 b)
{
    __int128 r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<__int128> add(__int128 a, __int128 b)
{
    __int128 r;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

// The largest power that fits is 10^38; from n = 39 on the answer is nullopt.
std::optional<__int128> pow10(int n)
{
    __int128 r = 1;
    for (int i = 0; i < n; ++i) {
        auto m = mul(r, 10);
        if (!m)
            return std::nullopt;
        r = *m;
    }
    return r;
}

// a / b rounded half away from zero (b > 0).
__int128 divHalfAway(__int128 a, __int128 b)
{
    // Division cuts towards zero, so the remainder decides whether to step outwards: -7 / 2 gives
    // -3 with remainder 1, and as 1 * 2 >= 2 the result is -4. The direction comes from a and not
    // from q, because q is 0 for -1 / 2.
    __int128 q = a / b;
    const __int128 rem = abs128(a % b);
    if (rem * 2 >= b)
        q += a < 0 ? -1 : 1;
    return q;
}

QString int128Text(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    const bool neg = v < 0;
    // The most negative value has no positive counterpart in the signed type. Adding 1 before the
    // negation and again after the step to unsigned avoids that overflow.
    unsigned __int128 u = neg ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
    QString digits;
    while (u != 0) {
        digits.prepend(QChar(u'0' + int(u % 10)));
        u /= 10;
    }
    return neg ? QLatin1Char('-') + digits : digits;
}

} // namespace

// Brings a fraction to its one normal form: denominator above zero, lowest terms, zero as 0/1.
// 6/-4 becomes -6/4 and then -3/2. Rounding and comparing elsewhere depend on the positive
// denominator.
std::optional<Ratio> Ratio::make(__int128 num, __int128 den)
{
    if (den == 0)
        return std::nullopt;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 g = gcd128(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return Ratio(num, den);
}

std::optional<Ratio> Ratio::parse(QStringView text)
{
    QString s;
    // Spaces, tabs and commas are dropped wherever they stand. "1,234.50" is thus read as 123450
    // with two decimals, and 123450/100 reduces to 2469/2.
    for (QChar c : text)
        if (c != u' ' && c != u',' && c != u'\t')
            s.append(c);
    if (s.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        ++i;
    }
    __int128 num = 0;
    int decimals = 0;
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        // A second point is not taken here and fails the digit test below.
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits = true;
        auto m = mul(num, 10);
        if (!m)
            return std::nullopt;
        auto a = add(*m, c.unicode() - u'0');
        if (!a)
            return std::nullopt;
        num = *a;
        if (point)
            ++decimals;
    }
    // Refuses a lone sign or point; ".5" and "5." both have a digit and pass.
    if (!digits)
        return std::nullopt;
    const auto den = pow10(decimals);
    if (!den)
        return std::nullopt;
    return make(neg ? -num : num, *den);
}

// Cuts towards zero without rounding. For -1.259 and two places, -125900 / 1000 gives -125, so the
// result is -125/100, kept as -5/4.
Ratio Ratio::truncated(int decimals) const
{
    if (den_ == 1)
        return *this;
    // The clamp keeps the power at 10^18 or below, which fits, so scale can be read without a
    // test.
    const auto scale = pow10(std::clamp(decimals, 0, 18));
    auto scaled = mul(num_, *scale);
    if (!scaled) // too large to scale: the whole part alone is exact enough
        return Ratio(num_ / den_, 1);
    return make(*scaled / den_, *scale).value();
}

std::optional<Currency> Ratio::toCurrency(Rounding r) const
{
    auto scaled = mul(num_, Currency::Scale);
    if (!scaled)
        return std::nullopt;
    const __int128 q = *scaled / den_;
    // The quotient is tested while still 128 bits wide. Staying within half of the 64-bit range
    // leaves room for the step that rounding may add.
    if (q > std::numeric_limits<std::int64_t>::max() / 2 || q < std::numeric_limits<std::int64_t>::min() / 2)
        return std::nullopt;
    return Currency::fromRaw(divideRounded(*scaled, den_, r));
}

// Rounds half away from zero and drops trailing zeros. 1/8 with two decimals: 100 / 8 rounds to
// 13, is padded to "013" and becomes "0.13".
QString Ratio::toString(int maxDecimals) const
{
    maxDecimals = std::clamp(maxDecimals, 0, 18);
    const auto scale = pow10(maxDecimals);
    auto scaled = mul(num_, *scale);
    if (!scaled)
        return int128Text(num_ / den_);
    const __int128 v = divHalfAway(*scaled, den_);
    QString digits = int128Text(abs128(v));
    if (maxDecimals > 0) {
        // Pads until at least one digit stands before the point.
        while (digits.size() <= maxDecimals)
            digits.prepend(u'0');
        digits.insert(digits.size() - maxDecimals, u'.');
        // The point is already in place, so the zeros of a whole part are not eaten: "100.00" ends
        // as "100".
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.endsWith(u'.'))
            digits.chop(1);
    }
    // The sign comes from the rounded value, so -0.001 with two decimals prints "0" and not "-0".
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

// Works over the product of the denominators and lets make reduce: 1/6 + 1/4 is 10/24, then 5/12.
// It gives nullopt when an intermediate product overflows, even if the reduced sum would fit.
std::optional<Ratio> operator+(Ratio a, Ratio b)
{
    auto ad = mul(a.num_, b.den_);
    auto cb = mul(b.num_, a.den_);
    auto bd = mul(a.den_, b.den_);
    if (!ad || !cb || !bd)
        return std::nullopt;
    auto n = add(*ad, *cb);
    if (!n)
        return std::nullopt;
    return Ratio::make(*n, *bd);
}

std::optional<Ratio> operator-(Ratio a, Ratio b)
{
    return a + Ratio(-b.num_, b.den_);
}

std::optional<Ratio> operator*(Ratio a, Ratio b)
{
    // Cross-reduce first so that products of reduced values stay small.
    const __int128 g1 = gcd128(a.num_, b.den_);
    // For 2/3 * 9/4 the divisors are 2 and 3, which leaves 1/1 * 3/2.
    const __int128 g2 = gcd128(b.num_, a.den_);
    const __int128 n1 = g1 > 1 ? a.num_ / g1 : a.num_, d2 = g1 > 1 ? b.den_ / g1 : b.den_;
    const __int128 n2 = g2 > 1 ? b.num_ / g2 : b.num_, d1 = g2 > 1 ? a.den_ / g2 : a.den_;
    auto n = mul(n1, n2);
    auto d = mul(d1, d2);
    if (!n || !d)
        return std::nullopt;
    return Ratio::make(*n, *d);
}

std::optional<Ratio> operator/(Ratio a, Ratio b)
{
    if (b.num_ == 0)
        return std::nullopt;
    // Goes through make and not the constructor, so that a negative divisor hands its sign to the
    // numerator: the inverse of -2 is -1/2.
    auto inverse = Ratio::make(b.den_, b.num_);
    if (!inverse)
        return std::nullopt;
    return a * *inverse;
}

int compare(Ratio a, Ratio b)
{
    auto d = a - b;
    if (!d) // both huge: compare the whole parts
        return (a.num_ / a.den_) < (b.num_ / b.den_) ? -1 : 1;
    // Denominators are positive, so the numerator's sign alone tells the order.
    return d->num_ < 0 ? -1 : (d->num_ > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------

struct Formula::Node {
    // The kind tells which members count: number for Number, col and row for Cell, name and args
    // for Call. Neg has one entry in args, the four operators have two, and eval reads them
    // without checking.
    enum class Kind { Number, Cell, Neg, Add, Sub, Mul, Div, Call } kind;
    Ratio number;
    int col = 0;
    int row = 0; // 0: the row the formula is evaluated in
    QString name;
    // The nodes are const once in a tree, so copies of a Formula can share them.
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodePtr = std::shared_ptr<const Formula::Node>;
using Kind = Formula::Node::Kind;

// One method for each level of binding: expr for + and -, term for * and /, unary for signs,
// primary for numbers, cells, calls and brackets. Each returns null on failure with the message
// already recorded.
class Parser {
public:
    explicit Parser(QStringView s)
        : s_(s)
    {
    }

    NodePtr parseAll()
    {
        NodePtr n = expr();
        skip();
        // A complete expression followed by more text, as in "1 2", is an error too.
        if (n && pos_ < s_.size())
            fail(QStringLiteral("余分な文字があります: ") + s_.mid(pos_).toString());
        return error_.isEmpty() ? n : nullptr;
    }
    const QString& error() const { return error_; }

private:
    void skip()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool eat(QChar c)
    {
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    NodePtr fail(const QString& message)
    {
        // The first message stays, as it was recorded nearest to the cause; callers further out
        // may fail again on the way back.
        if (error_.isEmpty())
            error_ = message;
        return nullptr;
    }
    static std::shared_ptr<Formula::Node> node(Kind k, std::vector<NodePtr> args = {})
    {
        auto n = std::make_shared<Formula::Node>();
        n->kind = k;
        n->args = std::move(args);
        return n;
    }

    NodePtr expr()
    {
        NodePtr left = term();
        // The loop groups from the left: 8-3-2 becomes (8-3)-2 = 3, where recursion on the right
        // side would give 7.
        while (left) {
            if (eat(u'+'))
                left = binary(Kind::Add, left, term());
            else if (eat(u'-'))
                left = binary(Kind::Sub, left, term());
            else
                break;
        }
        return left;
    }
    NodePtr term()
    {
        NodePtr left = unary();
        while (left) {
            // The right side is a unary, so a sign may follow the operator, as in "2*-3".
            if (eat(u'*'))
                left = binary(Kind::Mul, left, unary());
            else if (eat(u'/'))
                left = binary(Kind::Div, left, unary());
            else
                break;
        }
        return left;
    }
    NodePtr binary(Kind k, NodePtr a, NodePtr b)
    {
        if (!b)
            return nullptr;
        return node(k, { std::move(a), std::move(b) });
    }
    NodePtr unary()
    {
        if (eat(u'-')) {
            NodePtr n = unary();
            return n ? node(Kind::Neg, { n }) : nullptr;
        }
        if (eat(u'+'))
            return unary();
        return primary();
    }
    NodePtr primary()
    {
        skip();
        if (pos_ >= s_.size())
            return fail(QStringLiteral("式が途中で終わっています"));
        const QChar c = s_[pos_];
        if (eat(u'(')) {
            NodePtr n = expr();
            // When the inner expression failed, its own message stands and no missing bracket is
            // reported.
            if (n && !eat(u')'))
                return fail(QStringLiteral("「)」がありません"));
            return n;
        }
        if (c.isDigit() || c == u'.')
            return number();
        if (isLetter(c))
            return nameOrCell();
        return fail(QStringLiteral("式に使えない文字です: ") + c);
    }
    static bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    NodePtr number()
    {
        const qsizetype start = pos_;
        // Takes every digit and point in a row, so "1.2.3" reaches Ratio::parse as a whole and is
        // refused there. isDigit also lets digits of other scripts in, with the same end.
        while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
            ++pos_;
        auto r = Ratio::parse(s_.mid(start, pos_ - start));
        if (!r)
            return fail(QStringLiteral("数値が正しくありません"));
        auto n = node(Kind::Number);
        n->number = *r;
        return n;
    }
    // What follows the letters decides: "A#" is column A in the evaluated row, "A5" a fixed row,
    // "NAME(" a call. The # or row number must follow directly, while the bracket may come after
    // spaces. Letters are made upper case, so "a5" and "A5" are the same cell.
    NodePtr nameOrCell()
    {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && isLetter(s_[pos_]))
            ++pos_;
        const QString letters = s_.mid(start, pos_ - start).toString().toUpper();
        if (pos_ < s_.size() && s_[pos_] == u'#') {
            ++pos_;
            return cell(letters, 0);
        }
        if (pos_ < s_.size() && s_[pos_].isDigit()) {
            const qsizetype ds = pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit())
                ++pos_;
            bool ok = false;
            const int row = s_.mid(ds, pos_ - ds).toInt(&ok);
            // Row 0 is refused because the tree uses 0 for the evaluated row; a number too large
            // for int fails through ok.
            if (!ok || row < 1)
                return fail(QStringLiteral("行番号が正しくありません"));
            return cell(letters, row);
        }
        if (!eat(u'('))
            return fail(QStringLiteral("セルの参照が正しくありません: ") + letters);
        auto call = std::make_shared<Formula::Node>();
        call->kind = Kind::Call;
        call->name = letters;
        // An empty pair of brackets makes a call without arguments; otherwise each comma must be
        // followed by an expression.
        if (!eat(u')')) {
            do {
                NodePtr a = expr();
                if (!a)
                    return nullptr;
                call->args.push_back(a);
            } while (eat(u','));
            if (!eat(u')'))
                return fail(QStringLiteral("「)」がありません"));
        }
        return call;
    }
    NodePtr cell(const QString& letters, int row)
    {
        int col = 0;
        for (QChar c : letters) {
            // Column letters count in base 26 with A as 1 and no zero: "AB" is 1 * 26 + 2 = 28.
            // The limit is "ZZZ"; testing it at each letter also keeps long names from
            // overflowing.
            col = col * 26 + (c.unicode() - u'A' + 1);
            if (col > 18278)
                return fail(QStringLiteral("列が正しくありません"));
        }
        auto n = node(Kind::Cell);
        n->col = col;
        n->row = row;
        return n;
    }

    QStringView s_;
    qsizetype pos_ = 0;
    QString error_;
};

std::optional<Ratio> eval(
    const Formula::Node& n, int row, const Formula::CellReader& cell, const FormulaFunctions& functions)
{
    switch (n.kind) {
    case Kind::Number:
        return n.number;
    case Kind::Cell:
        return cell(n.col, n.row == 0 ? row : n.row);
    case Kind::Neg: {
        auto v = eval(*n.args[0], row, cell, functions);
        if (!v)
            return std::nullopt;
        return Ratio() - *v;
    }
    case Kind::Add:
    case Kind::Sub:
    case Kind::Mul:
    case Kind::Div: {
        // Both sides are evaluated before either is tested, so the cell reader is asked for the
        // right side even when the left has failed.
        auto a = eval(*n.args[0], row, cell, functions);
        auto b = eval(*n.args[1], row, cell, functions);
        if (!a || !b)
            return std::nullopt;
        switch (n.kind) {
        case Kind::Add:
            return *a + *b;
        case Kind::Sub:
            return *a - *b;
        case Kind::Mul:
            return *a * *b;
        default:
            return *a / *b;
        }
    }
    case Kind::Call: {
        std::vector<Ratio> args;
        for (const auto& a : n.args) {
            auto v = eval(*a, row, cell, functions);
            if (!v)
                return std::nullopt;
            args.push_back(*v);
        }
        // Looked up before the table, so an entry of this name there is not reached. It works on
        // the exact fraction: TRUNCATE(10/3, 1) gives 33/10.
        if (n.name == u"TRUNCATE") {
            if (args.size() != 2 || !args[1].isWhole())
                return std::nullopt;
            const auto places = args[1].num();
            // Tested while still wide, so the narrowing to int below cannot change the value.
            if (places < 0 || places > 18)
                return std::nullopt;
            return args[0].truncated(int(places));
        }
        // The parser stored the name in upper case, so the table's keys must be upper case to be
        // found. The number of arguments must match exactly.
        auto f = functions.constFind(n.name);
        if (f == functions.cend() || int(args.size()) != f->argCount || !f->call)
            return std::nullopt;
        std::vector<Currency> amounts;
        for (const Ratio& r : args) {
            // Table functions take amounts of money, so digits finer than Currency holds are
            // rounded off here, before the call.
            auto c = r.toCurrency(Rounding::HalfAwayFromZero);
            if (!c)
                return std::nullopt;
            amounts.push_back(*c);
        }
        auto result = f->call(std::span<const Currency>(amounts));
        if (!result)
            return std::nullopt;
        return Ratio::fromCurrency(*result);
    }
    }
    return std::nullopt;
}

} // namespace

// The error text is written only on failure, and error may be null. The formula keeps its own copy
// of the text, so the view passed in need not outlive the call.
std::optional<Formula> Formula::parse(QStringView text, QString* error)
{
    Parser p(text);
    NodePtr root = p.parseAll();
    if (!root) {
        if (error)
            *error = p.error();
        return std::nullopt;
    }
    Formula f;
    f.text_ = text.toString();
    f.root_ = root;
    return f;
}

// The row is used by "A#" references only, and evaluation leaves the tree as it is, so one parsed
// formula can serve many rows. A Formula without a tree gives nullopt.
std::optional<Ratio> Formula::evaluate(
    int row, const CellReader& cell, const FormulaFunctions& functions) const
{
    if (!root_)
        return std::nullopt;
    return eval(*root_, row, cell, functions);
}

} // namespace tvn::controls
