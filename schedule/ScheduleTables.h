#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "schedule/ScheduleItem.h"

#include <QString>
#include <QStringList>

namespace tvn::schedule {

// The plan (t_monthly_svc_plan), results (t_svc_result), weekly
// (t_weekly_svc_plan) and single-item pattern (t_svc_ptn) tables of a
// patient's month, read into and written from plain item lists. Each call
// opens a session of its own; an error is added to the call's faults (its
// description in a plain box) and the call answers as each comment says.

// The copy marks (temp_flg) of the month tables.
inline const QString kFlagConfirmed = QStringLiteral("0");
inline const QString kFlagVoucherCopy = QStringLiteral("!");
inline const QString kFlagEstimateCopy = QStringLiteral("$");
inline const QString kFlagResultVoucher = QStringLiteral("[");

// Writes svc_type_cd and the common item columns of the row being added or
// edited: dtl01..dtl08 from SubItems 1..8, dtl09..dtl25 from 14..30, pvd_no
// from 13, start_time and end_time from 9 and 10. Throws as the row does.
void CopySvcDetailFields(const ScheduleItem& item, dao::Recordset& row, const QString& svcTypeCd);
// The reverse: fills SubItems 1..10, 13 and 14..30 (null gives ""); leaves
// 11 and 12 alone.
void ReadSvcDetailFields(ScheduleItem& item, const dao::Recordset& row);

// Loads the month's rows into the day lists (headers kept, items replaced)
// and answers the number of rows read. Mode "RESULT" reads t_svc_result
// whatever the mark, except the estimate's copies ("$"); any other mode the
// t_monthly_svc_plan rows marked tempFlg. tempFlg "-" only counts the
// confirmed rows ("0") and leaves days alone. A row goes into the list its
// view_index names; a row without one into the list headed with its
// plan_date's day, or list 38 when it has no day either. A row that names
// no list of the month is logged and passed over, and the load tells how
// many there were (HiddenRowsMessage, added to faults after the load's own
// error); the month's save keeps them. 0 after an error (items read before
// it stay).
qint32 LoadMonthlyPlan(const ScheduleMonth& month, const QString& tempFlg, const QString& mode,
    MonthDays& days, db::DbFaults& faults);

// Loads the weekly rows marked tempFlg of the month (which "T") or of the
// month before (any other which) into an emptied plan; the number of rows
// read. A row that cannot be shown (a grid row whose view_index names no
// list, an "M" row without start day or number of days) is logged and
// passed over, the rows after it are still loaded, and the load tells how
// many there were (HiddenRowsMessage, in faults); the month's save keeps them.
qint32 LoadWeeklyPlan(const ScheduleMonth& month, const QString& tempFlg, const QString& which,
    WeeklyPlan& plan, db::DbFaults& faults);

// The message of a load that met count rows no list can show (a plain box):
// that they are not shown and that a save keeps them.
QString HiddenRowsMessage(int count);

// Adds the weekly rows of plan marked tempFlg; deletes nothing. 0, or -1
// after an error (in one transaction: then nothing is added).
[[nodiscard]] int SaveWeeklyPlan(
    const ScheduleMonth& month, const QString& tempFlg, const WeeklyPlan& plan, db::DbFaults& faults);

// Deletes every row of the mode's month table and of t_weekly_svc_plan of the
// month but the stored plan patterns ("A" .. "I"), which stay. 0, or -1
// after an error (nothing deleted).
[[nodiscard]] int DeleteMonthlyPlan(const ScheduleMonth& month, db::DbFaults& faults);

// Deletes the month's plan and weekly rows marked tempFlg and every marked
// t_svc_result row of the month (mark neither null nor ""). 0, or -1 after
// an error (nothing deleted).
[[nodiscard]] int DeleteTempSvcPlan(const ScheduleMonth& month, const QString& tempFlg, db::DbFaults& faults);

// For the pattern indexes 0 to 9, adds "パターン " and the letter to combo
// when t_monthly_svc_plan holds a row of the month with that mark; answers
// the first letter found, or "".
QString ListTempPlanPatterns(const ScheduleMonth& month, QStringList& combo, db::DbFaults& faults);

// Stores item as a single-item pattern of the patient (name: the item text)
// and sets its tag to svc_type_cd & "-" & rec_id. False after an error.
[[nodiscard]] bool SaveSvcPtn(qint32 patId, ScheduleItem& item, db::DbFaults& faults);
// The patterns to offer: with the setting SvcPtnMode 0 the patient's in
// table order, otherwise every patient's ordered by name. Appended to list.
void LoadSvcPtnList(qint32 patId, QList<ScheduleItem>& list, db::DbFaults& faults);
// Deletes the pattern whose rec_id is the second "-" field of the item's tag;
// false after an error.
[[nodiscard]] bool DeleteSvcPtnById(const ScheduleItem& item, db::DbFaults& faults);
// Deletes every pattern of that name, of all patients; false after an error.
[[nodiscard]] bool DeleteSvcPtnByName(const QString& name, db::DbFaults& faults);

} // namespace tvn::schedule
