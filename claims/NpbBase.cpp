#include "claims/NpbBase.h"

namespace tvn::claims {

QString Conv2NpbBaseForms(qint32, const QString&, const QDate&)
{
    return QStringLiteral("00");
}

QString SetNpbEnterExitDates(qint32, const QString&, const QDate&, const QString&, const QString&)
{
    return {};
}

std::optional<QDate> GetEnterDate(const QDate&, const QString&)
{
    return std::nullopt;
}

std::optional<QDate> GetExitDate(const QDate&, const QString&)
{
    return std::nullopt;
}

} // namespace tvn::claims
