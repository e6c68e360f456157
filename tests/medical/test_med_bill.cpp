/*
 * Tests the monthly medical receipts of a patient at an office, first in memory and then on a
 * database. A collection is set to a patient, month and office, filled from stored rows, then
 * split into one receipt per insurance period, and lines reach a receipt directly or through the
 * date they belong to. Amounts are only as fresh as the last CalcKingaku, so tests call it after
 * changing lines or the cap. The database tests share one fixture and check both the objects and
 * the raw rows, because saving a month and saving a single receipt treat ids and numbers
 * differently.
 */
#include "masters/clsMedIns.h"
#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

// The parse result is dereferenced straight away, so the text has to be a valid number. Text is
// used because it carries fractions such as 1234.56 exactly.
Currency amount(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// A receipt of patient 1's May 2024 at office "1371234567", not stored.
MedBillHeaderPtr newReceipt(clsMedBillForPatHeaderCollection& month)
{
    month.InitClass(1, day(2024, 5, 1), QStringLiteral("1371234567"));
    return month.GetNewHeader();
}

// The list number also decides the flag for lines outside the insurance, so the two cannot
// disagree. The tax is taken as given for the whole line and is not part of the line's amount:
// 1,050 yen times 3 is stored as 3,150, with 252 passed beside it. The returned pointer is the
// receipt's own line, so a test can change it afterwards.
MedBillDetailPtr addLine(clsMedBillForPatHeader& r, int list, const char* name, Currency price, int quantity,
    bool taxed = false, Currency tax = {})
{
    MedBillDetailPtr line = r.AddNewDetail(list);
    line->SetValues(0, list == kHokengaiLines, QString::fromUtf8(name), price, yen(quantity),
        price * quantity, taxed, tax);
    return line;
}

} // namespace

