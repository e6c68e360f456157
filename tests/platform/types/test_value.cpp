/*
 * Fixes how loosely typed values become numbers, dates and text. Val and ValCur read a number from
 * the start of a text, WholeNumber cuts a double to an integer type, and DateTime maps days
 * counted from 1899-12-30 to calendar dates. Value sits on top and offers such conversions for
 * whatever type it holds. Input that cannot convert gives 0 when a text is read as a number, but
 * an empty optional for whole numbers and dates.
 */
#include "platform/types/Value.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace tvn;

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct Row {
        const char16_t* in;
        double out;
    };
    // Reading stops at the first character that cannot continue the number, so "1,234" gives 1.
    // Blanks, tabs and line breaks are skipped even between digits: "1 2" is 12. D works as an
    // exponent mark like E, and an exponent without digits is ignored. &H and &O mark hexadecimal
    // and octal, and &HFFFF is taken as a signed 16-bit number, hence -1. Full-width digits are
    // not digits here.
    const Row rows[] = {
        { u"1,234", 1 },
        { u"12abc", 12 },
        { u"1 2", 12 },
        { u"", 0 },
        { u"abc", 0 },
        { u" 7.5 ", 7.5 },
        { u"-3", -3 },
        { u"1.5E2", 150 },
        { u"1D2", 100 },
        { u"1E", 1 },
        { u"&H10", 16 },
        { u"&O17", 15 },
        { u"&HFFFF", -1 },
        { u".5", 0.5 },
        { u"5.", 5 },
        { u"\t1\n0", 10 },
        { u"１２", 0 },
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf16(r.in)), r.out) << QString::fromUtf16(r.in).toStdString();
    // ValCur stops at the comma just as Val does, where Currency::parse would refuse the whole
    // text.
    EXPECT_EQ(ValCur(u"1,500").toString(), "1");
    EXPECT_EQ(ValCur(u" 7.5 ").toString(), "7.5");
    EXPECT_EQ(ValCur(u"0.1").raw(), 1000);
}

// A double becomes a whole number cut toward zero only within the type:
// beyond it, and NaN or an infinity, it is none, whatever the number.
TEST(WholeNumberOfADouble, IsCutTowardZeroAndNoneBeyondTheType)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Taken from numeric_limits because the literal 9223372036854775808 does not fit a signed
    // 64-bit type, even with a minus sign in front.
    constexpr std::int64_t least64 = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        double d;
        std::optional<std::int64_t> asInt; // as int
        std::optional<std::int64_t> asInt64;
    };
    // The range is judged after the cut, so 2147483647.75 still gives the greatest int. Near 2^63
    // doubles lie 1024 apart and the greatest int64 is not among them; converted to double it
    // becomes 2^63. An upper check written as d <= max would therefore let 2^63 through, while
    // -2^63 is exact and belongs to the range.
    const Case cases[] = {
        { "zero", 0, 0, 0 },
        { "a fraction, cut toward zero", 2.9, 2, 2 },
        { "a fraction below zero, cut toward zero", -2.9, -2, -2 },
        { "the greatest int", 2147483647.0, 2147483647, 2147483647 },
        { "a fraction above the greatest int", 2147483647.75, 2147483647, 2147483647 },
        { "one past the greatest int", 2147483648.0, std::nullopt, 2147483648 },
        { "the least int", -2147483648.0, -2147483648LL, -2147483648LL },
        { "a fraction below the least int", -2147483648.75, -2147483648LL, -2147483648LL },
        { "one before the least int", -2147483649.0, std::nullopt, -2147483649LL },
        { "the greatest double below 2^63", 9223372036854774784.0, std::nullopt, 9223372036854774784LL },
        { "2^63, one past the greatest int64", 9223372036854775808.0, std::nullopt, std::nullopt },
        { "-2^63, the least int64", -9223372036854775808.0, std::nullopt, least64 },
        { "the double before -2^63", std::nextafter(-9223372036854775808.0, -inf), std::nullopt,
            std::nullopt },
        { "1e300", 1e300, std::nullopt, std::nullopt },
        { "-1e300", -1e300, std::nullopt, std::nullopt },
        { "infinity", inf, std::nullopt, std::nullopt },
        { "minus infinity", -inf, std::nullopt, std::nullopt },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> i = WholeNumber<int>(c.d);
        // Widens the int result so that both types can share one kind of expected value; an empty
        // result stays empty.
        EXPECT_EQ(i ? std::optional<std::int64_t>(*i) : std::nullopt, c.asInt);
        EXPECT_EQ(WholeNumber<std::int64_t>(c.d), c.asInt64);
    }
}

TEST(DateTimeValue, SerialIsoAndCalendar)
{
    const DateTime d = DateTime::fromDate(QDate(2009, 4, 1));
    EXPECT_DOUBLE_EQ(d.serial(), 39904);
    EXPECT_DOUBLE_EQ(DateTime::fromSerial(-1.25)->serial(), -1.25);
    // A time without a date falls on day zero, 1899-12-30.
    EXPECT_EQ(DateTime::fromTime(QTime(9, 30)).toIso(), "1899-12-30 09:30:00");
    EXPECT_EQ(DateTime::parse(u"2015/04/01 15:30")->toIso(), "2015-04-01 15:30:00");
    EXPECT_FALSE(DateTime::parse(u"2015-02-30"));
    // Eight digits without separators are not read as a date.
    EXPECT_FALSE(DateTime::parse(u"20150401"));
    // The day is clipped to the length of the target month; 31 January does not run over into
    // March.
    EXPECT_EQ(DateTime::fromDate(QDate(2009, 1, 31)).addMonths(1).toIso(), "2009-02-28");
    // The date-only form is a prefix of the form with a time, so it sorts first and comparing the
    // texts agrees with the order in time.
    EXPECT_LT(DateTime::parse(u"2009-04-01")->toIso(), DateTime::parse(u"2009-04-01 00:00:01")->toIso());
}

