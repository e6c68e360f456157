/*
 * Checks how the medical statements of one month become invoices: each statement is routed to one
 * kind of invoice, tallied into numbered cells, totalled and stored. The first half calls the
 * routing, row-finding and tally functions directly on in-memory invoices, where earlier
 * statements claim label rows and so change where later ones land. The second half queues
 * statements in a database, runs basFncMakeF10_2 and reads the invoice, cell and state tables
 * back. Totals are computed after the last tally, and the id strings passed to the build are
 * appended to, so they carry over between builds.
 */
#include "db/ReportStat.h"
#include "medical/MkF10.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

// A 本人 statement of insurance alone: 8 days, 83,000 yen, no burden.
F10Statement honnin(const char* insurerNo = "06130012")
{
    // f85 is left out on purpose. A missing burden leaves its cell unmarked, whereas a burden of 0
    // marks it, and several tests below depend on that difference.
    return { .f05 = 1, .f07 = 1, .f08 = 1, .f15 = insurerNo, .f73 = 8, .f84 = yen(83000) };
}

// A statement with public expenses (labels beginning with the law number).
F10Statement withKouhi(int f05, int f07, const char* pe1, const char* pe2 = "")
{
    // f74, f88 and f89 belong to public expense 1, f75, f90 and f91 to public expense 2. The
    // figures differ (5 days, 1000, 100 against 3 days, 2000, 200), so a cell shows which expense
    // reached it and sums stay traceable.
    return { .f05 = f05,
        .f07 = f07,
        .f08 = 1,
        .f15 = "06130012",
        .f73 = 8,
        .f74 = 5,
        .f75 = 3,
        .f84 = yen(83000),
        .f88 = yen(1000),
        .f89 = yen(100),
        .f90 = yen(2000),
        .f91 = yen(200),
        .f114 = pe1,
        .f116 = pe2 };
}

// The used cells of an invoice as "cell=value".
QStringList usedCells(const F10Invoice& inv)
{
    // The used flag is kept apart from the amount, so a cell that received 0 is listed as "259=0"
    // while an untouched one is missing. The ascending walk fixes the order the expected lists
    // must follow.
    QStringList out;
    for (int c = 0; c < kShahoCellCount; ++c)
        if (inv.used[size_t(c)])
            out << QStringLiteral("%1=%2").arg(c).arg(inv.cells[size_t(c)].toString());
    return out;
}

QStringList f09Cells(const F09Invoice& inv)
{
    // These cells are numbered from 1 and hold no value until something is added, so index 0 is
    // skipped and the optional itself serves as the used flag.
    QStringList out;
    for (int c = 1; c <= inv.cellCount(); ++c)
        if (inv.cells[size_t(c)])
            out << QStringLiteral("%1=%2").arg(c).arg(*inv.cells[size_t(c)]);
    return out;
}

} // namespace

// The build calls the routing once per insurer name. Social-insurance statements ignore the name
// and are taken on the first call only, otherwise they would be counted once for each name.
// National and late-elderly statements are taken on the call whose name matches theirs.
TEST(MkF10Routing, EachStatementGoesToOneInvoiceOfItsCall)
{
    using K = MedInvoiceKind;
    // statementInsurer is the name on the statement, callInsurer the name the current call is
    // building for.
    struct Case {
        const char* name;
        int f05;
        int f06;
        const char* f15;
        const char* statementInsurer;
        const char* callInsurer;
        bool firstCall;
        K expected;
    };
    // Under kind 2 the first two characters of f15 decide: 63 and 72 to 75 go to the social
    // invoice, while 67, 71 and 76 stay national, as does a six-digit number. The f06 = 1 mark
    // only matters for a statement of kind 0. Kinds 1 and 2 keep their own invoice despite it.
    const Case cases[] = {
        { "social insurance, first call", 1, 0, "06130012", "A", "B", true, K::Shaho },
        { "social insurance, later call", 1, 0, "06130012", "A", "A", false, K::None },
        { "public expense alone", 3, 0, "", "", "A", true, K::Shaho },
        { "public expense alone, later call", 3, 0, "", "", "", false, K::None },
        { "law 63 of kind 2", 2, 0, "63130012", "A", "A", true, K::Shaho },
        { "law 63 of kind 2, later call", 2, 0, "63130012", "A", "A", false, K::None },
        { "law 72", 2, 0, "72130012", "A", "B", true, K::Shaho },
        { "law 73", 2, 0, "73130012", "A", "A", true, K::Shaho },
        { "law 74", 2, 0, "74130012", "A", "A", true, K::Shaho },
        { "law 75", 2, 0, "75130012", "A", "A", true, K::Shaho },
        { "law 67 of its insurer", 2, 0, "67130012", "A", "A", true, K::Kokuho },
        { "law 76 of its insurer", 2, 0, "76130012", "A", "A", false, K::Kokuho },
        { "law 71 of its insurer", 2, 0, "71130012", "A", "A", true, K::Kokuho },
        { "six-digit insurer number", 2, 0, "130012", "A", "A", true, K::Kokuho },
        { "national insurance of another insurer", 2, 0, "67130012", "A", "B", true, K::None },
        { "retired person under national insurance", 2, 2, "67130012", "A", "A", true, K::Kokuho },
        { "late elderly under kind 2 stays national", 2, 1, "67130012", "A", "A", true, K::Kokuho },
        { "late elderly of its insurer", 4, 0, "39130012", "A", "A", true, K::Kouki },
        { "late elderly, later call", 4, 1, "39130012", "A", "A", false, K::Kouki },
        { "late elderly of another insurer", 4, 1, "39130012", "A", "B", true, K::None },
        { "no kind with the late-elderly mark", 0, 1, "39130012", "A", "A", false, K::Kouki },
        { "no kind without the mark", 0, 0, "39130012", "A", "A", true, K::None },
        { "kind 1 with the late-elderly mark stays social", 1, 1, "39130012", "A", "A", true, K::Shaho },
        { "empty insurer name matches the empty name", 4, 0, "39130012", "", "", true, K::Kouki },
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, since all rows share the same check.
        SCOPED_TRACE(c.name);
        F10Statement s { .f05 = c.f05, .f06 = c.f06, .f15 = c.f15 };
        s.insurerName = QString::fromUtf8(c.statementInsurer);
        EXPECT_EQ(RouteMedStatement(s, QString::fromUtf8(c.callInsurer), c.firstCall), c.expected);
    }
}

