/*
 * Checks how dates are written in the Japanese era calendar, mostly through tables of pattern,
 * date and expected text. FormatWareki fills in a whole pattern, first reading text values as
 * dates where it can, while WarekiPart gives the value of a single era token. The rows sit close
 * to the days on which eras change, where an error of one day would show.
 */
#include "common/Wareki.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {

// Wraps a plain calendar day as the Value that WarekiPart takes.
Value date(int y, int m, int d)
{
    return Value(DateTime::fromDate(QDate(y, m, d)));
}

} // namespace

// Runs of a letter are read as one token: g gives the Latin letter, gg the first kanji, ggg the
// full era name, e the plain year and ee the year in two digits. Thus "geeyymm" in March 2026
// gives R, 08, 26, 03.
TEST(FormatWareki, PatternsTheCallersUse)
{
    // The era year is the year minus the era's first year plus one: 2026 - 2019 + 1 = 8. The era
    // turns on a day, not at New Year, so 1989-01-07 is still 昭和64 and the next day is 平成1.
    struct Row {
        const char* pattern;
        QDate date;
        const char* expected;
    } rows[] = {
        { "gge年m月", QDate(2018, 4, 1), "平30年4月" },
        { "gge年mm月", QDate(2019, 2, 1), "平31年02月" },
        { "gge年mm月", QDate(2019, 5, 1), "令1年05月" },
        { "gg", QDate(1950, 3, 3), "昭" },
        { "gg", QDate(2020, 3, 3), "令" },
        { "g", QDate(1911, 1, 1), "M" },
        { "ggg", QDate(1920, 1, 1), "大正" },
        { "GGG", QDate(2018, 4, 1), "平成" },
        { "ggge", QDate(1989, 1, 8), "平成1" },
        { "ggge", QDate(1989, 1, 7), "昭和64" },
        { "ggge", QDate(1926, 12, 24), "大正15" },
        { "ggge", QDate(1926, 12, 25), "昭和1" },
        { "ggge", QDate(2019, 4, 30), "平成31" },
        { "ggge", QDate(2019, 5, 1), "令和1" },
        { "ggge", QDate(2020, 1, 1), "令和2" },
        { "ggge", QDate(2026, 12, 13), "令和8" },
        { "ggg ee年mm月", QDate(2018, 4, 1), "平成 30年04月" },
        { "ggge年m月分", QDate(2026, 12, 1), "令和8年12月分" },
        { "ggge年mm月分請求", QDate(2026, 1, 1), "令和8年01月分請求" },
        { "gggee年mm月dd日", QDate(2019, 5, 1), "令和01年05月01日" },
        { "gggee年mm月分", QDate(2019, 4, 1), "平成31年04月分" },
        { "gggee年m月", QDate(2021, 7, 9), "令和03年7月" },
        { "gggee/mm/dd", QDate(2024, 2, 29), "令和06/02/29" },
        { "ggge年m月d日", QDate(2019, 5, 1), "令和1年5月1日" },
        { "ggg e年m月", QDate(2023, 10, 5), "令和 5年10月" },
        { "ggg ee 年 mm 月 dd 日", QDate(1975, 6, 7), "昭和 50 年 06 月 07 日" },
        { "ggg ee 年 mm 月 dd 日（aaa）", QDate(2026, 12, 13), "令和 08 年 12 月 13 日（日）" },
        { "ggg ee 年 mm 月分", QDate(2019, 5, 1), "令和 01 年 05 月分" },
        { "gee年mm月", QDate(2019, 4, 30), "H31年04月" },
        { "gee/mm/dd", QDate(2019, 5, 1), "R01/05/01" },
        { "gg ee/mm/dd", QDate(1930, 1, 2), "昭 05/01/02" },
        { "g ee/mm/dd", QDate(2022, 11, 3), "R 04/11/03" },
        { "geemmdd", QDate(2019, 5, 1), "R010501" },
        { "geemm", QDate(2019, 4, 1), "H3104" },
        { "geeyymm", QDate(2026, 3, 1), "R082603" },
        { "eemm", QDate(2026, 3, 1), "0803" },
        { "e", QDate(2019, 5, 1), "1" },
        { "yyyy/mm/dd", QDate(2019, 5, 1), "2019/05/01" },
        { "", QDate(2019, 5, 1), "" },
    };
    // The rows share one assertion, so the pattern and date are printed to tell which row failed.
    for (const Row& r : rows)
        EXPECT_EQ(FormatWareki(Value(DateTime::fromDate(r.date)), QString::fromUtf8(r.pattern)),
            QString::fromUtf8(r.expected))
            << r.pattern << " " << r.date.toString(Qt::ISODate).toStdString();
}

TEST(FormatWareki, ValuesThatAreNoDate)
{
    // An empty value gives empty text, whereas text that can't be read as a date comes back
    // unchanged, without the pattern.
    EXPECT_EQ(FormatWareki(Value(), "gge年m月"), "");
    EXPECT_EQ(FormatWareki(Value("abc"), "gge年m月"), "abc");
    EXPECT_EQ(FormatWareki(Value(""), "gge年m月"), "");
    // Texts that read as dates are dates, in either calendar and any era.
    EXPECT_EQ(FormatWareki(Value("2019/05/01"), "ggge年m月d日"), QString::fromUtf8("令和1年5月1日"));
    // Input may use 元 for year 1, a small era letter, or dots. The year is converted first and the
    // era chosen again from the date: H31/5/1 is 1989 + 31 - 1 = 2019, and 1 May 2019 is written
    // as 令和1.
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        { "令和元年5月1日", "令和1年5月1日" },
        { "R1/5/1", "令和1年5月1日" },
        { "r08.12.13", "令和8年12月13日" },
        { "平成31年4月30日", "平成31年4月30日" },
        { "H31/5/1", "令和1年5月1日" },
        { "S64/1/7", "昭和64年1月7日" },
        { "大正15年12月24日", "大正15年12月24日" },
        { "M45/7/29", "明治45年7月29日" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(
            FormatWareki(Value(QString::fromUtf8(r.text)), "ggge年m月d日"), QString::fromUtf8(r.expected))
            << r.text;
    // The time of a date value reaches the pieces between the tokens.
    const Value visit(DateTime::fromDateTime(QDate(2026, 12, 13), QTime(9, 5)));
    // Minutes are nn, because mm is already the month; both time parts are padded to two digits.
    EXPECT_EQ(FormatWareki(visit, "ggg ee 年 mm 月 dd 日 hh 時 nn 分"),
        QString::fromUtf8("令和 08 年 12 月 13 日 09 時 05 分"));
}

TEST(FormatWareki, WarekiPartGivesOneToken)
{
    // Capital letters work as small ones do, here and for EE below.
    EXPECT_EQ(WarekiPart(date(2019, 5, 1), "GGG"), QString::fromUtf8("令和"));
    EXPECT_EQ(WarekiPart(date(2019, 5, 1), "gg"), QString::fromUtf8("令"));
    EXPECT_EQ(WarekiPart(date(2019, 5, 1), "g"), "R");
    EXPECT_EQ(WarekiPart(date(2019, 5, 1), "EE"), "01");
    EXPECT_EQ(WarekiPart(date(2019, 5, 1), "e"), "1");
    // A token that isn't part of the era calendar gives "", not the Gregorian year.
    EXPECT_EQ(WarekiPart(date(2019, 5, 1), "yyyy"), "");
    EXPECT_EQ(WarekiPart(date(1867, 12, 31), "ggg"), ""); // before the first era
    EXPECT_EQ(WarekiPart(Value(), "ggg"), "");
}
