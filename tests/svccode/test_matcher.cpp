/*
 * Feeds small code tables to the matcher as rows of text cells and checks which service codes,
 * units and remarks come out for given condition values. The order of calls is Init, SetHeader for
 * a header type, Add for its rows, then GetSvcCdAndUnit. Matches land in the caller's SvcCdResult,
 * which the tests compare as short strings such as "130010:100", and problems are collected in an
 * SvcCdFaults list. Later tests check the remark placeholders and the index range of the condition
 * values on their own.
 */
#include "SvcCdTestUtil.h"
#include "platform/win/MsgBox.h"
#include "svccode/clsSvcCdConverter.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tvn::svccode;
using namespace tvn::svccode::test;
using tvn::DateTime;

namespace {

QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out << QString::fromUtf8(c);
    return out;
}

const DateTime kDay = *DateTime::fromSerial(42101); // 2015-04-07; no date arithmetic during static init

// A small table: a base header testing indexes 1, 2 and the care level, with
// a default for index 2, and an addition header testing 2, 5 and 14.
class MatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conv.Init("13");
        // The first cell is the header type that rows refer to. Conditions start at column 4 and
        // end just before the units label, here columns 4 to 6 with the units in 7.
        conv.SetHeader(L({ "1", "", "", "サービス内容略称", "1", "2", "N", "合成単位数", "算定単位",
            "算定限度回数", "限度管理", "コメント" }));
        // "2 3" is a list of alternatives separated by a blank, and "*" accepts any value. Code 10
        // is padded to four digits behind the service type, giving 130010.
        conv.Add(L({ "1", "13", "10", "基本Ａ", "1", "2 3", "*", "100", "", "", "", "" }));
        conv.Add(L({ "1", "13", "1011", "基本Ｂ", "1", "", "*", "200", "", "", "", "" }));
        conv.Add(
            L({ "1", "13", "1012", "介５のみ", "1", "2 3", "25", "300", "D", "1", "", "{SvcDate:dd}日" }));
        conv.SetHeader(L({ "99", "", "", "サービス内容略称", "2", "5", "14", "合成単位数", "算定単位",
            "算定限度", "限度管理", "コメント" }));
        conv.Add(L({ "99", "13", "3100", "緊急加算", "*", "2", "*", "574", "M", "1", "1", "{#16}" }));
        conv.Add(L({ "99", "13", "4111", "同一減算", "*", "*", "2", "-10", "M", "1", "1", "" }));
        // "*+15" is no plain number, so a match of this row would fail the whole call. Its "0"
        // conditions keep it out of the results here, and the row serves the lookups by code.
        conv.Add(L({ "99", "13", "8000", "地域加算", "0", "0", "*", "*+15", "", "", "1", "" }));
        conv.Add(L({ "99", "13", "4000", "管理加算", "3", "*", "*", "500", "M", "1", "", "" }));
        // The default belongs to header type "1" alone; type "99" tests index 2 as well but still
        // sees an empty value.
        conv.SetDefaultValue("1", 2, "3");
    }
    // Drops the return value, so a failed call and one without matches look alike here. Tests that
    // need the difference call the converter directly.
    SvcCdResult run(const SvcDtl& d, const QString& nurs = "21")
    {
        SvcCdResult r;
        conv.GetSvcCdAndUnit(kDay, false, "", nurs, "13", d, r);
        return r;
    }
    clsSvcCdConverter conv;
};

TEST_F(MatcherTest, HeaderLayoutFollowsTheUnitsLabel)
{
    const clsSvcCdConverterHeader* h = conv.GetHeaderOfRow(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->HeaderTypeCd(), "1");
    // The end column is inclusive: the last condition cell, one before the units in column 7.
    EXPECT_EQ(h->iColSvcDtlEnd(), 6);
    EXPECT_EQ(h->iColSvcPts(), 7);
    EXPECT_EQ(h->iColSvcComment(), 11);
    EXPECT_EQ(h->DtlIdxOfColumn(4), 1);
    EXPECT_EQ(h->DtlIdxOfColumn(6), -1); // "N": the care level
    EXPECT_EQ(h->GetDefaultValue(2), "3");
    EXPECT_EQ(h->GetDefaultValue(5), "");
}

