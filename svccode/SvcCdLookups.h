#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"

#include <QString>

namespace tvn::svccode {

// Yen per unit for an area class, a service type and a service date, from the
// built-in tables of the four fee periods (before 2009-04-01, to 2012-03-31,
// to 2015-03-31, from 2015-04-01). Never fails: any class or type outside the
// tables gives 10.
tvn::Currency GetUnitPriceByArea(int areaClass, const QString& svcType, const tvn::DateTime& date);

// The same for a provider office, whose area class is area_type_old for a
// date before 2015-04-01 and area_type from then on (an empty class reads 0);
// an empty provider number means the station's own office (the first with
// pvd_self_flg '2'). 0 when the office is not found. Opens a session of
// its own; a database failure throws dao::Error.
tvn::Currency GetUnitPrice(const QString& pvdNo, const QString& svcType, const tvn::DateTime& date);

// The discount in whole percent that the provider grants on the service type
// (m_pvd's column "reduce" + type); 0 when the office is not found, the
// column is empty or the type has no discount column (as "63"). A database
// failure is not taken for "no discount": it throws dao::Error. The first
// form opens its own connection, the second reads through db.
int GetPvdReduceRate(const QString& pvdNo, const QString& svcType);
int GetPvdReduceRate(dao::Database& db, const QString& pvdNo, const QString& svcType);

// The name of a service code in m_svc_cd; a code beginning "9" (a stay
// beyond 30 days) is looked up 700000 lower and named "30日超" + that name.
// Empty when the master has no such code. Joins the claim connection
// anonymously (DbSession::Claim); a failure of it throws dao::Error.
QString GetSvcNm(const QString& svcCd);

// The name of a service type: mode -1 from the fixed list of the
// benefit-management sheet, any other mode from m_svc_type_cd (held in
// memory while the file stays as it was: db::KeptRows). Empty when the type
// has none. A failure of the shared connection throws dao::Error.
QString GetSvcTypeNm(const QString& svcType, int mode);

} // namespace tvn::svccode
