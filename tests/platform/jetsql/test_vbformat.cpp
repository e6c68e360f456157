/*
 * Checks date, number and text formatting in the style of VB's Format, and the reading of dates
 * from text, with one table row per test. For formatting, valueOf turns the row's tagged text into
 * a Value, vbFormat applies the pattern, and the result is compared with the expected text; three
 * tables feed that one test body. Reading goes the other way: the text is parsed and its ISO form
 * compared. A new case needs just a new row.
 */
#include "JetTestDb.h"

#include "platform/types/VbFormat.h"

#include <gtest/gtest.h>

using tvn::Currency;
using tvn::DateTime;
using tvn::Value;

namespace {

// The value of a case is written as text and built when the test runs:
// "D:2009-04-01 13:05:09" date, "I:12" whole number, "R:2.5" double,
// "C:1234.5" Currency, "T:abc" text, "B:1" yes/no, "N" null.
struct FormatCase {
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of ASCII letters, digits and underscores.
    const char* name;
    const char* value;
    const char* format;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase; without it a failure would print the struct as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.value << " / " << c.format;
}

// The first character picks the type and the text from the third on is the payload, so "I:12"
// gives the whole number 12. Payloads of D and C have to parse, because the result is dereferenced
// at once.
Value valueOf(const char* text)
{
    const QString s = QString::fromUtf8(text);
    const QString v = s.mid(2);
    switch (s[0].toLatin1()) {
    case 'D':
        return Value(*DateTime::parse(v));
    case 'I':
        return Value(v.toLongLong());
    case 'R':
        return Value(v.toDouble());
    case 'C':
        return Value(*Currency::parse(v));
    case 'T':
        return Value(v);
    case 'B':
        return Value(v == u"1");
    default:
        // "N" has no payload and lands here. So does a tag without a case of its own, which means
        // that a new tag needs a new case above.
        return Value();
    }
}

class VbFormat : public ::testing::TestWithParam<FormatCase> { };

TEST_P(VbFormat, FormatsAsVb)
{
    EXPECT_EQ(tvn::vbFormat(valueOf(GetParam().value), QString::fromUtf8(GetParam().format)),
        QString::fromUtf8(GetParam().expected));
}

// An m means minutes after an hour or before seconds, otherwise months: in "ee 年 mm 月 dd 日   hh 時
// mm 分" the first mm gives 04 and the second 05. Era years count from the year before the era
// began, so 2009 is 2009 - 1988 = 21 of Heisei; the cases at era borders pin the exact day of
// change. The serial 39904 counts days from 1899-12-30.
const FormatCase kDates[] = {
    { "Slashed", "D:2009-04-01", "yyyy/mm/dd", "2009/04/01" },
    { "Compact", "D:2009-04-01", "yyyymmdd", "20090401" },
    { "YearMonth", "D:2009-04-01", "yyyy/mm", "2009/04" },
    { "YearMonthCompact", "D:2009-04-01", "yyyymm", "200904" },
    { "UpperCaseLetters", "D:2009-04-01", "YYYYMM", "200904" },
    { "FirstOfMonth", "D:2009-04-15", "yyyy/mm/01", "2009/04/01" },
    { "MonthDay", "D:2009-04-01", "mm/dd", "04/01" },
    { "MonthDayShort", "D:2009-04-01", "m/d", "4/1" },
    { "JapaneseMonthDay", "D:2009-04-01", "m月d日", "4月1日" },
    { "TwoDigitYear", "D:2009-04-01", "yymmdd", "090401" },
    { "YearOnly", "D:2009-04-01", "yyyy", "2009" },
    { "HourMinute", "D:2009-04-01 09:05:00", "hh:nn", "09:05" },
    { "MmAfterHourIsMinute", "D:2009-04-01 13:05:00", "hh:mm", "13:05" },
    { "ShortHour", "D:2009-04-01 09:05:00", "h:nn", "9:05" },
    { "SecondsZeroLiteral", "D:2009-04-01 09:05:07", "hh:nn:00", "09:05:00" },
    { "Timestamp", "D:2009-04-01 13:05:09", "yyyymmddhhnnss", "20090401130509" },
    { "ShortTimestamp", "D:2009-04-01 13:05:09", "yymmddhhnnss", "090401130509" },
    { "MmBeforeSecondsIsMinute", "D:2009-04-01 13:05:09", "mmss", "0509" },
    { "MonthAndMinuteInOnePattern", "D:2009-04-01 13:05:00", "ee 年 mm 月 dd 日   hh 時 mm 分",
        "21 年 04 月 01 日   13 時 05 分" },
    { "TwelveHour", "D:2009-04-01 13:05:00", "h:nn AM/PM", "1:05 PM" },
    { "TwelveHourLowerMorning", "D:2009-04-01 00:05:00", "h:nn am/pm", "12:05 am" },
    { "JapaneseAmPm", "D:2009-04-01 13:05:00", "AMPM h:nn", "午後 1:05" },
    { "Weekday", "D:2009-04-01", "aaa", "水" },
    { "WeekdayLong", "D:2009-04-01", "(aaaa)", "(水曜日)" },
    { "WeekdayNumber", "D:2009-04-05", "w", "1" },
    { "QuotedAndEscaped", "D:2009-04-01", "yyyy\"y\"\\m", "2009ym" },
    { "EraFull", "D:2009-04-01", "ggg ee 年 mm 月 dd 日", "平成 21 年 04 月 01 日" },
    { "EraShort", "D:2018-04-01", "gge年m月", "平30年4月" },
    { "EraLetter", "D:2009-04-01", "gee/mm/dd", "H21/04/01" },
    { "EraReiwaFirstDay", "D:2019-05-01", "ggge年m月d日", "令和1年5月1日" },
    { "EraHeiseiLastDay", "D:2019-04-30", "ggge年m月d日", "平成31年4月30日" },
    { "EraShowaLastDay", "D:1989-01-07", "gggee", "昭和64" },
    { "EraHeiseiFirstDay", "D:1989-01-08", "gggee", "平成01" },
    { "EraForCsv", "D:2009-04-01", "geemmdd", "H210401" },
    { "EraYearMonth", "D:2009-04-01", "eemm", "2104" },
    { "EraYearAndCalendarYear", "D:2009-04-01", "geeyymm", "H210904" },
    { "EraBeforeMeiji", "D:1867-12-31", "gee", "" },
    { "DateFromIsoText", "T:2009-04-01 10:30:00", "yyyymm hh:nn", "200904 10:30" },
    { "DateFromSerial", "I:39904", "yyyy/mm/dd", "2009/04/01" },
    { "NonDateTextUnchanged", "T:abc", "yyyy/mm/dd", "abc" },
    { "NullDate", "N", "yyyy/mm/dd", "" },
    { "NamedShortDate", "D:2009-04-01", "Short Date", "2009/04/01" },
    { "NamedLongDate", "D:2009-04-01", "Long Date", "2009年4月1日" },
    { "NamedGeneralDate", "D:2009-04-01 09:05:07", "General Date", "2009/04/01 9:05:07" },
    { "NamedShortTime", "D:2009-04-01 09:05:07", "Short Time", "09:05" },
    { "NamedLongTimeOfTimeOnly", "D:1899-12-30 09:05:07", "Long Time", "9:05:07" },
    { "EmptyFormatDate", "D:2009-04-01", "", "2009/04/01" },
};

// The names read like Dates/VbFormat.FormatsAsVb/Slashed, so one row can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Dates, VbFormat, ::testing::ValuesIn(kDates),
    [](const auto& info) { return std::string(info.param.name); });