// The share is the insured total times the burden, rounded to tens, then limited by the cap. Lines
// outside the insurance are the same in each case, so only the share moves the grand total.
TEST(MedBillAmounts, ThePatientShareFollowsTheBurdenAndTheCap)
{
    struct Case {
        const char* name;
        const char* futan;
        // A null value means no cap at all, while 0 is a real cap that brings the share down to
        // nothing.
        Value cap;
        QList<std::pair<const char*, int>> lines; // amount, quantity 1
        std::int64_t share;
    };
    // Rounding adds 5 and then cuts the last digit toward zero. 12,345 at 3割 is 3,703.5, plus 5 is
    // 3,708.5, which gives 3,700. For -1,234 the sum is -1,229, and cutting toward zero gives
    // -1,220 rather than -1,230.
    const Case cases[] = {
        { "ThirtyPercent", "3割", {}, { { "44400", 1 }, { "13100", 1 } }, 17250 },
        { "TenPercent", "1割", {}, { { "57500", 1 } }, 5750 },
        { "TenPercentCapped", "1割", Value(5000), { { "57500", 1 } }, 5000 },
        { "HalfATenRoundsUp", "3割", {}, { { "12345", 1 } }, 3700 },
        { "TenPercentOfAnOddTotal", "1割", {}, { { "12345", 1 } }, 1230 },
        { "FractionRoundsToTens", "10割", {}, { { "1234.56", 1 } }, 1230 },
        { "FiveUp", "10割", {}, { { "1235", 1 } }, 1240 },
        { "NegativeAsTheRuleSays", "10割", {}, { { "-1234", 1 } }, -1220 },
        { "NoBurdenNoCap", "", {}, { { "57500", 1 } }, 0 },
        // Loaded without an insurance period: the whole total, under the cap.
        { "NoBurdenWithCap", "", Value(QStringLiteral("20000")), { { "57500", 1 } }, 20000 },
        { "NoBurdenWithCapAboveTheTotal", "", Value(QStringLiteral("90000")), { { "57500", 1 } }, 57500 },
        { "CapOfZero", "3割", Value(QStringLiteral("0")), { { "57500", 1 } }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsMedBillForPatHeaderCollection month;
        const MedBillHeaderPtr r = newReceipt(month);
        r->MBH_Futan = QString::fromUtf8(c.futan);
        r->setMBH_JikoFutan(c.cap);
        for (const auto& [price, quantity] : c.lines)
            addLine(*r, kInsuredLines, "基本療養費", amount(price), quantity);
        // The two lines add up to 1,550 without tax. The second carries a tax of 40 but is not
        // flagged as taxed, so only 84 is counted and the grand total is the share plus 1,634.
        addLine(*r, kHokengaiLines, "おむつ代", yen(1050), 1, true, yen(84));
        addLine(*r, kHokengaiLines, "交通費", yen(500), 1, false, yen(40));
        r->CalcKingaku(kBothLists);
        EXPECT_EQ(r->MBH_Kingaku11, yen(c.share));
        EXPECT_EQ(r->MBH_Kingaku12, yen(1550));
        EXPECT_EQ(r->MBH_Kingaku22, yen(84)) << "only the taxed line's tax counts";
        EXPECT_EQ(r->MBH_Kingakukei, yen(c.share) + yen(1634));
    }
}

// CalcKingaku recomputes the subtotals of the list it is given and leaves the other list's as they
// stand, but it renews the grand total from both each time.
TEST(MedBillAmounts, EachListIsRecomputedOnItsOwn)
{
    clsMedBillForPatHeaderCollection month;
    const MedBillHeaderPtr r = newReceipt(month);
    r->MBH_Futan = QStringLiteral("3割");
    // 5,550 times 8 is 44,400 and 6,550 times 2 is 13,100, together 57,500, of which 3割 is 17,250.
    addLine(*r, kInsuredLines, "基本療養費", yen(5550), 8);
    addLine(*r, kInsuredLines, "基本療養費(4日目～)", yen(6550), 2);
    MedBillDetailPtr outside = addLine(*r, kHokengaiLines, "おむつ代", yen(1000), 1, true, yen(80));
    r->CalcKingaku(kBothLists);
    EXPECT_EQ(r->MBH_Kingaku11, yen(17250));
    // A wrong value planted on purpose: it has to survive the recalculation of the other list. The
    // total then becomes 999 + 2,000 + 80 = 3,079, with the line's tax still 80 because only its
    // amount was changed.
    r->MBH_Kingaku11 = yen(999);
    outside->MBD_Kingaku = yen(2000);
    r->CalcKingaku(kHokengaiLines);
    EXPECT_EQ(r->MBH_Kingaku11, yen(999));
    EXPECT_EQ(r->MBH_Kingaku12, yen(2000));
    EXPECT_EQ(r->MBH_Kingakukei, yen(3079));
    // The same check the other way round. The insured share returns to 17,250, the planted 1
    // stays, and the total is 17,250 + 1 + 80 = 17,331.
    r->MBH_Kingaku12 = yen(1);
    r->CalcKingaku(kInsuredLines);
    EXPECT_EQ(r->MBH_Kingaku11, yen(17250));
    EXPECT_EQ(r->MBH_Kingaku12, yen(1));
    EXPECT_EQ(r->MBH_Kingakukei, yen(17331));
}

TEST(MedBillAmounts, RoundingToTensAndTheCapValues)
{
    // 1234.9999 plus 5 is 1239.9999, which is cut to 1,230, so a fraction just below 1,235 does
    // not tip the result up.
    const std::pair<const char*, std::int64_t> rounding[] = { { "1234.56", 1230 }, { "1235", 1240 },
        { "-1234", -1220 }, { "1230", 1230 }, { "0", 0 }, { "1234.9999", 1230 } };
    for (const auto& [in, out] : rounding)
        EXPECT_EQ(tensAddHalfTowardZero(amount(in)), yen(out)) << in;

    clsMedBillForPatHeaderCollection month;
    const MedBillHeaderPtr r = newReceipt(month);
    // Numbers and numeric text are turned into a Currency by the setter. Text that is no number, a
    // null string and a boolean count as no cap.
    const std::pair<Value, Value> caps[] = {
        { Value(), Value() },
        { Value(QStringLiteral("0")), Value(yen(0)) },
        { Value(QStringLiteral("5000")), Value(yen(5000)) },
        { Value(7000), Value(yen(7000)) },
        { Value(yen(1234)), Value(yen(1234)) },
        { Value(QStringLiteral("abc")), Value() },
        { Value(QString()), Value() },
        { Value(true), Value() },
    };
    // All values go into the same receipt in turn, so a rejected one must also clear the cap set
    // before it: "abc" follows 1,234 and has to leave null, not the old amount.
    for (const auto& [in, out] : caps) {
        r->setMBH_JikoFutan(in);
        EXPECT_EQ(r->MBH_JikoFutan(), out) << in.toString().toStdString();
        EXPECT_EQ(r->MBH_JikoFutanFlg(), !out.isNull());
    }
}

// The rate is chosen by the first day of the period, by the last day if there is no first, and by
// today's date if there is neither. A period from 2014-03-01 to 2014-04-30 therefore stays at 5
// percent although it ends under the 8 percent rate.
TEST(MedBillAmounts, TaxFollowsTheLawOfThePeriod)
{
    // Today is pinned to a day when the rate was 5 percent, because the row without dates depends
    // on the clock.
    Clock::setFixed(QDateTime(QDate(2014, 3, 15), QTime(9, 0)));
    struct Case {
        QDate from, to;
        int percent;
        std::int64_t tax; // of 1,050 yen
    };
    // A fraction of a yen is dropped: 5 percent of 1,050 is 52.5 and becomes 52.
    const Case cases[] = {
        { QDate(2014, 3, 1), QDate(2014, 3, 31), 5, 52 }, { QDate(2014, 3, 1), QDate(2014, 4, 30), 5, 52 },
        { QDate(2014, 4, 1), QDate(2014, 4, 30), 8, 84 }, { QDate(2019, 9, 30), QDate(2019, 10, 31), 8, 84 },
        { QDate(2019, 10, 1), QDate(2019, 10, 31), 10, 105 },
        { QDate(2025, 1, 1), QDate(2025, 1, 31), 10, 105 }, { QDate(), QDate(2014, 3, 31), 5, 52 },
        { QDate(), QDate(2014, 4, 1), 8, 84 }, { QDate(), QDate(), 5, 52 }, // today's law
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            c.from.toString(Qt::ISODate).toStdString() + " " + c.to.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(MedBillTaxPercent(c.from, c.to), c.percent);
        EXPECT_EQ(MedBillLineTax(yen(1050), true, c.from, c.to), yen(c.tax));
        EXPECT_EQ(MedBillLineTax(yen(1050), false, c.from, c.to), yen(0));
    }
    // The fixed day must not carry over into later tests of the same process. The loop above uses
    // EXPECT, which does not leave the function, so this line is reached even after a failed case.
    Clock::setFixed(QDateTime());
}

// A line is matched by its item and not by its quantity. SumUpDetail adds quantity and amount to
// the matching line, ReplaceDetail puts the new line in its place, and RemoveDetail takes it away.
TEST(MedBillLines, LinesOfOneItemAddUpOrAreReplaced)
{
    clsMedBillForPatHeaderCollection month;
    const MedBillHeaderPtr r = newReceipt(month);
    const MedBillDetailPtr visit = CreateMedBillForPatDetail(0, 1, false);
    r->SumUpDetail(*visit);
    r->SumUpDetail(*visit);
    ASSERT_EQ(r->DetailCount(kInsuredLines), 1);
    EXPECT_EQ(r->Items(kInsuredLines, 0)->MBD_Suuryou, yen(2));
    EXPECT_EQ(r->Items(kInsuredLines, 0)->MBD_Kingaku, yen(11100));
    const MedBillDetailPtr three = CreateMedBillForPatDetail(0, 3, false);
    // The result is 3 visits at 5,550, which is 16,650. Adding instead of replacing would have
    // given 5 visits.
    r->ReplaceDetail(*three);
    EXPECT_EQ(r->Items(kInsuredLines, 0)->MBD_Kingaku, yen(16650));
    r->SumUpDetail(*CreateMedBillForPatDetail(91, 1, false));
    EXPECT_EQ(r->DetailCount(kInsuredLines), 2);
    // The quantity of 7 matches nothing stored, yet the line goes, because only the item counts.
    // The remaining line moves up to index 0, and an index past the end gives a null pointer.
    r->RemoveDetail(*CreateMedBillForPatDetail(0, 7, false));
    ASSERT_EQ(r->DetailCount(kInsuredLines), 1);
    EXPECT_EQ(r->Items(kInsuredLines, 0)->MBD_ItemName, GetMedFeeItemName(91));
    EXPECT_EQ(r->Items(kInsuredLines, 1), nullptr);
    EXPECT_EQ(r->Items(kInsuredLines, 0)->MBD_MBID(), 0);

    // The list holds one character per day, with day 1 at index 0. A list of 28 characters is
    // filled with zeros up to the day being set, so flagging day 31 gives 30 zeros and the flag.
    r->MBH_SvcDaysList = QString(28, u'0');
    r->SetSvcDaysListFlag(day(2024, 5, 31), QStringLiteral("8"));
    EXPECT_EQ(r->MBH_SvcDaysList, QString(30, u'0') + u'8');
    r->SetSvcDaysListFlag(day(2024, 5, 1), QStringLiteral("i"));
    EXPECT_EQ(r->MBH_SvcDaysList.left(2), QStringLiteral("i0"));

    // A line takes its receipt id and office from the receipt it belongs to. Without one the id is
    // -1, which differs from the 0 of a line on a receipt not yet saved.
    clsMedBillForPatDetail orphan;
    EXPECT_EQ(orphan.MBD_MBID(), -1);
    EXPECT_EQ(orphan.MBD_PvdNo(), QString());
}

// ---- on a database -----------------------------------------------------

namespace {

const QString kOffice = QStringLiteral("1371234567");

// Gives the database tests patient 1 and short ways to add insurance, rebuild a month and save it.
// The ASSERT checks inside these helpers leave only the helper, so after a failure the calling
// test still runs on.
class MedBill : public MastersTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the insert needs the database it prepares.
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, '0001', '山田太郎')"));
    }

    // A medical-insurance row of patient 1: 社保, 本人, 7割給付 unless given.
    void addIns(const char* from, const char* thru, int rate = 7, const char* insdNo = "A")
    {
        // The rate is the part the insurance pays in tenths, so 7 leaves the patient 3割. A null
        // end date gives a period that stays open.
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                            "VALUES (1, '06130012', '協会けんぽ', ?, ?, ?, '1', ?, '1')"),
            { text(insdNo), date(from), date(thru), rate });
    }

    // The receipts of patient 1's month rebuilt from the insurance periods,
    // after loading what is stored.
    void rebuild(clsMedBillForPatHeaderCollection& c, int y, int m)
    {
        // The order matters: the collection must know patient, month and office before it loads,
        // and SetInsInfo must come last because it rebuilds the receipts from the periods and
        // carries over lines from what was loaded.
        c.InitClass(1, day(y, m, 1), kOffice);
        const MedBillOutcome loaded = c.LoadFromDB(*conn);
        ASSERT_FALSE(loaded.failed()) << loaded.fault.message.toStdString();
        masters::clsMedInsList periods;
        ASSERT_TRUE(periods.InitClass(1, day(y, m, 1)));
        c.SetInsInfo(periods);
    }

    static void expectPeriods(
        const clsMedBillForPatHeaderCollection& c, const QList<std::pair<DateTime, DateTime>>& periods)
    {
        // The count is asserted first, so that the loop cannot index past the end of the expected
        // list. A pair of unset dates stands for the blank receipt of a month without insurance.
        ASSERT_EQ(c.Count(), periods.size());
        for (int i = 0; i < c.Count(); ++i) {
            EXPECT_EQ(c.Items(i)->MBH_SeikyuuFrom, periods[i].first) << i;
            EXPECT_EQ(c.Items(i)->MBH_SeikyuuTo, periods[i].second) << i;
        }
    }

    void save(clsMedBillForPatHeaderCollection& c)
    {
        const MedBillOutcome saved = c.SaveToDB(*conn);
        ASSERT_FALSE(saved.failed()) << saved.fault.message.toStdString();
    }

    // Gives the first column of the first row, or a null value when the query finds no row.
    Value scalar(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
        return rs->Eof() ? Value() : rs->value(0);
    }
};

} // namespace

