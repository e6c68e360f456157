#pragma once

namespace tvn {
class acrA4_Base;
}

namespace tvn::claimout {

// Append the pages of the benefit statements left in the print work tables
// to the container: 様式第二 (report type "02") and 様式第二の二 ("07").
// 1 when there were statements of the type, 2 when there were none.
int RunForm02Reports(acrA4_Base& container);
int RunForm07Reports(acrA4_Base& container);

} // namespace tvn::claimout
