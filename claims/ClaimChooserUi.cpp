/*
 * Forwards the chooser's opening to frmSelectNpb::OpenForm and hands its answer back unchanged.
 */
#include "claims/ClaimChooser.h"

#include "claims/frmSelectNpb.h"

namespace tvn::claims {

bool OpenClaimChooser(QWidget* formToReturn, qint32 patId, const QDate& month, const QString& kind)
{
    return frmSelectNpb::OpenForm(formToReturn, patId, month, kind);
}

} // namespace tvn::claims