TEST_F(MedBill, OneInsuranceForTheMonthGivesOneReceipt)
{
    addIns("2020-01-01", nullptr);
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 4);
    expectPeriods(c, { { day(2024, 4, 1), day(2024, 4, 30) } });
    const clsMedBillForPatHeader& r = *c.FirstHeader();
    EXPECT_EQ(r.MBH_Futan, QStringLiteral("3割"));
    EXPECT_EQ(r.MBH_Honnin, QStringLiteral("本人"));
    EXPECT_EQ(r.MBH_Kubun, QStringLiteral("社保"));
    EXPECT_FALSE(r.MBH_JikoFutanFlg());
    // April has 30 days, but a new receipt's day list has 31 characters whatever the month.
    EXPECT_EQ(r.MBH_SvcDaysList, QString(31, u'0'));
}

TEST_F(MedBill, APublicExpenseFromTheEleventhStartsASecondReceipt)
{
    addIns("2020-01-01", nullptr);
    // The public expense begins within the month, so the month is cut there: the insurance alone
    // covers days 1 to 10, and both together cover days 11 to 31, with their own burden and cap.
    addPubExp(1, 1502, "2024-05-11", nullptr, Value(yen(2500)));
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    expectPeriods(c, { { day(2024, 5, 1), day(2024, 5, 10) }, { day(2024, 5, 11), day(2024, 5, 31) } });
    EXPECT_EQ(c.Items(0)->MBH_Futan, QStringLiteral("3割"));
    EXPECT_EQ(c.Items(0)->MBH_Kubun, QStringLiteral("社保"));
    EXPECT_FALSE(c.Items(0)->MBH_JikoFutanFlg());
    EXPECT_EQ(c.Items(1)->MBH_Futan, QStringLiteral("1割"));
    EXPECT_EQ(c.Items(1)->MBH_Kubun, QStringLiteral("社保 更生医療"));
    EXPECT_EQ(c.Items(1)->MBH_JikoFutan(), Value(yen(2500)));

    const MedBillDetailPtr visit = CreateMedBillForPatDetail(0, 1, false);
    // The collection picks the receipt whose period contains the day. The 10th goes to the first
    // receipt, the 11th and 12th to the second, which is why the quantities are 1 and 2.
    c.SumUpToDetail(day(2024, 5, 10), *visit);
    c.SumUpToDetail(day(2024, 5, 11), *visit);
    c.SumUpToDetail(day(2024, 5, 12), *visit);
    c.SetSvcDayListFlag(day(2024, 5, 11), QStringLiteral("1"));
    EXPECT_EQ(c.Items(0)->Items(kInsuredLines, 0)->MBD_Suuryou, yen(1));
    EXPECT_EQ(c.Items(1)->Items(kInsuredLines, 0)->MBD_Suuryou, yen(2));
    EXPECT_EQ(c.Items(1)->MBH_SvcDaysList.mid(10, 1), QStringLiteral("1"));
    EXPECT_EQ(c.Items(0)->MBH_SvcDaysList, QString(31, u'0'));
    for (int i = 0; i < c.Count(); ++i)
        c.Items(i)->CalcKingaku(kBothLists);
    EXPECT_EQ(c.Items(0)->MBH_Kingaku11, yen(1670)); // 5,550 at 3割 = 1,665
    EXPECT_EQ(c.Items(1)->MBH_Kingaku11, yen(1110)); // 11,100 at 1割, under the cap
    // Unlike adding, removing is not limited to the receipt of the given day: the 1st lies in the
    // first period, yet the item disappears from both receipts, whatever its quantity there.
    c.RemoveDetail(day(2024, 5, 1), *visit);
    EXPECT_EQ(c.Items(0)->DetailCount(kBothLists) + c.Items(1)->DetailCount(kBothLists), 0);
}

