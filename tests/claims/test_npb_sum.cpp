/*
 * Checks the totals of a claim on two levels. The first half feeds SumMoneyOfType a table of cases
 * and follows the cost of one service type as it is split between insurance, three public-expense
 * slots and the patient. The second half runs Conv2NpbSum on a database, where it combines the
 * header, claim lines, service days, voucher limit and area class into one npb_sum row per service
 * type. Amounts are cut down to whole yen at each step, and the expected figures depend on that
 * order.
 */
#include "claims/NpbForms.h"
#include "claims/NpbSum.h"
#include "tests/claims/ClaimFixture.h"

#include <gtest/gtest.h>

namespace tvn::claims {
namespace {

// Serves for units and prices as well as for amounts. The text must be a number that
// Currency::parse accepts, because the result is dereferenced at once.
Currency yen(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// One row of the money table: the inputs that differ from a type-13 month of
// 933 units at 10.72 yen for a patient at 90 %, and the figures expected.
struct MoneyCase {
    const char* name;
    SumMoneyIn in;
    // The class limit if there is one, even when less was used, and otherwise the units within the
    // limit.
    const char* planUnits;
    // The units within the limit, cut to the class limit, plus the units outside it: with 933
    // within, a limit of 800 and 50 outside, 800 + 50 = 850.
    const char* insUnits;
    const char* cost;
    const char* insClaim;
    // The outer index is the slot and the inner one the figure, in the order units, claim, share.
    std::array<std::array<const char*, 3>, 3> pubSlots; // units, claim, share
    const char* patShare;
    // The incoming full-rate units plus those of the slots at 100 %, such as 500 + 433 = 933. A
    // slot at 95 % adds nothing.
    const char* fullRateUnits;
};

// Both rates start out equal. A slot pays only for what its own rate adds to the rate reached so
// far, so a slot at 95 adds 5 % to a rate of 90. Rate 0 stands for a patient without insurance.
SumMoneyIn month13(std::array<SumSlotIn, 3> pubSlots = {}, const char* fixedShare = "0", int rate = 90)
{
    SumMoneyIn in;
    in.insRate = rate;
    in.startRate = rate;
    in.unitPrice = yen("10.72");
    in.withinUnits = yen("933");
    in.pubSlots = pubSlots;
    in.fixedShare = yen(fixedShare);
    return in;
}

SumSlotIn pubSlot(const char* units, int rate)
{
    return { yen(units), rate };
}

constexpr std::array<const char*, 3> kNone { "0", "0", "0" };

std::vector<MoneyCase> moneyCases()
{
    std::vector<MoneyCase> cases;
    // 933 x 10.72 = 10001.76, cut to 10001, and 90 % of that is 9000.9, cut to 9000. The patient
    // bears the remainder of 1001 and not a separately computed 10 %, so no yen is lost.
    cases.push_back({ "no public expense", month13(), "933", "933", "10001", "9000", { kNone, kNone, kNone },
        "1001", "0" });
    // A slot at 100 % over all insured units takes the remainder of 1001, not 10 % of 10001, which
    // would be 1000 and leave the patient one yen.
    cases.push_back({ "slot 1 at 100 covering all", month13({ pubSlot("933", 100) }), "933", "933", "10001",
        "9000", { { { "933", "1001", "0" }, kNone, kNone } }, "0", "933" });
    // 5 % of 10001 is 500.05, cut to 500, and the patient keeps the other 501.
    cases.push_back({ "slot 1 at 95 covering all", month13({ pubSlot("933", 95) }), "933", "933", "10001",
        "9000", { { { "933", "500", "0" }, kNone, kNone } }, "501", "0" });
    // The fixed share is cut to the slot's amount, so 1500 becomes 1001 and the slot claims
    // nothing.
    cases.push_back({ "fixed share above the slot's amount", month13({ pubSlot("933", 100) }, "1500"), "933",
        "933", "10001", "9000", { { { "933", "0", "1001" }, kNone, kNone } }, "0", "933" });
    cases.push_back({ "fixed share below the slot's amount", month13({ pubSlot("933", 100) }, "300"), "933",
        "933", "10001", "9000", { { { "933", "701", "300" }, kNone, kNone } }, "0", "933" });
    {
        // 800 + 50 = 850 units cost 9112 yen, of which insurance pays 8200, cut from 8200.8, and
        // the patient 912.
        SumMoneyIn in = month13();
        in.classLimit = yen("800");
        in.outsideUnits = yen("50");
        cases.push_back({ "class limit below the units within", in, "800", "850", "9112", "8200",
            { kNone, kNone, kNone }, "912", "0" });
        // The same input with a higher limit: now all 933 units count, 983 with those outside,
        // costing 10537. The plan units still show the limit of 1000.
        in.classLimit = yen("1000");
        cases.push_back({ "class limit above the units within", in, "1000", "983", "10537", "9483",
            { kNone, kNone, kNone }, "1054", "0" });
    }
    // The slot's 1200 units are cut to the 933 insured ones before its claim is worked out.
    cases.push_back({ "slot units above the insured units", month13({ pubSlot("1200", 95) }), "933", "933",
        "10001", "9000", { { { "933", "500", "0" }, kNone, kNone } }, "501", "0" });
    // With insurance at 0 the slot carries the whole cost less the fixed share, 10001 - 1000 =
    // 9001.
    cases.push_back({ "public assistance only", month13({ pubSlot("933", 100) }, "1000", 0), "933", "933",
        "10001", "0", { { { "933", "9001", "1000" }, kNone, kNone } }, "0", "933" });
    // The fixed share is charged even though the slot covers no units, and it comes off the
    // patient's part: 1001 - 500 = 501.
    cases.push_back({ "fixed share under a slot covering nothing", month13({ pubSlot("0", 100) }, "500"),
        "933", "933", "10001", "9000", { { { "0", "0", "500" }, kNone, kNone } }, "501", "0" });
    cases.push_back({ "fixed share above what is left", month13({ pubSlot("0", 100) }, "1500"), "933", "933",
        "10001", "9000", { { { "0", "0", "1001" }, kNone, kNone } }, "0", "0" });
    {
        // The flag says the share was already charged, so the 500 are ignored and the slot claims
        // the full 1001.
        SumMoneyIn in = month13({ pubSlot("933", 100) }, "500");
        in.fixedShareApplied = true;
        cases.push_back({ "fixed share charged on an earlier type", in, "933", "933", "10001", "9000",
            { { { "933", "1001", "0" }, kNone, kNone } }, "0", "933" });
    }
    // Slot 2 gets the remaining 501, not another 5 % cut down to 500, which would leave a yen with
    // the patient.
    cases.push_back({ "slot 2 at 100 takes what slot 1 at 95 leaves",
        month13({ pubSlot("933", 95), pubSlot("933", 100) }), "933", "933", "10001", "9000",
        { { { "933", "500", "0" }, { "933", "501", "0" }, kNone } }, "0", "933" });
    cases.push_back({ "slot 2 at 95 after slot 1 at 95 covers no more rate",
        month13({ pubSlot("933", 95), pubSlot("933", 95) }), "933", "933", "10001", "9000",
        { { { "933", "500", "0" }, { "933", "0", "0" }, kNone } }, "501", "0" });
    // With only part of the units covered the slot is worked out by rate: 433 x 10.72 gives 4641,
    // 10 % of that is 464, and the patient pays 1001 - 464 = 537.
    cases.push_back({ "partial slot at 100", month13({ pubSlot("433", 100) }), "933", "933", "10001", "9000",
        { { { "433", "464", "0" }, kNone, kNone } }, "537", "433" });
    {
        // 500 units of earlier types and these 433 reach the 933 insured units, so the slot takes
        // all that is left, 1001, where the case above gave it 464.
        SumMoneyIn in = month13({ pubSlot("433", 100) });
        in.fullRateUnits = yen("500");
        cases.push_back({ "slot at 100 reaching the insured units with earlier types", in, "933", "933",
            "10001", "9000", { { { "433", "1001", "0" }, kNone, kNone } }, "0", "933" });
    }
    // A slot at 80 adds nothing to a rate of 90, and the fixed share of 200 is not charged either.
    cases.push_back({ "slot rate below the patient's rate", month13({ pubSlot("933", 80) }, "200"), "933",
        "933", "10001", "9000", { { { "933", "0", "0" }, kNone, kNone } }, "1001", "0" });
    // Insurance pays everything, so the fixed share of 500 has nothing to come from and becomes 0.
    cases.push_back({ "insurance at 100 leaves nothing", month13({ pubSlot("933", 100) }, "500", 100), "933",
        "933", "10001", "10001", { { { "933", "0", "0" }, kNone, kNone } }, "0", "933" });
    {
        // Without insured units the slot's units are not cut to zero: the 10 stay in the result,
        // and only the amounts are 0.
        SumMoneyIn in = month13({ pubSlot("10", 100) });
        in.withinUnits = Currency();
        cases.push_back({ "slot units without insured units claim nothing", in, "0", "0", "0", "0",
            { { { "10", "0", "0" }, kNone, kNone } }, "0", "10" });
    }
    // Slot 2 lowers the rate reached to 80, so slot 3 would get 20 % of 4641 = 928. Only 501 yen
    // are left after slot 1, and the claim stops there.
    cases.push_back({ "a lower rate after a higher one claims no more than is left",
        month13({ pubSlot("933", 95), pubSlot("933", 80), pubSlot("433", 100) }), "933", "933", "10001",
        "9000", { { { "933", "500", "0" }, { "933", "0", "0" }, { "433", "501", "0" } } }, "0", "433" });
    return cases;
}

TEST(SumMoneyOfType, TableOfCases)
{
    for (const MoneyCase& c : moneyCases()) {
        SCOPED_TRACE(c.name);
        const SumMoneyOut out = SumMoneyOfType(c.in);
        EXPECT_EQ(out.planUnits, yen(c.planUnits));
        EXPECT_EQ(out.insUnits, yen(c.insUnits));
        EXPECT_EQ(out.cost, yen(c.cost));
        EXPECT_EQ(out.insClaim, yen(c.insClaim));
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_EQ(out.pubSlots[k].units, yen(c.pubSlots[k][0]));
            EXPECT_EQ(out.pubSlots[k].claim, yen(c.pubSlots[k][1]));
            EXPECT_EQ(out.pubSlots[k].share, yen(c.pubSlots[k][2]));
        }
        EXPECT_EQ(out.patShare, yen(c.patShare));
        EXPECT_EQ(out.fullRateUnits, yen(c.fullRateUnits));
        // Holds for each case, also those with a fixed share of 0: the flag tells the next type
        // that the share was dealt with, not that an amount was charged.
        EXPECT_TRUE(out.fixedShareApplied);
        // The parts must add up to the cost exactly. With slot 1 at 95 that is 9000 + 501 + 500 =
        // 10001.
        EXPECT_EQ(out.cost,
            out.insClaim + out.patShare + out.pubSlots[0].claim + out.pubSlots[0].share
                + out.pubSlots[1].claim + out.pubSlots[1].share + out.pubSlots[2].claim
                + out.pubSlots[2].share);
    }
}

} // namespace
} // namespace tvn::claims

