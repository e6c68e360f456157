#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QString>

namespace tvn::schedule {

// Makes the print copies of a voucher's annex in svc_use_dtl_1_work and
// svc_use_dtl_2_work, as LoadAnnexLines arranges them: rpType "U" (the
// user's voucher) puts every line in one group with an empty group_cd and
// first empties both work tables whole; "P" (the providers' voucher) makes
// one group per provider with the provider's own lines (of the short-stay
// table only those marked "S") and, when the voucher has two or more
// providers, a closing line 9999 "他事業所" / "他事業所合計" with the other
// providers' totals, left out when they carry no cost. Any other kind only
// removes the voucher's old copies. One transaction: a failure leaves the
// copies as they were, is logged and its message (exclamation icon), or the
// fault of a database that cannot be opened, added to faults; false then.
bool CreateSvcUseWork(qint32 svcUseId, const QString& rpType, db::DbFaults& faults);
// The same on db, the connection of the caller's session.
bool CreateSvcUseWork(dao::Database& db, qint32 svcUseId, const QString& rpType, db::DbFaults& faults);

// The names of all fields of a table, joined with ",", in the table's order;
// "" when the table cannot be read.
QString GetFieldList(dao::Database& db, const QString& table);

} // namespace tvn::schedule
