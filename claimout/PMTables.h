#pragma once

#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>

namespace tvn::claimout {

// The benefit-management sheet (給付管理票) of a patient's month, built from
// the month's usage voucher into present_mng_header (one row per voucher,
// keyed by svc_use_id) and present_mng (its lines: per office and service
// type the planned units of class "1", and the days of class "2"). The print
// and CSV runs of the hub build the sheets of their marked rows on the run's
// connection; the sheet's page and its CSV lines read them.

// Answers of the header when the care plan is not made by an own office;
// the month's "PMRSLT" row is then deleted.
inline const QString kPlannerIsInsured = QStringLiteral("!ケアプラン作成者が被保険者自身です");
inline const QString kPlannerIsOther = QStringLiteral("!ケアプラン作成者が他事業所です");

struct PMTableResult {
    // The sheet's key (the voucher's svc_use_id as text); empty when no
    // sheet was made.
    QString key;
    // Why no sheet was made when that is the data's doing: one of the two
    // planner texts above; "" otherwise (no voucher or no limit row gives
    // no sheet and no text).
    QString problem;
    // The sheet could not be written: the patient's month is as it was
    // before the call (nothing of the new sheet stays, which is never
    // printed or written), and the fault says why.
    db::DbFault fault;
};

// Rebuilds the sheet of the patient's month: every earlier sheet of the
// month goes, then the header and the lines of the month's authorized
// usage voucher are written and the month's "PMRSLT" state moves to 4. A
// plan by the insured person or by another office makes no sheet and
// deletes the month's "PMRSLT" row. All of it in one transaction (a
// savepoint inside the caller's). pvdNo, the run's office, is not used by
// the sheet; createDate is the run's bill date.
PMTableResult MakePMTable(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, const QDate& createDate);

// The two steps of MakePMTable, each throwing dao::Error on a failure.
// The header: the voucher's id as text, "" when there is nothing to write
// (no patient, no care-plan office, no voucher, no limit row), or one of
// the planner texts.
QString Create_PMHeader(dao::Database& db, qint32 patId, const QDate& month, const QDate& createDate);
// The lines of the voucher's sheet and the month's state 4.
void Create_PMTable(dao::Database& db, qint32 patId, const QDate& month, qint32 svcUseId);

// The "PMRSLT" row of a patient's month, as the runs settle it.
db::ReportStatKey PMStateKey(qint32 patId, const QDate& month);

} // namespace tvn::claimout