namespace tvn::test {
namespace {

using claims::Conv2NpbSum;

// The same month as a date for the run and as text for the rows; the two must stay equal, or the
// run finds nothing.
const QDate kMonth(2016, 5, 1);
const char* const kYm = "2016-05-01";

class NpbSumTest : public ClaimTest {
protected:
    void addHeader(qint32 pat, const char* form, int pub1No = 0, int pub1Rate = 0, const char* ym = kYm)
    {
        // The slot flag follows from the type number, so a header without a number has slot 1
        // unused.
        exec(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, pub1_flg, pub1_type_cd, "
                            "pub1_rate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { pat, OWN, date(ym), text(form), pub1No ? 1 : 0, pub1No, pub1Rate });
    }
    // A claim line: code, units per service, services, units under slot 1.
    void addDtl(qint32 pat, const char* code, int pts, int times, int pub1Pts = 0,
        const char* lmFlg = nullptr, const char* ym = kYm)
    {
        // The service type is the first two digits of the code, and the form follows from the
        // type, so a line always agrees with its own code.
        const QString cd = QString::fromLatin1(code);
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, svc_type_cd, svc_cd, pts, times, svc_pts, "
                 "pub1_pts, lm_flg, form_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { pat, OWN, date(ym), cd.left(2), cd, pts, times, pts * times, pub1Pts ? Value(pub1Pts) : Value(),
                text(lmFlg), claims::SvcTypeToFormId(cd.left(2)) });
    }
    // Sorted by service type, which lets tests address the rows by position.
    QStringList sums(qint32 pat, const QString& columns)
    {
        return rows(QStringLiteral("npb_sum"), columns, QStringLiteral("pat_id=?"), { pat },
            QStringLiteral("svc_type_cd"));
    }
};

// A month of type 13 under a voucher's class limit, with a 100 % public
// expense on slot 1 that carries a fixed share, lines outside the limit and
// service-code lines of every kind of day.
TEST_F(NpbSumTest, WritesTheTotalsOfAClaimWithAPublicExpense)
{
    addPatient(1, "0000000001", 90);
    addPubExp(1, 1201, "2016-01-01", nullptr, Value(300));
    addHeader(1, "1", 1201, 100);
    // The limit of 800 lies below the 933 units of the visits, so 133 units drop out of the
    // insured total.
    addVoucherLimit(1, OWN, kYm, "13", 800);
    addDtl(1, "131111", 311, 3, 933);
    // The flag puts these 50 units outside the limit, so they are added in full after the cut.
    addDtl(1, "134000", 50, 1, 0, "1");
    addDtl(1, "990000", 10, 1); // a type of its own gets no totals
    // Three visits, a monthly addition (no day), a daily-prorated code that
    // counts its day through its comment, one without a comment, and a visit
    // on a day already counted.
    addLine(1, OWN, "2016-05-02", "131111", 311);
    addLine(1, OWN, "2016-05-09", "131111", 311);
    addLine(1, OWN, "2016-05-16", "131111", 311);
    addLine(1, OWN, "2016-05-20", "134000", 50, "1");
    addLine(1, OWN, "2016-05-25", "133112", 100, nullptr, "日割");
    addLine(1, OWN, "2016-05-26", "133112", 100);
    addLine(1, OWN, "2016-05-16", "138000", 20);
    addLine(1, OWN, "2016-04-30", "131111", 311); // another month
    // Totals of an earlier fixing are replaced.
    exec(QStringLiteral(
             "INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd, ins_claim) VALUES (1, ?, ?, '15', 1)"),
        { OWN, date(kYm) });

    // The days counted are 2, 9, 16 and 25 May, which gives svc_days 4. The check below expects a
    // single row, so the type 15 row must have been deleted although the claim has no line of that
    // type.
    ASSERT_EQ(Answer(Conv2NpbSum(ClaimRun(), 1, OWN, kMonth)), QString());

    // Area class 3 from 2015-04: 11.05 yen. U = 800 + 50, T = Fix(850 x 11.05)
    // = 9392, C = Fix(9392 x 0.9) = 8452; the slot takes the 940 left less the
    // fixed 300.
    EXPECT_EQ(
        sums(1,
            QStringLiteral("svc_type_cd, form_id, svc_days, ss_days, ss_plan_days, plan_pts, wi_lm_pts, "
                           "wo_lm_pts, ins_pts, ins_unit_price, ins_claim, pat_share, ins_d_pts, "
                           "ins_d_claim, ins_d_share")),
        QStringList { QStringLiteral("13 1 4 4 - 800 933 50 850 11.05 8452 0 0 0 0") });
    // The lines put 933 units under slot 1, but it is cut to the 850 insured ones. Its share and
    // claim, 300 + 640, make up the 940 that insurance leaves.
    EXPECT_EQ(
        sums(1,
            QStringLiteral("pub1_pts, pub1_claim, pub1_share, pub2_pts, pub2_claim, pub2_share, pub3_pts, "
                           "pub3_claim, pub3_share, pub1_d_pts, pub2_d_claim, pub3_d_share")),
        QStringList { QStringLiteral("850 640 300 0 0 0 0 0 0 - - -") });
    // The comment of the daily-prorated row that counted is emptied.
    EXPECT_EQ(rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_date, comment"),
                  QStringLiteral("svc_cd='133112' AND (comment IS NULL OR comment='')"), {},
                  QStringLiteral("svc_date")),
        (QStringList { QStringLiteral("2016-05-25 -"), QStringLiteral("2016-05-26 -") }));
}