// Rounding works on decimal digits, half away from zero: 2.675 is stored as a double slightly
// below that value, yet has to give 2.68. A trailing comma divides by 1000, so 1234567 becomes
// 1234.567 and then 1,235. Sections stand for positive, negative, zero and null; the negative one
// brings its own sign, so -5 under "0;(0)" is (5). The 18-digit integer would lose its last digits
// on a way through double.
const FormatCase kNumbers[] = {
    { "Grouped", "I:1234567", "#,##0", "1,234,567" },
    { "GroupedZero", "I:0", "#,##0", "0" },
    { "GroupedNegativeRounded", "R:-1234.5", "#,##0", "-1,235" },
    { "GroupedWithYen", "I:1500", "#,##0 円", "1,500 円" },
    { "GroupedHashesOnlyZero", "I:0", "#,###", "" },
    { "HalfAwayFromZero", "R:2.5", "0", "3" },
    { "HalfAwayFromZeroNegative", "R:-2.5", "0", "-3" },
    { "DecimalDigitsNotBinary", "R:2.675", "0.00", "2.68" },
    { "DecimalHalfUp", "R:0.125", "0.00", "0.13" },
    { "RoundsToNextPower", "R:9.999", "0.00", "10.00" },
    { "TwoDigits", "I:5", "00", "05" },
    { "TwoDigitsOverflowKept", "I:123", "00", "123" },
    { "ThreeDigits", "I:5", "000", "005" },
    { "TenDigits", "I:12", "0000000000", "0000000012" },
    { "HashesZeroIsEmpty", "I:0", "###", "" },
    { "HashesAge", "I:7", "###", "7" },
    { "HashThenZero", "I:5", "##0", "5" },
    { "HashZeroZero", "I:7", "#00", "07" },
    { "UnitPrice", "R:11.4", "00.00", "11.40" },
    { "NoLeadingZero", "R:0.5", "#.##", ".5" },
    { "OptionalDecimal", "R:1.5", "0.0#", "1.5" },
    { "OptionalDecimalUsed", "R:1.25", "0.0#", "1.25" },
    { "CurrencyExact", "C:1234.5", "#,##0.00", "1,234.50" },
    { "CurrencyHalf", "C:0.125", "0.00", "0.13" },
    { "Percent", "R:0.256", "0.0%", "25.6%" },
    { "ThousandsScale", "I:1234567", "#,##0,", "1,235" },
    { "Scientific", "I:12345", "0.00E+00", "1.23E+04" },
    { "ScientificNegativeExponent", "R:0.000123", "0.00E-00", "1.23E-04" },
    { "NegativeSection", "I:-5", "0;(0)", "(5)" },
    { "ZeroSection", "I:0", "0;(0);ゼロ", "ゼロ" },
    { "NullSection", "N", "0;(0);ゼロ;なし", "なし" },
    { "NullWithoutSection", "N", "0", "" },
    { "NumericText", "T:1,234", "#,##0", "1,234" },
    { "NumericTextPadded", "T:42", "00000", "00042" },
    { "NonNumericTextUnchanged", "T:abc", "0.00", "abc" },
    { "PostalCode", "T:1234567", "000-0000", "123-4567" },
    { "BigIntegerExact", "I:123456789012345678", "#,##0", "123,456,789,012,345,678" },
    { "NamedGeneralNumber", "R:1234.5", "General Number", "1234.5" },
    { "NamedFixed", "R:1234.5", "Fixed", "1234.50" },
    { "NamedStandard", "R:1234.5", "Standard", "1,234.50" },
    { "NamedPercent", "R:0.5", "Percent", "50.00%" },
    { "NamedCurrency", "I:-1234", "Currency", "-¥1,234" },
    { "NamedYesNo", "B:1", "Yes/No", "Yes" },
    { "EmptyFormatDouble", "R:1.5", "", "1.5" },
    { "EmptyFormatCurrency", "C:1500", "", "1500" },
    { "EmptyFormatBool", "B:0", "", "False" },
};

