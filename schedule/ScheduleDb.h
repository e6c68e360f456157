#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"
#include "schedule/ScheduleItem.h"

#include <QString>
#include <functional>

namespace tvn::schedule::detail {

// Runs body on a session of its own (db::DbSession::Main), ended before it
// returns. A failure to open or an error of body is logged under what and
// added to faults (an error as its description in a plain box: OK only, no
// icon, default title); false then. Nothing is shown here.
bool guarded(const char* what, db::DbFaults& faults, const std::function<void(dao::Database&)>& body);

// The description of a caught error, as the message box shows it.
QString errorText(const std::exception& e);

// " pat_id=? AND svc_y=? AND svc_m=?" and its parameters.
QString monthWhere();
QList<tvn::Value> monthParams(qint32 patId, int year, int month);
inline QList<tvn::Value> monthParams(const ScheduleMonth& m)
{
    return monthParams(m.patId, m.year, m.month);
}

// The month table of a mode: t_svc_result for "RESULT", else t_monthly_svc_plan.
QString monthTable(const ScheduleMonth& m);

// The writing steps that the month save and the confirm share, on an open
// connection inside the caller's transaction.
void addWeeklyRows(
    dao::Database& db, const ScheduleMonth& month, const QString& tempFlg, const WeeklyPlan& plan);
// Deletes the month's rows but the plan patterns'. With shown, a row that
// no list of those days (and no weekly list) can show stays: the screen
// never had it, so a save of the screen's lists must not lose it.
void deleteMonthRows(dao::Database& db, const ScheduleMonth& month, const MonthDays* shown = nullptr);

} // namespace tvn::schedule::detail
