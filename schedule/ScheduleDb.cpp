/*
 * Shared database steps for the month's entries: one opens a session, runs a body on it and turns
 * failures into faults, the others build the month condition, its parameters and the table name.
 * The parameters must stay in the order of the condition's placeholders, since they are bound by
 * position.
 */
#include "schedule/ScheduleDb.h"

#include "platform/dao/Error.h"
#include "schedule/Log.h"

namespace tvn::schedule::detail {

QString errorText(const std::exception& e)
{
    if (const auto* dbError = dynamic_cast<const dao::Error*>(&e))
        return dbError->description();
    return QString::fromUtf8(e.what());
}

bool guarded(const char* what, db::DbFaults& faults, const std::function<void(dao::Database&)>& body)
{
    try {
        const db::DbSession session = db::DbSession::Main();
        // Without a session body never runs; the caller sees only false and the fault.
        if (!session.ok()) {
            qCWarning(lcSchedule) << what << "no database:" << session.fault().message;
            faults.push_back(session.fault());
            return false;
        }
        body(session.db());
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << what << errorText(e);
        faults.push_back(db::PlainDbFault(e));
        return false;
    }
}

QString monthWhere()
{
    return QStringLiteral(" pat_id=? AND svc_y=? AND svc_m=?");
}

QList<tvn::Value> monthParams(qint32 patId, int year, int month)
{
    return { tvn::Value(patId), tvn::Value(year), tvn::Value(month) };
}

QString monthTable(const ScheduleMonth& m)
{
    return m.results() ? QStringLiteral("t_svc_result") : QStringLiteral("t_monthly_svc_plan");
}

} // namespace tvn::schedule::detail
