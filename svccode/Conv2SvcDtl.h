#pragma once

#include "db/DbSession.h"
#include "masters/modNursStat.h"
#include "platform/types/DateTime.h"
#include "svccode/SvcCdFault.h"
#include "svccode/SvcDtlLines.h"

#include <QString>
#include <optional>

namespace tvn::svccode {

// The tables of recorded services that a month is converted from.
enum class SvcSourceTable { Results, MonthlyPlan }; // t_svc_result, t_monthly_svc_plan

// Converts one patient's month of recorded services into service-code lines
// of `dest`, one per code and day, with the units before and after the
// provider's discount (rounded half away from zero); then keeps no more
// lines of a code than its calculation unit allows (per month, week, day or
// count), attaches the month's later-attached additions and reductions, and
// marks the converted result rows as fixed.
//
// source: nullopt converts the confirmed rows of t_svc_result (temp_flg
// null, "" or "0") whatever tempFlg holds; a table converts its rows whose
// temp_flg is tempFlg (the confirmed rows when tempFlg is empty).
// markFixed: set `fixed` on every converted row of a table that has it.
// checkDecision: stop at the first service day whose care level is not
// decided, with "要介護度未確定 (mm月dd日)"; the lines of the days before stay.
//
// The callers empty the patient-month of `dest` first. Runs on the session
// of the run that calls it (`run`), or, in the form without one, in a claim
// session of its own under the holder "Conv2SvcDtl" (joining a session of
// this process on the shared connection, or opening it exclusively); in one
// transaction (a savepoint of the caller's transaction when one is open
// there): a
// failure to open or to write leaves the lines as they were and returns what
// the user is told (DbFaultOf), which also goes to `failure` when given; a
// problem of the data (an undecided care level, a time that is no time)
// leaves `failure` empty. The faults of the code tables met on the way are
// added to `faults` (logged when there is none). Returns "" on success, else
// a message for the user. levels, when given (the form with a run), is the
// patient's care-level table of the month as the caller read it on the
// run's connection (the fixing run reads it once per patient-month); without
// it the conversion reads it itself. added, when given, receives the lines
// written with their row ids when the conversion wrote the whole month into
// an empty one (AddedSvcDtlLines; the row ids on the terms AddSvcDtlLines
// states), for the fixing run to hand them to the claim builders.
[[nodiscard]] QString Conv2SvcDtl(db::DbSession& run, qint32 patId, const tvn::DateTime& month,
    const QString& tempFlg, std::optional<SvcSourceTable> source, bool markFixed, SvcDtlTable dest,
    bool checkDecision, SvcCdFaults* faults = nullptr, db::DbFault* failure = nullptr,
    const masters::NursStatMonth* levels = nullptr, AddedSvcDtlLines* added = nullptr);
[[nodiscard]] QString Conv2SvcDtl(qint32 patId, const tvn::DateTime& month, const QString& tempFlg,
    std::optional<SvcSourceTable> source, bool markFixed, SvcDtlTable dest, bool checkDecision,
    SvcCdFaults* faults = nullptr, db::DbFault* failure = nullptr);

} // namespace tvn::svccode
