/*
 * Prices home-nursing fee items from one constant table and turns an item into a receipt line. The
 * table position is the item index that the rest of the program passes around, so every lookup
 * checks the range first and answers a neutral value outside it. Name and price lookups feed
 * CreateMedBillForPatDetail, which multiplies the price by a quantity. The special-area flag
 * reaches the price through the rate function, and the 4th-day lookup maps one index to another
 * without touching prices. Nothing here keeps state between calls.
 */
#include "medical/MedFeeItems.h"

#include "medical/MedBillForPat.h"

namespace tvn::medical {

namespace {

// One row of the table, found by position alone. The statement writer names these positions as
// plain numbers, so a row inserted in the middle would shift the meaning of every later index
// there and in the fourthDay links. Names can't serve as keys, since 緊急訪問看護加算 stands at both 22
// and 72. A row left out at the end would be zero-filled, and its fourthDay of 0 would then point
// to item 0.
struct FeeItem {
    const char16_t* name;
    int price; // yen
    bool rated; // raised by the special-area rate
    // A row may also name itself, as 4, 19, 34, 35, 89 and 90 do. GetFourthDayItemIndex then
    // answers the same index, just as it does for -1, so the price stays the same from the 4th day
    // on.
    int fourthDay; // the 4th-day twin, -1 for none
};

// clang-format off
const FeeItem kItems[kMedFeeItemCount] = {
        { u"基本療養費Ⅰ(看護師等)", 5550, true, 1 },
        { u"基本療養費Ⅰ(看 4日目～)", 6550, true, -1 },
        { u"基本療養費Ⅰ(PT等)", 5550, true, 3 },
        { u"基本療養費Ⅰ(PT等 4日目～)", 6550, true, -1 },
        { u"基本療養費Ⅰ(専門研修)", 12850, true, 4 },
        { u"基本療養費Ⅰ(准看護師)", 5050, true, 6 },
        { u"基本療養費Ⅰ(准看 4日目～)", 6050, true, -1 },
        { u"基本療養費Ⅱ(看護師等)", 5550, true, 8 },
        { u"基本療養費Ⅱ(看 4日目～)", 6550, true, -1 },
        { u"基本療養費Ⅱ(看護師等 3人以上)", 2780, true, 10 },
        { u"基本療養費Ⅱ(看 4日目～ 3人以上)", 3280, true, -1 },
        { u"基本療養費Ⅱ(准看護師)", 5050, true, 12 },
        { u"基本療養費Ⅱ(准看 4日目～)", 6050, true, -1 },
        { u"基本療養費Ⅱ(准看護師 3人以上)", 2530, true, 14 },
        { u"基本療養費Ⅱ(准看 4日目～ 3人以上)", 3030, true, -1 },
        { u"基本療養費Ⅱ(PT等)", 5550, true, 16 },
        { u"基本療養費Ⅱ(PT等 4日目～)", 6550, true, -1 },
        { u"基本療養費Ⅱ(PT等 3人以上)", 2780, true, 18 },
        { u"基本療養費Ⅱ(PT等 4日目～ 3人以上)", 3280, true, -1 },
        { u"基本療養費Ⅱ(専門研修)", 12850, true, 19 },
        { u"難病等複数回訪問加算(2回)", 4500, false, -1 },
        { u"難病等複数回訪問加算(3回～)", 8000, false, -1 },
        { u"緊急訪問看護加算", 2650, false, -1 },
        { u"長時間訪問看護加算", 5200, false, -1 },
        { u"乳幼児加算", 1500, false, -1 },
        { u"複数名訪問看護加算(看護師等)", 4500, false, -1 },
        { u"複数名訪問看護加算(PT等)", 4500, false, -1 },
        { u"複数名訪問看護加算(准看護師)", 3800, false, -1 },
        { u"複数名訪問看護加算(看護補助者(ハ))", 3000, false, -1 },
        { u"複数名訪問看護加算(看護補助者(ニ)1回)", 3000, false, -1 },
        { u"複数名訪問看護加算(看護補助者(ニ)2回)", 6000, false, -1 },
        { u"複数名訪問看護加算(看護補助者(ニ)3回以上)", 10000, false, -1 },
        { u"夜間・早朝訪問看護加算", 2100, false, -1 },
        { u"深夜訪問看護加算", 4200, false, -1 },
        { u"基本療養費Ⅲ(看護師等)", 8500, true, 34 },
        { u"基本療養費Ⅲ(PT等)", 8500, true, 35 },
        { u"精神科療養費Ⅰ(看護師等/30分未満)", 4250, true, 38 },
        { u"精神科療養費Ⅰ(看護師等/30分以上)", 5550, true, 39 },
        { u"精神科療養費Ⅰ(看/4日～/30分未満)", 5100, true, -1 },
        { u"精神科療養費Ⅰ(看/4日～/30分以上)", 6550, true, -1 },
        { u"精神科療養費Ⅰ(OT/30分未満)", 4250, true, 42 },
        { u"精神科療養費Ⅰ(OT/30分以上)", 5550, true, 43 },
        { u"精神科療養費Ⅰ(OT/4日～/30分未満)", 5100, true, -1 },
        { u"精神科療養費Ⅰ(OT/4日～/30分以上)", 6550, true, -1 },
        { u"精神科療養費Ⅰ(准看/30分未満)", 3870, true, 46 },
        { u"精神科療養費Ⅰ(准看/30分以上)", 5050, true, 47 },
        { u"精神科療養費Ⅰ(准看/4日～/30分未満)", 4720, true, -1 },
        { u"精神科療養費Ⅰ(准看/4日～/30分以上)", 6050, true, -1 },
        { u"精神科療養費Ⅲ(看護師等/30分未満)", 4250, true, 50 },
        { u"精神科療養費Ⅲ(看護師等/30分以上)", 5550, true, 51 },
        { u"精神科療養費Ⅲ(看/4日～/30分未満)", 5100, true, -1 },
        { u"精神科療養費Ⅲ(看/4日～/30分以上)", 6550, true, -1 },
        { u"精神科療養費Ⅲ(看護師等/30分未満/3人以上)", 2130, true, 54 },
        { u"精神科療養費Ⅲ(看護師等/30分以上/3人以上)", 2780, true, 55 },
        { u"精神科療養費Ⅲ(看/4日～/30分未満/3人以上)", 2550, true, -1 },
        { u"精神科療養費Ⅲ(看/4日～/30分以上/3人以上)", 3280, true, -1 },
        { u"精神科療養費Ⅲ(OT/30分未満)", 4250, true, 58 },
        { u"精神科療養費Ⅲ(OT/30分以上)", 5550, true, 59 },
        { u"精神科療養費Ⅲ(OT/4日～/30分未満)", 5100, true, -1 },
        { u"精神科療養費Ⅲ(OT/4日～/30分以上)", 6550, true, -1 },
        { u"精神科療養費Ⅲ(OT/30分未満/3人以上)", 2130, true, 62 },
        { u"精神科療養費Ⅲ(OT/30分以上/3人以上)", 2780, true, 63 },
        { u"精神科療養費Ⅲ(OT/4日～/30分未満/3人以上)", 2550, true, -1 },
        { u"精神科療養費Ⅲ(OT/4日～/30分以上/3人以上)", 3280, true, -1 },
        { u"精神科療養費Ⅲ(准看/30分未満)", 3870, true, 66 },
        { u"精神科療養費Ⅲ(准看/30分以上)", 5050, true, 67 },
        { u"精神科療養費Ⅲ(准看/4日～/30分未満)", 4720, true, -1 },
        { u"精神科療養費Ⅲ(准看/4日～/30分以上)", 6050, true, -1 },
        { u"精神科療養費Ⅲ(准看/30分未満/3人以上)", 1940, true, 70 },
        { u"精神科療養費Ⅲ(准看/30分以上/3人以上)", 2530, true, 71 },
        { u"精神科療養費Ⅲ(准看/4日～/30分未満/3人以上)", 2360, true, -1 },
        { u"精神科療養費Ⅲ(准看/4日～/30分以上/3人以上)", 3030, true, -1 },
        { u"緊急訪問看護加算", 2650, false, -1 },
        { u"長時間訪問看護加算", 5200, false, -1 },
        { u"複数名訪問看護加算(看護師等1回)", 4500, false, -1 },
        { u"複数名訪問看護加算(看護師等2回)", 9000, false, -1 },
        { u"複数名訪問看護加算(看護師等3回以上)", 14500, false, -1 },
        { u"複数名訪問看護加算(OT 1回)", 4500, false, -1 },
        { u"複数名訪問看護加算(OT 2回)", 9000, false, -1 },
        { u"複数名訪問看護加算(OT 3回以上)", 14500, false, -1 },
        { u"複数名訪問看護加算(准看護師1回)", 3800, false, -1 },
        { u"複数名訪問看護加算(准看護師2回)", 7600, false, -1 },
        { u"複数名訪問看護加算(准看護師3回以上)", 12400, false, -1 },
        { u"複数名訪問看護加算(看護補助者)", 3000, false, -1 },
        { u"複数名訪問看護加算(PSW)", 3000, false, -1 },
        { u"夜間・早朝訪問看護加算", 2100, false, -1 },
        { u"深夜訪問看護加算", 4200, false, -1 },
        { u"精神科複数回訪問加算", 4500, false, -1 },
        { u"精神科複数回訪問加算(3回)", 8000, false, -1 },
        { u"精神科療養費Ⅳ(看護師等)", 8500, true, 89 },
        { u"精神科療養費Ⅳ(OT)", 8500, true, 90 },
        { u"管理療養費(1日目)", 7400, false, -1 },
        { u"管理療養費(1日目/機能強化1)", 12400, false, -1 },
        { u"管理療養費(1日目/機能強化2)", 9400, false, -1 },
        { u"管理療養費(1日目/機能強化3)", 8400, false, -1 },
        { u"管理療養費(2日目以降)", 2980, false, -1 },
        { u"24時間対応体制加算", 6400, false, -1 },
        { u"特別管理加算", 2500, false, -1 },
        { u"特別管理加算", 5000, false, -1 },
        { u"退院時共同指導加算", 8000, false, -1 },
        { u"特別管理指導加算", 2000, false, -1 },
        { u"退院支援指導加算", 6000, false, -1 },
        { u"在宅患者連携指導加算", 3000, false, -1 },
        { u"在宅患者緊急時等カンファレンス加算", 2000, false, -1 },
        { u"精神科重症患者支援管理連携加算（イ)", 8400, false, -1 },
        { u"精神科重症患者支援管理連携加算（ロ)", 5800, false, -1 },
        { u"看護・介護職員連携強化加算", 2500, false, -1 },
        { u"情報提供療養費(市区町村等)", 1500, false, -1 },
        { u"情報提供療養費(学校)", 1500, false, -1 },
        { u"情報提供療養費(医療機関等)", 1500, false, -1 },
        { u"ターミナルケア療養費１", 25000, false, -1 },
        { u"ターミナルケア療養費２", 10000, false, -1 },
};
// clang-format on

} // namespace

// Compares the text exactly: null and any text other than "2" mean no special area. The null test
// comes first, so a missing setting gives the ordinary price.
bool IsMedSpecialArea(const Value& medSpArea)
{
    return !medSpArea.isNull() && medSpArea.toString() == u"2";
}

Currency GetMedSpAreaRate(bool specialArea)
{
    // Currency is a fixed-point number, and raw 15000 stands for 1.5, so one yen is 10000 raw
    // units. fromInt(1) leaves a price unchanged.
    return specialArea ? Currency::fromRaw(15000) : Currency::fromInt(1);
}

QString GetMedFeeItemName(int index)
{
    // The guard keeps a bad index from reading past the array; "?" lets a caller show a line
    // without a separate error path.
    if (index < 0 || index >= kMedFeeItemCount)
        return QStringLiteral("?");
    return QString::fromUtf16(kItems[index].name);
}

Currency GetMedFeeItemPrice(int index, bool specialArea)
{
    // An index out of range prices at zero, so it adds nothing to an amount.
    if (index < 0 || index >= kMedFeeItemCount)
        return {};
    // The rate is applied to the unit price before any multiplication by a count. Item 0 costs
    // 5550 yen, or 5550 x 1.5 = 8325 in a special area, while item 22, which isn't rated, costs
    // 2650 in both cases.
    const Currency price = Currency::fromInt(kItems[index].price);
    return kItems[index].rated ? price.times(GetMedSpAreaRate(specialArea), Rounding::HalfAwayFromZero)
                               : price;
}

int GetFourthDayItemIndex(int index)
{
    // The range test has to come first in this condition, because the fourthDay test reads the
    // table. A bad index is handed back as it came, and the name and price lookups then deal with
    // it.
    if (index < 0 || index >= kMedFeeItemCount || kItems[index].fourthDay < 0)
        return index;
    return kItems[index].fourthDay;
}

// Doesn't reject a bad index: such a line gets the name "?" and a price of zero. The caller shares
// ownership of the new line, which isn't attached to any receipt here.
std::shared_ptr<clsMedBillForPatDetail> CreateMedBillForPatDetail(int index, int quantity, bool specialArea)
{
    auto line = std::make_shared<clsMedBillForPatDetail>();
    line->MBD_Hokengai = false;
    line->MBD_ItemName = GetMedFeeItemName(index);
    line->MBD_Tanka = GetMedFeeItemPrice(index, specialArea);
    line->MBD_Suuryou = Currency::fromInt(quantity);
    // Computed from the unit price already set above, so the line's price, quantity and amount
    // agree. Item 0 twice in a special area gives 8325 x 2 = 16650.
    line->MBD_Kingaku = line->MBD_Tanka * quantity;
    return line;
}

} // namespace tvn::medical
