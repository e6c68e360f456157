/*
 * Pins down the fixed-point amount type: an int64 counting ten-thousandths, so 12.5 is held as raw
 * 125000. Table-driven cases take text through parse and compare either the printed form or the
 * raw count. Bad or out-of-range text gives an empty optional, while arithmetic and conversion
 * from double throw std::overflow_error. The later tests cover the named roundings and the yen and
 * ten-yen rules built for money.
 */
#include "platform/types/Currency.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <stdexcept>

using tvn::Currency;
using tvn::Rounding;

namespace {
// Dereferences the optional unchecked, so it may be given only text that parse accepts; refused
// text would be undefined behaviour here. Cases that expect a refusal call Currency::parse
// directly.
Currency cur(const char* s)
{
    return *Currency::parse(QString::fromLatin1(s));
}
}

TEST(Currency, ParseAndPrintRoundTrip)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // Printing drops trailing zeros, a plus sign and outer blanks, so several inputs differ from
    // their output. A fifth decimal is rounded half away from zero: 0.00005 becomes 0.0001 and
    // -0.00005 becomes -0.0001.
    const Row rows[] = {
        { "0", "0" },
        { "12", "12" },
        { "-1.5", "-1.5" },
        { "3.14159", "3.1416" },
        { "0.00005", "0.0001" },
        { "-0.00005", "-0.0001" },
        { " 7.5 ", "7.5" },
        { "+2", "2" },
        { "922337203685477.5807", "922337203685477.5807" },
    };
    for (const auto& r : rows)
        EXPECT_EQ(cur(r.in).toString(), QString::fromLatin1(r.out)) << r.in;
    // A comma is refused rather than ending the number, unlike Val, which reads "1,5" up to the
    // comma.
    EXPECT_FALSE(Currency::parse(u"1,5"));
    EXPECT_FALSE(Currency::parse(u""));
    EXPECT_FALSE(Currency::parse(u"."));
    EXPECT_FALSE(Currency::parse(u"922337203685478"));
}

TEST(Currency, ParseRefusesOutOfRangeAndRoundsExtraDecimals)
{
    // At four decimals these two are 922337203685477.5807 and -922337203685477.5808. The negative
    // end reaches one ten-thousandth further, so a magnitude checked against max before its sign
    // is applied would wrongly refuse min.
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Row {
        const char* in;
        std::optional<std::int64_t> raw; // nullopt: refused
    };
    // The range applies to the rounded value, not to the digits as written: 922337203685477.58074
    // rounds down to max and is accepted, while ...58075 rounds up to ...5808 and is refused.
    // Length alone is no reason to refuse, as the zero-padded 12.5 shows.
    const Row rows[] = {
        // The ends of the range, and one ten-thousandth past them.
        { "922337203685477.5807", max },
        { "922337203685477.5808", std::nullopt },
        { "-922337203685477.5808", min },
        { "-922337203685477.5809", std::nullopt },
        { "922337203685478", std::nullopt },
        { "-922337203685478", std::nullopt },
        // A fifth decimal that rounds across an end.
        { "922337203685477.58074", max },
        { "922337203685477.58075", std::nullopt },
        { "-922337203685477.58084", min },
        { "-922337203685477.58085", std::nullopt },
        // Texts far past the range (2^128 once wrapped round to 0).
        { "340282366920938463463374607431.768211456", std::nullopt },
        { "99999999999999999999999999999999999999999999999999", std::nullopt },
        { "-99999999999999999999999999999999999999999999999999.5", std::nullopt },
        { "0000000000000000000000000000000000000000000000000012.5", 125000 },
        // Extra decimals round half away from zero at the fourth place, also
        // when the deciding digits come after the eighteenth.
        { "1.99995", 20000 },
        { "1.99994999999999999999999999999", 19999 },
        { "0.0000499999999999999999999", 0 },
        { "0.00005000000000000000000000001", 1 },
        { "-0.00005000000000000000000000001", -1 },
        { "-0.0000499999999999999999999", 0 },
        { "0.12345678901234567890123456789", 1235 },
        // Not a plain decimal.
        { "1e5", std::nullopt },
        { "--1", std::nullopt },
        { "1.2.3", std::nullopt },
        { "-", std::nullopt },
    };
    for (const auto& r : rows) {
        const auto got = Currency::parse(QString::fromLatin1(r.in));
        // Stops the test on a mismatch, so that past this line both optionals are filled or both
        // are empty and *r.raw below is valid.
        ASSERT_EQ(got.has_value(), r.raw.has_value()) << r.in;
        if (got) {
            EXPECT_EQ(got->raw(), *r.raw) << r.in;
        }
    }
    // A double has no optional result to report a refusal with, so out of range it throws.
    EXPECT_THROW(Currency::fromDouble(1e30), std::overflow_error);
    EXPECT_THROW(Currency::fromDouble(-1e300), std::overflow_error);
}

