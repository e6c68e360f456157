#include "schedule/BrdnEstimate.h"
#include "schedule/ScheduleTables.h"
#include "svccode/Conv2SvcDtl.h"
#include "tests/schedule/EstimateFixture.h"
#include "tests/support/NoFaults.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

Currency cur(const QString& text)
{
    return *Currency::parse(text);
}
Currency cur(const char* text)
{
    return cur(QString::fromLatin1(text));
}

QStringList utf8(std::initializer_list<const char*> rows)
{
    QStringList out;
    for (const char* r : rows)
        out << QString::fromUtf8(r);
    return out;
}

// Lines of the sum: "type lm units".
QList<BrdnLine> brdnLines(std::initializer_list<const char*> rows)
{
    QList<BrdnLine> out;
    for (const char* r : rows) {
        const QStringList cells = QString::fromLatin1(r).split(u' ');
        out << BrdnLine { cells[0], cells[1] == QLatin1String("-") ? QString() : cells[1], cur(cells[2]) };
    }
    return out;
}

struct SumCase {
    const char* name;
    std::initializer_list<const char*> lines;
    const char* limit;
    const char* rate;
    std::initializer_list<const char*> box; // empty: "計算できません"
};

// Unit prices: 11.40 yen for types 13 and 63 (area class 1 from 2015-04),
// 10 for the others.
Currency priceOf(const QString& type)
{
    return type == QLatin1String("13") || type == QLatin1String("63") ? cur("11.4") : cur("10");
}

const SumCase kSumCases[] = {
    // 3264 x 11.40 = 37209.6 -> 37209; benefit 33488.1 -> 33488.
    { "within_limit", { "13 - 816", "13 - 816", "13 - 816", "13 - 816" }, "16692", "90",
        { "支給限度額:  16692単位", "限度内単位数:  3264単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  0単位", "総単位数:  3264単位", "給付率:  90(%)",
            "利用者負担額概算:  3721円" } },
    // Within 5003: cost 57034.2 -> 57034, benefit x 80 % 45627.2 -> 45627;
    // over 1293 x 11.40 = 14740.2 -> 14740 with no benefit.
    { "over_limit_charged_in_full",
        { "63 - 787", "63 - 787", "63 - 787", "63 - 787", "63 - 787", "63 - 787", "63 - 787", "63 - 787" },
        "5003", "80",
        { "支給限度額:  5003単位", "限度内単位数:  5003単位", "限度額超単位数: 1293単位",
            "限度管理対象外単位数:  0単位", "総単位数:  6296単位", "給付率:  80(%)",
            "利用者負担額概算:  26147円" } },
    // Outside management (lm_flg "1" and type 31) never meets the limit but
    // is charged like within-limit units: 13: 1300 x 11.40 = 14820, benefit
    // 13338 -> 1482; 31: 500 x 10 = 5000, benefit 4500 -> 500.
    { "outside_management", { "13 - 1000", "13 1 300", "31 - 500" }, "1000", "90",
        { "支給限度額:  1000単位", "限度内単位数:  1000単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  800単位", "総単位数:  1800単位", "給付率:  90(%)",
            "利用者負担額概算:  1982円" } },
    // The lines of 13 fill the limit before those of 63: 13: 700 -> 7980,
    // benefit 7182 -> 798; 63: 300 within -> 3420, benefit 3078 -> 342, 200
    // over -> 2280.
    { "earlier_type_fills_the_limit_first", { "13 - 700", "63 - 500" }, "1000", "90",
        { "支給限度額:  1000単位", "限度内単位数:  1000単位", "限度額超単位数: 200単位",
            "限度管理対象外単位数:  0単位", "総単位数:  1200単位", "給付率:  90(%)",
            "利用者負担額概算:  3420円" } },
    // Each step truncates toward zero: 333 x 11.40 = 3796.2 -> 3796;
    // benefit x 85 % = 3226.6 -> 3226.
    { "truncation_and_odd_rate", { "13 - 333" }, "16692", "85",
        { "支給限度額:  16692単位", "限度内単位数:  333単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  0単位", "総単位数:  333単位", "給付率:  85(%)",
            "利用者負担額概算:  570円" } },
    // Lines of types that do not count are passed over.
    { "medical_only", { "00 - 1000", "99 - 10" }, "16692", "90", {} },
    { "no_lines", {}, "0", "90", {} },
    // A later type with only 0 units does not hide the units of 13.
    { "later_type_without_units", { "13 - 816", "17 - 0" }, "16692", "90",
        { "支給限度額:  16692単位", "限度内単位数:  816単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  0単位", "総単位数:  816単位", "給付率:  90(%)",
            "利用者負担額概算:  931円" } },
    // No certified level: limit 0, every unit is over it.
    { "no_limit", { "13 - 100" }, "0", "90",
        { "支給限度額:  0単位", "限度内単位数:  0単位", "限度額超単位数: 100単位",
            "限度管理対象外単位数:  0単位", "総単位数:  100単位", "給付率:  90(%)",
            "利用者負担額概算:  1140円" } },
};