// The fixed share is charged once per claim: on the first service type.
TEST_F(NpbSumTest, TheFixedShareGoesToTheFirstServiceTypeOnly)
{
    addPatient(8, "0000000008", 90);
    addPubExp(8, 1201, "2016-01-01", nullptr, Value(300));
    addHeader(8, "1", 1201, 100);
    // Slot 1 covers the units of both types completely, so nothing is left for the patient in
    // either row.
    addDtl(8, "131111", 311, 1, 311);
    addDtl(8, "141111", 302, 1, 302);
    addLine(8, OWN, "2016-05-02", "131111", 311);
    addLine(8, OWN, "2016-05-03", "141111", 302);

    ASSERT_EQ(Answer(Conv2NpbSum(ClaimRun(), 8, OWN, kMonth)), QString());
    // Type 13: T = Fix(311 x 11.05) = 3436, C = 3092, the 344 left less 300.
    const QStringList got
        = sums(8, QStringLiteral("svc_type_cd, svc_days, ins_claim, pub1_claim, pub1_share, pat_share"));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0), QStringLiteral("13 1 3092 44 300 0"));
    EXPECT_TRUE(got.at(1).startsWith(QStringLiteral("14 1 "))) << got.at(1).toStdString();
    // The last two columns are the slot's share and the patient's share. Both must be 0: the 300
    // went to type 13, and the slot bears the rest of type 14.
    EXPECT_TRUE(got.at(1).endsWith(QStringLiteral(" 0 0"))) << got.at(1).toStdString();
}

