/*
 * Checks how a month's fee counts become the numbered item rows of a statement, and how these rows
 * are stored. write() runs WriteMedMeisaiLines on counts built by hand and returns the rows in
 * memory with their total, so the item tests need no database. The store tests save such rows,
 * read them back and make sure that other statements are untouched. The last test pins the column
 * names of the two tables involved.
 */
#include "medical/MedMeisai.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"

#include <gtest/gtest.h>

#include <set>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

// The item's stored value as text: "null", "missing" or the amount.
QString item(const MedMeisaiRows& rows, int id)
{
    // Keeps apart a row that exists without a value and a row that was never written. The tests
    // need both, since putting a null makes a row and adding a null does not.
    const auto it = rows.items().constFind(id);
    if (it == rows.items().cend())
        return QStringLiteral("missing");
    return it->isNull() ? QStringLiteral("null") : it->toCurrency().toString();
}

// The rows belong to statement 7, the id that the store test seeds and reads back.
struct Written {
    MedMeisaiRows rows { 7 };
    MedMeisaiTotals totals;
};

Written write(const MedFeeCounts& counts, int pubExps)
{
    Written w;
    WriteMedMeisaiLines(w.rows, counts, pubExps, false, w.totals);
    return w;
}

MedFeeCounts counts(std::initializer_list<std::pair<int, int>> earned)
{
    MedFeeCounts c;
    // Indexes that are not listed keep their initial count. Giving the same index twice would keep
    // the last number, not the sum.
    for (auto [i, n] : earned)
        c.period[size_t(i)] = n;
    return c;
}

} // namespace

TEST(MedMeisaiItems, ItemIdsAndValueHelpers)
{
    // The code fills the hundreds: 110 x 100 + 1 = 11001.
    EXPECT_EQ(MakeMedMeisaiItemID(110, 0, 1), 11001);
    EXPECT_EQ(MakeMedMeisaiItemID(510, 0, 3), 51003);
    // The half code stays within the hundred of 390: 39000 + 50 + 20 = 39070. Counting both the .5
    // and the 50 would give 39120.
    EXPECT_EQ(MakeMedMeisaiItemID(390.5, 50, 20), 39070);
    // A count of 0 gives null rather than a price or a 0, so an unused line stays blank.
    EXPECT_TRUE(PriceIfCounted(yen(5550), 0).isNull());
    EXPECT_EQ(PriceIfCounted(yen(5550), 2).toCurrency(), yen(5550));
    EXPECT_TRUE(CountOrNull(0).isNull());
    EXPECT_EQ(CountOrNull(3).toCurrency(), yen(3));

    MedMeisaiRows rows(1);
    // A missing item reads as 0, and so does the null row at the end of this test; the getter
    // alone cannot tell them apart.
    EXPECT_EQ(GetMedMeisaiItem(rows, 60000), Currency());
    AddMedMeisaiItem(rows, 60000, Value());
    EXPECT_FALSE(rows.items().contains(60000)) << "adding null writes nothing";
    AddMedMeisaiItem(rows, 60000, Value(yen(1500)));
    // Adding sums up: 1500 + 1500 = 3000. Several fees can share one item this way.
    AddMedMeisaiItem(rows, 60000, Value(yen(1500)));
    EXPECT_EQ(GetMedMeisaiItem(rows, 60000), yen(3000));
    // Putting replaces the 3000 with null and keeps the row.
    PutMedMeisaiItem(rows, 60000, Value());
    EXPECT_EQ(item(rows, 60000), u"null");
    EXPECT_EQ(GetMedMeisaiItem(rows, 60000), Currency());
}

