#include "claims/NpbSpTr.h"

namespace tvn::claims {

QString Conv2NpbSpTr(qint32, const QString&, const QDate&)
{
    return {};
}

} // namespace tvn::claims