TEST_F(NpbSumTest, DailyProratedRowsWithoutCommentsCountNoDay)
{
    addPatient(2, "0000000002", 90);
    addHeader(2, "1");
    addDtl(2, "133112", 100, 2);
    addLine(2, OWN, "2016-05-03", "133112", 100);
    addLine(2, OWN, "2016-05-04", "133112", 100);

    ASSERT_EQ(Answer(Conv2NpbSum(ClaimRun(), 2, OWN, kMonth)), QString());
    // The units count although no day does: 200 x 11.05 = 2210, insurance pays 1989 and the
    // patient 221.
    EXPECT_EQ(sums(2, QStringLiteral("svc_type_cd, svc_days, ins_pts, ins_unit_price, ins_claim, pat_share")),
        QStringList { QStringLiteral("13 0 200 11.05 1989 221") });
}

TEST_F(NpbSumTest, ShortStayTotalsFillTheirHeadersDays)
{
    addPatient(3, "0000000003", 90);
    addHeader(3, "2");
    addHeader(3, "1");
    addDtl(3, "211111", 700, 3);
    addDtl(3, "131111", 311, 1);
    // Set on both headers, so the check can tell the header the run rewrites from the one it must
    // leave alone.
    exec(QStringLiteral("UPDATE npb_base SET plan_days=9 WHERE pat_id=3"));
    for (const char* d : { "2016-05-03", "2016-05-04", "2016-05-05" })
        addLine(3, OWN, d, "211111", 700);
    addLine(3, OWN, "2016-05-10", "131111", 311);

    // The last argument limits the run to form 2, so the type 13 line gets no totals although its
    // header exists.
    ASSERT_EQ(Answer(Conv2NpbSum(ClaimRun(), 3, OWN, kMonth, QStringLiteral("2"))), QString());
    EXPECT_EQ(sums(3, QStringLiteral("svc_type_cd, form_id, svc_days, ss_days, ins_pts")),
        QStringList { QStringLiteral("21 2 3 3 2100") });
    // The short-stay header loses its 9 planned days and gets 3 days with the first and last
    // service date. The header of form 1 keeps its 9.
    EXPECT_EQ(rows(QStringLiteral("npb_base"),
                  QStringLiteral("form_id, plan_days, pvd_days, enter_date, exit_date"),
                  QStringLiteral("pat_id=3"), {}, QStringLiteral("form_id")),
        (QStringList { QStringLiteral("1 9 - - -"), QStringLiteral("2 - 3 2016-05-03 2016-05-05") }));
}

