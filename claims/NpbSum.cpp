#include "claims/NpbSum.h"

namespace tvn::claims {

QString Conv2NpbSum(qint32, const QString&, const QDate&, const QString&)
{
    return {};
}

tvn::Currency GetPubExpPatShare(int, const masters::clsNursPubExpList*)
{
    return {};
}

} // namespace tvn::claims
