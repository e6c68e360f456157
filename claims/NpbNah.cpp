#include "claims/NpbNah.h"

namespace tvn::claims {

QString Conv2NpbNah(qint32, const QString&, const QDate&)
{
    return QStringLiteral("居宅介護支援実績なし");
}

QString GetCarePlanSvcCd(const QString&, bool)
{
    return {};
}

qint32 GetMasterSvcPts(const QString&)
{
    return 0;
}

} // namespace tvn::claims
