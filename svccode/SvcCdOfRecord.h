#pragma once

#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "svccode/SvcCdFault.h"
#include "svccode/SvcCdResult.h"
#include "svccode/SvcDtl.h"

#include <QString>

namespace tvn::svccode {

// One recorded service as the plan and results tables hold it, with the
// patient's care level on the service day (read by the caller).
struct SvcRecord {
    tvn::DateTime SvcDate;
    QString SvcType; // stored service type: "13" or "31" are converted
    QString PvdNo; // provider number; takes no part in the result
    QString NursStat; // care-level code of the patient on SvcDate
    bool AllowOver30DaysSvc = false; // takes no part in the result
    SvcDtl Dtl;
};

// Every long-term-care service code that one recorded service yields.
// Home-visit nursing (stored "13") and in-home medical management ("31")
// are converted; for a support level ("12", "13") SvcType comes back as
// the preventive twin "63" or "34". Services from 2012-04-01 go through the
// code tables, earlier ones through the fee rules of that time. Type-13/63
// services then get the hilly-area marker line (item 8110, 5 % of the first
// line's units, to be replaced by the monthly addition) when detail 9 is
// "2", and the service-provision-system addition (6101, or 6102 for the
// periodic-patrol collaboration) when detail 8 is "2".
// True when the care level is certified and nothing failed, even with no
// line (out.cnt = 0). False for an uncertified care level (nothing changed)
// or a failure (out.cnt unchanged; lines already written stay in the arrays).
// The faults of the code tables met on the way are added to `faults`, for
// the caller to show (ShowSvcCdFaults) before its own message; without
// `faults` they are logged. Nothing is shown here.
bool GetSvcCdOfRecord(const tvn::DateTime& SvcDate, bool AllowOver30DaysSvc, const QString& PvdNo,
    const QString& NursStat, QString& SvcType, const SvcDtl& aSvcDtl, SvcCdResult& out,
    SvcCdFaults* faults = nullptr);

// The same for a record; rec.SvcType is updated as above.
bool GetSvcCdOfRecord(SvcRecord& rec, SvcCdResult& out, SvcCdFaults* faults = nullptr);

// Writes entry `count` (code = svcType + item as four digits) and adds 1 to count.
void AddSvcCdLine(int& count, const QString& svcType, SvcCdResult& out, int item, tvn::Currency pts,
    const QString& calcTerm, const QString& calcLimit, const QString& limitMng, const QString& trFlg,
    const QString& cmt, const QString& svcNm);

} // namespace tvn::svccode