TEST(MedMeisaiItems, LinesOfTheStatement)
{
    struct Case {
        const char* name;
        MedFeeCounts counts;
        int pubExps;
        QList<std::pair<int, const char*>> items;
        std::int64_t total;
    };
    // Three visit days, of which the first public expense covers two: its amount is 2 x 5550 =
    // 11100, while the line's own amount and the total stay at 3 x 5550 = 16650.
    MedFeeCounts onePub = counts({ { 0, 3 } });
    onePub.pubExp = { {}, {} };
    onePub.pubExp[0][0] = 2;
    // Within a base fee line, 01 is the price, 02 the count and 00 the amount. The management fee
    // has two prices in one amount: 7400 + 7 x 2980 = 28260. With both special management indexes
    // counted, only the 5000 is charged, not 7500.
    const Case cases[] = {
        { "ThreeBaseFeeDaysWithoutPublicExpense", counts({ { 0, 3 } }), 0,
            { { 11001, "5550" }, { 11002, "3" }, { 11000, "16650" }, { 11010, "null" }, { 11020, "null" },
                { 11101, "null" }, { 11100, "null" }, { 51000, "null" }, { 52000, "null" }, { 70000, "null" },
                { 60000, "missing" } },
            16650 },
        { "ManagementFeeFirstAndSevenFurtherDays", counts({ { 91, 1 }, { 95, 7 } }), 0,
            { { 51001, "7400" }, { 51002, "2980" }, { 51003, "7" }, { 51000, "28260" }, { 51010, "null" } },
            28260 },
        { "ManagementFeeOfAStrengthenedStation", counts({ { 92, 1 } }), 0,
            { { 51001, "12400" }, { 51002, "null" }, { 51003, "null" }, { 51000, "12400" } }, 12400 },
        { "SpecialManagement5000", counts({ { 98, 1 }, { 97, 1 } }), 0, { { 53000, "5000" } }, 5000 },
        { "SpecialManagement2500", counts({ { 97, 1 } }), 0, { { 53000, "2500" }, { 53001, "missing" } },
            2500 },
        { "TwoInformationProvisionKinds", counts({ { 107, 1 }, { 109, 1 } }), 0,
            { { 60000, "3000" }, { 60010, "missing" } }, 3000 },
        { "PsychiatricSocialWorkerHalfCode", counts({ { 84, 2 } }), 0,
            { { 39051, "3000" }, { 39052, "2" }, { 39050, "6000" }, { 39060, "null" }, { 39070, "null" },
                { 39001, "null" } },
            6000 },
        { "OnePublicExpenseOnTwoOfThreeDays", onePub, 1,
            { { 11000, "16650" }, { 11010, "11100" }, { 11020, "null" } }, 16650 },
        { "DischargeSupportAmount", counts({ { 101, 2 } }), 0, { { 55000, "12000" }, { 55001, "missing" } },
            12000 },
        { "TwentyFourHoursOnceAMonth", counts({ { 96, 1 } }), 0, { { 52000, "6400" } }, 6400 },
    };
    // Only the items listed in a case are compared, but the total would also reveal an amount that
    // crept in from another line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = write(c.counts, c.pubExps);
        for (const auto& [id, expected] : c.items)
            EXPECT_EQ(item(w.rows, id), QString::fromLatin1(expected)) << id;
        EXPECT_EQ(w.totals.amount, yen(c.total));
    }
}

TEST(MedMeisaiItems, EveryCodeButInformationProvisionHasItsRows)
{
    // Empty counts still produce the full set of rows, all null, so a stored statement has its
    // lines whether or not a fee was earned.
    const Written w = write(MedFeeCounts(), 0);
    std::set<int> codes;
    for (auto it = w.rows.items().cbegin(); it != w.rows.items().cend(); ++it) {
        EXPECT_TRUE(it->isNull()) << it.key();
        // Dividing by 100 turns an item id back into its code. Half codes fall together with their
        // whole one: 39050 gives 390.
        codes.insert(it.key() / 100);
    }
    // The number of distinct codes written, to be adjusted when a fee line with a new code is
    // added.
    EXPECT_EQ(codes.size(), 101u);
    // Information provision is the exception because its amounts are added, and adding null writes
    // no row.
    EXPECT_FALSE(codes.count(600));
    for (int code : { 110, 114, 138, 143, 221, 367, 390, 399, 431, 510, 550, 590, 700 })
        EXPECT_TRUE(codes.count(code)) << code;
    EXPECT_EQ(w.totals.amount, Currency());
}

class MedMeisaiStore : public MastersTest { };

