/*
 * Checks the claim editor in layers: the amount arithmetic, the sheet that recomputes cells by
 * rules, the checks on a new line, and the statement that joins them. NpbStatement::Load reads
 * header, lines and totals of one form, editLine and editSum change cells and let the rules run,
 * and Save writes all parts back. While the lock is set, a change in a line runs on through the
 * units to the claim amounts; once setLock(false) has been called, typed amounts stay. The
 * database tests therefore compare both the cells of the open statement and the rows after saving.
 */
#include "claims/NpbDetail.h"
#include "claims/NpbSheet.h"
#include "claims/NpbStatement.h"
#include "tests/claims/NpbEditorFixture.h"

#include <gtest/gtest.h>

namespace tvn::claims {
namespace {

using test::NpbEditorTest;
using test::OWN;

// Takes the number as text, so a price like 10.21 does not pass through a double. The result of
// parse is used unchecked, so the text must be a valid number.
Currency cur(const char* s)
{
    return *Currency::parse(QString::fromLatin1(s));
}

// The amount is cut to a whole number first and the share of it again. 600 x 10.21 = 6126, and 10
// percent of that, 612.6, gives 612. Cutting goes toward zero: -3 x 10.5 = -31.5 becomes -31, and
// 90 percent of that, -27.9, becomes -27.
TEST(UnitToPrice, TruncatesTheAmountThenTheShare)
{
    struct Case {
        const char* name;
        std::vector<Currency> args;
        std::optional<Currency> result;
    } cases[] = {
        { "rate 90", { cur("1000"), cur("10.21"), cur("90") }, cur("9189") },
        { "rate difference 10", { cur("600"), cur("10.21"), cur("10") }, cur("612") },
        { "rate 100 by default", { cur("1000"), cur("10.21") }, cur("10210") },
        { "no arguments", {}, cur("0") },
        { "amount cut before the rate", { cur("333"), cur("10.72"), cur("90") }, cur("3212") }, // 3569 x 0.9
        { "negative toward zero", { cur("-3"), cur("10.5"), cur("90") }, cur("-27") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(unittoprice(c.args), c.result) << c.name;
}

TEST(NpbSheet, RulesFollowOnlyTheCellsTheyReadWhileAutomaticCalculationIsOn)
{
    // Column comes before row, both in the size and in the cell calls, and both count from 1. This
    // sheet has three columns and two rows, with the product of columns 1 and 2 in column 3.
    NpbSheet s(3, 2);
    s.setText(1, 1, QStringLiteral("4"));
    s.setText(2, 1, QStringLiteral("5"));
    s.setText(3, 1, QStringLiteral("99")); // stored amount
    // Rule::col names a column in the rule's own row, which is why the same rule also fits the
    // next row.
    s.setRule(3, 1, Rule::col(1) * Rule::col(2));
    s.setRule(3, 2, Rule::col(1) * Rule::col(2)); // same rule, next row
    EXPECT_EQ(s.text(3, 1), u"99") << "setting a rule computes nothing";

    s.setText(1, 2, QStringLiteral("2"));
    EXPECT_EQ(s.text(3, 2), u"0") << "row 2 reads its own row (blank is 0)";
    EXPECT_EQ(s.text(3, 1), u"99") << "row 1 does not read row 2";

    // The first change to a cell the rule reads replaces the stored 99 by 4 x 6 = 24.
    s.setText(2, 1, QStringLiteral("6"));
    EXPECT_EQ(s.text(3, 1), u"24");

    s.setAutoCalc(false);
    s.setText(3, 1, QStringLiteral("30"));
    s.setText(1, 1, QStringLiteral("10"));
    EXPECT_EQ(s.text(3, 1), u"30") << "off: typed amounts stay";
    s.setAutoCalc(true);
    EXPECT_EQ(s.text(3, 1), u"30") << "turning it on recomputes nothing";
    // The next change computes with what was typed in the meantime: 10 x 1 = 10, and the typed 30
    // is gone.
    s.setText(2, 1, QStringLiteral("1"));
    EXPECT_EQ(s.text(3, 1), u"10");

    // The new row pushes the old row 1, with its values 10 and 1, down to row 2. Its rule moves
    // along and then gives 3 x 1 = 3.
    s.insertRow(1);
    s.setText(1, 1, QStringLiteral("7"));
    s.setText(1, 2, QStringLiteral("3"));
    EXPECT_EQ(s.text(3, 2), u"3") << "the moved rule reads its own row";
    EXPECT_EQ(s.text(3, 1), u"") << "the new row has no rule";
}

// One column with units, price, insurance claim and patient share below each other. The share is
// the full amount minus the claim, 10210 - 9189 = 1021, so it can only be right if row 3 is
// computed before row 4.
TEST(NpbSheet, ChainsFunctionsLocksAndErrors)
{
    NpbSheet s(1, 4);
    s.setText(1, 1, QStringLiteral("1000"));
    s.setText(1, 2, QStringLiteral("10.21"));
    // Here Rule::row names a row in the rule's own column. Function names work in either case, and
    // the rule's text shows them in lower case.
    s.setRule(
        1, 3, Rule::call(QStringLiteral("UnitToPrice"), { Rule::row(1), Rule::row(2), Rule::number(90) }));
    s.setRule(1, 4,
        Rule::call(QStringLiteral("unittoprice"), { Rule::row(1), Rule::row(2), Rule::number(100) })
            - Rule::row(3));
    // Setting the rules computed nothing, so an input has to be written again. The thousands
    // separator is accepted, and "1,000" counts as 1000.
    s.setText(1, 1, QStringLiteral("1,000"));
    EXPECT_EQ(s.text(1, 3), u"9189");
    EXPECT_EQ(s.text(1, 4), u"1021") << "a rule that reads a computed cell follows it";
    EXPECT_EQ(s.rule(1, 3)->text({ 1, 3 }), u"unittoprice(A1, A2, 90)");

    s.setText(1, 2, QStringLiteral("abc"));
    EXPECT_TRUE(s.hasError(1, 3));
    EXPECT_TRUE(s.hasError(1, 4)) << "an error spreads to its readers";

    // A locked cell is closed only while the sheet is protected; without protection the lock has
    // no effect.
    s.setLocked(1, 3, true);
    s.setProtected(true);
    EXPECT_FALSE(s.isEditable(1, 3));
    EXPECT_TRUE(s.isEditable(1, 1));
    s.setProtected(false);
    EXPECT_TRUE(s.isEditable(1, 3));
}

// A code needs six digits: 15111 is too short and 1A1111 holds a letter. The right shape is not
// enough, though, as 431111 and 168111 have it and are still no targets.
TEST(NpbEditorRules, IsLMTarget)
{
    struct Case {
        const char* code;
        bool target;
    } cases[] = { { "151111", true }, { "431111", false }, { "1A1111", false }, { "168111", false },
        { "15111", false }, { "211111", true }, { "131010", true } };
    for (const Case& c : cases)
        EXPECT_EQ(IsLMTarget(QString::fromLatin1(c.code)), c.target) << c.code;
}

TEST(NpbEditorRules, LineDialogArithmeticAndChecks)
{
    // The discounted units are rounded with a half going up, unlike the amounts, which are cut. A
    // rate of 0 means no discount, just like 100.
    EXPECT_EQ(DiscountedPts(350, 90), 315);
    EXPECT_EQ(DiscountedPts(333, 95), 316);
    EXPECT_EQ(DiscountedPts(835, 90), 752) << "751.5: a half goes up";
    EXPECT_EQ(DiscountedPts(5, 90), 5) << "4.5";
    EXPECT_EQ(DiscountedPts(849, 95), 807) << "806.55";
    EXPECT_EQ(DiscountedPts(333, 0), 333);
    EXPECT_EQ(DiscountedPts(333, 100), 333);
    // The discount is applied before the times: 350 at 90 percent is 315, and three times that is
    // 945. No result means that the total stays as it is, and the flag tells an overflow apart
    // from missing times or units. 99999 x 999 = 99,899,001 would fit into 32 bits, so the limit
    // lies below that.
    bool overflow = false;
    EXPECT_EQ(RecalcTotal(350, 3, 90, &overflow), 945);
    EXPECT_EQ(RecalcTotal(350, 0, 90, &overflow), std::nullopt) << "times 0 keeps the total";
    EXPECT_EQ(RecalcTotal(0, 3, 90, &overflow), std::nullopt);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(RecalcTotal(99999, 999, 0, &overflow), std::nullopt);
    EXPECT_TRUE(overflow);

    // The line that passes all checks. The cases below change one field of it at a time, so the
    // message can only come from that field.
    const NpbNewLine good { QStringLiteral("131010"), QStringLiteral("訪看Ⅰ１"), 311, 1, 311,
        QStringLiteral("あいうえおかきくけこ") };
    // The limit is 20 bytes with a full-width character counted as two. Ten of them just fit,
    // eleven make 22 and are refused, and so are 21 Latin letters. An empty message means the line
    // is accepted.
    EXPECT_EQ(CheckNewLine(good), u"") << "ten full-width characters are 20 bytes";
    struct Case {
        const char* name;
        NpbNewLine line;
        const char* message;
    } cases[] = {
        { "five digits", { QStringLiteral("13101"), good.svcNm, 311, 1, 311, {} },
            "サービスコードの桁数が不正です" },
        { "no name", { good.svcCd, {}, 311, 1, 311, {} }, "サービス名称が選択されていません" },
        { "no units", { good.svcCd, good.svcNm, 311, 1, 0, {} }, "サービス単位数が 0 になっています" },
        { "eleven full-width",
            { good.svcCd, good.svcNm, 311, 1, 311, QStringLiteral("あいうえおかきくけこさ") },
            "摘要欄が長すぎます (20文字以内)" },
        { "21 bytes", { good.svcCd, good.svcNm, 311, 1, 311, QString(21, u'A') },
            "摘要欄が長すぎます (20文字以内)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewLine(c.line), QString::fromUtf8(c.message)) << c.name;
}

// Type 13 has a converter, so 139999 gets as far as not being found. A type without one answers
// Ignored instead, which callers can tell apart from a wrong code.
TEST_F(NpbEditorTest, CodeSearchAsksTheConverterThenTheMaster)
{
    CodeSearch s = SearchSvcCd(QStringLiteral("131010"));
    EXPECT_EQ(s.result, CodeSearch::Found);
    EXPECT_EQ(s.pts, 311);
    EXPECT_EQ(SearchSvcCd(QStringLiteral("139999")).result, CodeSearch::NotFound);
    EXPECT_EQ(SearchSvcCd(QStringLiteral("111111")).result, CodeSearch::Ignored)
        << "a type without converter";
}

// Only the header exists. Load returns nothing, and the message lists both missing parts, each
// followed by a comma, instead of stopping at the first.
TEST_F(NpbEditorTest, MissingPartsAreNamedInOneMessage)
{
    addPatient(kPat, "0000000007", 90);
    addBase("1");
    db::DbFault fault;
    EXPECT_FALSE(NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault));
    EXPECT_EQ(fault.message, u"明細情報レコード,集計情報レコード,が見つかりません");
}

TEST_F(NpbEditorTest, TotalsFollowTheLinesWhileLocked)
{
    addVisitClaim();
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault);
    ASSERT_TRUE(st) << fault.message.toStdString();
    // In the totals each service type is a column and the Sm constants name rows; in the lines
    // each line is a row and the Ln constants name columns. The order of the arguments differs
    // accordingly.
    NpbSheet& s = st->sums;
    ASSERT_EQ(s.cols(), 1);
    EXPECT_EQ(s.text(1, SmTypeName), u"訪問看護");

    // Benefit units: plan 0 / 800 / 1500 against 1000 within and 100 outside.
    st->editSum(1, SmOutside, QStringLiteral("100"));
    // The plan caps the units within the limit, and the units outside are added afterwards: 800 +
    // 100 = 900 for plan 800, 1000 + 100 = 1100 for plan 1500. Plan 0 means no cap.
    EXPECT_EQ(s.text(1, SmBenefit), u"1100");
    st->editSum(1, SmPlan, QStringLiteral("800"));
    EXPECT_EQ(s.text(1, SmBenefit), u"900");
    st->editSum(1, SmPlan, QStringLiteral("1500"));
    EXPECT_EQ(s.text(1, SmBenefit), u"1100");
    st->editSum(1, SmOutside, QStringLiteral("0"));
    st->editSum(1, SmPlan, QStringLiteral("0"));
    EXPECT_EQ(s.text(1, SmBenefit), u"1000");
    // 1000 x 10.21 = 10210, of which 90 percent is 9189; the patient's share is the rest, 1021.
    EXPECT_EQ(s.text(1, SmInsClaim), u"9189");
    EXPECT_EQ(s.text(1, SmPatShare), u"1021");

    // A line's times change: within units and everything after follow.
    EXPECT_EQ(st->editLine(LnTimes, 1, QStringLiteral("5")), u"");
    EXPECT_EQ(st->lines.text(LnSvcPts, 1), u"500");
    EXPECT_EQ(s.text(1, SmWithin), u"500");
    // 500 x 10.21 = 5105, and 90 percent of that, 4594.5, is cut to 4594.
    EXPECT_EQ(s.text(1, SmInsClaim), u"4594");

    // Cleared lock: typed amounts stay.
    st->setLock(false);
    st->editSum(1, SmPatShare, QStringLiteral("777"));
    st->editSum(1, SmPrice, QStringLiteral("11"));
    EXPECT_EQ(s.text(1, SmPatShare), u"777");
    // With the rules running, the price of 11 would have given 500 x 11 x 0.9 = 4950.
    EXPECT_EQ(s.text(1, SmInsClaim), u"4594");
}

// The public expense pays the difference between its rate of 100 and the insurance's 90, here 10
// percent of the units it covers. Once it covers all units, it takes what the insurance claim
// leaves instead.
TEST_F(NpbEditorTest, PublicExpenseAtRate100TakesTheRestOrItsRateDifference)
{
    addVisitClaim(1501); // rate 100, covers type 13
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault);
    ASSERT_TRUE(st) << fault.message.toStdString();
    NpbSheet& s = st->sums;
    EXPECT_EQ(st->editLine(LnPubTimes, 1, QStringLiteral("6")), u"");
    EXPECT_EQ(st->lines.text(LnPubPts, 1), u"600");
    EXPECT_EQ(s.text(1, SmPubPts), u"600");
    // 600 x 10.21 = 6126, and 10 percent is cut to 612. The patient keeps 1021 - 612 = 409.
    EXPECT_EQ(s.text(1, SmPubClaim), u"612");
    EXPECT_EQ(s.text(1, SmPatShare), u"409");

    st->editLine(LnPubTimes, 1, QStringLiteral("10"));
    EXPECT_EQ(s.text(1, SmPubClaim), u"1021");
    EXPECT_EQ(s.text(1, SmPatShare), u"0");

    // A fixed share larger than the amount: the claim is 0, never below,
    // and the share counts only up to the amount.
    st->sums.setLocked(1, SmPubShare, false);
    // The cell is unlocked first so that a share can be typed. With 1500 typed, the claim would be
    // 1021 - 1500 and is held at 0.
    st->editSum(1, SmPubShare, QStringLiteral("1500"));
    EXPECT_EQ(s.text(1, SmPubClaim), u"0");
    EXPECT_EQ(s.text(1, SmPatShare), u"0");
    // Nine covered times give 900 x 10.21 = 9189, of which 10 percent is 918. The typed 1500
    // counts only up to those 918.
    st->editLine(LnPubTimes, 1, QStringLiteral("9"));
    EXPECT_EQ(s.text(1, SmPubClaim), u"0");
    EXPECT_EQ(s.text(1, SmPatShare), u"103"); // 1021 - 918

    // Saved, the share is what the rate paid for the patient: 918, and the
    // claim's amounts add up to the cost of 10,210.
    QStringList warnings;
    ASSERT_FALSE(st->Save(warnings).isFault());
    const QString sums = QStringLiteral("ins_claim, pub1_claim, pub1_share, pat_share");
    EXPECT_EQ(rows(QStringLiteral("npb_sum"), sums, QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("9189 0 918 103") });
    // Save corrects the cell as well as the stored row, so the open statement shows what was
    // written.
    EXPECT_EQ(s.text(1, SmPubShare), u"918");

    // With the lock cleared the amounts are saved as typed.
    st->setLock(false);
    // Without the lock nothing is adjusted, even though 9189 + 0 + 1500 + 103 is more than the
    // cost of 10210.
    st->editSum(1, SmPubShare, QStringLiteral("1500"));
    ASSERT_FALSE(st->Save(warnings).isFault());
    EXPECT_EQ(rows(QStringLiteral("npb_sum"), sums, QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("9189 0 1500 103") });
}

// editLine reports too many times and still changes the cell, cutting the entry to the line's
// times: 6 becomes 4. The second line has times 0, so its entry is cut to nothing, and a 0 that is
// typed is shown as empty too.
TEST_F(NpbEditorTest, PublicExpenseTimesAboveTheTimesAreCut)
{
    addVisitClaim(1501);
    addDtl("1", "131015", 389, 0, 0);
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault);
    ASSERT_TRUE(st);
    st->editLine(LnTimes, 1, QStringLiteral("4"));
    EXPECT_EQ(st->editLine(LnPubTimes, 1, QStringLiteral("6")), u"回数が多すぎます");
    EXPECT_EQ(st->lines.text(LnPubTimes, 1), u"4");
    EXPECT_EQ(st->editLine(LnPubTimes, 2, QStringLiteral("2")), u"回数が多すぎます");
    EXPECT_EQ(st->lines.text(LnPubTimes, 2), u"") << "times 0 leaves it empty";
    EXPECT_EQ(st->editLine(LnPubTimes, 1, QStringLiteral("0")), u"");
    EXPECT_EQ(st->lines.text(LnPubTimes, 1), u"");
}

// Opening and saving must not recompute. Some stored amounts differ from what the rules would
// give: form 2 holds a claim of 19163, while 2100 x 10.14 at 90 percent gives 19164. Any rule that
// ran on loading would therefore show in the comparison.
TEST_F(NpbEditorTest, OpeningAndSavingWithoutEditsKeepsEveryStoredValue)
{
    addPatient(kPat, "0000000007", 90);
    // Form "1" with a public expense and a line outside the limit.
    addBase("1", 90, 1501, 100);
    addPubExp(kPat, 1501, "2024-01-01", "2024-12-31", Value(Currency::fromInt(500)));
    addDtl("1", "131010", 311, 4, 1244, 2, 622);
    // This line has units but NULL times, which must not come back as 0.
    addDtl("1", "134000", 500, Value(), 500, Value(), Value(), "1", "ABC");
    addSum("1", "13", Value(Currency::fromInt(1200)), 1244, 1744, "10.21", 16000, 1, 622, 135, 500);
    // Forms "2" to "4" of other types, and "6".
    for (const char* f : { "2", "3", "4", "6" })
        addBase(f, 90, 1201, 100);
    addDtl("2", "211111", 700, 3, 2100, 3, 2100);
    addSum("2", "21", Value(), 2100, 2100, "10.14", 19163, 0, 2100, 2129, 0);
    addDtl("3", "221111", 800, 2, 1600);
    addSum("3", "22", Value(), 1600, 1600, "10.14", 14601, 1623);
    addDtl("4", "231111", 900, 2, 1800, 2, 1800);
    addSum("4", "23", Value(), 1800, 1800, "10.14", 16426, 0, 1800, 1825, 0);
    addDtl("6", "631111", 400, 2, 800);
    addSum("6", "63", Value(), 800, 800, "10.72", 7717, 858);
    // The snapshot is compared only after all five forms were saved, so a save that touches the
    // rows of another form is noticed too.
    const QStringList before = stored();

    for (const char* f : { "1", "2", "3", "4", "6" }) {
        db::DbFault fault;
        auto st = NpbStatement::Load(kPat, OWN, month(), QString::fromLatin1(f), fault);
        ASSERT_TRUE(st) << f << fault.message.toStdString();
        QStringList warnings;
        const db::DbFault saved = st->Save(warnings);
        EXPECT_FALSE(saved.isFault()) << f << saved.message.toStdString();
        EXPECT_TRUE(warnings.isEmpty()) << f;
    }
    EXPECT_EQ(stored(), before);
    // Both tables still hold their one row with rec_no 99 after the five saves.
    EXPECT_EQ(
        rows(QStringLiteral("npb_em_tr"), QStringLiteral("rec_no"), QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("99") });
    EXPECT_EQ(
        rows(QStringLiteral("npb_sp_tr"), QStringLiteral("rec_no"), QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("99") });
}

// The two lines agree in code and units, so an update that looked for these would put the remark
// on both. Each row of the sheet has to lead back to its own record, and the day list in that
// record has to survive the save.
TEST_F(NpbEditorTest, EachRowUpdatesItsOwnLineAndKeepsWhatTheFixingWrote)
{
    addPatient(kPat, "0000000007", 90);
    addBase("2");
    addDtl("2", "211111", 700, 3, 2100);
    addDtl("2", "211111", 700, 3, 2100); // same code and units
    addSum("2", "21", Value(), 4200, 4200, "10.14", 38336, 4260);
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("2"), fault);
    ASSERT_TRUE(st);
    st->lines.setText(LnComment, 2, QStringLiteral("二行目"));
    QStringList warnings;
    ASSERT_FALSE(st->Save(warnings).isFault());
    EXPECT_EQ(rows(QStringLiteral("npb_dtl"), QStringLiteral("comment, pvd_day_list"),
                  QStringLiteral("pat_id=?"), { kPat }, QStringLiteral("id")),
        (QStringList { QStringLiteral("- 0101000000000000000000000000000"),
            QStringLiteral("二行目 0101000000000000000000000000000") }));
}

// Deleting and adding lines brings the units within and outside the limit up to date even with the
// lock cleared: 1000 + 630 = 1630 within and 500 outside. The deleted line's 389 units are not in
// them.
TEST_F(NpbEditorTest, AddedAndDeletedLinesAreSavedAndOthersKeepTheirDaysAndLimitFlag)
{
    addVisitClaim();
    addDtl("1", "134000", 500, Value(), 500, Value(), Value(), "1");
    addDtl("1", "131015", 389, 1, 389);
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault);
    ASSERT_TRUE(st);
    st->setLock(false);
    st->deleteLine(3);
    const int r = st->addLine(
        0, { QStringLiteral("131010"), QStringLiteral("訪看Ⅰ１"), 315, 2, 630, QStringLiteral("X") });
    // The new line stands in row 1 of the sheet, but in the table it has the highest id and so
    // comes last below. It has neither a day list nor a limit flag, while the older lines keep
    // theirs.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(st->sums.text(1, SmWithin), u"1630");
    EXPECT_EQ(st->sums.text(1, SmOutside), u"500");
    QStringList warnings;
    ASSERT_FALSE(st->Save(warnings).isFault());
    EXPECT_EQ(rows(QStringLiteral("npb_dtl"),
                  QStringLiteral("svc_cd, pts, times, svc_pts, lm_flg, pvd_day_list, comment"),
                  QStringLiteral("pat_id=?"), { kPat }, QStringLiteral("id")),
        (QStringList { QStringLiteral("131010 100 10 1000 - 0101000000000000000000000000000 -"),
            QStringLiteral("134000 500 - 500 1 0101000000000000000000000000000 -"),
            QStringLiteral("131010 315 2 630 - - X") }));
    EXPECT_EQ(rows(QStringLiteral("npb_sum"), QStringLiteral("wi_lm_pts, wo_lm_pts"),
                  QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("1630 500") });
}