TEST_F(MedBill, AFullPublicExpenseLeavesNoBurdenAndItsShareAsTheCap)
{
    addIns("2020-01-01", nullptr);
    // Without dates the public expense covers the whole month, so the month is not split.
    addPubExp(1, 1202, nullptr, nullptr, Value(yen(5000)));
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    expectPeriods(c, { { day(2024, 5, 1), day(2024, 5, 31) } });
    clsMedBillForPatHeader& r = *c.FirstHeader();
    EXPECT_EQ(r.MBH_Futan, QString());
    EXPECT_EQ(r.MBH_JikoFutan(), Value(yen(5000)));
    // No public expense below 100 %: the share falls back on the insurance's 3割.
    for (int i = 0; i < 10; ++i)
        r.SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
    r.CalcKingaku(kBothLists);
    EXPECT_EQ(r.MBH_Kingaku11, yen(5000)); // 30 % of 55,500 is 16,650, capped
}

// The receipt ends with the insurance. Visits and day flags after that day find no receipt and are
// dropped without an error, so callers get no sign that a day was not billed.
TEST_F(MedBill, AnInsuranceEndingOnTheTwentiethDropsTheLaterDays)
{
    addIns("2020-01-01", "2024-05-20");
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    expectPeriods(c, { { day(2024, 5, 1), day(2024, 5, 20) } });
    c.SumUpToDetail(day(2024, 5, 25), *CreateMedBillForPatDetail(0, 1, false));
    c.SetSvcDayListFlag(day(2024, 5, 25), QStringLiteral("1"));
    EXPECT_EQ(c.FirstHeader()->DetailCount(kBothLists), 0);
    EXPECT_EQ(c.FirstHeader()->MBH_SvcDaysList, QString(31, u'0'));
    EXPECT_EQ(c.Header(day(2024, 5, 21)), nullptr);
}

