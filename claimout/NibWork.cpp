#include "claimout/NibWork.h"

namespace tvn::claimout {

QString ConvNPB2R_NIB(qint32, const QString&, const QDate&, bool)
{
    return {};
}

} // namespace tvn::claimout