TEST(Currency, NamedRoundings)
{
    struct Row {
        const char* in;
        Rounding r;
        const char* out;
    };
    // Ties tell the modes apart: 2.5 goes to 3 away from zero but to 2 under HalfEven, whereas 3.5
    // goes to the even 4. The values ending in .4999 and .9999 lie one raw unit from the next
    // step, and -0.4999 must print "0" without a minus sign.
    const Row rows[] = {
        { "2.5", Rounding::HalfAwayFromZero, "3" },
        { "-2.5", Rounding::HalfAwayFromZero, "-3" },
        { "2.4999", Rounding::HalfAwayFromZero, "2" },
        { "-0.4999", Rounding::HalfAwayFromZero, "0" },
        { "2.9999", Rounding::TowardZero, "2" },
        { "-2.9999", Rounding::TowardZero, "-2" },
        { "2.5", Rounding::HalfEven, "2" },
        { "3.5", Rounding::HalfEven, "4" },
        { "-2.5", Rounding::HalfEven, "-2" },
        { "-2.1", Rounding::Floor, "-3" },
        { "2.1", Rounding::Ceiling, "3" },
    };
    for (const auto& r : rows)
        EXPECT_EQ(cur(r.in).rounded(r.r).toString(), QString::fromLatin1(r.out)) << r.in;
    // The overload with a digit count keeps that many decimals: the remainder 0.0045 is below half
    // of 0.01, so it is dropped.
    EXPECT_EQ(cur("1.2345").rounded(2, Rounding::HalfAwayFromZero).toString(), "1.23");
}

// The money rules' roundings side by side: the two ten-yen rules part only
// on negative amounts and on a half below zero.
TEST(Currency, MoneyRuleRoundings)
{
    struct Row {
        const char* in;
        const char* yen; // yenTowardZero
        const char* tens; // tensHalfAwayFromZero
        const char* share; // tensAddHalfTowardZero
    };
    // The last column adds 5 and then cuts to tens toward zero. For -1234 that is -1229, cut to
    // -1220, where rounding to the nearest ten gives -1230; for -5 it is 0 against -10. For 1235
    // both give 1240. Swapping the two functions would therefore go unnoticed on positive amounts.
    const Row rows[] = {
        { "1234.56", "1234", "1230", "1230" },
        { "1235", "1235", "1240", "1240" },
        { "1234.9999", "1234", "1230", "1230" },
        { "1230", "1230", "1230", "1230" },
        { "0", "0", "0", "0" },
        { "4.9999", "4", "0", "0" },
        { "5", "5", "10", "10" },
        { "-1234", "-1234", "-1230", "-1220" },
        { "-1235", "-1235", "-1240", "-1230" },
        { "-1236", "-1236", "-1240", "-1230" },
        { "-1234.9999", "-1234", "-1230", "-1220" },
        { "-5", "-5", "-10", "0" },
    };
    for (const auto& r : rows) {
        EXPECT_EQ(yenTowardZero(cur(r.in)).toString(), QString::fromLatin1(r.yen)) << r.in;
        EXPECT_EQ(tensHalfAwayFromZero(cur(r.in)).toString(), QString::fromLatin1(r.tens)) << r.in;
        EXPECT_EQ(tensAddHalfTowardZero(cur(r.in)).toString(), QString::fromLatin1(r.share)) << r.in;
    }
}

TEST(Currency, ExactArithmetic)
{
    // 10 units at 11.40 yen at 90 %, truncated: 102.6 -> 102.
    const Currency amount = cur("11.4") * 10;
    EXPECT_EQ(amount.mulDiv(90, 100, Rounding::TowardZero).rounded(Rounding::TowardZero).toString(), "102");
    // Raw 1000 times raw 1000 is 1000000, which carries eight decimals; scaling back by 10000
    // leaves raw 100, or 0.01.
    EXPECT_EQ(cur("0.1").times(cur("0.1"), Rounding::HalfAwayFromZero).toString(), "0.01");
    EXPECT_EQ((cur("0.1") + cur("0.2")).toString(), "0.3");
    // One raw unit past the maximum must throw, not wrap round to a negative amount.
    EXPECT_THROW(Currency::fromRaw(INT64_MAX) + cur("0.0001"), std::overflow_error);
    EXPECT_EQ(Currency::fromDouble(3.14159).toString(), "3.1416");
    // 0.1 has no exact binary form, so the conversion must round to the nearest ten-thousandth to
    // arrive at exactly 1000.
    EXPECT_EQ(Currency::fromDouble(0.1).raw(), 1000);
    EXPECT_THROW(Currency::fromDouble(1e30), std::overflow_error);
}
