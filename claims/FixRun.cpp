#include "claims/FixRun.h"

namespace tvn::claims {

db::DbFault CalCResult(const std::vector<FixTarget>&, FixProgress&)
{
    return {};
}

QString MakeSvcDtlTable(qint32, const QDate&)
{
    return {};
}

QString MakeSvcRecord(qint32, const QString&, const QDate&)
{
    return {};
}

QString CheckSeihoAndRate(const tvn::Value&, const tvn::Value&, const masters::clsNursPubExpList*)
{
    return {};
}

void DeleteNpbNah(qint32, const QDate&) { }

} // namespace tvn::claims
