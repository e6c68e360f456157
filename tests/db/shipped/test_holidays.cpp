/*
 * Checks the computed Japanese days off against dates from years in which the law changed, then
 * the rule parser, then the data file the build produces. Two small helpers turn the list for a
 * year into a yes or no for one date and into a comma-joined string for a month. The file test
 * reads through the same profile reader as the schedule screen and finally compares the whole file
 * with what the current rules generate.
 */
#include "db/ShippedHolidays.h"
#include "platform/win/Profile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tvn;
using namespace tvn::db;

namespace {

// The days are joined in the order the list has them, without sorting, so comparing the string
// also checks that order. A month without days off gives an empty string.
QString days(int year, int month)
{
    QStringList out;
    for (const QDate& d : japaneseHolidays(year))
        if (d.month() == month)
            out << QString::number(d.day());
    return out.join(u',');
}

bool isDayOff(const QDate& d)
{
    return japaneseHolidays(d.year()).contains(d);
}

TEST(Holidays, KnownDaysOff)
{
    struct Case {
        const char* date;
        bool off;
        const char* why;
    };
    // Two rules need neighbouring dates to follow. In 2008 May 4 was a Sunday and May 5 a holiday
    // too, so the substitute lands on May 6. In 2009 September 21 and 23 were holidays, which
    // makes the 22nd between them a day off.
    const Case cases[] = {
        { "2000-01-10", true, "成人の日 on the second Monday from 2000" },
        { "2000-01-15", false, "成人の日 left the 15th" },
        { "2006-01-02", true, "substitute for New Year on a Sunday" },
        { "2003-05-04", false, "before 2007 a Sunday between two holidays stays a Sunday" },
        { "2008-05-06", true, "from 2007 the substitute moves past the next holidays" },
        { "2009-09-22", true, "citizens' holiday between 敬老の日 and 秋分の日" },
        { "2015-09-21", true, "敬老の日" },
        { "2015-09-22", true, "citizens' holiday" },
        { "2015-09-23", true, "秋分の日" },
        { "2016-08-11", true, "山の日 from 2016" },
        { "2015-08-11", false, "no 山の日 before 2016" },
        { "2018-12-24", true, "substitute for 天皇誕生日 on a Sunday" },
        { "2019-12-23", false, "天皇誕生日 left 12-23" },
        { "2019-10-14", true, "体育の日" },
        { "2019-10-22", true, "即位礼正殿の儀" },
        { "2020-02-24", true, "substitute for 天皇誕生日 2-23 on a Sunday" },
        { "2020-05-06", true, "substitute for 憲法記念日 on a Sunday" },
        { "2020-07-20", false, "海の日 moved for the Olympics" },
        { "2020-07-23", true, "海の日 2020" },
        { "2020-07-24", true, "スポーツの日 2020" },
        { "2020-08-10", true, "山の日 2020" },
        { "2020-08-11", false, "山の日 moved" },
        { "2020-10-12", false, "スポーツの日 moved" },
        { "2021-07-19", false, "海の日 moved again" },
        { "2021-07-22", true, "海の日 2021" },
        { "2021-07-23", true, "スポーツの日 2021" },
        { "2021-08-08", true, "山の日 2021" },
        { "2021-08-09", true, "substitute for 山の日 on a Sunday" },
        { "2021-10-11", false, "スポーツの日 moved" },
        { "2022-10-10", true, "スポーツの日 back on the second Monday" },
        { "2026-09-22", true, "citizens' holiday" },
        { "2030-03-20", true, "春分の日" },
        { "2030-03-21", false, "not 春分の日" },
        { "2030-09-23", true, "秋分の日" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDayOff(QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate)), c.off)
            << c.date << " " << c.why;
}

TEST(Holidays, WholeYearsOfTheChanges)
{
    // May 1 was a holiday in 2019 only for that year, so April 30 and May 2 each fall between two
    // holidays. May 5 was a Sunday, which adds May 6.
    EXPECT_EQ(days(2019, 4), QStringLiteral("29,30"));
    EXPECT_EQ(days(2019, 5), QStringLiteral("1,2,3,4,5,6"));
    // One string for each month, January first, hence the m - 1 below. An empty string is a month
    // without days off.
    const char* const y2019[]
        = { "1,14", "11", "21", "29,30", "1,2,3,4,5,6", "", "15", "11,12", "16,23", "14,22", "3,4,23", "" };
    const char* const y2020[]
        = { "1,13", "11,23,24", "20", "29", "3,4,5,6", "", "23,24", "10", "21,22", "", "3,23", "" };
    const char* const y2021[]
        = { "1,11", "11,23", "20", "29", "3,4,5", "", "22,23", "8,9", "20,23", "", "3,23", "" };
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(days(2019, m), QString::fromLatin1(y2019[m - 1])) << "2019-" << m;
        EXPECT_EQ(days(2020, m), QString::fromLatin1(y2020[m - 1])) << "2020-" << m;
        EXPECT_EQ(days(2021, m), QString::fromLatin1(y2021[m - 1])) << "2021-" << m;
    }
}

