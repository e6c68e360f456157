#pragma once

#include "claims/BuildResult.h"

#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>

namespace tvn::claims {

// The special treatment (npb_sp_tr, rec_no 99) of a patient's month at one
// own office, from the results of service type 23: the units per treatment
// kind, in all and under each used public-expense slot, and a remark line
// per item used. Answers built when written or when there is nothing to
// write, the problem "npbBase テーブルにデータがありません" when the claim has
// no form-4 header, a failure when the database refused a read or write.
// Reads and writes on db, the fixing run's connection, inside its transaction.
BuildResult Conv2NpbSpTr(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month);

} // namespace tvn::claims