class BrdnSum : public testing::TestWithParam<SumCase> { };

TEST_P(BrdnSum, GivesTheSevenLines)
{
    const SumCase& c = GetParam();
    const BrdnEstimate e = SumBrdnEstimate(brdnLines(c.lines), cur(c.limit), cur(c.rate), priceOf);
    if (c.box.size() == 0) {
        EXPECT_FALSE(e.computable());
        return;
    }
    EXPECT_TRUE(e.computable());
    EXPECT_EQ(BrdnEstimateLines(e), utf8(c.box));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrdnSum, testing::ValuesIn(kSumCases),
    [](const testing::TestParamInfo<SumCase>& info) { return std::string(info.param.name); });

TEST(BrdnEstimateText, NumbersHaveABlankForTheSignAndNoNeedlessDecimals)
{
    EXPECT_EQ(SignedNumText(cur("90")), QStringLiteral(" 90"));
    EXPECT_EQ(SignedNumText(cur("0")), QStringLiteral(" 0"));
    EXPECT_EQ(SignedNumText(cur("-3")), QStringLiteral("-3"));
    EXPECT_EQ(SignedNumText(cur("10.5")), QStringLiteral(" 10.5"));
}

// The estimate on a database: a patient with a care level and the month's
// visits as the screen holds them.
class BrdnEstimateDb : public EstimateTest {
protected:
    static ScheduleItem medicalVisit()
    {
        ScheduleItem item;
        item.text = QStringLiteral("看医");
        for (int k = 1; k <= ScheduleItem::SubItemCount; ++k)
            item.sub[k] = QString::number(k % 3);
        item.sub[kSubPvdNo] = P1;
        return item;
    }
    // May 2015 begins on a Friday: day d in lvwDay(d + 3).
    static MonthDays may(std::initializer_list<std::pair<int, ScheduleItem>> items)
    {
        MonthDays days = calendar(2015, 5, 4);
        for (const auto& [day, item] : items)
            days[day + 3].items << item;
        return days;
    }
    QStringList estimate(const ScheduleMonth& m, const MonthDays& days)
    {
        BrdnEstimate e;
        svccode::SvcCdFaults faults;
        EXPECT_TRUE(CalcBrdnEstimate(m, days, e, tvn::test::NoFaults(), &faults));
        EXPECT_TRUE(faults.empty());
        return e.computable() ? BrdnEstimateLines(e) : QStringList { QStringLiteral("計算できません") };
    }
    qint64 rows(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
        return rs->value(0).toInt();
    }
};

