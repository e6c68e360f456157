#pragma once

#include "db/ReportStat.h"

#include <QDate>
#include <QString>

namespace tvn::claimout {

// Fills the statement print work tables (r_nib_header, r_nib_svc_detail and
// the form tables r_nib_form02 to r_nib_form05 and r_nib_form07) from the
// fixed claim data of a patient's month at one office: one statement per
// claim form and public-expense slot (slot 1 always, slot 2 when its rate is
// not 0, slot 3 when slot 2 was made and its rate is not 0), with the form's
// lines numbered from 1 in code order and one form row per service type.
// Unless append, the rows of every earlier statement are deleted first.
// When it found a claim header it sets the report state "RESULT" of the
// patient's month to 2 (kept old state for the confirmation), which goes
// into recorder, the print run's (nullptr outside a run).
//
// Holds the claim connection under "ConvNPB2R_NIB" and writes everything in
// one transaction (a savepoint when the caller has one open), so that a
// failure leaves the work tables and the state as they were. Answers "" when
// done (also without claim data) and "!" followed by the failure otherwise:
// a print run must not go on with a statement left out.
QString ConvNPB2R_NIB(
    qint32 patId, const QString& pvdNo, const QDate& month, bool append, db::ReportStatRecorder* recorder);

// The day-wise union of two day lists ("1" on a day with a service, "0"
// else): as long as the longer, each position "1" when either list has a
// digit above 0 there (full-width digits count as digits, anything else as
// 0), else "0". "0101" and "0011" give "0111".
QString MergeDayList(const QString& a, const QString& b);

} // namespace tvn::claimout
