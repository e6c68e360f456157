#pragma once

#include <QDate>
#include <QString>

namespace tvn::claimout {

// Fills the statement print work tables (r_nib_header, r_nib_svc_detail and
// the form tables) from the fixed claim data of a patient's month at one
// office; unless append, the work tables are emptied first. Sets the report
// state "RESULT" of the month to 2 when it found a claim header. Answers ""
// or "!" and the failure.
QString ConvNPB2R_NIB(qint32 patId, const QString& pvdNo, const QDate& month, bool append);

} // namespace tvn::claimout
