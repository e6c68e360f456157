#include "claims/NpbDtl.h"

namespace tvn::claims {

QString Conv2NpbDtl(qint32, const QString&, const QDate&)
{
    return {};
}

} // namespace tvn::claims