// The blank receipt has no period, so a search by day does not find it and lines added by day are
// dropped. FirstHeader still returns it, so callers need not handle an empty collection here.
TEST_F(MedBill, WithoutInsuranceThereIsOneBlankReceipt)
{
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    expectPeriods(c, { { DateTime(), DateTime() } });
    EXPECT_EQ(c.Header(day(2024, 5, 1)), nullptr);
    EXPECT_EQ(c.FirstHeader()->MBH_Futan, QString());
    c.SumUpToDetail(day(2024, 5, 1), *CreateMedBillForPatDetail(0, 1, false));
    EXPECT_EQ(c.FirstHeader()->DetailCount(kBothLists), 0);
}

// SetInsInfo starts the receipts afresh. Only the lines outside the insurance on the first receipt
// are carried over; its insured lines and remark, and all lines of the second receipt, are left
// behind and must be entered again.
TEST_F(MedBill, RebuildingKeepsOnlyTheFirstReceiptsLinesOutsideTheInsurance)
{
    addIns("2020-01-01", nullptr);
    addPubExp(1, 1502, "2024-05-11", nullptr);
    {
        clsMedBillForPatHeaderCollection c;
        rebuild(c, 2024, 5);
        ASSERT_EQ(c.Count(), 2);
        addLine(*c.Items(0), kHokengaiLines, "おむつ代", yen(1050), 1, true, yen(84));
        addLine(*c.Items(1), kHokengaiLines, "交通費", yen(500), 2);
        c.Items(0)->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
        c.Items(1)->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
        c.Items(0)->MBH_Bikou = QStringLiteral("備考");
        save(c);
    }
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    ASSERT_EQ(c.Count(), 2);
    // Asserted rather than expected, because Items gives a null pointer past the end and the next
    // line dereferences it.
    ASSERT_EQ(c.Items(0)->DetailCount(kHokengaiLines), 1);
    const clsMedBillForPatDetail& kept = *c.Items(0)->Items(kHokengaiLines, 0);
    EXPECT_EQ(kept.MBD_ItemName, QStringLiteral("おむつ代"));
    EXPECT_EQ(kept.MBD_Shouhizei, yen(84));
    EXPECT_TRUE(kept.MBD_TaxFlg && kept.MBD_Hokengai);
    EXPECT_EQ(c.Items(0)->DetailCount(kInsuredLines), 0);
    EXPECT_EQ(c.Items(1)->DetailCount(kBothLists), 0);
    EXPECT_EQ(c.Items(0)->MBH_Bikou, QString());
}

