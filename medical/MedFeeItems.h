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

// The special-area rate of the patient whose fees are priced: 1.5 while a
// MedSpAreaScope of a patient whose med_sp_area is "2" is alive on this
// thread, 1.0 otherwise.
Currency GetMedSpAreaRate();

// Names the patient the fixing run prices (its m_insd.med_sp_area) for as
// long as the object lives; scopes nest.
class MedSpAreaScope {
public:
    explicit MedSpAreaScope(const Value& medSpArea);
    ~MedSpAreaScope();
    MedSpAreaScope(const MedSpAreaScope&) = delete;
    MedSpAreaScope& operator=(const MedSpAreaScope&) = delete;

    bool specialArea() const { return special_; }

private:
    bool special_;
    const MedSpAreaScope* outer_;
};

// The item's name; "?" for an index outside 0..111.
QString GetMedFeeItemName(int index);
// The item's price, times the special-area rate for the base fees (exact:
// every such price is a multiple of 10 yen); 0 outside 0..111.
Currency GetMedFeeItemPrice(int index);
// The index a base fee takes from the 4th visit day of a calendar week on;
// the index itself for an item that is never replaced.
int GetFourthDayItemIndex(int index);
// A new insured receipt line of the item: its name, its price, the quantity
// and price x quantity.
std::shared_ptr<clsMedBillForPatDetail> CreateMedBillForPatDetail(int index, int quantity);

} // namespace tvn::medical
