#pragma once

#include "platform/types/Currency.h"
#include "platform/types/Value.h"

#include <QString>
#include <memory>

namespace tvn::medical {

class clsMedBillForPatDetail;

// The fee items of the home-nursing fees under the medical insurance, index
// 0 to 111: name, price in yen and whether the special-area rate raises it.
// One table for every month.
inline constexpr int kMedFeeItemCount = 112;

// Whether a patient's home lies in a special area for medical home nursing
// (m_insd.med_sp_area "2").
bool IsMedSpecialArea(const Value& medSpArea);
// The special-area rate: 1.5 for a patient in a special area, 1.0 otherwise.
Currency GetMedSpAreaRate(bool specialArea);

// The item's name; "?" for an index outside 0..111.
QString GetMedFeeItemName(int index);
// The item's price for a patient in a special area or not: the base fees
// times the special-area rate (exact: every such price is a multiple of 10
// yen); 0 outside 0..111.
Currency GetMedFeeItemPrice(int index, bool specialArea);
// The index a base fee takes from the 4th visit day of a calendar week on;
// the index itself for an item that is never replaced.
int GetFourthDayItemIndex(int index);
// A new insured receipt line of the item: its name, its price for the
// patient, the quantity and price x quantity.
std::shared_ptr<clsMedBillForPatDetail> CreateMedBillForPatDetail(int index, int quantity, bool specialArea);

} // namespace tvn::medical
