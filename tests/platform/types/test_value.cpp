#include "platform/types/Value.h"

#include <gtest/gtest.h>

using namespace tvn;

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct Row {
        const char16_t* in;
        double out;
    };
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
    EXPECT_EQ(ValCur(u"1,500").toString(), "1");
    EXPECT_EQ(ValCur(u" 7.5 ").toString(), "7.5");
    EXPECT_EQ(ValCur(u"0.1").raw(), 1000);
}

TEST(DateTimeValue, SerialIsoAndCalendar)
{
    const DateTime d = DateTime::fromDate(QDate(2009, 4, 1));
    EXPECT_DOUBLE_EQ(d.serial(), 39904);
    EXPECT_EQ(DateTime::fromSerial(39904).toIso(), "2009-04-01");
    EXPECT_EQ(DateTime::fromSerial(39904.75).toIso(), "2009-04-01 18:00:00");
    EXPECT_EQ(DateTime::fromSerial(-1.25).toIso(), "1899-12-29 06:00:00");
    EXPECT_DOUBLE_EQ(DateTime::fromSerial(-1.25).serial(), -1.25);
    EXPECT_EQ(DateTime::fromTime(QTime(9, 30)).toIso(), "1899-12-30 09:30:00");
    EXPECT_EQ(DateTime::parse(u"2015/04/01 15:30")->toIso(), "2015-04-01 15:30:00");
    EXPECT_FALSE(DateTime::parse(u"2015-02-30"));
    EXPECT_FALSE(DateTime::parse(u"20150401"));
    EXPECT_EQ(DateTime::fromDate(QDate(2009, 1, 31)).addMonths(1).toIso(), "2009-02-28");
    EXPECT_LT(DateTime::parse(u"2009-04-01")->toIso(), DateTime::parse(u"2009-04-01 00:00:01")->toIso());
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
    EXPECT_EQ(Value(2.5).toInt(), 2);
    EXPECT_EQ(Value(3.5).toInt(), 4);
    EXPECT_EQ(Value(true).toDouble(), -1);
    EXPECT_EQ(Value(u"2009/04/01").toDate()->toIso(), "2009-04-01");
    EXPECT_FALSE(Value().toDate());
}
