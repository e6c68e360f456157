#include "svccode/SvcDtl.h"

namespace tvn::svccode {

QString SvcDtl::ColumnName(int idx)
{
    return QStringLiteral("dtl%1").arg(idx, 2, 10, QLatin1Char('0'));
}

const QString& SvcDtl::empty()
{
    static const QString e;
    return e;
}

} // namespace tvn::svccode
