/*
 * Checks the reading of numbers typed into a box, the messages shown for text the box cannot hold,
 * and the formatting of amounts with fixed places. CheckTypedNumber returns an empty string when
 * the text is accepted, otherwise a message with the field name, the typed text and the permitted
 * range. Text that cannot be read as an amount gets a different message from a number outside the
 * range.
 */
#include "common/NumberInput.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {

struct Typed {
    const char* name;
    const char* text;
    const char* message; // "" when the box takes the text
};

// A box of whole counts 0 to 999, a price box of two places, a box that
// takes negative amounts: the text is refused with the field named, or taken.
TEST(CheckTypedNumber, RefusesWhatTheBoxCannotHoldNamingTheField)
{
    const NumberBox times = NumberBox::whole(0, 999);
    // A blank box is accepted here. "3.0" passes because its value is whole, while "3.5" gets the
    // same message as a number out of range. The 22-digit number is too large for a Currency, so
    // it is reported as not numeric, whereas 99999999999 can still be read and only misses the
    // range.
    const Typed cases[] = {
        { "empty", "  ", "" },
        { "number", "12", "" },
        { "grouped", "1,000",
            "「回数」に入力された値（1,000）は登録できません。\n0から999までの整数を入力してください。" },
        { "largest", "999", "" },
        { "letters", "abc", "「回数」に数値でない値（abc）が入力されています。\n数値を入力してください。" },
        { "letter after digits", "12a",
            "「回数」に数値でない値（12a）が入力されています。\n数値を入力してください。" },
        { "negative", "-3",
            "「回数」に入力された値（-3）は登録できません。\n0から999までの整数を入力してください。" },
        { "fraction", "3.5",
            "「回数」に入力された値（3.5）は登録できません。\n0から999までの整数を入力してください。" },
        { "whole with a point", "3.0", "" },
        { "absurd", "99999999999",
            "「回数」に入力された値（99999999999）は登録できません。\n0から999までの整数を入力してください"
            "。" },
        { "beyond any amount", "9999999999999999999999",
            "「回数」に数値でない値（9999999999999999999999）が入力されています。\n数値を入力してください"
            "。" },
    };
    for (const Typed& c : cases)
        EXPECT_EQ(CheckTypedNumber(QStringLiteral("回数"), QString::fromUtf8(c.text), times),
            QString::fromUtf8(c.message))
            << c.name;

    const NumberBox price = NumberBox::withDecimals(2, Currency(), *Currency::parse(u"99.99"));
    EXPECT_EQ(CheckTypedNumber(QStringLiteral("単位数単価"), QStringLiteral("11.40"), price), QString());
    // Lies within 0 to 99.99 but has three decimals, so the places alone cause the refusal.
    EXPECT_EQ(CheckTypedNumber(QStringLiteral("単位数単価"), QStringLiteral("11.405"), price),
        QStringLiteral("「単位数単価」に入力された値（11.405）は登録できません。\n0.00から99."
                       "99までの数値（小数点以下2桁まで）を入力してください。"));

    const NumberBox claim = NumberBox::whole(-99999999, 999999999);
    EXPECT_EQ(CheckTypedNumber(QStringLiteral("保険請求額"), QStringLiteral("-10"), claim), QString());
    // One more than the upper limit. The limits are grouped in the message, but the typed text is
    // repeated as entered.
    EXPECT_EQ(CheckTypedNumber(QStringLiteral("保険請求額"), QStringLiteral("1000000000"), claim),
        QStringLiteral("「保険請求額」に入力された値（1000000000）は登録できません。\n-99,999,999から999,999,"
                       "999までの整数を入力してください。"));
}

TEST(FixedPlacesText, KeepsThePlacesAndGroupsTheWholePart)
{
    EXPECT_EQ(FixedPlacesText(*Currency::parse(u"11.4"), 2), QStringLiteral("11.40"));
    // Surplus places are cut off, not rounded: 10.219 would otherwise give 10.22.
    EXPECT_EQ(FixedPlacesText(*Currency::parse(u"10.219"), 2), QStringLiteral("10.21"));
    EXPECT_EQ(FixedPlacesText(Currency::fromInt(-1234567), 0, true), QStringLiteral("-1,234,567"));
    EXPECT_EQ(FixedPlacesText(Currency(), 2, true), QStringLiteral("0.00"));
}

TEST(ParseTypedNumber, TakesGroupsAndBlanksAndNothingElse)
{
    EXPECT_EQ(ParseTypedNumber(QStringLiteral(" 1,234.5 ")), Currency::parse(u"1234.5"));
    EXPECT_EQ(ParseTypedNumber(QStringLiteral("-7")), Currency::fromInt(-7));
    EXPECT_EQ(ParseTypedNumber(QString()), std::nullopt);
    // An exponent is refused although many number parsers would read it as 1000.
    EXPECT_EQ(ParseTypedNumber(QStringLiteral("1e3")), std::nullopt);
    EXPECT_EQ(ParseTypedNumber(QStringLiteral("abc")), std::nullopt);
}

} // namespace