TEST_F(MatcherTest, RowsMatchInTableOrder)
{
    // dtl lists condition values as index=value, and codes holds the expected code:units pairs in
    // table order.
    struct Case {
        const char* name;
        const char* dtl;
        const char* nurs;
        const char* codes;
    };
    // With 1=1,2=3, row 10 matches through the second alternative of "2 3" and row 4000 through
    // its "3" for index 2, giving two codes. The value 23 equals neither alternative, so nothing
    // matches.
    const Case cases[] = {
        { "alternatives_first", "1=1,2=2", "21", "130010:100" },
        { "alternatives_second", "1=1,2=3", "21", "130010:100 134000:500" },
        { "joined_value_is_no_alternative", "1=1,2=23", "21", "" },
        { "value_with_blank_is_no_alternative", "1=1,2=2 3", "21", "" },
        { "default_fills_empty_value", "1=1", "21", "130010:100" },
        { "care_level_column", "1=1,2=2", "25", "130010:100 131012:300" },
        { "base_and_additions", "1=1,2=2,5=2,14=2", "21", "130010:100 133100:574 134111:-10" },
        // The addition header has no default for index 2: an empty value
        // stays empty there (no 4000), while the base header reads "3".
        { "default_is_per_header_type", "1=1", "21", "130010:100" },
        { "given_value_reaches_every_header", "1=1,2=3", "21", "130010:100 134000:500" },
        { "zero_condition_row_stays_out", "1=1,2=2,5=1,14=1", "21", "130010:100" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Codes(run(With({}, c.dtl), c.nurs)), c.codes);
    }
}

TEST_F(MatcherTest, EmptyCellAcceptsOnlyEmptyValue)
{
    // Row 1011 holds an empty cell for index 2; index 2 has a default, so
    // only a header without one could pass it an empty value.
    SvcDtl d = With({}, "1=1");
    EXPECT_EQ(Codes(run(d)), "130010:100");
    // Without the default, index 2 stays empty: row 10, which wants 2 or 3, drops out and row 1011
    // with its empty cell takes over.
    conv.SetDefaultValue("1", 2, "");
    EXPECT_EQ(Codes(run(d)), "131011:200");
}

TEST_F(MatcherTest, EntriesCarryTheRowCellsAndTheFilledRemark)
{
    SvcDtl d = With({}, "1=1,2=2,5=2,16=退院時の指導内容");
    // Care level 25 lets row 1012 match between rows 10 and 3100, so the entries checked below are
    // the second and third, counted from 0.
    SvcCdResult r = run(d, "25");
    ASSERT_EQ(r.cnt, 3);
    EXPECT_EQ(Entry(r, 1), "131012|300|D|1|||07日|介５のみ");
    EXPECT_EQ(Entry(r, 2), "133100|574|M|1|1||退院時の指導内容|緊急加算");
}

TEST_F(MatcherTest, AdditionsOnlyDropsRowsWithoutAdditionOrReduction)
{
    // Row 10 still meets its conditions, but 20=2 keeps it out for type 13 and leaves only the
    // addition 3100.
    SvcDtl d = With({}, "1=1,2=2,5=2,20=2");
    EXPECT_EQ(Codes(run(d)), "133100:574");
    SvcCdResult r;
    // The type in the resulting codes comes from this argument and not from the row's own "13"
    // cell, hence 310010.
    conv.GetSvcCdAndUnit(kDay, false, "", "21", "31", d, r); // other types keep their base rows
    EXPECT_EQ(Codes(r), "310010:100 313100:574");
}

TEST_F(MatcherTest, ResultArraysAreRewrittenFromEntryZero)
{
    SvcCdResult r;
    conv.GetSvcCdAndUnit(kDay, false, "", "21", "13", With({}, "1=1,2=2,5=2,14=2"), r);
    ASSERT_EQ(r.cnt, 3);
    EXPECT_TRUE(conv.GetSvcCdAndUnit(kDay, false, "", "21", "13", With({}, "1=1,2=2"), r));
    EXPECT_EQ(r.cnt, 1);
    EXPECT_EQ(r.SvcCd.size(), 1u);
    // No match: count 0, the arrays stay as they were.
    EXPECT_FALSE(conv.GetSvcCdAndUnit(kDay, false, "", "21", "13", With({}, "1=9"), r));
    EXPECT_EQ(r.cnt, 0);
    // Old entries survive a call without matches, so callers must go by cnt and not by the array
    // size.
    EXPECT_EQ(r.SvcCd.size(), 1u);
}

