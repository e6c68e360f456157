#include "platform/types/Currency.h"

#include <gtest/gtest.h>
#include <stdexcept>

using tvn::Currency;
using tvn::Rounding;

namespace {
Currency cur(const char* s) { return *Currency::parse(QString::fromLatin1(s)); }
}

TEST(Currency, ParseAndPrintRoundTrip)
{
    struct Row { const char* in; const char* out; };
    const Row rows[] = {
        {"0", "0"}, {"12", "12"}, {"-1.5", "-1.5"}, {"3.14159", "3.1416"}, {"0.00005", "0.0001"},
        {"-0.00005", "-0.0001"}, {" 7.5 ", "7.5"}, {"+2", "2"}, {"922337203685477.5807", "922337203685477.5807"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(cur(r.in).toString(), QString::fromLatin1(r.out)) << r.in;
    EXPECT_FALSE(Currency::parse(u"1,5"));
    EXPECT_FALSE(Currency::parse(u""));
    EXPECT_FALSE(Currency::parse(u"."));
    EXPECT_FALSE(Currency::parse(u"922337203685478"));
}

TEST(Currency, NamedRoundings)
{
    struct Row { const char* in; Rounding r; const char* out; };
    const Row rows[] = {
        {"2.5", Rounding::HalfAwayFromZero, "3"}, {"-2.5", Rounding::HalfAwayFromZero, "-3"},
        {"2.4999", Rounding::HalfAwayFromZero, "2"}, {"-0.4999", Rounding::HalfAwayFromZero, "0"},
        {"2.9999", Rounding::TowardZero, "2"}, {"-2.9999", Rounding::TowardZero, "-2"},
        {"2.5", Rounding::HalfEven, "2"}, {"3.5", Rounding::HalfEven, "4"}, {"-2.5", Rounding::HalfEven, "-2"},
        {"-2.1", Rounding::Floor, "-3"}, {"2.1", Rounding::Ceiling, "3"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(cur(r.in).rounded(r.r).toString(), QString::fromLatin1(r.out)) << r.in;
    EXPECT_EQ(cur("1.2345").rounded(2, Rounding::HalfAwayFromZero).toString(), "1.23");
}

TEST(Currency, ExactArithmetic)
{
    // 10 units at 11.40 yen at 90 %, truncated: 102.6 -> 102.
    const Currency amount = cur("11.4") * 10;
    EXPECT_EQ(amount.mulDiv(90, 100, Rounding::TowardZero).rounded(Rounding::TowardZero).toString(), "102");
    EXPECT_EQ(cur("0.1").times(cur("0.1"), Rounding::HalfAwayFromZero).toString(), "0.01");
    EXPECT_EQ((cur("0.1") + cur("0.2")).toString(), "0.3");
    EXPECT_THROW(Currency::fromRaw(INT64_MAX) + cur("0.0001"), std::overflow_error);
    EXPECT_EQ(Currency::fromDouble(3.14159).toString(), "3.1416");
    EXPECT_EQ(Currency::fromDouble(0.1).raw(), 1000);
    EXPECT_THROW(Currency::fromDouble(1e30), std::overflow_error);
}
