#pragma once

#include "db/DbSession.h"
#include "db/RowStamp.h"
#include "platform/dao/Dao.h"
#include "schedule/ScheduleItem.h"

#include <QString>
#include <optional>

namespace tvn::schedule {

// Adds the month calendar's items to the mode's month table (t_svc_result in
// results mode, t_monthly_svc_plan in plan mode), one row per item of each
// day list whose header is not " ", and, when tempFlg is "", "0" or "[" (or
// "!" in results mode: a plan's print copy is temporary and touches no
// state), rewrites the month's report-state rows in t_report_printed:
// - results mode: "RESULT" and "MedRSLT" are deleted, then "RESULT" (state
//   "0") is inserted when an item is not of type "00", "MedRSLT" when one is;
// - plan mode: "SvcUse" is deleted, the month's "RESULT" and "MedRSLT" states
//   above "0" fall back to "0", "SvcUse" is inserted when an item's type is
//   not "00", "31" or "34", and *planRegistered (when given) becomes true.
// Results-mode rows carry the mark only for "!" and "$"; plan rows carry
// tempFlg. Rows and report states are written in one transaction: 0 on
// success; -1 after an error, which is added to faults, and then nothing is
// stored. After a stored month with long-term-care items that begins before
// 2015-04-01 the warning of that version's limit is added to faults.
[[nodiscard]] int SaveMonthlyPlan(const ScheduleMonth& month, const QString& tempFlg, const MonthDays& days,
    db::DbFaults& faults, bool* planRegistered = nullptr);

// Confirming or registering a month: deletes the month's rows and weekly
// rows (DeleteMonthlyPlan) but those no list of days can show, which stay
// as they are stored, then saves the days marked "0" with their report
// states (SaveMonthlyPlan) and the weekly plan marked "0" (SaveWeeklyPlan),
// all in one transaction, so a failure leaves the stored month as it was.
// 0, or -1 after an error (in faults).
[[nodiscard]] int ReplaceMonthlyPlan(const ScheduleMonth& month, const MonthDays& days,
    const WeeklyPlan& weekly, db::DbFaults& faults, bool* planRegistered = nullptr);

// The stamp of the month's entries that a confirm replaces: the rows of the
// mode's month table that are no copy or pattern (temp_flg null, "" or
// "0") and the month's confirmed weekly rows ("0"). The temporary copies
// of a print or an estimate do not count. Throws dao::Error.
db::RowStamp MonthStamp(dao::Database& db, const ScheduleMonth& month);
// MonthStamp on a connection of its own; nullopt after an error (in faults).
std::optional<db::RowStamp> ReadMonthStamp(const ScheduleMonth& month, db::DbFaults& faults);

// What ReplaceMonthlyPlanIfUnchanged answers when another PC changed the
// month's entries since the screen loaded them: nothing was written.
constexpr int kMonthChangedElsewhere = -2;

// The confirm of a screen: ReplaceMonthlyPlan when the month's entries are
// still those of `stored` (MonthStamp when the screen loaded the month),
// checked inside the save's transaction; else nothing is written and the
// answer is kMonthChangedElsewhere. After a save, stored is the stamp of
// the month as written.
int ReplaceMonthlyPlanIfUnchanged(const ScheduleMonth& month, const MonthDays& days, const WeeklyPlan& weekly,
    db::RowStamp& stored, db::DbFaults& faults, bool* planRegistered = nullptr);

// The burden estimate's copy of the month: the days are stored marked "$" on
// construction and every copy of the month is deleted again on destruction
// (DeleteTempSvcPlan("$")), whether or not the estimate in between
// succeeded, so a left-over copy is never read as visits.
class EstimateCopy {
public:
    // faults receives what the copy's save and deletion meet; it must
    // outlive the copy.
    EstimateCopy(const ScheduleMonth& month, const MonthDays& days, db::DbFaults& faults);
    ~EstimateCopy();
    EstimateCopy(const EstimateCopy&) = delete;
    EstimateCopy& operator=(const EstimateCopy&) = delete;

    bool stored() const { return stored_; }

private:
    ScheduleMonth month_;
    db::DbFaults& faults_;
    bool stored_ = false;
};

} // namespace tvn::schedule