TEST_F(MatcherTest, LookupsByCode)
{
    // Returns the units cell as text, which may be a percentage such as "*+15", so it cannot be
    // taken for a number unchecked.
    EXPECT_EQ(conv.GetSvcPts("138000"), "*+15");
    EXPECT_EQ(conv.GetSvcPts("134111"), "-10");
    EXPECT_EQ(conv.GetSvcPts("139999"), "0");
    EXPECT_EQ(conv.GetH2404SvcNm("633100"), "緊急加算"); // type digits are not compared
    // An unknown code comes back as its own name, while its units read "0".
    EXPECT_EQ(conv.GetH2404SvcNm("139999"), "139999");
    // Decided by the limit management cell, "1" in row 4111 and empty in row 1011. An unknown code
    // counts as false.
    EXPECT_TRUE(conv.IsGendoKanriTaishougai("134111"));
    EXPECT_FALSE(conv.IsGendoKanriTaishougai("131011"));
    EXPECT_FALSE(conv.IsGendoKanriTaishougai("139999"));
}

TEST(Matcher, DuplicateHeaderTypeIsRefused)
{
    clsSvcCdConverter c;
    c.Init("13");
    const QStringList h = L({ "1", "", "", "サービス内容略称", "1", "合成単位数", "算定単位", "算定限度",
        "限度管理", "コメント" });
    c.SetHeader(h);
    // Header types are unique within one table; Init starts a new table, after which the same type
    // can be set again.
    EXPECT_THROW(c.SetHeader(h), std::invalid_argument);
}

TEST(Matcher, RowAddedBeforeItsHeaderTypeMatches)
{
    clsSvcCdConverter c;
    c.Init("63");
    c.Add(L({ "1", "63", "1010", "基本", "1", "100", "", "", "", "" }));
    // A row may precede its header. It has none until the type is set, and then matches like any
    // other row.
    EXPECT_EQ(c.GetHeaderOfRow(0), nullptr);
    c.SetHeader(L({ "1", "", "", "サービス内容略称", "1", "合成単位数", "算定単位", "算定限度", "限度管理",
        "コメント" }));
    ASSERT_NE(c.GetHeaderOfRow(0), nullptr);
    SvcCdResult r;
    EXPECT_TRUE(c.GetSvcCdAndUnit(kDay, false, "", "12", "63", With({}, "1=1"), r));
    EXPECT_EQ(Codes(r), "631010:100");
}

TEST(Matcher, FaultyRowsAreReportedNotShown)
{
    using Kind = SvcCdFault::Kind;
    // Records the message boxes that would be shown, so the end of the test can prove that
    // matching itself opened none.
    tvn::win::ScriptedMessages msgs;
    clsSvcCdConverter c;
    c.Init("13");
    c.SetHeader(L({ "1", "", "", "サービス内容略称", "1", "合成単位数", "算定単位", "算定限度", "限度管理",
        "コメント" }));
    c.Add(L({ "1", "13", "1010", "基本", "1", "100", "", "", "", "" }));
    SvcDtl d = With({}, "1=1");
    SvcCdResult r;
    // A marker count: a call stopped by a fault must leave it at 7, whereas a call that merely
    // finds no match sets it to 0.
    r.cnt = 7;

    // A row of a header type that was never set: False, count unchanged, a
    // fault without a message.
    c.Add(L({ "5", "13", "2000", "不明", "1", "100", "", "", "", "" }));
    SvcCdFaults faults;
    // Row 1010 matches, yet the call fails as a whole: a row of an unknown header type stops the
    // run instead of being skipped.
    EXPECT_FALSE(c.GetSvcCdAndUnit(kDay, false, "", "21", "13", d, r, &faults));
    EXPECT_EQ(r.cnt, 7);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, Kind::RowWithoutHeaderType);
    EXPECT_TRUE(faults[0].message.isEmpty());
    EXPECT_TRUE(AnyStops(faults));

    // Matching rows that cannot be emitted: a percentage as units, cells
    // missing after the units.
    c.Init("13");
    c.SetHeader(L({ "1", "", "", "サービス内容略称", "1", "合成単位数", "算定単位", "算定限度", "限度管理",
        "コメント" }));
    c.Add(L({ "1", "13", "8000", "地域加算", "1", "*+15", "", "", "", "" }));
    // Emptied so that the count of 1 below covers the next call alone.
    faults.clear();
    EXPECT_FALSE(c.GetSvcCdAndUnit(kDay, false, "", "21", "13", d, r, &faults));
    EXPECT_EQ(r.cnt, 7);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, Kind::UnitsNotNumeric);
    EXPECT_EQ(faults[0].message, "サービスコード 138000 の単位数「*+15」は数値ではありません。");

    c.Init("13");
    c.SetHeader(L({ "1", "", "", "サービス内容略称", "1", "合成単位数", "算定単位", "算定限度", "限度管理",
        "コメント" }));
    // Seven cells under a ten-column header: the condition in column 4 and the units in 5 are
    // present, so the row matches, but columns 7 to 9 are missing when the entry is built.
    c.Add(L({ "1", "13", "1010", "基本", "1", "100", "" }));
    faults.clear();
    EXPECT_FALSE(c.GetSvcCdAndUnit(kDay, false, "", "21", "13", d, r, &faults));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, Kind::TrailingCellsMissing);
    EXPECT_EQ(faults[0].message, "サービスコード表の行（コード 1010）に単位数から後の列が足りません。");

    // A row short of condition cells is reported and skipped; matching goes
    // on and the call succeeds.
    c.Init("13");
    c.SetHeader(L({ "1", "", "", "サービス内容略称", "1", "2", "合成単位数", "算定単位", "算定限度",
        "限度管理", "コメント" }));
    // Ends after the name, before condition columns 4 and 5, so it can't be tested at all. Unlike
    // the faults above, this one doesn't stop the run.
    c.Add(L({ "1", "13", "1010", "短い" }));
    c.Add(L({ "1", "13", "1011", "基本", "1", "*", "100", "", "", "", "" }));
    faults.clear();
    EXPECT_TRUE(c.GetSvcCdAndUnit(kDay, false, "", "21", "13", d, r, &faults));
    EXPECT_EQ(Codes(r), "131011:100");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, Kind::ConditionCellsMissing);
    EXPECT_EQ(faults[0].message, "サービスコード表の行（コード 1010）に条件の列が足りません。");
    EXPECT_FALSE(AnyStops(faults));

    // Without a collection the faults are only logged.
    EXPECT_TRUE(c.GetSvcCdAndUnit(kDay, false, "", "21", "13", d, r));
    EXPECT_TRUE(msgs.asked().isEmpty());
}

