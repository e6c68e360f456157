#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"
#include "tests/medical/Yen.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using tvn::test::yen;

namespace {

struct PriceCase {
    int index;
    std::int64_t price; // outside a special area
    std::int64_t special; // in one (med_sp_area "2")
};

} // namespace

TEST(MedFeeItems, PricesRiseInASpecialAreaForTheBaseFeesOnly)
{
    const PriceCase cases[] = {
        { 0, 5550, 8325 },
        { 4, 12850, 19275 },
        { 68, 1940, 2910 },
        { 20, 4500, 4500 },
        { 91, 7400, 7400 },
        { 110, 25000, 25000 },
        { 112, 0, 0 },
        { -1, 0, 0 },
    };
    for (const PriceCase& c : cases) {
        EXPECT_EQ(GetMedFeeItemPrice(c.index, false), yen(c.price)) << c.index;
        EXPECT_EQ(GetMedFeeItemPrice(c.index, true), yen(c.special)) << c.index;
    }
    EXPECT_EQ(GetMedSpAreaRate(false), yen(1));
    EXPECT_EQ(GetMedSpAreaRate(true), Currency::fromRaw(15000));
    // Only "2" marks a special area.
    EXPECT_TRUE(IsMedSpecialArea(Value(QStringLiteral("2"))));
    for (const Value& other : { Value(), Value(QStringLiteral("1")), Value(QString()) })
        EXPECT_FALSE(IsMedSpecialArea(other)) << other.toString().toStdString();
}

TEST(MedFeeItems, NamesKeepTheirOwnCharacters)
{
    const std::pair<int, const char16_t*> cases[] = {
        { 0, u"基本療養費Ⅰ(看護師等)" },
        { 98, u"特別管理加算" },
        { 104, u"精神科重症患者支援管理連携加算（イ)" },
        { 111, u"ターミナルケア療養費２" },
        { 112, u"?" },
        { -1, u"?" },
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ(GetMedFeeItemName(index), QString::fromUtf16(name)) << index;
}

TEST(MedFeeItems, BaseFeesTakeTheirFourthDayTwin)
{
    const std::pair<int, int> cases[] = { { 0, 1 }, { 2, 3 }, { 4, 4 }, { 19, 19 }, { 34, 34 }, { 36, 38 },
        { 68, 70 }, { 69, 71 }, { 89, 89 }, { 90, 90 }, { 1, 1 }, { 20, 20 } };
    for (const auto& [base, twin] : cases)
        EXPECT_EQ(GetFourthDayItemIndex(base), twin) << base;
}

TEST(MedFeeItems, AReceiptLineOfAnItemCarriesItsNamePriceAndAmount)
{
    const MedBillDetailPtr line = CreateMedBillForPatDetail(98, 1, false);
    EXPECT_FALSE(line->MBD_Hokengai);
    EXPECT_EQ(line->MBD_ItemName, QStringLiteral("特別管理加算"));
    EXPECT_EQ(line->MBD_Tanka, yen(5000));
    EXPECT_EQ(line->MBD_Suuryou, yen(1));
    EXPECT_EQ(line->MBD_Kingaku, yen(5000));
    EXPECT_EQ(CreateMedBillForPatDetail(0, 0, false)->MBD_Kingaku, yen(0));
    EXPECT_EQ(CreateMedBillForPatDetail(0, 3, true)->MBD_Kingaku, yen(24975));
}
