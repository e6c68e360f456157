#pragma once

#include <QString>

namespace tvn::claimout {

// The care level as the claim forms mark it on their caption
// "要支援・1・2・3・4・5": "11" to "13" mark 要支援 (0), "21" to "25" mark 1 to
// 5; "01" and every other value mark nothing (-1). Read by the
// benefit-management sheet from a code and by the care-management statement
// (様式第七) from its stored level index.
int CareLevelMark(const QString& code);
// The same from a level index of NursStatToLevelIndex mode 6 (0 to 2 the
// support levels, 3 to 7 the care levels 1 to 5).
int CareLevelMarkOfIndex(int levelIndex);

} // namespace tvn::claimout
