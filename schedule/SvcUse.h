#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tvn::schedule {

// The usage and provision vouchers stored in the database (one header row
// per voucher, its limit rows, service lines with their day counts and the
// two annex tables; db/SchemaVouchers.cpp).

// Deletes one voucher with its limit rows, service lines, day counts and
// annex rows, all in one transaction on a session of its own: the voucher
// goes whole or stays whole. After an error "Err In 'DelSvcUse':" and the
// description (OK only, no icon) is added to faults, or the fault of a
// database that cannot be opened; false then.
bool DelSvcUse(qint32 svcUseId, db::DbFaults& faults);

// The header rows of a patient's vouchers, newest (highest svc_use_id)
// first, read through run (the caller's connection) or, without it, a
// read-only session of its own that lives as long as the value.
struct SvcUseHeaderRows {
    std::optional<db::DbSession> own; // ends after rs
    dao::RecordsetPtr rs;
    QString fault; // why the rows could not be read; "" when they were
    explicit operator bool() const { return rs != nullptr; }
};

// month is the first day of the voucher month. Without check every voucher
// of an earlier month matches; with check only the month's confirmed
// vouchers (temp_flg empty) whose care level is settled (authorized "1").
// Empty (false) on any error, which is logged and kept in fault: callers
// that act on the answer must not take it for no voucher.
SvcUseHeaderRows OpenSvcUseHeader(qint32 patId, const QDate& month, bool check, dao::Database* run = nullptr);

// Results of FindSvcUseId besides a voucher id.
constexpr qint32 kNoSvcUse = -1;
constexpr qint32 kSvcUseOtherPlanner = -3;
constexpr qint32 kSvcUseLookupFailed = -5; // the vouchers could not be read

// The svc_use_id of the newest matching voucher (OpenSvcUseHeader), or
// kNoSvcUse. With check the voucher counts only when the month's "PMRSLT"
// report state is 3 or more, and the result is kSvcUseOtherPlanner when the
// patient's care plan is not made by one of the station's own
// care-management offices (planner "1" with pvd_self_flg "2"). A failed read
// (logged) answers kSvcUseLookupFailed: it is no "no voucher", which would
// build a voucher in the place of the stored one. A run (the fixing, which
// writes in a transaction of its own) passes its connection as run, and the
// question reads there; without it the question opens a session of its own.
qint32 FindSvcUseId(qint32 patId, const QDate& month, bool check, dao::Database* run = nullptr);

} // namespace tvn::schedule