// Header, totals and lines are all changed, but only the line is refused by the database. Nothing
// of the other two may be left in the tables, so the save has to be undone as a whole.
TEST_F(NpbEditorTest, AFailedSaveWritesNothing)
{
    addVisitClaim();
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault);
    ASSERT_TRUE(st);
    const QStringList before = stored();
    st->header.planner = QStringLiteral("2");
    st->editSum(1, SmPlan, QStringLiteral("900"));
    // Written straight into the sheet, so the text reaches Save at its full length.
    st->lines.setText(LnComment, 1, QString(300, u'A')); // longer than the column
    QStringList warnings;
    EXPECT_TRUE(st->Save(warnings).isFault());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(st->sums.text(1, SmPlan), u"900") << "the edits stay for another try";
}

// With planner 2 the number and name of the planner office are saved as empty strings, not as
// NULL, which would read "-". This is why three blanks follow the 2 in the expected row.
TEST_F(NpbEditorTest, HeaderSavesPlannerDatesAndStopReason)
{
    addVisitClaim();
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("1"), fault);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->header.endDate, QDate(2024, 5, 20)) << "an end date without a reason is shown";
    st->header.planner = QStringLiteral("2");
    st->header.startDate = QDate(2024, 5, 2);
    st->header.endReason = 4;
    QStringList warnings;
    ASSERT_FALSE(st->Save(warnings).isFault());
    EXPECT_EQ(rows(QStringLiteral("npb_base"),
                  QStringLiteral("planner, planner_no, planner_nm, start_date, end_date, end_reason"),
                  QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("2   2024-05-02 2024-05-20 4") });
}