// A row is four cells: count, days, amount and burden. They lie in separate blocks of the form, so
// the four numbers have to be looked up together.
TEST(MkF10ShahoCells, TheInsuranceRowFollowsBlockLawNumberAndDuty)
{
    // f06, f07 and f08 choose the block, the first two characters of f15 the row within it, and
    // f23 splits some of those rows further.
    struct Case {
        const char* name;
        int f06;
        int f07;
        int f08;
        const char* f15;
        const char* f23;
        ShahoRowCells expected;
    };
    // Law 02 takes row 5 only with "1 職上" and otherwise 6. An unrecognised number falls into the
    // 01 row, so "0613" gives 4 although it begins with 06. With f07 above 1 the insurer no longer
    // matters: 06 gives 11 alone but 3 with a public expense. The late-elderly rows share their
    // burden cells, 72 alone and 71 with a public expense, between the 7割 row and the other one.
    const Case cases[] = {
        { "本人 06", 0, 1, 1, "06130012", "", { 11, 35, 58, 254 } },
        { "本人 船員 職務上", 0, 1, 1, "02130012", "1 職上", { 5, 29, 52, 248 } },
        { "本人 船員 職務外", 0, 1, 1, "02130012", "", { 6, 30, 53, 249 } },
        { "本人 船員 通災", 0, 1, 1, "02130012", "3 通災", { 6, 30, 53, 249 } },
        { "本人 日雇", 0, 1, 1, "03130012", "", { 7, 31, 54, 250 } },
        { "本人 共済 下船3月", 0, 1, 1, "31130012", "2 下３", { 9, 33, 56, 252 } },
        { "本人 共済 一般", 0, 1, 1, "34130012", "", { 10, 34, 57, 253 } },
        { "本人 自衛官", 0, 1, 1, "07130012", "", { 12, 36, 59, 255 } },
        { "本人 退職", 0, 1, 1, "75130012", "", { 13, 37, 60, 256 } },
        { "本人 協会", 0, 1, 1, "01130012", "", { 4, 28, 51, 247 } },
        { "本人 four-character insurer number", 0, 1, 1, "0613", "", { 4, 28, 51, 247 } },
        { "本人 empty insurer number", 0, 1, 1, "", "", { 4, 28, 51, 247 } },
        { "no class counts as 本人", 0, 1, 0, "06130012", "", { 11, 35, 58, 254 } },
        { "家族 law 7 in the 01 row", 0, 1, 2, "07130012", "", { 16, 40, 63, 259 } },
        { "家族 船員 職務外", 0, 1, 2, "02130012", "", { 17, 41, 64, 260 } },
        { "家族 06", 0, 1, 2, "06130012", "", { 21, 45, 68, 264 } },
        { "六歳 共済", 0, 1, 3, "33130012", "2 下３", { 164, 193, 222, 272 } },
        { "六歳 退職", 0, 1, 3, "63130012", "", { 166, 195, 224, 274 } },
        { "高齢一 日特", 0, 1, 4, "04130012", "", { 144, 173, 202, 231 } },
        { "高齢一 law 7 in the 01 row", 0, 1, 4, "07130012", "", { 140, 169, 198, 227 } },
        { "高齢一 退職", 0, 1, 4, "72130012", "", { 148, 177, 206, 235 } },
        { "高齢7 日雇 in the 01 row", 0, 1, 5, "03130012", "", { 151, 180, 209, 238 } },
        { "高齢7 共済 下船3月", 0, 1, 5, "32130012", "2 下３", { 154, 183, 212, 241 } },
        { "高齢7 退職", 0, 1, 5, "73130012", "", { 157, 186, 215, 244 } },
        { "本人 with a public expense", 0, 2, 1, "06130012", "", { 3, 27, 50, 246 } },
        { "家族 with two public expenses", 0, 3, 2, "06130012", "", { 15, 39, 62, 258 } },
        { "六歳 with a public expense", 0, 2, 3, "06130012", "", { 159, 188, 217, 267 } },
        { "高齢一 with a public expense", 0, 2, 4, "06130012", "", { 139, 168, 197, 226 } },
        { "高齢7 with a public expense", 0, 3, 5, "06130012", "", { 150, 179, 208, 237 } },
        { "late elderly 7割 alone", 1, 1, 5, "39130012", "", { 132, 136, 138, 72 } },
        { "late elderly 7割 with a public expense", 1, 2, 5, "39130012", "", { 131, 135, 137, 71 } },
        { "late elderly alone", 1, 1, 4, "39130012", "", { 1, 26, 49, 72 } },
        { "late elderly with a public expense", 1, 3, 1, "39130012", "", { 0, 25, 48, 71 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // f05 stays 1 in all rows, so the late-elderly rows are reached through f06 and not
        // through the insurance kind.
        const F10Statement s {
            .f05 = 1, .f06 = c.f06, .f07 = c.f07, .f08 = c.f08, .f15 = c.f15, .f23 = c.f23
        };
        EXPECT_EQ(ShahoInsuranceRow(s), c.expected);
    }
}

// An insurer beginning with 06, insurance alone: the row, its subtotal and
// the totals; the burden cell stays unmarked without a burden.
TEST(MkF10ShahoCells, OneStatementOfInsuranceAloneFillsItsRowAndTheTotals)
{
    // Starts from NewF10Invoice because a new invoice already carries some labels, such as
    // "12(生保)" in row 4.
    F10Invoice inv = NewF10Invoice();
    // The result 1 stands for the insurance alone. With two public expenses the same call returns
    // 3.
    EXPECT_EQ(TallyShahoStatement(honnin(), inv), 1);
    CalcShahoTotals(inv);
    // 11, 35 and 58 are the row itself, 14, 38 and 61 its subtotals, 24 the count over the blocks,
    // and 129 and 130 the grand totals. Cell 254 is missing because the statement has no burden.
    EXPECT_EQ(usedCells(inv),
        QStringList(
            { "11=1", "14=1", "24=1", "35=8", "38=8", "58=83000", "61=83000", "129=1", "130=83000" }));
}

// Counts and amounts add up over statements; public expense alone counts in
// the second total and its amount in the claim total.
TEST(MkF10ShahoCells, TotalsAddTheUsedParts)
{
    F10Invoice inv = NewF10Invoice();
    TallyShahoStatement(honnin(), inv);
    F10Statement kazoku = honnin("01130012");
    kazoku.f08 = 2;
    // An explicit 0 marks the burden cell, which is why "259=0" appears in the result.
    kazoku.f85 = yen(0);
    TallyShahoStatement(kazoku, inv);
    // f08 = 4 with one public expense leads to cells 139, 168 and 197, and law 54 takes row 5 of
    // the public expenses.
    F10Statement kourei = withKouhi(1, 2, "54(難病)");
    kourei.f08 = 4;
    TallyShahoStatement(kourei, inv);
    // Returns 0 because no insurance row is touched, yet the expense itself is still counted in
    // row 17.
    EXPECT_EQ(TallyShahoStatement(withKouhi(3, 1, "21(精神)"), inv), 0);
    CalcShahoTotals(inv);
    // Count: three insurance statements (24) plus two public expenses (92) make 129 = 5. Amount: 3
    // x 83000 = 249000 plus the 1000 of the statement without insurance makes 130 = 250000. The
    // 1000 in cell 94 is not added, since that statement already brought its full 83000.
    EXPECT_EQ(usedCells(inv),
        QStringList({ "11=1", "14=1", "16=1", "23=1", "24=3", "35=8", "38=8", "40=8", "47=8", "58=83000",
            "61=83000", "63=83000", "70=83000", "75=1", "87=1", "92=2", "94=1000", "106=1000", "112=100",
            "124=100", "129=5", "130=250000", "139=1", "168=8", "197=83000", "259=0" }));
}

// A public-expense row r keeps its count in cell r + 70, its amount in r + 89 and its deduction in
// r + 107. Row 5 is therefore cells 75, 94 and 112.
TEST(MkF10ShahoCells, PublicExpensesFindTheirRowsByLawNumber)
{
    SCOPED_TRACE("insurance with public expenses: law 12 keeps row 4, others the next empty row");
    F10Invoice inv = NewF10Invoice();
    EXPECT_EQ(TallyShahoStatement(withKouhi(1, 3, "54(難病)", "12(生保)"), inv), 3);
    // Law 12 is the second expense of this statement but still goes to row 4, so the order on the
    // statement does not decide the row.
    EXPECT_EQ(inv.t[4], "12(生保)");
    EXPECT_EQ(inv.t[5], "54(難病)");
    // The last argument names the expense: 2 is public expense 1, 3 is public expense 2. Rows 4
    // and 5 are taken by other laws, so law 21 is offered row 6.
    EXPECT_EQ(FindShahoKouhiSlot(withKouhi(1, 2, "21(精神)"), inv, 2), 6);
    // The same law twice counts twice in one row.
    TallyShahoStatement(withKouhi(1, 3, "54(難病)", "54(難病)"), inv);
    EXPECT_EQ(inv.cells[75], yen(3)) << "row 5 count";
    EXPECT_EQ(inv.cells[94], yen(4000)) << "row 5 amount: 1000 + 1000 + 2000";
    EXPECT_EQ(inv.cells[112], yen(400)) << "row 5 deduction: 100 + 100 + 200";
    EXPECT_EQ(inv.cells[74], yen(1)) << "row 4 count";
    EXPECT_EQ(inv.cells[93], yen(2000)) << "row 4 amount of public expense 2";
    // The insurance row counts statements, not expenses, so two statements with two expenses each
    // give 2.
    EXPECT_EQ(inv.cells[3], yen(2)) << "both statements in the 本人 併用 row";
}

// A statement with two public expenses and no insurance needs two rows that belong together: 10
// and 11, 12 and 13, or 14 and 15. An existing pair is reused when it carries both laws, in
// whichever order the statement names them.
TEST(MkF10ShahoCells, PairsOfPublicExpensesAloneKeepTheirOrder)
{
    // row1 and row2 are the rows for pe1 and pe2 in the statement's own order. -1 in row1 means
    // that no pair can take them.
    struct Step {
        const char* pe1;
        const char* pe2;
        int row1;
        int row2;
    };
    // The steps share one invoice, so their order matters: the first, second and fifth claim the
    // three pairs, the third and fourth find them again, and the last finds none free.
    const Step steps[] = {
        { "12(生保)", "54(難病)", 10, 11 }, { "54(難病)", "21(精神)", 12, 13 },
        { "21(精神)", "54(難病)", 13, 12 }, // the same pair, the rows swapped
        { "54(難病)", "12(生保)", 11, 10 }, // row 11 taken: the pair that carries 12 and 54
        { "15(更生)", "16(育成)", 14, 15 }, { "19(原爆)", "10(結核)", -1, -1 }, // no pair left
    };
    F10Invoice inv = NewF10Invoice();
    for (const Step& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 + %2").arg(step.pe1, step.pe2).toStdString());
        const F10Statement s = withKouhi(3, 2, step.pe1, step.pe2);
        // Asked before the tally, while the invoice is still in the state the tally will see.
        const auto rows = FindShahoKouhiPairSlots(s, inv);
        if (step.row1 < 0) {
            EXPECT_FALSE(rows.has_value());
            // When no pair is left the statement is dropped without an error. Comparing with a
            // copy taken beforehand shows that not even one of the two expenses is counted.
            const F10Invoice before = inv;
            TallyShahoStatement(s, inv);
            EXPECT_EQ(usedCells(inv), usedCells(before));
            continue;
        }
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(*rows, std::pair(step.row1, step.row2));
        // Row + 89 is the amount cell. The old amounts are saved because steps three and four add
        // to rows that are already in use.
        const Currency amount1 = inv.cells[size_t(step.row1 + 89)];
        const Currency amount2 = inv.cells[size_t(step.row2 + 89)];
        TallyShahoStatement(s, inv);
        EXPECT_EQ(inv.t[size_t(step.row1)], QString::fromUtf8(step.pe1));
        EXPECT_EQ(inv.t[size_t(step.row2)], QString::fromUtf8(step.pe2));
        // 1000 belongs to public expense 1 and 2000 to public expense 2, so swapped rows would
        // show here as swapped amounts.
        EXPECT_EQ(inv.cells[size_t(step.row1 + 89)], amount1 + yen(1000));
        EXPECT_EQ(inv.cells[size_t(step.row2 + 89)], amount2 + yen(2000));
    }
    // Steps one and four both hold law 12, which stays in row 10 both times.
    EXPECT_EQ(inv.cells[80], yen(2)) << "row 10 counted twice";
    EXPECT_EQ(inv.cells[3], yen(0)) << "public expense alone touches no insurance row";
    EXPECT_FALSE(inv.used[3]);
}

// A single public expense without insurance uses rows 16 to 21. Row 16 is the one for law 12, and
// the other five go to new laws in order of arrival.
TEST(MkF10ShahoCells, PublicExpenseAloneDropsSilentlyWhenItsGroupIsFull)
{
    F10Invoice inv = NewF10Invoice();
    // Five different laws fill rows 17 to 21, and the last label ends up in row 21.
    for (const char* label : { "21(精神)", "15(更生)", "16(育成)", "54(難病)", "51(特疾)" })
        TallyShahoStatement(withKouhi(3, 1, label), inv);
    // Three payers without the pair rule: public expense 1 alone counts.
    TallyShahoStatement(withKouhi(3, 3, "12(生保)", "54(難病)"), inv);
    EXPECT_EQ(inv.cells[86], yen(1)) << "row 16";
    EXPECT_EQ(inv.t[21], "51(特疾)");
    // Cells and labels are both compared with this copy: a label written without an amount would
    // claim a row for nothing.
    const F10Invoice before = inv;
    EXPECT_EQ(FindShahoKouhiTandokuSlot(withKouhi(3, 1, "19(原爆)"), inv), -1);
    TallyShahoStatement(withKouhi(3, 1, "19(原爆)"), inv);
    EXPECT_EQ(usedCells(inv), usedCells(before));
    EXPECT_EQ(inv.t, before.t);
}

// A cell is marked as used only once a real value arrives. The mark matters because marked cells
// are the ones stored, even at 0 for later months.
TEST(MkF10ShahoCells, SumsMarkOnlyWhatWasAdded)
{
    F10Invoice inv = NewF10Invoice();
    EXPECT_EQ(SumShahoCells(inv, 14, { 4, 5 }), yen(0));
    EXPECT_FALSE(inv.used[14]) << "no part used: the total stays unmarked";
    // Neither a null value nor a null string counts as an addition.
    AddToShahoCell(inv, 4, Value());
    AddToShahoCell(inv, 4, Value(QString()));
    EXPECT_FALSE(inv.used[4]);
    // Text is read up to the first character that is not part of a number, so "12abc" adds 12.
    // With the 0 in cell 5 the total is 12.
    AddToShahoCell(inv, 4, Value(QStringLiteral("12abc")));
    AddToShahoCell(inv, 5, Value(0));
    EXPECT_EQ(SumShahoCells(inv, 14, { 4, 5 }), yen(12));
    EXPECT_TRUE(inv.used[14]);
}

// A row on these forms is four consecutive cells: count, days, amount and burden. The national
// form has rows for each class and for retired persons, while the late-elderly form has only rows
// 1 and 5.
TEST(MkF10F09Cells, TheInsuranceRowFollowsTheMarksAndTheClass)
{
    // kokuho and kouki are the first cell of the expected row on the two forms.
    struct Case {
        const char* name;
        int f06;
        int f08;
        int kokuho;
        int kouki;
    };
    // The national row looks at f06 first. A retired person of class 5 goes to 17 with the others,
    // while the same class without the mark goes to 5. On the late-elderly form class 5 alone
    // leads to row 5, whatever f06 says.
    const Case cases[] = {
        { "late elderly 7割", 1, 5, 5, 5 },
        { "late elderly 一般", 1, 4, 1, 1 },
        { "late elderly 本人", 1, 1, 1, 1 },
        { "retired 被扶養者", 2, 2, 21, 1 },
        { "retired 6歳", 2, 3, 25, 1 },
        { "retired 本人", 2, 1, 17, 1 },
        { "retired 高齢7", 2, 5, 17, 5 },
        { "一般 6歳", 0, 3, 13, 1 },
        { "一般 高齢一", 0, 4, 1, 1 },
        { "一般 高齢7", 0, 5, 5, 5 },
        { "一般 本人", 0, 1, 9, 1 },
        { "一般 家族", 0, 2, 9, 1 },
        { "一般 none", 0, 0, 9, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const F10Statement s {
            .f05 = 2, .f06 = c.f06, .f07 = 1, .f08 = c.f08, .f73 = 4, .f84 = yen(40000), .f85 = yen(500)
        };
        // The same statement is tallied on both forms, whose sizes differ. The size passed here
        // sets how many cells f09Cells walks.
        F09Invoice kokuho(kF09CellCount);
        EXPECT_EQ(TallyKokuhoStatement(s, kokuho), 1);
        const QStringList expected
            = { QStringLiteral("%1=1").arg(c.kokuho), QStringLiteral("%1=4").arg(c.kokuho + 1),
                  QStringLiteral("%1=40000").arg(c.kokuho + 2), QStringLiteral("%1=500").arg(c.kokuho + 3) };
        EXPECT_EQ(f09Cells(kokuho), expected);
        F09Invoice kouki(kF09KoukiCellCount);
        TallyKoukiStatement(s, kouki);
        // Only the first used cell, the count, is compared, which is enough to identify the row.
        EXPECT_EQ(f09Cells(kouki).first(), QStringLiteral("%1=1").arg(c.kouki));
    }
}

// Public expenses find their row by the law number at the start of the label. The first label row,
// index 3, begins at cell 29 on the national form and at cell 9 on the late-elderly one, and the
// next row lies four cells further on.
TEST(MkF10F09Cells, PublicExpensesTakeTheirLabelRows)
{
    struct Case {
        const char* name;
        int f07;
        const char* pe2;
        QStringList kokuho; // public-expense cells
        QStringList kouki;
    };
    // In the last row "12(生保)" and "12(生保２)" share law 12, so both land in one row: 5 + 3 = 8
    // days, 1000 + 2000 = 3000 and 100 + 200 = 300.
    const Case cases[] = {
        { "one public expense", 2, "54(難病)", { "29=1", "30=5", "31=1000", "32=100" },
            { "9=1", "10=5", "11=1000", "12=100" } },
        { "two public expenses", 3, "54(難病)",
            { "29=1", "30=5", "31=1000", "32=100", "33=1", "34=3", "35=2000", "36=200" },
            { "9=1", "10=5", "11=1000", "12=100", "13=1", "14=3", "15=2000", "16=200" } },
        { "the same law twice counts twice", 3, "12(生保２)", { "29=2", "30=8", "31=3000", "32=300" },
            { "9=2", "10=8", "11=3000", "12=300" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F10Statement s = withKouhi(2, c.f07, "12(生保)", c.pe2);
        // Class 4 puts the insurance in cells 1 to 3 on both forms. There is no burden, so mid(3)
        // cuts off exactly the insurance part.
        s.f08 = 4;
        F09Invoice kokuho(kF09CellCount);
        EXPECT_EQ(TallyKokuhoStatement(s, kokuho), c.f07);
        EXPECT_EQ(f09Cells(kokuho).mid(3), c.kokuho);
        // The label is rewritten with each tally, so when a law appears twice the text of the
        // second expense remains.
        EXPECT_EQ(kokuho.t[3], c.f07 == 3 && QString::fromUtf8(c.pe2).startsWith(u"12") ? c.pe2 : "12(生保)");
        F09Invoice kouki(kF09KoukiCellCount);
        EXPECT_EQ(TallyKoukiStatement(s, kouki), c.f07);
        EXPECT_EQ(f09Cells(kouki).mid(3), c.kouki);
    }

    SCOPED_TRACE("all 18 rows taken by other law numbers");
    F09Invoice full(kF09CellCount);
    // Gives rows 3 to 20 the laws 23 to 40, so law 12 finds no row and law 25 finds row 5.
    for (int i = 3; i <= 20; ++i)
        full.t[size_t(i)] = QStringLiteral("%1(他)").arg(i + 20);
    const F10Statement s = withKouhi(2, 3, "12(生保)", "25(他)");
    EXPECT_EQ(FindKokuhoKouhiSlot(s, full, 2), -1);
    EXPECT_EQ(FindKokuhoKouhiSlot(s, full, 3), 5);
    EXPECT_EQ(FindKoukiKouhiSlot(s, full, 3), 5);
    // Expense 1 is left out while expense 2 is still counted. Its cells start at 37, two rows
    // after 29.
    TallyKokuhoStatement(s, full);
    EXPECT_EQ(f09Cells(full).mid(3), QStringList({ "37=1", "38=3", "39=2000", "40=200" }));
}

TEST(MkF10F09Cells, AnEmptyValueAddsNothing)
{
    F09Invoice kokuho(kF09CellCount);
    F09Invoice kouki(kF09KoukiCellCount);
    // Both forms start with the same old contents, so the different results come only from the two
    // add functions.
    for (F09Invoice* inv : { &kokuho, &kouki }) {
        inv->cells[1] = 7; // held before this build
        inv->cells[2] = 7;
    }
    // Cell 2 becomes 7 + 3 = 10. The later null string leaves it at 10, since the cell has already
    // received a value, whereas cell 1 received none and is emptied. "2.5" is stored as the whole
    // number 2.
    AddToF09Cell(kokuho, 2, Value(3));
    AddToF09Cell(kokuho, 1, Value());
    AddToF09Cell(kokuho, 2, Value(QString()));
    AddToF09Cell(kokuho, 3, Value(QStringLiteral("2.5")));
    AddToF09KoukiCell(kouki, 1, Value());
    EXPECT_EQ(f09Cells(kokuho), QStringList({ "2=10", "3=2" })) << "an unused cell is emptied";
    EXPECT_EQ(f09Cells(kouki), QStringList({ "1=7", "2=7" })) << "the late-elderly cells keep theirs";
}

TEST(MkF10Warning, NamesStandOnLinesOfTheirOwnAfterAnEmptyLine)
{
    // The names are joined by line breaks without one at the end, and a double break sets them off
    // from the message.
    EXPECT_EQ(NotInvoiceableWarning({ QStringLiteral("山田 花子"), QStringLiteral("佐藤 一郎") }),
        QStringLiteral(
            "以下の方々の保険情報は正しくないため、請求書が出力できません。再集計または編集を行って"
            "ください。\r\n\r\n山田 花子\r\n佐藤 一郎"));
}

// The build on a database --------------------------------------------------

namespace {

// Must match the office of the m_pvd row and of the queued statements, since the build is given
// this number.
const QString kF10Office = QStringLiteral("1371234567");
// A month is written as its first day, both in the tables and in the build call.
const QDate kF10Month(2024, 5, 1);

// Sets up one office and offers helpers to queue statements, run the build and read tables back as
// text. The three id strings are members, so a second build in the same test appends to what the
// first one left.
class MkF10Test : public MastersTest {
protected:
    // The base set-up has to run first, because the insert needs the inherited database.
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral(
                 "INSERT INTO m_pvd (pvd_no, pvd_nm, jigyoushashimei) VALUES (?, '本店', '代表 太郎')"),
            { kF10Office });
    }

    // A statement of patient s.patId at the office, queued once per patient.
    void add(F10Statement s, const QDate& month = kF10Month)
    {
        // Empty text is stored as NULL, so a statement without an insurer name or a label reaches
        // the build without a value instead of with an empty string.
        const auto text = [](const QString& t) { return t.isEmpty() ? Value() : Value(t); };
        // A default name and office block keep tests short, while a test that sets its own keeps
        // it.
        if (s.f18.isEmpty())
            s.f18 = QStringLiteral("利用者%1").arg(s.patId);
        if (s.f24.isEmpty())
            s.f24 = QStringLiteral("東京都\r\n訪問看護ステーション\r\n03-0000-0000");
        // The values follow the order of the column list, so a new column has to be added in both
        // places. The patient number fills both f00 and pat_id.
        exec(QStringLiteral(
                 "INSERT INTO print_work01 (f00, pat_id, pvd_no, f02, f04, f05, f06, f07, f08, f15, "
                 "f18, f23, f24, f73, f74, f75, f84, f85, f88, f89, f90, f91, f114, f116, "
                 "med_insr_nm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?, ?, ?)"),
            { s.patId, s.patId, kF10Office, Value(DateTime::fromDate(month)), text(s.f04), s.f05, s.f06,
                s.f07, s.f08, text(s.f15), text(s.f18), text(s.f23), text(s.f24), s.f73, s.f74, s.f75, s.f84,
                s.f85, s.f88, s.f89, s.f90, s.f91, text(s.f114), text(s.f116), text(s.insurerName) });
        // A patient may have several statements, but a second queue row for the same month is
        // avoided here.
        if (rows(QStringLiteral("SELECT id FROM w_print_queue WHERE pat_id=? AND ym=?"),
                { s.patId, Value(DateTime::fromDate(month)) })
                .isEmpty())
            exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (?, ?, ?)"),
                { s.patId, Value(DateTime::fromDate(month)), kF10Office });
    }

    // Works on its own copy of the statement, so one template can be queued for several patients.
    // The text put in f04 turns up as t01 on the national invoice.
    F10Statement statement(qint32 pat, F10Statement s, const char* insurer)
    {
        s.patId = pat;
        s.f04 = QStringLiteral("1234567");
        s.insurerName = QString::fromUtf8(insurer);
        return s;
    }

    // The fixed issue date comes back as d01. The id strings are handed over for the build to
    // extend, so a test can preset or clear them first.
    MakeF10Result build(const QDate& month = kF10Month, db::ReportStatRecorder* recorder = nullptr)
    {
        return basFncMakeF10_2(
            *conn, month, kF10Office, QDate(2024, 6, 10), shahoIds, kokuhoIds, koukiIds, recorder);
    }

    // Returns one text per record with the fields joined by spaces. NULL reads as "-" and an empty
    // string as nothing, which shows up as two spaces in a row, so the two stay distinct.
    QStringList rows(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const Value v = rs->value(i);
                cells << (v.isNull() ? QStringLiteral("-")
                        : v.isDate() ? v.toDate()->date().toString(Qt::ISODate)
                                     : v.toString());
            }
            out << cells.join(u' ');
        }
        return out;
    }

    // Sorted by cell number, so the expected lists run in ascending order as in usedCells.
    QStringList meisai(const QString& f10Id)
    {
        return rows(
            QStringLiteral("SELECT nid, nvalue FROM f10meisai WHERE f10id=? ORDER BY nid"), { f10Id });
    }

    // Patient, current state and previous state. The last reads "-" when no previous state is
    // stored.
    QStringList states()
    {
        return rows(QStringLiteral("SELECT pat_id, reported_stat, old_reported_stat FROM t_report_printed "
                                   "WHERE report_type='MedRSLT' ORDER BY pat_id"));
    }

    QString shahoIds;
    QString kokuhoIds;
    QString koukiIds;
};

} // namespace