TEST(Holidays, YearsWithoutEquinoxFormulaAreRefused)
{
    // Such a year must throw; a list that silently lacked the equinox days would look complete.
    EXPECT_THROW(japaneseHolidays(1979), std::invalid_argument);
    EXPECT_THROW(japaneseHolidays(2100), std::invalid_argument);
}

TEST(Holidays, FaultyRuleNamesItsLine)
{
    const QByteArray header = "# note\nname\trule\tmonth\tday\tfrom\tto\n";
    // In turn: an unknown rule word, a date that does not exist, a monday rule with 5 in the day
    // column, a first year after the last, and a line with too few columns.
    for (const char* bad : { "X\tweekly\t1\t1\t2000\t2000\n", "X\tdate\t2\t30\t2000\t2000\n",
             "X\tmonday\t1\t5\t2000\t2000\n", "X\tdate\t1\t1\t2001\t2000\n", "X\tdate\t1\n" }) {
        try {
            parseHolidayRules(header + bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
        }
    }
    // The same header with a sound rule is accepted, so the errors above come from the rule lines
    // alone.
    EXPECT_EQ(parseHolidayRules(header + "X\tdate\t1\t1\t2000\t2000\n").size(), 1);
}

// The build writes the file beside the program; the schedule screen reads it
// with the profile-string reader.
TEST(HolidayFile, BesideTheProgramAsTheScreenReadsIt)
{
    const QString file = QStringLiteral(TVN_BIN_DIR "/nholiday.dat");
    ASSERT_TRUE(QFile::exists(file));
    // Sections are years and keys are months without a leading zero. The default "-" cannot be a
    // list of days, so it marks a key that is absent.
    auto read = [&](const char* section, const char* key) {
        return win::GetPrivateProfileString(
            QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("-"), 255, file);
    };
    EXPECT_EQ(read("2019", "5"), QStringLiteral("1,2,3,4,5,6"));
    EXPECT_EQ(read("2019", "4"), QStringLiteral("29,30"));
    EXPECT_EQ(read("2000", "1"), QStringLiteral("1,10"));
    EXPECT_EQ(read("2030", "9"), QStringLiteral("16,23"));
    // A month without days off has no key; the years end where the file ends.
    EXPECT_EQ(read("2019", "6"), QStringLiteral("-"));
    EXPECT_EQ(read("1999", "1"), QStringLiteral("-"));
    EXPECT_EQ(read("2031", "1"), QStringLiteral("-"));
    // The file is the one the current rules make.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a file left over from older rules fails, as does a difference in
    // line endings alone.
    EXPECT_EQ(f.readAll(), holidayFileText(kHolidayFileFirstYear, kHolidayFileLastYear));
}

} // namespace
