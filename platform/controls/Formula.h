#pragma once

#include "platform/types/Currency.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace tvn::controls {

// An exact rational number: the grid's formulas compute with it so that
// products of amounts and rates are never rounded before a formula says so.
class Ratio {
public:
    constexpr Ratio() = default;
    static Ratio fromInt(std::int64_t n) { return Ratio(n, 1); }
    static Ratio fromCurrency(Currency c) { return make(c.raw(), Currency::Scale).value(); }
    // Plain decimal text: optional sign, digits, optional "." and digits,
    // blanks around allowed; "," thousands separators are ignored.
    static std::optional<Ratio> parse(QStringView text);
    // num/den reduced; nullopt when den is 0 or the result is too large.
    static std::optional<Ratio> make(__int128 num, __int128 den);

    __int128 num() const { return num_; }
    __int128 den() const { return den_; }
    bool isZero() const { return num_ == 0; }
    bool isWhole() const { return den_ == 1; }

    // Keeps `decimals` decimal places (0..18), cutting toward zero.
    Ratio truncated(int decimals) const;
    // To a currency amount at four decimals with the named rounding;
    // nullopt outside the currency range.
    std::optional<Currency> toCurrency(Rounding r) const;
    // Shortest decimal text when the value has at most `maxDecimals`
    // decimals; otherwise rounded half away from zero to maxDecimals.
    QString toString(int maxDecimals = 10) const;

    friend std::optional<Ratio> operator+(Ratio a, Ratio b);
    friend std::optional<Ratio> operator-(Ratio a, Ratio b);
    friend std::optional<Ratio> operator*(Ratio a, Ratio b);
    friend std::optional<Ratio> operator/(Ratio a, Ratio b);
    friend bool operator==(Ratio a, Ratio b) { return a.num_ == b.num_ && a.den_ == b.den_; }
    friend int compare(Ratio a, Ratio b);

private:
    Ratio(__int128 n, __int128 d)
        : num_(n)
        , den_(d)
    {
    }
    __int128 num_ = 0;
    __int128 den_ = 1;
};

// Functions a screen adds to a grid's formula language (as the statement
// editor's "unittoprice"). Arguments arrive as amounts with four decimals
// (rounded half away from zero); nullopt means the formula fails.
struct FormulaFunction {
    int argCount = 0;
    std::function<std::optional<Currency>(std::span<const Currency>)> call;
};
using FormulaFunctions = QHash<QString, FormulaFunction>; // keys upper-case

// One cell formula in the grid's formula language:
//   numbers (12, 3.5), + - * / with the usual precedence, unary minus,
//   parentheses;
//   "l#": the cell of column l (a = 1, ..., z = 26, aa = 27) in the same row;
//   "l7": the cell of column l in row 7;
//   TRUNCATE(x, n): x cut toward zero to n decimals (n a whole number);
//   any function of the grid's FormulaFunctions.
// Names and column letters are case-insensitive.
class Formula {
public:
    // nullopt with a message in *error when the text is not a formula.
    static std::optional<Formula> parse(QStringView text, QString* error = nullptr);

    // Reads the value of a cell (columns and rows from 1); nullopt when the
    // cell cannot give a number.
    using CellReader = std::function<std::optional<Ratio>(int col, int row)>;
    // The value of the formula written in `row`; nullopt on any failure
    // (division by zero, an unknown function, a cell without a number).
    std::optional<Ratio> evaluate(int row, const CellReader& cell, const FormulaFunctions& functions) const;

    const QString& text() const { return text_; }

    struct Node;

private:
    QString text_;
    std::shared_ptr<const Node> root_;
};

} // namespace tvn::controls