// One office and month with social-insurance statements, three national and
// two late-elderly insurers: one invoice each, ids joined by commas, and
// every statement at state 4.
TEST_F(MkF10Test, OneMonthBuildsOneInvoicePerPayer)
{
    // Class 1 without a mark puts these figures in cells 9 to 11 of the national form, which come
    // back as n09 to n11.
    F10Statement kokuho { .f05 = 2, .f07 = 1, .f08 = 1, .f15 = "67130012", .f73 = 4, .f84 = yen(40000) };
    F10Statement kouki { .f05 = 4,
        .f06 = 1,
        .f07 = 1,
        .f08 = 4,
        .f15 = "39130012",
        .f73 = 3,
        .f84 = yen(30000),
        .f85 = yen(1200) };
    add(statement(1, honnin(), "協会けんぽ"));
    add(statement(2, withKouhi(3, 1, "21(精神)"), ""));
    add(statement(3, kokuho, "A市"));
    add(statement(4, kokuho, "B町"));
    add(statement(5, kokuho, "C村"));
    add(statement(6, kokuho, "A市"));
    add(statement(7, kouki, "D広域連合"));
    add(statement(8, kouki, "E広域連合"));
    // Kind 2 but law 63, so it must go to the social invoice although its insurer name is also
    // that of a national invoice. B町 therefore still shows a count of 1.
    F10Statement retiredSocial = kokuho;
    retiredSocial.f15 = QStringLiteral("63130012");
    add(statement(9, retiredSocial, "B町"));
    const MakeF10Result r = build();
    EXPECT_TRUE(r.ok) << r.fault.toStdString();
    EXPECT_TRUE(r.notInvoiceable.isEmpty());

    const QStringList f10 = rows(QStringLiteral("SELECT ID FROM f10"));
    // An assertion that stops the test, since the next line reads the first row.
    ASSERT_EQ(f10.size(), 1);
    EXPECT_EQ(shahoIds, f10.first());
    EXPECT_EQ(kokuhoIds, rows(QStringLiteral("SELECT ID FROM f09 ORDER BY ID")).join(u','));
    // Two commas mean three ids, one for each national insurer, although four statements were
    // queued for them.
    EXPECT_EQ(kokuhoIds.count(u','), 2);
    EXPECT_EQ(koukiIds, rows(QStringLiteral("SELECT ID FROM f09kouki ORDER BY ID")).join(u','));
    EXPECT_EQ(koukiIds.count(u','), 1);

    // key_id - ID is 0 when the key equals the row's own id. t04, t10 and t16 are filled although
    // no statement carries law 12, because a new invoice has these labels from the start, while
    // the unused t05 stays NULL.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT key_id - ID, pvd_no, d00, d01, jigyoushashimei, t04, t10, t16, t17, "
                            "t05 FROM f10")),
        QStringList(
            { "0 1371234567 2024-05-01 2024-06-10 代表 太郎 12(生保) 12(生保) 12(生保) 21(精神) -" }));
    // The 社保 invoice: 本人 06 (row 8), the 退職 statement of law 63
    // (row 10) and public expense alone in row 17.
    const QStringList cells = meisai(shahoIds);
    // Cells 11 and 13 add up to 14 = 2. The grand count is 2 + 1 = 3, and the amount is 83000 +
    // 40000 + 1000 = 124000.
    for (const char* cell : { "11 1", "13 1", "14 2", "24 2", "87 1", "92 1", "129 3", "130 124000" })
        EXPECT_TRUE(cells.contains(QString::fromLatin1(cell))) << cell;

    // The two spaces after the name are an empty insr_no. A市 sums two statements, 4 + 4 days and
    // 40000 + 40000, and n12 is NULL as neither has a burden.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT key_id - ID, insr_nm, insr_no, t01, n09, n10, n11, n12, d00, d01 FROM f09 "
                  "ORDER BY ID")),
        QStringList({ "0 A市  1234567 2 8 80000 - 2024-05-01 2024-06-10",
            "0 B町  1234567 1 4 40000 - 2024-05-01 2024-06-10",
            "0 C村  1234567 1 4 40000 - 2024-05-01 2024-06-10" }));
    // n05 begins the 7割 row, which these statements of class 4 do not touch, so it stays NULL.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT key_id - ID, insr_nm, n01, n02, n03, n04, n05 FROM f09kouki ORDER BY ID")),
        QStringList({ "0 D広域連合 1 3 30000 1200 -", "0 E広域連合 1 3 30000 1200 -" }));
    EXPECT_EQ(states(),
        QStringList({ "1 4 -", "2 4 -", "3 4 -", "4 4 -", "5 4 -", "6 4 -", "7 4 -", "8 4 -", "9 4 -" }));
}

