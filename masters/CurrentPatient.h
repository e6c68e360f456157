#pragma once

#include <QString>

namespace tvn::masters {

// The current patient, shared by the patient master and its sub-screens:
// the master sets the number whenever it loads or saves a patient, and the
// code and name before it opens the patient's public-expense screen, which
// works on the patient they name. 0 and empty before any patient.
extern qint32 CurPatID;
extern QString CurPatCd;
extern QString CurPatNm;

} // namespace tvn::masters