TEST_F(MedMeisaiStore, WritingReplacesTheStatementsRowsAndReadsBackInItemOrder)
{
    // Two rows planted beforehand: the one of statement 8 must survive the store, and item 99999
    // of statement 7 must be gone after it.
    exec(
        QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (8, 11001, 1), (7, 99999, 5)"));
    const Written w = write(counts({ { 0, 3 }, { 91, 1 }, { 95, 2 } }), 0);
    ASSERT_FALSE(w.rows.Store(*conn).isFault());
    QList<MedMeisaiItem> back;
    ASSERT_FALSE(ReadMedMeisaiItems(*conn, 7, back).isFault());
    ASSERT_EQ(back.size(), w.rows.items().size()) << "the old row of the statement is gone";
    int i = 0;
    // Walks both lists in step, so the rows must come back in the same order as well as with the
    // same values.
    for (auto it = w.rows.items().cbegin(); it != w.rows.items().cend(); ++it, ++i) {
        EXPECT_EQ(back[i].itemId, it.key());
        // Null is compared before the amount, because an empty item and an item of 0 are different
        // results.
        EXPECT_EQ(back[i].value.isNull(), it->isNull()) << it.key();
        if (!it->isNull()) {
            EXPECT_EQ(back[i].value.toCurrency(), it->toCurrency()) << it.key();
        }
    }
    MedMeisaiRows loaded;
    ASSERT_FALSE(loaded.Load(*conn, 8).isFault());
    EXPECT_EQ(item(loaded, 11001), u"1") << "another statement keeps its rows";
    // The same object is loaded again with another statement. 11000 is 3 x 5550 = 16650, and 51000
    // is 7400 + 2 x 2980 = 13360.
    ASSERT_FALSE(loaded.Load(*conn, 7).isFault());
    EXPECT_EQ(item(loaded, 11000), u"16650");
    EXPECT_EQ(item(loaded, 51000), u"13360");
}

TEST_F(MedMeisaiStore, TheStatementRowHoldsExactlyItsColumns)
{
    QStringList expected { "id", "f00", "pat_id", "pvd_no", "f02", "f01", "f03", "f04", "f24", "f05", "f06",
        "f07", "f08", "f09", "f10", "f11", "f12", "f13", "f14", "f15", "f16", "f17", "med_insr_nm", "pubrate",
        "f114", "f115", "f116", "f117", "f18", "f19", "f20", "f21", "f22", "f23", "f95", "f25", "f26",
        "kijunkokuji2_1", "kijunkokuji2_1_cd", "kijunkokuji2_1_1", "kijunkokuji2_1_2", "kijunkokuji2_1_3",
        "kijunkokuji2_1_4", "kijunkokuji2_1_5", "f27", "f28", "f29", "f30", "f71", "f72", "f73", "f74", "f75",
        "f94", "f93", "f76", "f77", "placedead", "f78", "f79", "f80", "f81", "f3001", "f3002", "f3003", "f82",
        "f83", "f92", "f84", "f85", "f86", "f87", "f111", "f112", "f113", "f88", "f89", "f90", "f91" };
    for (int n = 123; n <= 138; ++n)
        expected << QStringLiteral("f%1").arg(n);
    for (int n = 1; n <= 10; ++n)
        expected << QStringLiteral("tokki%1").arg(n);
    for (int n = 118; n <= 122; ++n) // kept for the files that hold them; nothing uses them
        expected << QStringLiteral("f%1").arg(n);
    QStringList actual = conn->TableDefs()[QStringLiteral("print_work01")].Fields().names();
    for (QString& name : actual)
        name = name.toLower();
    // Both lists are sorted, so the position of a column does not matter, but one too many or too
    // few fails the test. A schema change has to be entered above as well.
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected);

    QStringList items = conn->TableDefs()[QStringLiteral("med_meisai")].Fields().names();
    // Not sorted here: for this small table the order and the lower-case spelling count too.
    EXPECT_EQ(items, (QStringList { "id", "itemid", "itemvalue" }));
    const dao::Index* key = conn->TableDefs()[QStringLiteral("med_meisai")].Indexes().primary();
    // Stops the test before the pointer is used if the table has no primary key.
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Name, QStringLiteral("pk_med_meisai"));
    EXPECT_EQ(key->Fields, (QStringList { "id", "itemid" }));
    EXPECT_EQ(conn->TableDefs()[QStringLiteral("print_work01")].Fields()[QStringLiteral("f24")].Size, 255);
}
