/*
 * Pins down small helpers for building SQL text, turning screen values into database values,
 * taking paths apart, computing period ends and coding base-62 digits. The functions are checked
 * one by one with literal inputs and need no database. Many rows record edge results that callers
 * may depend on, such as zero becoming Null or a number ending at its first comma.
 */
#include "common/DbHelpers.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {
// Dereferences the parse result unchecked, so the text must be a valid amount.
Value amount(const char* s)
{
    return Value(*Currency::parse(QString::fromLatin1(s)));
}
DateTime day(int y, int m, int d)
{
    return DateTime::fromDate(QDate(y, m, d));
}
}

TEST(SqlText, DateLiteralsAndWhere)
{
    const DateTime t = DateTime::fromDateTime(QDate(2015, 4, 1), QTime(15, 30));
    // The time of day is dropped. The second argument leaves out the # marks, and a value that is
    // no date gives empty text.
    EXPECT_EQ(SqlDate(t), "#2015/04/01#");
    EXPECT_EQ(SqlDate(t, true), "2015/04/01");
    EXPECT_EQ(SqlDate(Value()), "");
    EXPECT_EQ(SqlDate(Value(u"abc")), "");

    // The first call writes WHERE and sets the flag; later calls see it and write AND. The
    // parentheses keep an OR inside one condition from spreading to its neighbours.
    bool started = false;
    QString sql = QStringLiteral("SELECT * FROM t");
    for (const char* c : { "a", "b", "c" })
        AddWhereCond(started, sql, QString::fromLatin1(c));
    EXPECT_EQ(sql, "SELECT * FROM t WHERE (a) AND (b) AND (c)");
    EXPECT_TRUE(started);
}

TEST(DatabaseValues, EmptyAndZeroBecomeNull)
{
    struct Row {
        const char* name;
        Value in;
        Value out;
    };
    // Text is read up to the first character that does not belong to a number, so "1,500" gives 1
    // and "abc" gives 0, which becomes Null. Fractions are kept to four places, and a date passes
    // through unchanged.
    const Row num[] = {
        { "empty text", Value(u""), Value() },
        { "text 0", Value(u"0"), Value() },
        { "text abc", Value(u"abc"), Value() },
        { "yes/no", Value(true), Value() },
        { "null", Value(), Value() },
        { "12abc", Value(u"12abc"), amount("12") },
        { "1,500", Value(u"1,500"), amount("1") },
        { "3.14159", Value(3.14159), amount("3.1416") },
        { "date", Value(day(2009, 4, 1)), Value(day(2009, 4, 1)) },
    };
    for (const auto& r : num)
        EXPECT_EQ(NumToDbValue(r.in), r.out) << r.name;

    EXPECT_EQ(StrToDbValue(Value(u"")), Value());
    EXPECT_EQ(StrToDbValue(Value(0)), Value());
    // A blank is not empty text and is kept.
    EXPECT_EQ(StrToDbValue(Value(u" ")), Value(u" "));
    EXPECT_EQ(StrToDbValue(Value(5)), amount("5"));
    EXPECT_EQ(CurToDbValue(Currency()), Value());
    EXPECT_EQ(CurToDbValue(*Currency::parse(u"-1.5")), amount("-1.5"));
    EXPECT_EQ(NzCur(Value()), Currency());
    EXPECT_EQ(NzCur(Value(u"1,234")).toString(), "1");
    EXPECT_EQ(NzCur(Value(u" 7.5 ")).toString(), "7.5");
    EXPECT_THROW(NumToDbValue(Value(u"1e30")), std::overflow_error);
}

TEST(DatabaseValues, RoundCurHalfAwayFromZero)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // The last row also makes sure that no "-0" is produced.
    for (const Row& r :
        { Row { "2.5", "3" }, { "-2.5", "-3" }, { "2.4999", "2" }, { "0.5", "1" }, { "-0.4999", "0" } })
        EXPECT_EQ(RoundCur(*Currency::parse(QString::fromLatin1(r.in))).toString(), r.out) << r.in;
}

TEST(FilePaths, SplitAndJoin)
{
    EXPECT_EQ(JoinPath("/data", "a.tvn"), "/data/a.tvn");
    EXPECT_EQ(JoinPath("/data/", "a.tvn"), "/data/a.tvn");
    EXPECT_EQ(JoinPath("C:\\data\\", "a.tvn"), "C:\\data\\a.tvn");
    EXPECT_EQ(JoinPath("", "a.tvn"), "a.tvn");
    EXPECT_EQ(GetFileNamePart("C:\\dir\\file.b00"), "file.b00");
    EXPECT_EQ(GetFileNamePart("/dir/file.b00"), "file.b00");
    // A drive colon ends the directory part just as a slash does.
    EXPECT_EQ(GetFileNamePart("A:file"), "file");
    EXPECT_EQ(GetFileNamePart("file"), "file");
    // Dots in directory names do not start an extension; only the last dot of the file name does.
    EXPECT_EQ(GetFileExt("C:\\dir.x\\file"), "");
    EXPECT_EQ(GetFileExt("/dir.x/file"), "");
    EXPECT_EQ(GetFileExt("a.tar.lzh"), "lzh");
    EXPECT_EQ(RemoveFileExt("a.tar.lzh"), "a.tar");
    EXPECT_EQ(RemoveFileExt(".profile"), "");
    EXPECT_EQ(RemoveFileExt("/dir.x/file"), "/dir.x/file");
}

TEST(Periods, EndDate)
{
    struct Row {
        QDate start;
        int months;
        QDate end;
    };
    // The end is the day before the same day in the later month: 28 February plus one month is 28
    // March, so 27 March. When that month has no such day, its last day is the end and nothing is
    // taken off: 31 January gives 28 February.
    const Row rows[] = {
        { { 2009, 4, 1 }, 1, { 2009, 4, 30 } },
        { { 2009, 2, 28 }, 1, { 2009, 3, 27 } },
        { { 2009, 1, 31 }, 1, { 2009, 2, 28 } },
        { { 2009, 3, 31 }, 1, { 2009, 4, 30 } },
        { { 2009, 1, 30 }, 6, { 2009, 7, 29 } },
        { { 2008, 1, 30 }, 1, { 2008, 2, 29 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ(GetPeriodEndDate(r.start, r.months), r.end) << r.start.toString(Qt::ISODate).toStdString();
}

TEST(Base62, Digits)
{
    EXPECT_EQ(EncodeB62Digit(0), "0");
    EXPECT_EQ(EncodeB62Digit(35), "Z");
    EXPECT_EQ(EncodeB62Digit(61), "z");
    EXPECT_EQ(EncodeB62Digit(62), "");
    EXPECT_EQ(EncodeB62Digit(-1), "");
    for (int n = 0; n < 62; ++n)
        EXPECT_EQ(DecodeB62Digit(EncodeB62Digit(n)), n);
    // Only the first character is read. Empty or foreign characters give 0, which cannot be told
    // apart from the digit "0".
    EXPECT_EQ(DecodeB62Digit("z9"), 61);
    EXPECT_EQ(DecodeB62Digit(""), 0);
    EXPECT_EQ(DecodeB62Digit(QStringLiteral("１")), 0);
}