INSTANTIATE_TEST_SUITE_P(Numbers, VbFormat, ::testing::ValuesIn(kNumbers),
    [](const auto& info) { return std::string(info.param.name); });

// Each @ is a place filled with a space when the text is too short: "abc" in five places gets two
// spaces in front, or behind with a leading "!". Longer text is kept whole, and & does not pad.
const FormatCase kTexts[] = {
    { "RightAligned", "T:abc", "@@@@@", "  abc" },
    { "LeftAligned", "T:abc", "!@@@@@", "abc  " },
    { "Upper", "T:abc", ">", "ABC" },
    { "Lower", "T:ABC", "<", "abc" },
    { "NumberAsText", "I:123", "@@@@@", "  123" },
    { "LongerThanPlaces", "T:abcdef", "@@@", "abcdef" },
    { "AmpersandNoPadding", "T:abc", "&&&&&", "abc" },
    { "WithLiteral", "T:1234567", "@@@-@@@@", "123-4567" },
    { "EmptySection", "T:", "@;(なし)", "(なし)" },
};

INSTANTIATE_TEST_SUITE_P(Texts, VbFormat, ::testing::ValuesIn(kTexts),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    const char* text;
    const char* iso; // "" when the text is no date
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.text;
}

class VbDateFromText : public ::testing::TestWithParam<ReadCase> { };

TEST_P(VbDateFromText, Reads)
{
    const auto d = tvn::vbDateFromText(QString::fromUtf8(GetParam().text));
    // A text that is no date becomes a null QString, which compares equal to the empty expected
    // string.
    EXPECT_EQ(d ? d->toIso() : QString(), QString::fromUtf8(GetParam().iso));
}

// Era years run on past the end of the era: H99 is 1988 + 99 = 2087. A time alone falls on day
// zero, 1899-12-30, and toIso leaves out the time for a plain date. A day that does not exist is
// refused, not moved into the next month.
const ReadCase kReads[] = {
    { "Slashed", "2009/04/01", "2009-04-01" },
    { "DashedUnpadded", "2009-4-1", "2009-04-01" },
    { "WithTime", "2009/04/01 10:30", "2009-04-01 10:30:00" },
    { "IsoWithT", "2009-04-01T10:30:15", "2009-04-01 10:30:15" },
    { "Kanji", "2009年4月1日", "2009-04-01" },
    { "EraLetter", "H21/4/1", "2009-04-01" },
    { "EraLetterLowerDots", "h21.04.01", "2009-04-01" },
    { "EraName", "平成21年4月1日", "2009-04-01" },
    { "EraShortName", "平21年4月1日", "2009-04-01" },
    { "Gannen", "令和元年5月1日", "2019-05-01" },
    { "Reiwa", "R1/5/1", "2019-05-01" },
    { "HeiseiAfterItsEnd", "H99/12/31", "2087-12-31" },
    { "TimeOnly", "10:30", "1899-12-30 10:30:00" },
    { "TimeOnlyPm", "9:05:00 PM", "1899-12-30 21:05:00" },
    { "ImpossibleDay", "2009/02/30", "" },
    { "UnknownEra", "X21/4/1", "" },
    { "NotADate", "abc", "" },
    { "Empty", "", "" },
};

INSTANTIATE_TEST_SUITE_P(Texts, VbDateFromText, ::testing::ValuesIn(kReads),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
