/*
 * Checks that cell formulas are parsed and worked out with exact fractions, and that failures come
 * back as no value. The helper run() parses a formula and evaluates it for row 1, asking a
 * callback for each cell it refers to; text() turns the result into a string, so values and errors
 * compare alike in the case table. Registered functions and the Ratio type are tested on their own
 * after that.
 */
#include "platform/controls/Formula.h"

#include "tests/platform/controls/TestKeys.h"
#include <QMap>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::controls;

namespace {

// Cells of row 1 by column letter; row 2 holds a = 100 (for "a2").
std::optional<Ratio> run(
    const QString& text, const QMap<QChar, QString>& cells, const FormulaFunctions& fns = {})
{
    // Text that does not parse and a formula that fails to evaluate both end as nullopt, so the
    // cases cannot tell them apart.
    const auto f = Formula::parse(text);
    if (!f)
        return std::nullopt;
    return f->evaluate(
        1,
        [&](int col, int row) -> std::optional<Ratio> {
            if (row == 2)
                return col == 1 ? Ratio::fromInt(100) : Ratio();
            // Columns count from 1, so column 1 is a and column 5 is e.
            const QChar letter(u'a' + col - 1);
            const QString v = cells.value(letter);
            // A cell missing from the map counts as zero, while text that is no number, such as
            // "abc", gives nullopt and makes the whole formula fail.
            return v.isEmpty() ? Ratio() : Ratio::parse(v);
        },
        fns);
}

QString text(const std::optional<Ratio>& r)
{
    return r ? r->toString() : QStringLiteral("<error>");
}

struct Case {
    const char* name;
    const char16_t* formula;
    const char* expected; // decimal text, or "<error>"
};

class FormulaCases : public ::testing::TestWithParam<Case> { };

TEST_P(FormulaCases, Evaluates)
{
    // The annex row: 2000 units, 1500 within the limit, 11.40 yen a unit,
    // benefit rate 90.
    const QMap<QChar, QString> cells { { u'e', "2000" }, { u'j', "1500" }, { u'k', "11.40" }, { u'm', "90" },
        { u'l', "17099" }, { u'i', "500" }, { u'z', "abc" } };
    EXPECT_EQ(
        text(run(QString::fromUtf16(GetParam().formula), cells)), QString::fromUtf8(GetParam().expected));
}

// 1500 * 11.40 is exactly 17100; a binary fraction just below it would be cut to 17099. 17099 * 90
// / 100 = 15389.1 is cut to 15389, and the negative one to -15389, toward zero and not down to
// -15390.
INSTANTIATE_TEST_SUITE_P(Formula, FormulaCases,
    ::testing::Values(Case { "SameRowReference", u"e#-j#", "500" },
        Case { "CostExactWithoutBinaryError", u"TRUNCATE(j#*k#,0)", "17100" },
        Case { "BenefitTruncatesTowardZero", u"TRUNCATE(l#*m#/100,0)", "15389" },
        Case { "NegativeTruncatesTowardZero", u"TRUNCATE(-l#*m#/100,0)", "-15389" },
        Case { "TruncateToPlaces", u"TRUNCATE(10/3, 2)", "3.33" },
        Case { "LettersInAnyCase", u"truncate(I#*K#,0)", "5700" }, Case { "Precedence", u"1+2*3-4/2", "5" },
        Case { "UnaryMinusAndParentheses", u"-(2-5)*2", "6" }, Case { "ExactDecimals", u"0.1+0.2-0.3", "0" },
        Case { "EmptyCellIsZero", u"b#+1", "1" }, Case { "AbsoluteCell", u"a2/4", "25" },
        Case { "DivisionByZero", u"e#/(j#-1500)", "<error>" }, Case { "TextCell", u"z#+1", "<error>" },
        Case { "UnknownFunction", u"NOPE(1)", "<error>" },
        Case { "TruncatePlacesNotWhole", u"TRUNCATE(1,0.5)", "<error>" },
        Case { "NotAFormula", u"l#*", "<error>" }, Case { "UnclosedCall", u"TRUNCATE(1,0", "<error>" },
        Case { "StrayCharacter", u"e#$", "<error>" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Formula, RegisteredFunctionGetsAmounts)
{
    FormulaFunctions fns;
    // units x price x rate / 100, cut to yen
    fns.insert(QStringLiteral("UNITTOPRICE"),
        FormulaFunction { 3, [](std::span<const Currency> a) -> std::optional<Currency> {
                             // 1234 * 10.84 = 13376.56, times 90 / 100 = 12038.904, cut to 12038.
                             // Each step rounds toward zero, so none can lift the amount.
                             return a[0]
                                 .times(a[1], Rounding::TowardZero)
                                 .mulDiv(a[2].wholePart(), 100, Rounding::TowardZero)
                                 .rounded(Rounding::TowardZero);
                         } });
    const QMap<QChar, QString> cells { { u'a', "1234" }, { u'b', "10.84" } };
    // The function is registered in capitals and called in small letters, so names match in any
    // case. The call below it has two arguments where three were declared and must fail.
    EXPECT_EQ(text(run(QStringLiteral("unittoprice(a#, b#, 90)"), cells, fns)), QStringLiteral("12038"));
    EXPECT_EQ(text(run(QStringLiteral("unittoprice(a#, b#)"), cells, fns)), QStringLiteral("<error>"));
}

TEST(Ratio, ParsesAndRounds)
{
    EXPECT_EQ(Ratio::parse(u" 1,500 ")->toString(), QStringLiteral("1500"));
    EXPECT_EQ(Ratio::parse(u"-0.125")->toString(2), QStringLiteral("-0.13")); // half away from zero
    EXPECT_FALSE(Ratio::parse(u"1.2.3"));
    EXPECT_FALSE(Ratio::parse(u""));
    EXPECT_EQ(Ratio::parse(u"2.5")->toCurrency(Rounding::TowardZero), Currency::parse(u"2.5"));
}

} // namespace
