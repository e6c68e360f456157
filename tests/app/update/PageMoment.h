#pragma once

#include <QDateTime>

namespace tvn::test {

// The moment whose address of the information page the update tests' child
// programs ask for, so that the test's server serves it there.
inline const QDateTime kPageMoment { QDate(2024, 4, 1), QTime(9, 5, 7) };

} // namespace tvn::test