// A serial day is a date only within the years 100 to 9999, the days Jet
// holds: any other number, however large, and NaN or an infinity, is no
// date, whether read as a serial or as a value of any number type.
TEST(DateTimeValue, ANumberIsADateOnlyWithinTheYears100To9999)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double serial;
        const char* iso; // nullptr: no date
    };
    // For negative serials the whole part counts days back, but the fraction still runs forward
    // from midnight: -1.25 is the day before day zero at 06:00. So -657434.5 is noon of the first
    // day, although the number is below -657434. 2958465.9999999 is less than a hundredth of a
    // second short of midnight, rounds up to the next day and is refused. 1.1e14 days are about
    // 9.5e18 seconds, more than an int64 holds.
    const Case cases[] = {
        { "an ordinary day", 39904, "2009-04-01" },
        { "an ordinary day with a time", 39904.75, "2009-04-01 18:00:00" },
        { "before 1899-12-30: the day before, the time after", -1.25, "1899-12-29 06:00:00" },
        { "the first day", -657434, "0100-01-01" },
        { "the first day at noon", -657434.5, "0100-01-01 12:00:00" },
        { "the day before the first", -657435, nullptr },
        { "the last day", 2958465, "9999-12-31" },
        { "the last second", 2958465 + 86399.0 / 86400.0, "9999-12-31 23:59:59" },
        { "the day after the last", 2958466, nullptr },
        { "a time rounded up past the last day", 2958465.9999999, nullptr },
        { "beyond every whole number of seconds", 1.1e14, nullptr },
        { "beyond every whole number", 1e19, nullptr },
        { "far beyond", 1e300, nullptr },
        { "far before", -1e300, nullptr },
        { "the largest double", std::numeric_limits<double>::max(), nullptr },
        { "infinity", inf, nullptr },
        { "minus infinity", -inf, nullptr },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), nullptr },
    };
    // Turns a missing date into the word none, so that a wrong refusal or acceptance fails as a
    // readable text comparison instead of dereferencing an empty optional.
    const auto iso = [](const std::optional<DateTime>& d) { return d ? d->toIso() : QStringLiteral("none"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.iso ? QString::fromLatin1(c.iso) : QStringLiteral("none");
        EXPECT_EQ(iso(DateTime::fromSerial(c.serial)), expected);
        EXPECT_EQ(iso(Value(c.serial).toDate()), expected);
        // The same number held as an amount, where an amount holds it exactly.
        if (std::fabs(c.serial) < 9e14 && Currency::fromDouble(c.serial).toDouble() == c.serial) {
            // The magnitude is tested first because Currency::fromDouble throws beyond about
            // 9.22e14. The equality then skips serials that four decimals cannot hold:
            // 2958465.9999999 would become 2958466. NaN fails the first comparison and never gets
            // here.
            EXPECT_EQ(iso(Value(Currency::fromDouble(c.serial)).toDate()), expected);
        }
        // ... and as a whole number.
        if (std::fabs(c.serial) < 9e18 && c.serial == std::trunc(c.serial)) {
            // The 9e18 limit keeps the cast within qint64, since casting a double outside the type
            // is undefined behaviour.
            EXPECT_EQ(iso(Value(qint64(c.serial)).toDate()), expected);
        }
    }
    // The ends of the integer types are tried directly, because the loop above leaves out
    // magnitudes this large.
    EXPECT_FALSE(Value(Currency::fromRaw(std::numeric_limits<std::int64_t>::max())).toDate());
    EXPECT_FALSE(Value(std::numeric_limits<std::int64_t>::min()).toDate());
}

TEST(DbValue, TextFormAndConversions)
{
    EXPECT_EQ(Value().toString(), "");
    EXPECT_EQ(Value(true).toString(), "True");
    EXPECT_EQ(Value(3.5).toString(), "3.5");
    EXPECT_EQ(Value(12.0).toString(), "12");
    EXPECT_EQ(Value(Currency::fromRaw(-15000)).toString(), "-1.5");
    EXPECT_EQ(Value(DateTime::fromDate(QDate(2009, 4, 1))).toString(), "2009/04/01");
    EXPECT_EQ(Value(u"0123").toString(), "0123");
    EXPECT_EQ(Value(u"12abc").toCurrency().toString(), "12");
    // toInt rounds a half to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, whereas
    // WholeNumber cuts 3.5 to 3. The two are not interchangeable.
    EXPECT_EQ(Value(2.5).toInt(), 2);
    EXPECT_EQ(Value(3.5).toInt(), 4);
    // True counts as -1 in numbers, not 1, so adding up such values gives a negative count.
    EXPECT_EQ(Value(true).toDouble(), -1);
    EXPECT_EQ(Value(u"2009/04/01").toDate()->toIso(), "2009-04-01");
    // An empty value prints as an empty text but has no date, so the optional must be checked
    // before use.
    EXPECT_FALSE(Value().toDate());
}
