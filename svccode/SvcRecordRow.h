#pragma once

#include "masters/modNursStat.h"
#include "platform/dao/Dao.h"
#include "svccode/SvcCdOfRecord.h"

#include <optional>

namespace tvn::svccode {

// Reads the recorded services of a recordset on the plan or results tables
// (t_svc_result, t_monthly_svc_plan): the service day (plan_date), the stored
// service type, the provider and dtl01 to dtl25 (null reads as ""). The care
// level is left for the caller (NursStatOfPatient).
class SvcRecordReader {
public:
    explicit SvcRecordReader(const dao::Recordset& rs);
    // The record of the current row; nullopt when its plan_date is no date.
    std::optional<SvcRecord> read() const;

private:
    const dao::Recordset& rs_;
    int planDate_, svcType_, pvdNo_;
    int dtl_[SvcDtl::Count];
};

// The care level of one patient day by day, from the masters' month table
// (one read of the patient's history per month asked).
class NursStatOfPatient {
public:
    // Reads through db, the connection of the caller's run; known, when
    // given, is the patient's day table of a month the caller has read
    // already, used for that month instead of a read of its own.
    NursStatOfPatient(dao::Database& db, qint32 patId, const masters::NursStatMonth* known = nullptr)
        : db_(db)
        , patId_(patId)
    {
        if (known)
            month_ = *known;
    }
    // The day's code and decision state ("" and 2 when the history could not
    // be read).
    const masters::NursStatDay& on(const tvn::DateTime& day);
    // Why the history of the month last asked could not be read; "" when it was.
    QString fault() const { return month_ ? month_->fault : QString(); }

private:
    dao::Database& db_;
    qint32 patId_;
    std::optional<masters::NursStatMonth> month_;
};

} // namespace tvn::svccode