TEST_F(NpbSumTest, NothingToTotalIsDone)
{
    addPatient(4, "0000000004", 90);
    addDtl(4, "131111", 311, 1); // lines without a header
    // Lines without a header are no error: the answer is empty and nothing is written.
    EXPECT_EQ(Answer(Conv2NpbSum(ClaimRun(), 4, OWN, kMonth)), QString());
    EXPECT_TRUE(sums(4, QStringLiteral("svc_type_cd")).isEmpty());
}

TEST_F(NpbSumTest, AnAreaClassThatCannotBeReadStopsTheTotals)
{
    struct Case {
        const char* areaType;
        const char* areaTypeOld;
        QDate month;
        QString result;
    };
    const QString noClass = QStringLiteral("地域区分が正しく設定されていません。");
    // The month decides which column counts: area_type from April 2012 on, area_type_old before.
    // In each case the other column holds a usable 3, so falling back on it would hide the error.
    // Text that is no number gets its own message with the office and the text found.
    const Case cases[] = {
        { nullptr, "3", kMonth, noClass },
        { "3", "", QDate(2012, 3, 1), QStringLiteral("平成24年3月以前の") + noClass },
        { "x", "3", kMonth, QStringLiteral("事業所（%1）の地域区分「x」が数値ではありません。").arg(OWN) },
        { "", "3", QDate(2012, 4, 1), noClass },
    };
    addPatient(5, "0000000005", 90);
    // Each tested month needs a header and a line, as a run without a header ends with an empty
    // answer and would never reach the area class.
    for (const char* ym : { kYm, "2012-03-01", "2012-04-01" }) {
        addHeader(5, "1", 0, 0, ym);
        addDtl(5, "131111", 311, 1, 0, nullptr, ym);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        // Both columns are set in each round, so nothing carries over from the case before.
        exec(QStringLiteral("UPDATE m_pvd SET area_type=?, area_type_old=? WHERE pvd_no=?"),
            { text(c.areaType), text(c.areaTypeOld), OWN });
        EXPECT_EQ(Answer(Conv2NpbSum(ClaimRun(), 5, OWN, c.month)), c.result);
        // The area class has to be read before any totals are written, so a refusal leaves no row
        // behind.
        EXPECT_TRUE(sums(5, QStringLiteral("svc_type_cd")).isEmpty());
    }
}

} // namespace
} // namespace tvn::test
