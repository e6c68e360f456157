#include "claims/ClaimChooser.h"

namespace tvn::claims {

bool OpenClaimChooser(QWidget*, qint32, const QDate&, const QString&)
{
    return false;
}

} // namespace tvn::claims