TEST_F(BrdnEstimateDb, APlanMonthWithinTheLimit)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    const MonthDays days
        = may({ { 7, careVisit(P1) }, { 14, careVisit(P1) }, { 21, careVisit(P1) }, { 28, careVisit(P1) } });
    // Four visits of 816 units at 11.40 yen (see the sums above).
    EXPECT_EQ(estimate({ 1, 2015, 5, kModePlan }, days),
        utf8({ "支給限度額:  16692単位", "限度内単位数:  3264単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  0単位", "総単位数:  3264単位", "給付率:  90(%)",
            "利用者負担額概算:  3721円" }));
    EXPECT_EQ(lines(SvcDtlTable::TempP, 1).size(), 4) << "the lines stay";
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan")), 0) << "the copy is gone";
    EXPECT_TRUE(messages.asked().isEmpty());
}

// Support level 1 (limit 5003) with a benefit rate of 80 % in the history;
// the level rises to care level 1 on the 15th, so the limit is 16692.
TEST_F(BrdnEstimateDb, TheRateOfTheHistoryAndTheLimitOfARisingLevel)
{
    addCare(1, "12", "2015-04-01", "2015-05-14");
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET ins_rate=80 WHERE pat_id=1"));
    MonthDays days = may({});
    for (int d = 1; d <= 8; ++d)
        days[d + 3].items << careVisit(P1);
    // 8 x 787 = 6296 units of 63 over a limit of 5003 (see the sums above).
    EXPECT_EQ(estimate({ 1, 2015, 5, kModePlan }, days),
        utf8({ "支給限度額:  5003単位", "限度内単位数:  5003単位", "限度額超単位数: 1293単位",
            "限度管理対象外単位数:  0単位", "総単位数:  6296単位", "給付率:  80(%)",
            "利用者負担額概算:  26147円" }));

    addCare(1, "21", "2015-05-15", "2016-03-31");
    days[20 + 3].items << careVisit(P1);
    // 63: 6296 x 11.40 = 71774.4 -> 71774, benefit 57419.2 -> 57419; 13:
    // 816 x 11.40 = 9302.4 -> 9302, benefit 7441.6 -> 7441; both within.
    EXPECT_EQ(estimate({ 1, 2015, 5, kModePlan }, days),
        utf8({ "支給限度額:  16692単位", "限度内単位数:  7112単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  0単位", "総単位数:  7112単位", "給付率:  80(%)",
            "利用者負担額概算:  16216円" }));
}

// Results mode reads its copy from t_svc_result and leaves the stored
// results and another patient's lines alone; the special-area addition
// (15 %, outside the limit management) is charged like the visits.
TEST_F(BrdnEstimateDb, AResultsMonthKeepsWhatIsStored)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    exec(QStringLiteral("UPDATE m_pvd SET sp_area_flg='2' WHERE pvd_no=?"), { P1 });
    addVisit(1, "2015-05-02", "13", "", P1);
    addCare(2, "21", "2015-04-01", "2016-03-31");
    addVisit(2, "2015-05-02", "13", "", P1);
    ASSERT_EQ(svccode::Conv2SvcDtl(2, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, false,
                  SvcDtlTable::TempP, false),
        QString());
    const QStringList otherPatient = lines(SvcDtlTable::TempP, 2);
    ASSERT_FALSE(otherPatient.isEmpty());

    const MonthDays days
        = may({ { 7, careVisit(P1) }, { 14, careVisit(P1) }, { 21, careVisit(P1) }, { 28, careVisit(P1) } });
    // 3264 units and an addition of 3264 x 0.15 = 489.6 -> 490 outside the
    // management: 3754 x 11.40 = 42795.6 -> 42795, benefit 38515.5 -> 38515.
    EXPECT_EQ(estimate({ 1, 2015, 5, kModeResult }, days),
        utf8({ "支給限度額:  16692単位", "限度内単位数:  3264単位", "限度額超単位数: 0単位",
            "限度管理対象外単位数:  490単位", "総単位数:  3754単位", "給付率:  90(%)",
            "利用者負担額概算:  4280円" }));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 2) << "only the stored visits";
    EXPECT_EQ(lines(SvcDtlTable::TempP, 2), otherPatient);
}