TEST_F(MedBill, AMonthWithoutReceiptsCarriesTheLatestEarlierMonthsLines)
{
    addIns("2020-01-01", nullptr);
    {
        clsMedBillForPatHeaderCollection c;
        rebuild(c, 2024, 2);
        addLine(*c.FirstHeader(), kHokengaiLines, "古い月の代金", yen(300), 1);
        save(c);
    }
    {
        clsMedBillForPatHeaderCollection c;
        rebuild(c, 2024, 3);
        ASSERT_EQ(c.FirstHeader()->DetailCount(kHokengaiLines), 1) << "carried from February";
        // The line carried from February is replaced, so that March differs and the May check can
        // tell which month was used.
        c.FirstHeader()->ClearDetails(kHokengaiLines);
        addLine(*c.FirstHeader(), kHokengaiLines, "おむつ代", yen(1050), 3, true, yen(252));
        save(c);
    }
    // Another office's receipt of April is no receipt of this office.
    exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no) VALUES (1, ?, '9999999999')"),
        { date("2024-04-01") });
    clsMedBillForPatHeaderCollection c;
    // Neither May nor April has a receipt of this office, so the search goes back to March, the
    // latest month that has one, and not on to February.
    rebuild(c, 2024, 5);
    ASSERT_EQ(c.FirstHeader()->DetailCount(kHokengaiLines), 1);
    const clsMedBillForPatDetail& line = *c.FirstHeader()->Items(kHokengaiLines, 0);
    EXPECT_EQ(line.MBD_ItemName, QStringLiteral("おむつ代"));
    EXPECT_EQ(line.MBD_Tanka, yen(1050));
    EXPECT_EQ(line.MBD_Suuryou, yen(3));
    EXPECT_EQ(line.MBD_Kingaku, yen(3150));
    EXPECT_TRUE(line.MBD_TaxFlg);
    EXPECT_EQ(line.MBD_Shouhizei, yen(252));
    EXPECT_EQ(line.MBD_MBID(), 0) << "a copy on the new receipt";
}

