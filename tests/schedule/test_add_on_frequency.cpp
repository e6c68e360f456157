#include "schedule/AddOnFrequency.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// A visit of kind text with the detail values given (dtl number, value).
ScheduleItem visit(const char16_t* text, std::initializer_list<std::pair<int, const char*>> details)
{
    ScheduleItem item;
    item.text = q(text);
    for (const auto& [n, v] : details)
        SetDtlValue(item, n, QString::fromLatin1(v));
    return item;
}

// April 2019: the 1st is a Monday and stands in list 1; Sundays are the 7th,
// 14th, 21st and 28th.
MonthDays april()
{
    return calendar(2019, 4, 1);
}

void add(MonthDays& days, int day, const ScheduleItem& item, int times = 1)
{
    for (int i = 0; i < times; ++i)
        days[std::size_t(day)].items << item;
}

const QDate kApril(2019, 4, 1);

} // namespace

TEST(AddOnFrequency, TherapistVisitsOfOneDay)
{
    MonthDays days = april();
    const ScheduleItem pt = visit(u"看介", { { 1, "1" }, { 2, "3" }, { 15, "" } });
    add(days, 2, pt, 3);
    add(days, 3, pt, 2);
    add(days, 3, visit(u"看介", { { 2, "1" } })); // a nurse's visit is not counted and keeps dtl15
    add(days, 4, pt);
    const AddOnFrequencyResult r = CheckAddOnFrequency(days, kApril);
    for (const ScheduleItem& item : r.days[2].items)
        EXPECT_EQ(DtlValue(item, 15), q(u"2"));
    EXPECT_EQ(DtlValue(r.days[3].items[0], 15), q(u"1"));
    EXPECT_EQ(DtlValue(r.days[3].items[1], 15), q(u"1"));
    EXPECT_EQ(DtlValue(r.days[3].items[2], 15), QString());
    EXPECT_EQ(DtlValue(r.days[4].items[0], 15), q(u"1"));
    EXPECT_FALSE(r.broken());
}

TEST(AddOnFrequency, TherapistVisitsOfOneWeek)
{
    const ScheduleItem pt = visit(u"訪問看護(介護保険)", { { 2, "3" } });
    const QString rule = q(u"■PT/OTは週6回まで");
    // Sunday 7th to Saturday 13th: six visits pass, seven break the rule once.
    MonthDays six = april();
    for (int day = 7; day <= 12; ++day)
        add(six, day, pt);
    add(six, 14, pt); // the next week
    EXPECT_FALSE(CheckAddOnFrequency(six, kApril).broken());
    MonthDays nine = six;
    add(nine, 13, pt, 3);
    EXPECT_EQ(CheckAddOnFrequency(nine, kApril).care, QStringList { rule });
    // The week of the 1st began in March: only its days in April count.
    MonthDays first = april();
    for (int day = 1; day <= 6; ++day)
        add(first, day, pt);
    add(first, 7, pt);
    EXPECT_FALSE(CheckAddOnFrequency(first, kApril).broken());
}

TEST(AddOnFrequency, MonthlyRulesOfTheCareInsurance)
{
    const ScheduleItem firstVisit = visit(u"看介", { { 11, "2" } });
    MonthDays two = april();
    add(two, 3, firstVisit);
    add(two, 20, firstVisit, 2);
    EXPECT_EQ(CheckAddOnFrequency(two, kApril).care, QStringList { q(u"■初回加算：月1回まで") });

    MonthDays mixed = april();
    add(mixed, 3, firstVisit);
    add(mixed, 5, visit(u"看介", { { 12, "2" }, { 6, "2" } }));
    add(mixed, 6, visit(u"看介", { { 12, "2" }, { 6, "3" }, { 13, "2" } }));
    add(mixed, 8, visit(u"看介", { { 13, "2" } }));
    EXPECT_EQ(CheckAddOnFrequency(mixed, kApril).care,
        (QStringList { q(u"■介護・看護連携強化加算：月1回まで"),
            q(u"■初回加算と退院時共同指導加算は同月内に併算定できません。"),
            q(u"■特別管理加算(Ⅰ)と(Ⅱ)は同月内に併算定できません。"),
            q(u"■退院時共同指導加算：月1回まで (※状況により月2回まで)") }));
}