TEST_F(MkF10Test, OnlyNationalStatementsMakeNoSocialInsuranceInvoice)
{
    add(statement(
        1, { .f05 = 2, .f07 = 1, .f08 = 2, .f15 = "67130012", .f73 = 4, .f84 = yen(40000) }, "A市"));
    // Preset values show both outcomes: a kind without an invoice leaves its string alone, and a
    // new id is appended after a comma.
    shahoIds = QStringLiteral("7");
    kokuhoIds = QStringLiteral("3");
    EXPECT_TRUE(build().ok);
    EXPECT_EQ(shahoIds, "7") << "nothing appended";
    EXPECT_EQ(kokuhoIds, QStringLiteral("3,") + rows(QStringLiteral("SELECT ID FROM f09")).join(u','));
    EXPECT_TRUE(rows(QStringLiteral("SELECT ID FROM f10")).isEmpty());
    EXPECT_TRUE(koukiIds.isEmpty());
}

// The 本人 statement of an insurer beginning with 06 stored: only non-zero
// cells before 2015, every used cell from 2015.
TEST_F(MkF10Test, TheCellsStoredDependOnTheMonth)
{
    struct Case {
        const char* name;
        QDate month;
        // No value and 0 are separate cases, because only the second marks the burden cell.
        Value burden;
        QStringList extra;
    };
    // The case that differs is a burden of 0: left out in 2014, stored as "254 0" in 2015. A
    // burden of 9000 is stored before 2015 as well, so it is the zero and not the cell that is
    // dropped.
    const Case cases[] = {
        { "before 2015, no burden", QDate(2014, 12, 1), Value(), {} },
        { "before 2015, burden 0", QDate(2014, 11, 1), Value(yen(0)), {} },
        { "from 2015, no burden", QDate(2015, 1, 1), Value(), {} },
        { "from 2015, burden 0", QDate(2015, 2, 1), Value(yen(0)), { "254 0" } },
        { "before 2015, a burden", QDate(2014, 10, 1), Value(yen(9000)), { "254 9000" } },
    };
    int pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F10Statement s = statement(++pat, honnin(), "協会けんぽ");
        s.f85 = c.burden;
        add(s, c.month);
        // Cleared so that the string holds a single id, which meisai then uses as its key.
        shahoIds.clear();
        ASSERT_TRUE(build(c.month).ok);
        QStringList expected
            = { "11 1", "14 1", "24 1", "35 8", "38 8", "58 83000", "61 83000", "129 1", "130 83000" };
        // Cell 254 is the highest number, so adding it at the end keeps the ascending order.
        expected << c.extra;
        EXPECT_EQ(meisai(shahoIds), expected);
    }
}

