/*
 * Checks the service code tables of types 13, 63, 31 and 34 from two sides. The first tests fill
 * converters of their own and go through the rows: counts, blocks, and for the base visits the
 * units and conditions, which recompute works out again from the short name and checkBaseRows
 * compares. The later tests feed service details to the shared converters of modSvcCdConverter and
 * compare the codes, units and names that come out. Those converters must be set up by
 * InitSvcCdConverters before they are asked for.
 */
#include "SvcCdTestUtil.h"
#include "svccode/SvcCdTables.h"
#include "svccode/modSvcCdConverter.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

using namespace tvn::svccode;
using namespace tvn::svccode::test;
using tvn::DateTime;

namespace {

// Gives a converter that holds one table and belongs to the caller, so the row tests don't depend
// on what modSvcCdConverter has set up.
clsSvcCdConverter filled(void (*fill)(clsSvcCdConverter&))
{
    clsSvcCdConverter c;
    fill(c);
    return c;
}

// Counts by the first cell, the header type. A row without a header is reported, but the counting
// goes on, so one run shows them all.
std::map<QString, int> rowsPerHeader(const clsSvcCdConverter& c)
{
    std::map<QString, int> n;
    for (int i = 0; i < c.RowCount(); ++i) {
        EXPECT_NE(c.GetHeaderOfRow(i), nullptr) << "row " << i;
        ++n[c.Row(i).value(0)];
    }
    return n;
}

TEST(CodeTables, RowCountsAndHeaderTypesInOrder)
{
    const clsSvcCdConverter c13 = filled(&FillSvcCdTable13);
    const clsSvcCdConverter c63 = filled(&FillSvcCdTable63);
    const clsSvcCdConverter c31 = filled(&FillSvcCdTable31);
    const clsSvcCdConverter c34 = filled(&FillSvcCdTable34);
    EXPECT_EQ(c13.RowCount(), 192);
    EXPECT_EQ(c63.RowCount(), 169);
    EXPECT_EQ(c31.RowCount(), 26);
    EXPECT_EQ(c34.RowCount(), 26);
    using M = std::map<QString, int>;
    EXPECT_EQ(rowsPerHeader(c13), (M { { "1", 126 }, { "2", 30 }, { "3", 12 }, { "99", 24 } }));
    EXPECT_EQ(rowsPerHeader(c63), (M { { "6301", 126 }, { "6302", 30 }, { "6399", 13 } }));
    EXPECT_EQ(rowsPerHeader(c31), (M { { "3100", 26 } }));
    EXPECT_EQ(rowsPerHeader(c34), (M { { "3400", 26 } }));

    // Rows stand in blocks under their header types, in the order the
    // header types were set; each row has exactly its header's cells.
    for (const clsSvcCdConverter* c : { &c13, &c63, &c31, &c34 }) {
        SCOPED_TRACE(c->SvcTypeCd().toStdString());
        int lastHeader = 0;
        for (int i = 0; i < c->RowCount(); ++i) {
            const clsSvcCdConverterHeader* h = c->GetHeaderOfRow(i);
            ASSERT_NE(h, nullptr);
            // The header's index, taken as its distance from Header(0), which needs the headers to
            // lie side by side in memory. The index may stay or grow from row to row but never
            // fall, so a block that is split or out of order fails.
            const int hi = int(h - &c->Header(0));
            EXPECT_GE(hi, lastHeader) << "row " << i;
            lastHeader = hi;
            EXPECT_EQ(c->Row(i).size(), h->iColSvcComment() + 1) << "row " << i;
            EXPECT_EQ(c->Row(i).value(1), c->SvcTypeCd()) << "row " << i;
            EXPECT_EQ(c->Row(i).value(2).size(), 4) << "row " << i;
        }
    }
}

// Units and conditions of one base visit row, recomputed from its short name
// by the fee rule: base units of the time class; x 0.9 for "准" or "２超";
// x 1.25 for "夜" or x 1.5 for "深"; each step rounded half up; then + 300
// for "長" and + 254 / 402 / 201 / 317 for "複１１" / "複１２" / "複２１" /
// "複２２".
struct BaseRule {
    QString prefix;
    std::map<QString, int> base; // Ⅰ１ .. Ⅰ５
};

// Rounds num / den in whole numbers, so no floating-point error can tip a half the wrong way. 1118
// x 5 / 4 = 1397.5 gives (11180 + 4) / 8 = 1398. Both arguments must be positive or num zero, as
// integer division cuts towards zero.
int halfUp(int num, int den)
{
    return (2 * num + den) / (2 * den);
}

// What a short name says, split into its parts, and the units and condition cells that follow from
// them. The flags come from the name alone, so a row whose name and cells disagree is found.
struct Recomputed {
    QString cls; // Ⅰ１ .. Ⅰ５
    bool reduced = false, night = false, late = false, longVisit = false;
    QString multi;
    int units = 0;
    QStringList conds; // the expected condition cells
};

// Cuts off the prefix, takes the first part as the time class and reads the others as marks, in
// any order. The table's own units and conditions are not passed in, so they cannot influence the
// result. A part it doesn't know is a failure, but the rest is still worked out.
Recomputed recompute(const BaseRule& rule, const QString& name, bool therapist)
{
    Recomputed r;
    EXPECT_TRUE(name.startsWith(rule.prefix)) << name.toStdString();
    QStringList parts = name.mid(rule.prefix.size()).split(QStringLiteral("・"));
    r.cls = parts.takeFirst();
    for (const QString& p : parts) {
        if (p == u"准" || p == u"２超")
            r.reduced = true;
        else if (p == u"夜")
            r.night = true;
        else if (p == u"深")
            r.late = true;
        else if (p == u"長")
            r.longVisit = true;
        else if (p.startsWith(u"複"))
            r.multi = p;
        else
            ADD_FAILURE() << "unknown component in " << name.toStdString();
    }
    EXPECT_TRUE(rule.base.count(r.cls)) << name.toStdString();
    // The order of the steps matters. For "Ⅰ４・准・深・複１２・長" of type 13: 1118 x 0.9 gives 1006, x 1.5
    // gives 1509, + 300 + 402 gives 2211; the fixed amounts are not multiplied. Rounding at each
    // step matters too: for "Ⅰ３・准・深" 816 becomes 734 and then 1101, while a single rounding at the
    // end would give 1102. An unknown class counts as 0 after its failure, so that at() does not
    // throw.
    int u = rule.base.count(r.cls) ? rule.base.at(r.cls) : 0;
    if (r.reduced)
        u = halfUp(u * 9, 10);
    if (r.night)
        u = halfUp(u * 5, 4);
    if (r.late)
        u = halfUp(u * 3, 2);
    if (r.longVisit)
        u += 300;
    static const std::map<QString, int> multiUnits { { "複１１", 254 }, { "複１２", 402 }, { "複２１", 201 },
        { "複２２", 317 } };
    if (!r.multi.isEmpty())
        u += multiUnits.at(r.multi);
    r.units = u;

    // A cell can list several values divided by blanks: times of day 2 and 3 both lead to the same
    // "夜" row.
    const QString tod = r.night ? "2 3" : r.late ? "4" : "1";
    QString multi = "1";
    if (!r.multi.isEmpty()) {
        // The two short classes have one row for two panel values: "複１１" stands for 2 and 3, "複２１"
        // for 4 and 5. In the other classes each value has a row of its own. A short class with
        // "複１２" or "複２２" has no entry here, and at() throws.
        const bool short_ = r.cls == u"Ⅰ１" || r.cls == u"Ⅰ２";
        static const std::map<QString, QString> wide { { "複１１", "2 3" }, { "複２１", "4 5" } };
        static const std::map<QString, QString> narrow { { "複１１", "2" }, { "複１２", "3" },
            { "複２１", "4" }, { "複２２", "5" } };
        multi = short_ ? wide.at(r.multi) : narrow.at(r.multi);
    }
    if (!therapist) {
        static const std::map<QString, QString> cat { { "Ⅰ１", "0" }, { "Ⅰ２", "1" }, { "Ⅰ３", "2" },
            { "Ⅰ４", "3" } };
        // The long visit must be asked for first: its class is also Ⅰ４, which the map would turn
        // into category 3 instead of 4. The "?" makes a class that is not in the map fail the
        // comparison.
        const QString tc = r.longVisit ? "4" : cat.count(r.cls) ? cat.at(r.cls) : "?";
        // office kind, time category, staff, same building, time of day, two staff, time category
        r.conds = { "1", tc, r.reduced ? "2" : "1", "*", tod, multi, "*" };
    } else {
        // office kind, staff, beyond two a day, same building, time of day, two staff, time category
        r.conds = { "1", "3", r.reduced ? "2" : "1", "*", tod, multi, "*" };
    }
    return r;
}

// Goes through the rows under the two given headers and skips the additions. In such a row cell 2
// is the item, 3 the short name, 4 to 10 the conditions and 11 the units; the four cells after
// that must be empty. The header decides whether a row is a therapist's, and the class in the name
// must agree. The two sets catch an item or a combination that appears twice, which the counts
// alone would not tell from a missing one.
void checkBaseRows(const clsSvcCdConverter& c, const QString& nurseHeader, const QString& therapistHeader,
    const BaseRule& rule)
{
    std::map<QString, int> perClass;
    std::set<QString> items;
    std::set<std::tuple<QString, bool, bool, bool, QString>> combos;
    int checked = 0;
    for (int i = 0; i < c.RowCount(); ++i) {
        const QStringList& row = c.Row(i);
        const bool therapist = row[0] == therapistHeader;
        if (row[0] != nurseHeader && !therapist)
            continue;
        ++checked;
        SCOPED_TRACE((row[2] + u' ' + row[3]).toStdString());
        const Recomputed r = recompute(rule, row[3], therapist);
        EXPECT_EQ(row[11], QString::number(r.units));
        EXPECT_EQ(row.mid(4, 7), r.conds);
        EXPECT_EQ(row.mid(12), QStringList({ "", "", "", "" }));
        EXPECT_EQ(r.cls == u"Ⅰ５", therapist);
        EXPECT_TRUE(items.insert(row[2]).second) << "item twice";
        EXPECT_TRUE(
            combos.insert({ r.cls, r.reduced, r.night, r.late, r.multi + (r.longVisit ? "長" : "") }).second)
            << "combination twice";
        ++perClass[r.cls + (r.longVisit ? "長" : "")];
    }
    EXPECT_EQ(checked, 156);
    // The counts are products: reduced or not, three times of day, and one staff or a two-staff
    // mark. With four marks that is 2 x 3 x 5 = 30, with the two marks of the short classes 2 x 3
    // x 3 = 18. Together they make the 156 above, 126 for nurses and 30 for therapists.
    const std::map<QString, int> expected { { "Ⅰ１", 18 }, { "Ⅰ２", 18 }, { "Ⅰ３", 30 }, { "Ⅰ４", 30 },
        { "Ⅰ４長", 30 }, { "Ⅰ５", 30 } };
    EXPECT_EQ(perClass, expected);
}

TEST(CodeTables, EveryBaseVisitRowFollowsTheFeeRule13)
{
    checkBaseRows(filled(&FillSvcCdTable13), "1", "2",
        { "訪看", { { "Ⅰ１", 311 }, { "Ⅰ２", 467 }, { "Ⅰ３", 816 }, { "Ⅰ４", 1118 }, { "Ⅰ５", 296 } } });
}

TEST(CodeTables, EveryBaseVisitRowFollowsTheFeeRule63)
{
    checkBaseRows(filled(&FillSvcCdTable63), "6301", "6302",
        { "予訪看", { { "Ⅰ１", 300 }, { "Ⅰ２", 448 }, { "Ⅰ３", 787 }, { "Ⅰ４", 1080 }, { "Ⅰ５", 286 } } });
}

TEST(CodeTables, PreventiveBaseRowsMirrorType13)
{
    // Same order, names with "予" in front, same items except the Ⅰ２ rows
    // with two staff Ⅱ (1117..1119 become 1130..1132).
    const clsSvcCdConverter c13 = filled(&FillSvcCdTable13);
    const clsSvcCdConverter c63 = filled(&FillSvcCdTable63);
    const std::map<QString, QString> renamed { { "1117", "1130" }, { "1118", "1131" }, { "1119", "1132" } };
    // The 156 base rows come first in both tables, so equal indexes are partners. Units are left
    // out, since the two types have different ones: 816 against 787 for Ⅰ３.
    for (int i = 0; i < 156; ++i) {
        const QStringList& a = c13.Row(i);
        const QStringList& b = c63.Row(i);
        SCOPED_TRACE(a[2].toStdString());
        EXPECT_EQ(QStringLiteral("予") + a[3], b[3]);
        EXPECT_EQ(renamed.count(a[2]) ? renamed.at(a[2]) : a[2], b[2]);
        EXPECT_EQ(a.mid(4, 7), b.mid(4, 7));
    }
}

TEST(CodeTables, AdditionRowsAndLookupOnlyRows)
{
    // Every addition row is an addition or a reduction, so "additions only"
    // keeps them all; exactly the area additions and the service-provision
    // additions carry the conditions "0" or "@" that no detail value takes.
    struct T {
        clsSvcCdConverter c;
        QString header;
        std::set<QString> lookupOnly;
    };
    const T tables[] = {
        { filled(&FillSvcCdTable13), "99",
            { "8000", "8001", "8100", "8101", "8110", "8111", "6101", "6102", "8002", "8102", "8112" } },
        { filled(&FillSvcCdTable63), "6399", { "8000", "8100", "8110", "6101" } },
    };
    for (const T& t : tables) {
        std::set<QString> found;
        for (int i = 0; i < t.c.RowCount(); ++i) {
            const QStringList& row = t.c.Row(i);
            if (row[0] != t.header)
                continue;
            // The last condition column depends on the header, so it is asked for row by row.
            const clsSvcCdConverterHeader* h = t.c.GetHeaderOfRow(i);
            EXPECT_TRUE(row[3].contains(u"加算") || row[3].contains(u"減算")) << row[3].toStdString();
            for (int col = 4; col <= h->iColSvcDtlEnd(); ++col)
                if (row[col] == u"0" || row[col] == u"@")
                    found.insert(row[2]);
        }
        // Compared as whole sets: an addition that wrongly became matchable fails, and so does one
        // that wrongly stopped being so.
        EXPECT_EQ(found, t.lookupOnly);
    }
}

TEST(CodeTables, PreventiveMedicalManagementMirrorsType31)
{
    const clsSvcCdConverter c31 = filled(&FillSvcCdTable31);
    const clsSvcCdConverter c34 = filled(&FillSvcCdTable34);
    for (int i = 0; i < 26; ++i) {
        const QStringList& a = c31.Row(i);
        const QStringList& b = c34.Row(i);
        SCOPED_TRACE(a[2].toStdString());
        EXPECT_EQ(b[3], a[3] == u"？" ? a[3] : QStringLiteral("予防") + a[3]);
        // Everything but the name, cell 3, must be equal, from the item to the last cell.
        EXPECT_EQ(a.mid(2, 1) + a.mid(4), b.mid(2, 1) + b.mid(4));
        EXPECT_EQ(a[9], i < 6 ? "2" : ""); // count limit
        // Only the last four rows have a real name; the others show "？" in both tables.
        EXPECT_EQ(a[3] != u"？", i >= 22);
    }
}

// Every combination the panel can give for a station visit yields exactly
// one base visit code, and its name says what was recorded.
void checkEveryPanelCombination(const QString& type, const QString& nurs, const QString& prefix)
{
    modSvcCdConverter::InitSvcCdConverters(3);
    const clsSvcCdConverter* c = modSvcCdConverter::GetSvcCdConverter(type);
    ASSERT_NE(c, nullptr);
    const DateTime day = DateTime::fromDate(QDate(2015, 5, 10));
    // One result serves all 600 rounds. Each call must start it afresh, or the count of 1 below
    // would fail from the second round on.
    SvcCdResult r;
    for (int staff = 1; staff <= 3; ++staff)
        for (int cat = 0; cat <= 4; ++cat)
            for (int tod = 1; tod <= 4; ++tod)
                for (int two = 1; two <= 5; ++two)
                    for (int beyond = 1; beyond <= 2; ++beyond) {
                        // Built on a plain nurse's visit, which brings no additions, so the base
                        // code is the only entry to expect.
                        SvcDtl d = NurseVisit();
                        d.set(2, QString::number(staff)).set(3, QString::number(cat));
                        d.set(4, QString::number(tod)).set(10, QString::number(two));
                        d.set(15, QString::number(beyond));
                        const auto trace = QStringLiteral("staff %1 cat %2 tod %3 two %4 beyond %5")
                                               .arg(staff)
                                               .arg(cat)
                                               .arg(tod)
                                               .arg(two)
                                               .arg(beyond);
                        SCOPED_TRACE(trace.toStdString());
                        ASSERT_TRUE(c->GetSvcCdAndUnit(day, false, "", nurs, type, d, r));
                        ASSERT_EQ(r.cnt, 1);
                        QString name = prefix;
                        const bool therapist = staff == 3;
                        const bool shortVisit = therapist ? false : cat <= 1;
                        // A therapist's class is Ⅰ５ whatever the time category. Categories 3 and 4
                        // share Ⅰ４, and 4 is told apart by the "・長" at the very end. The parts are
                        // joined in the order the table's names use: class, staff or number of
                        // visits, time of day, two staff, long.
                        name += therapist ? "Ⅰ５" : QStringList { "Ⅰ１", "Ⅰ２", "Ⅰ３", "Ⅰ４", "Ⅰ４" }[cat];
                        if (staff == 2)
                            name += "・准";
                        if (therapist && beyond == 2)
                            name += "・２超";
                        name += QStringList { "", "・夜", "・夜", "・深" }[tod - 1];
                        // The value 1 means one staff and adds nothing, so the lists start at 2.
                        // For category 0 the value 5 picks the fourth entry, "複２１"; for a
                        // therapist it picks "複２２", as shortVisit is false there for each
                        // category.
                        if (two > 1)
                            name += shortVisit
                                ? QStringList { "・複１１", "・複１１", "・複２１", "・複２１" }[two - 2]
                                : QStringList { "・複１１", "・複１２", "・複２１", "・複２２" }[two - 2];
                        if (!therapist && cat == 4)
                            name += "・長";
                        EXPECT_EQ(r.sSvcNm[0], name);
                        EXPECT_TRUE(r.SvcCd[0].startsWith(type));
                    }
}

TEST(CodeTables, EveryPanelCombinationGivesOneBaseCode13)
{
    checkEveryPanelCombination("13", "21", "訪看");
}
TEST(CodeTables, EveryPanelCombinationGivesOneBaseCode63)
{
    checkEveryPanelCombination("63", "12", "予訪看");
}

// A record for in-home medical management. Index 3 holds the same-building answer here, while a
// home visit keeps its time category there. The indexes not set stay empty.
SvcDtl nurseManagement(const char* staff, const char* sameBuilding)
{
    SvcDtl d;
    d.set(1, "6").set(2, staff).set(3, sameBuilding);
    return d;
}

// One record and the codes it must give, as Codes writes them; an empty text means no code at all.
// entry counts from 0 and picks the one entry to compare with all its fields.
struct ExampleCase {
    const char* name;
    const char* type; // converter
    const char* nurs;
    QDate date;
    SvcDtl dtl;
    const char* codes;
    int entry = -1; // index of the entry to compare in full, -1 none
    const char* entryText = "";
};

TEST(CodeTables, Examples)
{
    modSvcCdConverter::InitSvcCdConverters(3);
    const QDate d0(2015, 4, 7);
    const SvcDtl nv = NurseVisit();
    // Each record differs from the plain visit only by the changes listed, so the name tells what
    // is under test. In short_night_two_staff_ii 311 x 1.25 gives 389, and + 201 makes 590. The
    // date shows in some remarks: 9 April gives 09 for the daily patrol, 20 April gives 20150420
    // for terminal care.
    const ExampleCase cases[] = {
        // Detail values
        { "medical_empty_same_building_reads_1", "31", "21", d0, nurseManagement("2", ""), "311262:362", 0,
            "311262|362||||||看護職員居宅療養Ⅰ・准看" },
        { "empty_same_building_keeps_base", "13", "21", d0, With(nv, "14="), "131211:816" },
        { "beyond_two_ignored_for_nurse", "13", "21", d0, With(nv, "15=2"), "131211:816" },
        { "additions_only_with_emergency", "13", "21", d0, With(nv, "20=2,5=2"), "133100:574" },
        { "medical_institution_no_base", "13", "21", d0, With(nv, "1=2"), "" },
        { "medical_institution_emergency", "13", "21", d0, With(nv, "1=2,5=2"), "133200:315" },
        { "medical_institution_special_management", "13", "21", d0, With(nv, "1=2,6=2"), "134000:500" },
        // Matcher
        { "nurse_visit", "13", "21", d0, nv, "131211:816", 0, "131211|816||||||訪看Ⅰ３" },
        { "emergency_and_first_visit", "13", "21", d0, With(nv, "5=2,11=2"),
            "131211:816 133100:574 134002:300" },
        { "additions_only", "13", "21", d0, With(nv, "5=2,11=2,20=2"), "133100:574 134002:300" },
        // Home-visit nursing table
        { "short_night_two_staff_ii", "13", "21", d0, With(nv, "3=0,4=3,10=5"), "131041:590", 0,
            "131041|590||||||訪看Ⅰ１・夜・複２１" },
        { "long_assistant_late_two_staff", "13", "21", d0, With(nv, "3=4,2=2,4=4,10=3"), "131346:2211", 0,
            "131346|2211||||||訪看Ⅰ４・准・深・複１２・長" },
        { "therapist_beyond_two_early_short", "13", "21", d0, With(nv, "2=3,15=2,4=2,3=0"), "131522:333" },
        { "therapist_beyond_two_early_long", "13", "21", d0, With(nv, "2=3,15=2,4=2,3=4"), "131522:333" },
        { "patrol_daily_with_day", "13", "25", QDate(2015, 4, 9), With(nv, "1=3,2=2,18=3"), "133118:121", 0,
            "133118|121|D|1|||09|定期巡回訪看・准１・介５・日割" },
        { "patrol_monthly", "13", "22", d0, With(nv, "1=3,2=3,18=1"), "133111:2935" },
        { "medical_institution_emergency_only", "13", "21", d0, With(nv, "1=2,5=2"), "133200:315", 0,
            "133200|315|M|1|1|||緊急時訪問看護加算２" },
        { "terminal_care", "13", "21", QDate(2015, 4, 20), With(nv, "7=2"), "131211:816 137000:2000", 1,
            "137000|2000|M|1|1||20150420|訪問看護ターミナルケア加算" },
        { "same_building_1", "13", "21", d0, With(nv, "14=2"), "131211:816 134111:-10", 1,
            "134111|-10|M|1|1|||訪問看護同一建物減算１" },
        { "discharge_guidance_remark", "13", "21", d0, With(nv, "12=2,16=退院前に指導"),
            "131211:816 134003:600", 1, "134003|600|||||退院前に指導|訪問看護退院時共同指導加算" },
        { "special_instruction_reduction", "13", "21", d0, With(nv, "19=2"), "131211:816 134100:-97", 1,
            "134100|-97|D|1||||訪問看護特別指示減算" },
        { "provision_system_not_matched", "13", "21", d0, With(nv, "8=2"), "131211:816" },
        // Preventive table
        { "preventive_short_two_staff_ii", "63", "12", d0, With(nv, "3=1,10=4"), "631130:649", 0,
            "631130|649||||||予訪看Ⅰ２・複２１" },
        { "preventive_patrol_no_base", "63", "12", d0, With(nv, "1=3"), "" },
        { "preventive_patrol_emergency", "63", "12", d0, With(nv, "1=3,5=2"), "633100:574" },
        { "preventive_reinforcement_ii", "63", "13", d0, With(nv, "17=3"), "631211:787 634005:300" },
        { "preventive_reinforcement_i", "63", "13", d0, With(nv, "17=2"), "631211:787 634005:300" },
        { "preventive_no_terminal_care", "63", "13", d0, With(nv, "7=2"), "631211:787" },
        { "preventive_same_building_no_limit", "63", "13", d0, With(nv, "14=3"), "631211:787 634112:-15", 1,
            "634112|-15|M||1|||予防訪問看護同一建物減算２" },
        // In-home medical management
        { "medical_nurse", "31", "21", d0, nurseManagement("1", "1"), "311261:402" },
        { "medical_same_building_nurse", "31", "21", d0, nurseManagement("1", "2"), "311263:362" },
        { "medical_same_building_assistant", "31", "21", d0, nurseManagement("2", "2"), "311264:326" },
        { "medical_other_staff", "31", "21", d0, nurseManagement("3", "1"), "" },
        { "preventive_medical", "34", "13", d0, nurseManagement("1", ""), "341261:402", 0,
            "341261|402||||||予防看護職員居宅療養Ⅰ" },
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const clsSvcCdConverter* conv = modSvcCdConverter::GetSvcCdConverter(c.type);
        ASSERT_NE(conv, nullptr);
        SvcCdResult r;
        const bool any
            = conv->GetSvcCdAndUnit(DateTime::fromDate(c.date), false, "", c.nurs, c.type, c.dtl, r);
        // The return value and the count must say the same, also when nothing matches.
        EXPECT_EQ(any, r.cnt > 0);
        EXPECT_EQ(Codes(r), c.codes);
        // The bound keeps a result that is too short from being read past its end; Codes has
        // already failed by then.
        if (c.entry >= 0 && c.entry < r.cnt) {
            EXPECT_EQ(Entry(r, c.entry), c.entryText);
        }
    }
}

// These lookups take a code and no service details, so they also reach the rows that no visit can
// match. GetSvcPts returns the text of the cell, which need not be a number: 138000 gives "*+15".
// A code that is not in the table comes back as its own name, and a row named "？" still has its
// units.
TEST(CodeTables, LookupsByCode)
{
    modSvcCdConverter::InitSvcCdConverters(3);
    const clsSvcCdConverter* c13 = modSvcCdConverter::GetSvcCdConverter(QStringLiteral("13"));
    const clsSvcCdConverter* c31 = modSvcCdConverter::GetSvcCdConverter(QStringLiteral("31"));
    ASSERT_TRUE(c13 && c31);
    EXPECT_EQ(c13->GetSvcPts("138000"), "*+15");
    EXPECT_EQ(c13->GetSvcPts("133112"), "97"); // the first of the two daily rows answers
    EXPECT_EQ(c13->GetH2404SvcNm("139999"), "139999");
    EXPECT_EQ(c13->GetH2404SvcNm("136102"), "訪問看護サービス提供体制加算２");
    EXPECT_TRUE(c13->IsGendoKanriTaishougai("134111"));
    EXPECT_FALSE(c13->IsGendoKanriTaishougai("131211"));
    // The daily special-area addition stands outside the benefit limit like
    // every other area addition.
    EXPECT_TRUE(c13->IsGendoKanriTaishougai("138002"));
    EXPECT_EQ(c31->GetH2404SvcNm("311111"), "？");
    EXPECT_EQ(c31->GetSvcPts("311111"), "500");
}

} // namespace