// The totals of this form are laid out differently: column 2 holds the public-expense slot, with
// its units in row 4 and its claim in row 7.
TEST_F(NpbEditorTest, ShortStayPublicUnitsFeedTheSlotClaim)
{
    addPatient(kPat, "0000000007", 90);
    addBase("2", 90, 1201, 100);
    addDtl("2", "211111", 700, 3, 2100, 3, 2100);
    addSum("2", "21", Value(), 2100, 2100, "10.14", 19163, 0, 2100, 2129, 0);
    db::DbFault fault;
    auto st = NpbStatement::Load(kPat, OWN, month(), QStringLiteral("2"), fault);
    ASSERT_TRUE(st) << fault.message.toStdString();
    EXPECT_EQ(st->sums.text(2, 7), u"2129") << "the stored claim stands at opening";
    st->editLine(LnPubTimes, 1, QStringLiteral("2"));
    EXPECT_EQ(st->sums.text(2, 4), u"1400");
    EXPECT_EQ(st->sums.text(2, 7), u"1419"); // 1400 x 10.14 = 14196, 10 %
    st->editLine(LnPubTimes, 1, QStringLiteral("3"));
    // The cost is 2100 x 10.14 = 21294, and less the stored insurance claim of 19163 this leaves
    // 2131. Going back to 3 times therefore does not bring back the 2129 that was loaded, and the
    // new amount is what gets saved.
    EXPECT_EQ(st->sums.text(2, 7), u"2131") << "all units: the rest after the insurance claim";
    QStringList warnings;
    ASSERT_FALSE(st->Save(warnings).isFault());
    EXPECT_EQ(rows(QStringLiteral("npb_sum"), QStringLiteral("pub1_pts, pub1_claim, ins_pts, svc_days"),
                  QStringLiteral("pat_id=?"), { kPat }),
        QStringList { QStringLiteral("2100 2131 2100 4") });
}

} // namespace
} // namespace tvn::claims