// A statement of no insurance kind: without the late-elderly mark it is
// listed and keeps its state; with the mark it counts on the 後期 invoice of
// its insurer and is still listed when that is not the first name.
TEST_F(MkF10Test, StatementsWithoutAnInsuranceKindAreListed)
{
    // Patient 2 starts at state 1, so an unwanted move to 4 would be visible.
    exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES "
                        "(2, ?, 'MedRSLT', '1')"),
        { Value(DateTime::fromDate(kF10Month)) });
    add(statement(1, honnin(), "A協会"));
    F10Statement none { .f05 = 0, .f07 = 1, .f08 = 1, .f15 = "39130012", .f73 = 2, .f84 = yen(20000) };
    F10Statement noneOfFirst = statement(2, none, "A協会");
    // The warning lists patients by name, so these two get names of their own instead of the
    // default.
    noneOfFirst.f18 = QStringLiteral("無保険 一郎");
    add(noneOfFirst);
    F10Statement marked = statement(3, none, "Z広域連合");
    marked.f06 = 1;
    marked.f18 = QStringLiteral("後期 花子");
    add(marked);
    F10Statement markedOfFirst = statement(4, none, "A協会");
    markedOfFirst.f06 = 1;
    add(markedOfFirst);

    const MakeF10Result r = build();
    EXPECT_TRUE(r.ok);
    // Patient 4 has the mark and belongs to the first insurer name, so it is not listed, while
    // patient 3 under the later name is.
    EXPECT_EQ(r.notInvoiceable, QStringList({ "無保険 一郎", "後期 花子" }));
    EXPECT_EQ(rows(QStringLiteral("SELECT insr_nm, n01, n02 FROM f09kouki ORDER BY ID")),
        QStringList({ "A協会 1 2", "Z広域連合 1 2" }));
    // Patient 3 moves to state 4 although it is listed, because it was counted on an invoice.
    // Patient 2 was counted nowhere and stays at 1.
    EXPECT_EQ(states(), QStringList({ "1 4 -", "2 1 -", "3 4 -", "4 4 -" }));
}

