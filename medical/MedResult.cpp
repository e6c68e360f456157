#include "medical/MedResult.h"

namespace tvn::medical {

QString Conv2MedResultWithMedHist(qint32, const QString&, const QDate&)
{
    return QStringLiteral("[サービス実績なし]");
}

} // namespace tvn::medical