TEST(Matcher, CallerShowsTheFaultMessagesInOrder)
{
    tvn::win::ScriptedMessages msgs;
    // The middle fault has an empty message and opens no box, so three faults lead to two boxes.
    ShowSvcCdFaults({ { SvcCdFault::Kind::ConditionCellsMissing, "一つ目" },
        { SvcCdFault::Kind::RowWithoutHeaderType, {} }, { SvcCdFault::Kind::UnitsNotNumeric, "二つ目" } });
    ASSERT_EQ(msgs.asked().size(), 2);
    EXPECT_EQ(msgs.asked()[0].prompt, "一つ目");
    EXPECT_EQ(msgs.asked()[1].prompt, "二つ目");
    for (const auto& q : msgs.asked())
        EXPECT_EQ(q.style, tvn::win::vbOKOnly);
}

TEST(Matcher, RemarkPlaceholders)
{
    SvcDtl d;
    d.set(16, "指導内容");
    const DateTime day = DateTime::fromDate(QDate(2015, 4, 20));
    struct Case {
        const char* tmpl;
        const char* expected;
    };
    // Index 17 is within range but not set, and 99 is out of range; both fill in as empty text. In
    // the date patterns "mm" is the month, and "m/d" writes no leading zeros.
    const Case cases[] = {
        { "{SvcDate:dd}", "20" },
        { "{SvcDate:yyyymmdd}", "20150420" },
        { "{#16}", "指導内容" },
        { "{#17}", "" },
        { "{#99}", "" },
        { "前{SvcDate:m/d}後{#16}", "前4/20後指導内容" },
        { "{SvcDate:dd}{SvcDate:dd}", "20{SvcDate:dd}" }, // only the first occurrence
        { "{SvcDate:dd", "{SvcDate:dd" }, // no closing brace
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillSvcCdComment(QString::fromUtf8(c.tmpl), day, d), QString::fromUtf8(c.expected))
            << c.tmpl;
    EXPECT_EQ(FillSvcCdComment("{SvcDate:dd}", DateTime::fromDate(QDate(2015, 4, 7)), d), "07");
}

TEST(SvcDtlValues, IndexesOutsideReadEmpty)
{
    SvcDtl d;
    // Indexes run from 1 to 25. Setting 26 or 0 is ignored without an error, and reading them
    // gives an empty value.
    d.set(1, "1").set(25, "x").set(26, "y").set(0, "z");
    EXPECT_EQ(d.at(1), "1");
    EXPECT_EQ(d.at(25), "x");
    EXPECT_EQ(d.at(26), "");
    EXPECT_EQ(d.at(0), "");
    EXPECT_EQ(SvcDtl::ColumnName(1), "dtl01");
    EXPECT_EQ(SvcDtl::ColumnName(25), "dtl25");
}

} // namespace
