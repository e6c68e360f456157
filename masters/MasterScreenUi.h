#pragma once

#include "platform/dao/Dao.h"

#include <QFont>
#include <functional>

namespace tvn::masters {

// What the master screens share around their calls into the logic.

void HourglassPointer();
// Removes every wait cursor shown.
void DefaultPointer();
// The screens' Japanese font at the point size.
QFont MasterScreenFont(double pointSize);

// Opens the main database with the hourglass shown and runs work on it. A
// database error shows its description in a box (the pointer restored
// first). False when the database could not be opened, the work threw, or
// it answered false.
bool RunOnMainDatabase(const std::function<bool(dao::Database&)>& work);

} // namespace tvn::masters
