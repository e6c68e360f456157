#pragma once

#include "claims/BuildResult.h"

#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>

namespace tvn::claims {

class SvcDtlOfMonth;

// The claim's service lines (npb_dtl) of a patient's month at one own office
// from its svc_dtl lines: one line per run of equal service code and units,
// with the count, the days of provision, the counts and units under each
// public-expense slot and the remark. Answers built when written; a problem
// "エラー発生：" + line break + what is wrong when a service-code line has no
// units or no day; a failure when the database refused a read or write (the
// lines written so far stay, for the caller to roll back). Runs on db, the
// fixing run's connection, inside the caller's transaction when one is open.
// handed, when it holds the month's svc_dtl rows (the fixing run hands over
// what its conversion wrote), gives the lines instead of a read of svc_dtl.
BuildResult Conv2NpbDtl(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    SvcDtlOfMonth* handed = nullptr);

} // namespace tvn::claims
