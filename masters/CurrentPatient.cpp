/*
 * Defines the shared current patient and registers a reset that restores its initial empty state.
 */
#include "masters/CurrentPatient.h"

#include "platform/types/Seams.h"

namespace tvn::masters {

qint32 CurPatID = 0;
QString CurPatCd;
QString CurPatNm;

namespace {
const SeamReset resetCurrentPatient([] {
    CurPatID = 0;
    CurPatCd.clear();
    CurPatNm.clear();
});
}

} // namespace tvn::masters