TEST_F(MkF10Test, TheOfficeBlockFollowsTheSetting)
{
    F10Statement kokuho = statement(2, { .f05 = 2, .f07 = 1, .f08 = 1, .f15 = "67130012", .f73 = 1 }, "A市");
    // 255 characters must come back whole from all three tables, so a cut in any of them would
    // show in the length.
    kokuho.f24 = QString(255, u'所');
    F10Statement shaho = statement(1, honnin(), "A市");
    shaho.f24 = kokuho.f24;
    add(shaho);
    add(kokuho);
    F10Statement kouki = kokuho;
    kouki.patId = 3;
    kouki.f05 = 4;
    add(kouki);

    // Setting 0 leaves the office block out and 2 prints it in full. The setting is read anew by
    // each build, so the two runs differ.
    db::programContext().settings.PrintPvdNmOnMedBill = 0;
    ASSERT_TRUE(build().ok);
    db::programContext().settings.PrintPvdNmOnMedBill = 2;
    ASSERT_TRUE(build().ok);
    // typeof tells an empty text from NULL: with the block left out the column still holds a text
    // of length 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT length(t00), typeof(t00) FROM f10 ORDER BY ID")),
        QStringList({ "0 text", "255 text" }));
    EXPECT_EQ(rows(QStringLiteral("SELECT length(t02), typeof(t02) FROM f09 ORDER BY ID")),
        QStringList({ "0 text", "255 text" }));
    EXPECT_EQ(rows(QStringLiteral("SELECT length(t02), typeof(t02) FROM f09kouki ORDER BY ID")),
        QStringList({ "0 text", "255 text" }));
    // Building the month twice adds a second set; the first stays.
    EXPECT_EQ(shahoIds.count(u','), 1);
    EXPECT_EQ(kokuhoIds.count(u','), 1);
    EXPECT_EQ(koukiIds.count(u','), 1);
    // The detail rows fall under two invoice ids, so the second build did not write into the first
    // one's cells.
    EXPECT_EQ(rows(QStringLiteral("SELECT f10id, COUNT(*) FROM f10meisai GROUP BY f10id")).size(), 2);
}

