#pragma once

#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>

namespace tvn::claims {

// The care-plan-support claim (npb_nah) of a patient's month when this own
// office makes the patient's care plan. Answers "" when the claim was
// written; "別の自事業所" when another own office makes the plan; a text
// beginning with "居宅介護支援実績なし" when there is no claim; and
// "!公費単独なのに生保の対象ではありません" when a public-assistance-only
// patient has no public-assistance entry. A database failure is thrown
// (dao::Error or another std::exception) for the caller to report; the rows
// it deleted before stay deleted within the caller's transaction. Reads and
// writes on db, the fixing run's connection, inside its transaction.
QString Conv2NpbNah(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month);

// The care-plan-support service code of a care level: "431111" for "11",
// "431112" for "21" and "22", "431113" for "23" to "25", each 7000 higher in
// a special area; "" for any other level.
QString GetCarePlanSvcCd(const QString& nursStat, bool specialArea);

// The units (svc_pts) of a code in the service-code master; 0 when the code
// is missing. Reads on db, the run's connection. Throws dao::Error.
qint32 GetMasterSvcPts(dao::Database& db, const QString& svcCd);

} // namespace tvn::claims