// Saving a single receipt writes over its stored row and keeps id, number and issue date, whereas
// saving the month replaces the rows and numbers them anew.
TEST_F(MedBill, AStoredReceiptSavedAgainKeepsItsIdAndNumber)
{
    addIns("2020-01-01", nullptr);
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    c.FirstHeader()->SumUpDetail(*CreateMedBillForPatDetail(0, 2, false));
    save(c);
    const MedBillHeaderPtr r = c.FirstHeader();
    const qint32 mbid = r->MBH_MBID;
    EXPECT_GT(mbid, 0);
    EXPECT_EQ(r->MBH_BillNo, QStringLiteral("1"));
    EXPECT_EQ(r->MBH_PatNo, QStringLiteral("0001"));
    EXPECT_EQ(r->MBH_PatNm, QStringLiteral("山田太郎"));
    r->MBH_IssueDate = Value(day(2024, 6, 5));
    r->MBH_Bikou = QStringLiteral("再発行");
    // Saved twice to show that repeating the save changes nothing. The counts below confirm that
    // no second header or line was added.
    for (int i = 0; i < 2; ++i) {
        const MedBillOutcome saved = r->SaveToDB(*conn);
        ASSERT_TRUE(saved.done && !saved.failed());
        EXPECT_EQ(r->MBH_MBID, mbid);
        EXPECT_EQ(r->MBH_BillNo, QStringLiteral("1"));
    }
    clsMedBillForPatHeader loaded;
    auto owned = std::make_shared<clsMedBillForPatHeader>();
    const MedBillOutcome read = owned->LoadFromDB(*conn, mbid);
    ASSERT_TRUE(read.done);
    EXPECT_TRUE(owned->IsSaved());
    EXPECT_EQ(owned->MBH_IssueDate.toDate(), day(2024, 6, 5));
    EXPECT_EQ(owned->MBH_Bikou, QStringLiteral("再発行"));
    EXPECT_EQ(owned->MBH_SeikyuuTo, day(2024, 5, 31));
    EXPECT_EQ(owned->DetailCount(kInsuredLines), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_detail")).toInt(), 1);
    // An id that does not exist is reported by done being false.
    EXPECT_FALSE(owned->LoadFromDB(*conn, mbid + 100).done);
}

// A stored receipt whose last line is taken away (the statement editor
// setting a count to 0) goes with its lines, as a month's save leaves out a
// receipt without lines: no row keeps the amounts of lines it lost.
TEST_F(MedBill, AStoredReceiptLeftWithoutLinesIsGoneAfterItsSave)
{
    addIns("2020-01-01", nullptr);
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    c.FirstHeader()->SumUpDetail(*CreateMedBillForPatDetail(0, 2, false));
    save(c);
    const MedBillHeaderPtr r = c.FirstHeader();
    // Again the item alone decides; this line is built only to name what to remove.
    r->RemoveDetail(*CreateMedBillForPatDetail(0, 2, false));
    ASSERT_EQ(r->DetailCount(kBothLists), 0);
    ASSERT_FALSE(r->SaveToDB(*conn).failed());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_detail")).toInt(), 0);
}

TEST_F(MedBill, TheMonthsSaveGivesNewIdsNumbersAndNoIssueDates)
{
    addIns("2020-01-01", nullptr);
    addPubExp(1, 1502, "2024-05-11", nullptr);
    QList<qint32> first;
    {
        clsMedBillForPatHeaderCollection c;
        rebuild(c, 2024, 5);
        for (int i = 0; i < c.Count(); ++i)
            c.Items(i)->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
        save(c);
        for (int i = 0; i < c.Count(); ++i)
            first << c.Items(i)->MBH_MBID;
    }
    // Issue dates are set directly in the table, so that the month's save has something to drop.
    exec(QStringLiteral("UPDATE t_med_bill_header SET issue_date=?"), { date("2024-06-01") });
    // Another patient's receipt numbered since.
    exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no) VALUES (2, ?, ?, '10')"),
        { date("2024-05-01"), kOffice });
    // SetInsInfo is left out here, as it would drop the insured lines and leave the receipts with
    // nothing to store.
    clsMedBillForPatHeaderCollection c;
    c.InitClass(1, day(2024, 5, 1), kOffice);
    ASSERT_TRUE(c.LoadFromDB(*conn).done);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Items(0)->MBH_MBID, first[0]);
    EXPECT_FALSE(c.Items(0)->MBH_IssueDate.isNull());
    save(c);
    // The other patient's row took the id after first[1], so the next free one is first[1] + 2.
    // That row also holds number 10, which makes the new numbers 11 and 12.
    const qint32 next = first[1] + 2;
    EXPECT_EQ(c.Items(0)->MBH_MBID, next);
    EXPECT_EQ(c.Items(1)->MBH_MBID, next + 1);
    EXPECT_EQ(c.Items(0)->MBH_BillNo, QStringLiteral("11"));
    EXPECT_EQ(c.Items(1)->MBH_BillNo, QStringLiteral("12"));
    EXPECT_EQ(rows(QStringLiteral("SELECT mbid, bill_no, issue_date FROM t_med_bill_header WHERE pat_id=1 "
                                  "ORDER BY mbid")),
        QStringList({ QStringLiteral("%1|11|").arg(next), QStringLiteral("%1|12|").arg(next + 1) }));
    // The old receipts' lines went with them.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_detail WHERE mbid NOT IN "
                                    "(SELECT mbid FROM t_med_bill_header)"))
                  .toInt(),
        0);
    // A receipt without lines is not stored; an id once given is not given
    // again, and the numbers count on from the highest of the other receipts.
    c.Items(1)->ClearDetails(kBothLists);
    // The receipt left gets the id next + 2, although next and next + 1 are deleted by this save.
    // Its number is 11 again, because the highest number outside this month's own receipts is
    // still 10.
    save(c);
    EXPECT_EQ(rows(QStringLiteral("SELECT mbid, bill_no FROM t_med_bill_header WHERE pat_id=1")),
        QStringList { QStringLiteral("%1|11").arg(next + 2) });
}