// A failure while one insurer name is built drops only that name's rows; the
// other names are built, and the fault names the failed step.
TEST_F(MkF10Test, AFailedInsurerNameDropsOnlyItsOwnRows)
{
    add(statement(1, honnin(), "A市"));
    for (int pat = 2; pat <= 4; ++pat) {
        const char* names[] = { "A市", "B町", "C村" };
        add(statement(pat, { .f05 = 2, .f07 = 1, .f08 = 1, .f15 = "67130012", .f73 = 1, .f84 = yen(100) },
            names[pat - 2]));
    }
    // The trigger refuses only the insert for B町, in the middle of the run, so names before and
    // after it can be checked.
    exec(QStringLiteral("CREATE TRIGGER refuse_b BEFORE INSERT ON f09 WHEN NEW.insr_nm = 'B町' "
                        "BEGIN SELECT RAISE(ABORT, 'the disk refused'); END"));
    db::ReportStatRecorder recorder;
    // The build runs inside an outer transaction that is committed in spite of the fault. What is
    // read afterwards is what the build itself kept.
    dao::Transaction run(*conn);
    const MakeF10Result r = build(kF10Month, &recorder);
    run.commit();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.fault.startsWith(QStringLiteral("basFncMakeF10\r\nNo="))) << r.fault.toStdString();
    EXPECT_TRUE(r.fault.endsWith(QStringLiteral("\r\n処理を中断します。")));
    // The step's name appears once, so the message is not wrapped a second time on its way out.
    EXPECT_EQ(r.fault.count(QStringLiteral("basFncMakeF10")), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT insr_nm FROM f09 ORDER BY ID")), QStringList({ "A市", "C村" }));
    // One comma means two ids: the dropped invoice leaves no id behind in the string.
    EXPECT_EQ(kokuhoIds.count(u','), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM f10")), QStringList({ "1" }));
    // The state moves for patient 3 as well, whose invoice was dropped, and the recorder reports
    // all four moves.
    EXPECT_EQ(states(), QStringList({ "1 4 -", "2 4 -", "3 4 -", "4 4 -" }));
    EXPECT_EQ(recorder.moved().size(), 4);
}

// The build rides in the caller's transaction: rolled back, nothing stays.
TEST_F(MkF10Test, TheCallersRollbackTakesTheBuildAway)
{
    add(statement(1, honnin(), "A市"));
    {
        // The inner block ends without a commit, so leaving it rolls the transaction back.
        dao::Transaction run(*conn);
        ASSERT_TRUE(build().ok);
        // Nine rows are the nine used cells of a single statement of insurance alone. Seeing them
        // here shows that the build did write before the rollback.
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM f10meisai")), QStringList({ "9" }));
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM f10")), QStringList({ "0" }));
    // The patient's state is part of the same transaction and disappears with the invoice.
    EXPECT_TRUE(states().isEmpty());
}

TEST_F(MkF10Test, AFailedReadIsAFault)
{
    // Without the queue table the build fails before it reaches any single insurer name.
    conn->Execute(QStringLiteral("DROP TABLE w_print_queue"));
    const MakeF10Result r = build();
    EXPECT_FALSE(r.ok);
    // The fault begins with basFncMakeF10_2 here, while a failure within one insurer name begins
    // with basFncMakeF10, so the text tells which level failed.
    EXPECT_TRUE(r.fault.startsWith(QStringLiteral("basFncMakeF10_2\r\nNo="))) << r.fault.toStdString();
    EXPECT_TRUE(shahoIds.isEmpty());
}
