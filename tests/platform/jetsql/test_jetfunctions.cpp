/*
 * Checks the Jet functions through SQLite and the LIKE matcher directly. Table rows pair a Jet
 * expression with the tagged text that JetTestDb::eval must return, so a wrong type fails just as
 * a wrong value does. Each row becomes a test of its own with a fresh database. Two separate tests
 * fix the clock and reach the functions from untranslated SQL, and the pattern table calls jetLike
 * without a database.
 */
#include "JetTestDb.h"

#include "platform/dao/JetFunctions.h"
#include "platform/types/DateTime.h"

#include <gtest/gtest.h>

using tvn::test::JetTestDb;

namespace {

// The name becomes the end of the test's name, so it must be unique in its table and hold just
// letters, digits or underscores. The other two texts are read as UTF-8, which the Japanese ones
// need.
struct FnCase {
    const char* name;
    const char* jet;
    // The tag is part of the answer: Fix(3.7) must give "int:3", but Round(2.5) "real:2".
    const char* expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// FnCase. Without it a failure would show the bytes of the struct.
void PrintTo(const FnCase& c, std::ostream* os)
{
    *os << c.jet;
}

class JetFunction : public ::testing::TestWithParam<FnCase> { };

TEST_P(JetFunction, GivesJetsAnswer)
{
    JetTestDb db;
    // Error rows take the same path: eval returns the failure as text, so no row has to expect an
    // exception.
    EXPECT_EQ(db.eval(QString::fromUtf8(GetParam().jet)), QString::fromUtf8(GetParam().expected));
}

// DateSerial carries over, so day 0 of March 2009 is 28 February; DateAdd clamps, so 31 January
// plus a month is 28 February too. DateDiff counts boundaries crossed: 10:59 to 11:00 is 1 hour
// and Saturday to Sunday is 1 for 'ww', while 'w' needs seven full days and gives 0 for six.
// Serials count days from 1899-12-30, so 39904.5 is noon on 2009-04-01. Halves round to even:
// CLng(2.5) * 10 + CLng(3.5) is 2 * 10 + 4 = 24. Int takes -3.7 down to -4, Fix cuts it to -3.
const FnCase kFunctions[] = {
    // Dates built and moved
    { "DateSerialPlain", "DateSerial(2009, 4, 1)", "text:2009-04-01" },
    { "DateSerialMonth13", "DateSerial(2009, 13, 1)", "text:2010-01-01" },
    { "DateSerialMonth0", "DateSerial(2009, 0, 1)", "text:2008-12-01" },
    { "DateSerialMonthNegative", "DateSerial(2009, -1, 15)", "text:2008-11-15" },
    { "DateSerialDay0", "DateSerial(2009, 3, 0)", "text:2009-02-28" },
    { "DateSerialDay0LeapYear", "DateSerial(2008, 3, 0)", "text:2008-02-29" },
    { "DateSerialDay32", "DateSerial(2009, 1, 32)", "text:2009-02-01" },
    { "DateSerialNextMonthStart", "DateSerial(2009, 12 + 1, 1)", "text:2010-01-01" },
    { "DateSerialTwoDigitYear", "DateSerial(9, 4, 1)", "text:2009-04-01" },
    { "DateSerialNull", "DateSerial(NULL, 4, 1)", "null" },
    { "DateAddMonthClamps", "DateAdd('m', 1, #2009/01/31#)", "text:2009-02-28" },
    { "DateAddYearFromLeapDay", "DateAdd('yyyy', 1, #2008/02/29#)", "text:2009-02-28" },
    { "DateAddDayBack", "DateAdd('d', -1, #2009/03/01#)", "text:2009-02-28" },
    { "DateAddWeek", "DateAdd('ww', 2, '2009-04-01')", "text:2009-04-15" },
    { "DateAddQuarter", "DateAdd('q', 1, '2009-11-30')", "text:2010-02-28" },
    { "DateAddHoursCrossMidnight", "DateAdd('h', 2, #2009/04/01 23:00#)", "text:2009-04-02 01:00:00" },
    { "DateAddMinutesKeepsDate", "DateAdd('n', 30, '2009-04-01 10:00:00')", "text:2009-04-01 10:30:00" },
    { "DateAddKeepsTime", "DateAdd('d', 1, '2009-04-01 10:00:00')", "text:2009-04-02 10:00:00" },
    { "DateAddBadInterval", "DateAdd('x', 1, '2009-04-01')",
        "error:プロシージャの呼び出し、または引数が不正です。" },
    { "DateDiffDays", "DateDiff('d', #2009/04/01#, #2009/05/01#)", "int:30" },
    { "DateDiffDaysIgnoresTime", "DateDiff('d', '2009-04-01 23:59:00', '2009-04-02 00:01:00')", "int:1" },
    { "DateDiffMonthsAreBoundaries", "DateDiff('m', #2009/01/31#, #2009/02/01#)", "int:1" },
    { "DateDiffYears", "DateDiff('yyyy', #2008/12/31#, #2009/01/01#)", "int:1" },
    { "DateDiffNegative", "DateDiff('d', #2009/05/01#, #2009/04/01#)", "int:-30" },
    { "DateDiffWeeksCountSundays", "DateDiff('ww', #2009/04/04#, #2009/04/05#)", "int:1" },
    { "DateDiffWholeWeeks", "DateDiff('w', #2009/04/04#, #2009/04/10#)", "int:0" },
    { "DateDiffHours", "DateDiff('h', '2009-04-01 10:59:00', '2009-04-01 11:00:00')", "int:1" },
    // Dates read
    { "YearOfIsoText", "Year('2009-04-01')", "int:2009" },
    { "MonthOfIsoText", "Month('2009-04-01 10:00:00')", "int:4" },
    { "DayOfSerial", "Day(39904)", "int:1" },
    { "YearOfTheFirstSerial", "Year(-657434)", "int:100" },
    { "YearOfTheLastSerial", "Year(2958465.5)", "int:9999" },
    { "YearPastTheLastSerial", "Year(2958466)", "error:オーバーフローしました。" },
    { "YearOfATimeRoundedPastTheLastDay", "Year(2958465.9999999)", "error:オーバーフローしました。" },
    { "YearOfNull", "Year(NULL)", "null" },
    { "YearOfNonDate", "Year('abc')", "error:型が一致しません。" },
    { "HourMinuteSecond",
        "Hour('2009-04-01 10:30:15') * 10000 + Minute('2009-04-01 10:30:15') * 100 + Second('2009-04-01 "
        "10:30:15')",
        "int:103015" },
    { "WeekdaySunday", "Weekday(#2009/04/05#)", "int:1" },
    { "WeekdayFromMonday", "Weekday(#2009/04/05#, 2)", "int:7" },
    { "DateValueDropsTime", "DateValue('2009/04/01 10:00')", "text:2009-04-01" },
    { "CDateEraLetter", "CDate('H99/12/31')", "text:2087-12-31" },
    { "CDateEraName", "CDate('平成21年4月1日')", "text:2009-04-01" },
    { "CDateGannen", "CDate('令和元年5月1日')", "text:2019-05-01" },
    { "CDateSerial", "CDate(39904.5)", "text:2009-04-01 12:00:00" },
    { "CDateNotADate", "CDate('abc')", "error:型が一致しません。" },
    // Numbers
    { "FixNegative", "Fix(-3.7)", "int:-3" },
    { "IntNegative", "Int(-3.7)", "int:-4" },
    { "FixPositive", "Fix(3.7)", "int:3" },
    { "IntOfText", "Int('2.5')", "int:2" },
    { "FixOfInteger", "Fix(7)", "int:7" },
    { "FixNull", "Fix(NULL)", "null" },
    { "ValStopsAtComma", "Val('1,234')", "real:1" },
    { "ValLeadingNumber", "Val(' 12abc')", "real:12" },
    { "ValNoNumber", "Val('abc')", "real:0" },
    { "ValNull", "Val(NULL)", "null" },
    { "NzNullToZero", "Nz(NULL, 0)", "int:0" },
    { "NzKeepsValue", "Nz('a', 0)", "text:a" },
    { "NzNullAlone", "Nz(NULL)", "text:" },
    { "CLngHalfToEven", "CLng(2.5) * 10 + CLng(3.5)", "int:24" },
    { "CLngNegativeHalf", "CLng(-2.5)", "int:-2" },
    { "CLngOverflow", "CLng(3000000000)", "error:オーバーフローしました。" },
    { "CIntOverflow", "CInt(40000)", "error:オーバーフローしました。" },
    { "CIntOfText", "CInt('12')", "int:12" },
    { "CCurFourDecimals", "CCur(1.23456)", "real:1.2346" },
    { "CDblOfText", "CDbl('1.5')", "real:1.5" },
    { "CDblOfBadText", "CDbl('x')", "error:型が一致しません。" },
    { "CStrOfNumber", "CStr(12)", "text:12" },
    { "CStrOfReal", "CStr(1.5)", "text:1.5" },
    { "StrPositiveHasBlank", "Str(5)", "text: 5" },
    { "StrNegative", "Str(-5)", "text:-5" },
    { "SgnNegative", "Sgn(-3)", "int:-1" },
    { "RoundHalfToEven", "Round(2.5)", "real:2" },
    { "RoundPlaces", "Round(0.125, 2)", "real:0.12" },
    { "IsNullTrue", "IsNull(NULL)", "int:-1" },
    { "IsNullFalse", "IsNull(0)", "int:0" },
    // Texts
    { "LenCountsCharacters", "Len('あいう')", "int:3" },
    { "LenNull", "Len(NULL)", "null" },
    { "LenOfNumber", "Len(123)", "int:3" },
    { "Left", "Left('abcdef', 2)", "text:ab" },
    { "LeftNull", "Left(NULL, 2)", "null" },
    { "LeftNegative", "Left('abc', -1)", "error:プロシージャの呼び出し、または引数が不正です。" },
    { "Right", "Right('abcdef', 2)", "text:ef" },
    { "MidWithLength", "Mid('abcdef', 2, 3)", "text:bcd" },
    { "MidToEnd", "Mid('abcdef', 3)", "text:cdef" },
    { "MidBeyondEnd", "Mid('abc', 5)", "text:" },
    { "MidZeroStart", "Mid('abc', 0)", "error:プロシージャの呼び出し、または引数が不正です。" },
    { "InStrIgnoresCase", "InStr('abcabc', 'C')", "int:3" },
    { "InStrFromStart", "InStr(4, 'abcabc', 'c')", "int:6" },
    { "InStrEmptySought", "InStr('abc', '')", "int:1" },
    { "InStrBinary", "InStr(1, 'abc', 'C', 0)", "int:0" },
    { "InStrNotFound", "InStr('abc', 'x')", "int:0" },
    { "InStrNull", "InStr(NULL, 'x')", "null" },
    { "Trim", "'[' & Trim('  a b  ') & ']'", "text:[a b]" },
    { "LTrim", "'[' & LTrim('  a  ') & ']'", "text:[a  ]" },
    { "RTrim", "'[' & RTrim('  a  ') & ']'", "text:[  a]" },
    { "UCase", "UCase('abcｘ')", "text:ABCＸ" },
    { "LCase", "LCase('ABC')", "text:abc" },
    { "Space", "'[' & Space(3) & ']'", "text:[   ]" },
    // Format
    { "FormatDate", "Format(#2009/04/01#, 'yyyy/mm/dd')", "text:2009/04/01" },
    { "FormatUpperCaseTokens", "FORMAT('2009-04-15', 'YYYYMM')", "text:200904" },
    { "FormatNumber", "Format(1234567, '#,##0')", "text:1,234,567" },
    { "FormatNull", "Format(NULL, 'yyyy')", "null" },
    { "FormatNullSection", "Format(NULL, '0;-0;0;なし')", "text:なし" },
    { "FormatEra", "Format('2019-05-01', 'ggge年m月')", "text:令和1年5月" },
};

// The tests are named like Jet/JetFunction.GivesJetsAnswer/DateSerialPlain, so --gtest_filter can
// pick a single row.
INSTANTIATE_TEST_SUITE_P(Jet, JetFunction, ::testing::ValuesIn(kFunctions),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JetClock, DateNowAndTimeFollowTheClock)
{
    // Fixed before the first expression runs, so the expected values don't depend on the day of
    // the run.
    tvn::Clock::setFixed(QDateTime(QDate(2009, 4, 1), QTime(10, 5, 30)));
    JetTestDb db;
    EXPECT_EQ(db.eval(QStringLiteral("Date()")), QStringLiteral("text:2009-04-01"));
    EXPECT_EQ(db.eval(QStringLiteral("Now()")), QStringLiteral("text:2009-04-01 10:05:30"));
    // A time alone sits on day zero of the serial dates, 1899-12-30.
    EXPECT_EQ(db.eval(QStringLiteral("Time()")), QStringLiteral("text:1899-12-30 10:05:30"));
    // The usual way to the last day of the current month: April + 1 is month 5, and day 0 of May
    // is 30 April.
    EXPECT_EQ(db.eval(QStringLiteral("DateSerial(Year(Date()), Month(Date()) + 1, 0)")),
        QStringLiteral("text:2009-04-30"));
}

// rawQuery skips the translator, so this passes only if SQLite knows the functions by their plain
// names. Nz turns the NULL into 'x', and month 13 of 2009 becomes 2010-01-01.
TEST(JetFunctionNames, BareNamesWorkWithoutTranslation)
{
    JetTestDb db;
    // exec runs both statements of the text; rawQuery would prepare just the first.
    db.exec(QStringLiteral("CREATE TABLE t (a TEXT); INSERT INTO t VALUES (NULL);"));
    // Raw SQLite SQL reaches the functions by their Jet names too.
    EXPECT_EQ(db.rawQuery(QStringLiteral("SELECT Nz(a, 'x') || DateSerial(2009, 13, 1) FROM t")),
        QStringList { QStringLiteral("text:x2010-01-01") });
    // The lookup ignores case and returns the name in lower case with its prefix.
    EXPECT_EQ(tvn::dao::jetFunctionSqlName(u"dateSERIAL"), QStringLiteral("jet_dateserial"));
    // Count has no mapping and gives an empty string. QString() equals an empty string as well as
    // a null one, so the test doesn't tell them apart.
    EXPECT_EQ(tvn::dao::jetFunctionSqlName(u"Count"), QString());
}

// Both texts are UTF-16 literals that fromUtf16 reads up to the closing zero, so neither can
// contain a zero character.
struct LikeCase {
    const char* name;
    const char16_t* text;
    const char16_t* pattern;
    bool match;
};

// Prints the name because the texts are char16_t, which a std::ostream doesn't write as
// characters.
void PrintTo(const LikeCase& c, std::ostream* os)
{
    *os << c.name;
}

class JetLike : public ::testing::TestWithParam<LikeCase> { };

// jetLike is called as plain C++, so these rows test the matching apart from the translation of
// LIKE.
TEST_P(JetLike, Matches)
{
    EXPECT_EQ(tvn::dao::jetLike(QString::fromUtf16(GetParam().text), QString::fromUtf16(GetParam().pattern)),
        GetParam().match);
}

// A pattern must cover the whole text: *abc refuses abcx because of the last x. For abcbcd against
// a*bcd, a star that takes nothing leaves bcbcd, which bcd doesn't fit, so the star must grow to
// bc. An empty set [] matches no character, while a [ that is never closed stands for itself.
// Ignoring case extends to full-width letters.
const LikeCase kLike[] = {
    { "EmptyMatchesStar", u"", u"*", true },
    { "EmptyRejectsQuestion", u"", u"?", false },
    { "StarBacktracks", u"abcbcd", u"a*bcd", true },
    { "StarsAround", u"xxabcxx", u"*abc*", true },
    { "TrailingTextMustMatch", u"abcx", u"*abc", false },
    { "CaseFolded", u"Ｂｏｏｋ", u"ｂ*", true },
    { "Japanese", u"訪問看護", u"訪問*", true },
    { "SetList", u"c", u"[abc]", true },
    { "SetListRejects", u"d", u"[abc]", false },
    { "EmptySetMatchesNothing", u"a", u"a[]", false },
    { "UnclosedBracketIsLiteral", u"a[", u"a[", true },
    { "HashAtEnd", u"no5", u"no#", true },
};

INSTANTIATE_TEST_SUITE_P(Patterns, JetLike, ::testing::ValuesIn(kLike),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