TEST_F(MedBill, TheNextReceiptNumberCountsOnFromTheHighestNumber)
{
    addIns("2020-01-01", nullptr);
    // The numbers are compared as numbers: as text "7" would beat "12" and the next would be 8.
    // Text that is no number is passed over. The rows belong to another patient and month, so the
    // count runs across both.
    for (const char* no : { "7", "12", "abc" })
        exec(
            QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no) VALUES (2, ?, ?, ?)"),
            { date("2024-01-01"), kOffice, text(no) });
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    c.FirstHeader()->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
    save(c);
    EXPECT_EQ(c.FirstHeader()->MBH_BillNo, QStringLiteral("13"));
}

TEST_F(MedBill, LinesAreNumberedPerListAndEmptyLinesAreNotRead)
{
    addIns("2020-01-01", nullptr);
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    const MedBillHeaderPtr r = c.FirstHeader();
    r->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
    r->SumUpDetail(*CreateMedBillForPatDetail(91, 1, false));
    addLine(*r, kHokengaiLines, "おむつ代", yen(1050), 1, true, yen(84));
    // A cap of 0 has to come back from the table as 0, while a NULL column means no cap; both are
    // checked below.
    r->setMBH_JikoFutan(Value(QStringLiteral("0")));
    save(c);
    EXPECT_EQ(rows(QStringLiteral("SELECT line_no, hokengai, item_name FROM t_med_bill_detail "
                                  "ORDER BY hokengai, line_no")),
        QStringList({ QStringLiteral("1|True|おむつ代"), QStringLiteral("1|False|") + GetMedFeeItemName(0),
            QStringLiteral("2|False|") + GetMedFeeItemName(91) }));
    // These rows have neither a name nor a price, once as NULL and once as empty text and 0, so
    // loading has to skip both and still find 2 insured lines.
    exec(QStringLiteral("INSERT INTO t_med_bill_detail (mbid, line_no, hokengai, item_name, tanka) "
                        "VALUES (?, 3, False, NULL, NULL), (?, 4, False, '', 0)"),
        { r->MBH_MBID, r->MBH_MBID });
    auto loaded = std::make_shared<clsMedBillForPatHeader>();
    ASSERT_TRUE(loaded->LoadFromDB(*conn, r->MBH_MBID).done);
    EXPECT_EQ(loaded->DetailCount(kInsuredLines), 2);
    EXPECT_EQ(loaded->DetailCount(kHokengaiLines), 1);
    EXPECT_EQ(loaded->MBH_JikoFutan(), Value(yen(0)));
    EXPECT_EQ(loaded->Items(kHokengaiLines, 0)->MBD_PatID(), 1);
    exec(QStringLiteral("UPDATE t_med_bill_header SET jikofutan=NULL"));
    // Loading into an object that is already filled must also clear the cap it held before.
    ASSERT_TRUE(loaded->LoadFromDB(*conn, r->MBH_MBID).done);
    EXPECT_FALSE(loaded->MBH_JikoFutanFlg());
}

TEST_F(MedBill, AFailedSaveOfTheMonthLeavesTheStoredReceipts)
{
    addIns("2020-01-01", nullptr);
    addPubExp(1, 1502, "2024-05-11", nullptr);
    clsMedBillForPatHeaderCollection c;
    rebuild(c, 2024, 5);
    c.Items(0)->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
    c.Items(1)->SumUpDetail(*CreateMedBillForPatDetail(0, 1, false));
    save(c);
    const QString sql
        = QStringLiteral("SELECT mbid, bill_no, seikyuufrom FROM t_med_bill_header ORDER BY mbid");
    // Rows are captured before the failing save, so the comparison afterwards would show a changed
    // id, number, period or line.
    const QStringList headers = rows(sql);
    const QStringList lines = rows(QStringLiteral("SELECT * FROM t_med_bill_detail ORDER BY mbid"));
    const qint32 firstId = c.Items(0)->MBH_MBID;
    // In SQLite, RAISE(ABORT) undoes only the statement that failed and leaves the transaction
    // open, so the receipts already deleted or written come back only if SaveToDB itself rolls
    // back. The refused line is on the second receipt, which makes the failure come late in the
    // save.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_med_bill_detail WHEN NEW.item_name = '壊' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    addLine(*c.Items(1), kHokengaiLines, "壊", yen(1), 1);
    const MedBillOutcome failed = c.SaveToDB(*conn);
    EXPECT_TRUE(failed.failed());
    EXPECT_FALSE(failed.done);
    EXPECT_EQ(rows(sql), headers);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_med_bill_detail ORDER BY mbid")), lines);
    EXPECT_EQ(c.Items(0)->MBH_MBID, firstId) << "the object still names the stored receipt";
    // One receipt's own save is all or nothing too.
    const MedBillOutcome one = c.Items(1)->SaveToDB(*conn);
    EXPECT_TRUE(one.failed());
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_med_bill_detail ORDER BY mbid")), lines);
}
