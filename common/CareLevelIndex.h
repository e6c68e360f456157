#pragma once

#include <QString>

namespace tvn {

// Positions of the care-level combo boxes, whose lists begin with 非該当:
//   0 "01" 非該当, 1 "11" 経過的要介護, 2 "12" 要支援１, 3 "13" 要支援２,
//   4 "21" 要介護１ ... 8 "25" 要介護５.
// A combo box that begins with an empty entry adds one to the index.

// The index of a care-level code; -1 for any other code.
int NursStatToIndex(const QString& code);
// The code at an index; "01" for any other index.
QString IndexToNursStat(int index);

} // namespace tvn
