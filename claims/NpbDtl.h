#pragma once

#include <QDate>
#include <QString>

namespace tvn::claims {

// The claim's service lines (npb_dtl) of a patient's month at one own office
// from its svc_dtl lines: one line per run of equal service code and units,
// with the count, the days of provision, the counts and units under each
// public-expense slot and the remark. Answers "" when written, else
// "エラー発生：" + line break + the error (the lines written so far stay).
// Runs on the claim connection, inside the caller's transaction when one is
// open.
QString Conv2NpbDtl(qint32 patId, const QString& pvdNo, const QDate& month);

} // namespace tvn::claims