TEST_F(BrdnEstimateDb, OnlyMedicalVisitsCannotBeEstimated)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    EXPECT_EQ(
        estimate({ 1, 2015, 5, kModePlan }, may({ { 7, medicalVisit() } })), utf8({ "計算できません" }));
    EXPECT_EQ(estimate({ 1, 2015, 5, kModePlan }, may({})), utf8({ "計算できません" }));
}

// No estimate without the care level or the converted lines: the failure
// is handed back for the screen, not an estimate of nothing.
TEST_F(BrdnEstimateDb, NoEstimateWhenTheCareLevelOrTheLinesCannotBeRead)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    const MonthDays days = may({ { 7, careVisit(P1) } });
    auto expectRefused = [&](const QString& shownFirst) {
        win::ScriptedMessages shown;
        BrdnEstimate e;
        svccode::SvcCdFaults faults;
        db::DbFaults dbFaults;
        EXPECT_FALSE(CalcBrdnEstimate({ 1, 2015, 5, kModePlan }, days, e, dbFaults, &faults));
        EXPECT_TRUE(shown.prompts().isEmpty());
        ASSERT_EQ(dbFaults.size(), 1u);
        EXPECT_TRUE(dbFaults[0].message.startsWith(shownFirst)) << dbFaults[0].message.toStdString();
        EXPECT_EQ(dbFaults[0].style, win::vbOKOnly);
    };
    {
        SCOPED_TRACE("the care level");
        conn->Execute(QStringLiteral("ALTER TABLE m_nurs_stat_hist RENAME TO away"));
        expectRefused(QStringLiteral("要介護度の履歴が読み込めませんでした。"));
        conn->Execute(QStringLiteral("ALTER TABLE away RENAME TO m_nurs_stat_hist"));
    }
    {
        SCOPED_TRACE("the conversion");
        conn->TableDefs()[QStringLiteral("m_pvd")].Fields().Delete(QStringLiteral("reduce13"));
        expectRefused(QString());
    }
}

// The day item's codes: header, then one entry per code.
TEST_F(BrdnEstimateDb, TheCodesOfADayItem)
{
    addCare(1, "12", "2015-04-01", "2016-03-31");
    const DateTime day7 = DateTime::fromDate(QDate(2015, 5, 7));
    const DayItemCodes codes = SvcCdOfDayItem(1, day7, careVisit(P1));
    EXPECT_EQ(codes.title, QStringLiteral("サービスコード"));
    EXPECT_EQ(codes.icon, 0);
    // The stored type 13 stays in the header though the code is of 63.
    EXPECT_EQ(codes.text,
        QStringLiteral("事業所番号=1310000001, SvcType=13,要介護度=12\r\n\r\n631211:予訪看Ⅰ３ / 787/\r\n"));
    // Each code is framed by line breaks of its own, so an empty line stands before every code.
    const DayItemCodes two = SvcCdOfDayItem(1, day7, careVisit(P1, "5=2"));
    const QStringList lines = two.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << two.text.toStdString();
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("631211:"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("633100:"))) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].isEmpty());

    const DayItemCodes medical = SvcCdOfDayItem(1, day7, medicalVisit());
    EXPECT_EQ(medical.text,
        QStringLiteral("事業所番号=1310000001, SvcType=00,要介護度=12\r\n"
                       "#1=1 #2=2 #3=0 #4=1 #5=2 #6=0 #7=1 #8=2 #9=0 #10=1\r\n"
                       "#11=2 #12=0 #13=1310000001 #14=2 #15=0 #16=1 #17=2 #18=0 #19=1 #20=2\r\n"
                       "#21=0 #22=1 #23=2 #24=0 #25=1 #26=2 #27=0 #28=1 #29=2 #30=0\r\n"));

    const DayItemCodes uncertified = SvcCdOfDayItem(1, DateTime::fromDate(QDate(2016, 5, 7)), careVisit(P1));
    EXPECT_EQ(uncertified.icon, win::vbInformation);
    EXPECT_EQ(
        uncertified.text, QStringLiteral("非該当等の理由により、該当するサービスコードが存在しませんでした"));
}

} // namespace