TEST(AddOnFrequency, RulesOfTheMedicalInsurance)
{
    MonthDays conferences = april();
    const ScheduleItem conference = visit(u"看医", { { 15, "2" } });
    add(conferences, 2, conference, 2);
    EXPECT_FALSE(CheckAddOnFrequency(conferences, kApril).broken());
    add(conferences, 30, conference);
    EXPECT_EQ(CheckAddOnFrequency(conferences, kApril).medical,
        QStringList { q(u"■緊急時等カンファレンス加算：月2回まで") });

    MonthDays many = april();
    add(many, 2, visit(u"看医", { { 14, "2" }, { 12, "2" }, { 3, "3" }, { 2, "1" } }));
    add(many, 9, visit(u"看医", { { 14, "2" }, { 12, "2" }, { 3, "3" }, { 2, "1" } }));
    add(many, 10, visit(u"看医", { { 3, "3" }, { 2, "3" } }), 2);
    EXPECT_EQ(CheckAddOnFrequency(many, kApril).medical,
        (QStringList { q(u"■在宅患者連携指導加算：月1回まで"),
            q(u"■退院時共同指導加算：月1回まで (※状況により2回まで算定可能)"),
            q(u"■専門の研修を受けた看護師による基本療養費(Ⅰ)：月1回まで"),
            q(u"■専門の研修を受けた看護師による基本療養費(Ⅲ)：月1回まで") }));
}

TEST(AddOnFrequency, LongVisitsByWeekAndMonth)
{
    const ScheduleItem longVisit = visit(u"看医", { { 6, "2" } });
    MonthDays apart = april();
    add(apart, 13, longVisit); // Saturday
    add(apart, 14, longVisit); // Sunday: a new week
    EXPECT_FALSE(CheckAddOnFrequency(apart, kApril).broken());

    MonthDays sameWeek = april();
    add(sameWeek, 8, longVisit);
    add(sameWeek, 12, longVisit);
    EXPECT_EQ(CheckAddOnFrequency(sameWeek, kApril).medical,
        QStringList { q(
            u"■長時間訪問看護加算：週1回まで(ただし、15歳未満の超重症児又は準超重症児の場合は週3日まで)") });
    // March 2012: the 1st is a Thursday in list 4.
    MonthDays march = calendar(2012, 3, 4);
    add(march, 5, longVisit);
    add(march, 6, longVisit);
    EXPECT_EQ(CheckAddOnFrequency(march, QDate(2012, 3, 1)).medical,
        QStringList { q(u"■長時間訪問看護加算：週1回まで") });
}

TEST(AddOnFrequency, TerminalCareUnderBothInsurancesAndWhatIsNotCounted)
{
    MonthDays days = april();
    add(days, 3, visit(u"看介", { { 7, "2" } }));
    add(days, 25, visit(u"看医", { { 18, "2" } }));
    // Items without a fixed day, other kinds and blank cells are never counted.
    add(days, kNoDayList, visit(u"看介", { { 11, "2" } }), 2);
    add(days, 5, visit(u"訪介", { { 11, "2" } }), 2);
    add(days, 35, visit(u"看介", { { 11, "2" } }), 2);
    const AddOnFrequencyResult r = CheckAddOnFrequency(days, kApril);
    const QString both = q(u"■医療と介護の両方でターミナルケアを算定することはできません。");
    EXPECT_EQ(r.medical, QStringList { both });
    EXPECT_EQ(r.care, QStringList { both });
    EXPECT_EQ(AddOnFrequencyQuestion(r),
        q(u"以下の設定内容に問題があります。このまま登録してよろしいですか？\n\n[医療]\n") + both
            + q(u"\n[介護]\n") + both);

    AddOnFrequencyResult careOnly;
    careOnly.care = QStringList { q(u"■初回加算：月1回まで"), q(u"■PT/OTは週6回まで") };
    EXPECT_EQ(AddOnFrequencyQuestion(careOnly),
        q(u"以下の設定内容に問題があります。このまま登録してよろしいですか？\n\n[介護]"
          u"\n■初回加算：月1回まで\n■PT/OTは週6回まで"));
}
