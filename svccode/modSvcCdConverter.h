#pragma once

#include "platform/types/DateTime.h"
#include "svccode/clsSvcCdConverter.h"

#include <QString>

namespace tvn::svccode::modSvcCdConverter {

// The four converters of the program (types "13", "63", "31", "34") are
// process-wide, built on first use and rebuilt only when the fee-revision
// period of the service date changes. Single-threaded use only.

// Fee-revision period of a service date: 1 before 2012-04-01, 2 up to
// 2014-03-31, 3 from 2014-04-01. Every period gets the same tables; the
// period only decides when the set is rebuilt.
int GetFeeRevision(const tvn::DateTime& svcDate);

// Builds the four converters for the period; nothing when they exist and
// were built for that period. A fault in the built-in tables throws.
void InitSvcCdConverters(int feeRevision);

// The converter of "13", "63", "31" or "34" (nullptr for any other type or
// before the first build).
const clsSvcCdConverter* GetSvcCdConverter(const QString& svcType);

// Lookups by six-character code; they build the converters first when none
// exist (with the stored period). Never fail: a code the tables do not hold,
// or a type without a table, gives the code itself as name and "0" as units.
QString GetSvcNmByCd(const QString& svcCd);
QString GetSvcPtsByCd(const QString& svcCd);

// The same-building reductions "134111", "134112", "634111", "634112", whose
// unit field the claim files write as 0.
bool IsDouitsuTatemonoGensan(const QString& svcCd);

// Drops the converters and the stored period, as at program start: a seam
// for tests and the benchmark of a build.
void ReleaseSvcCdConverters();

} // namespace tvn::svccode::modSvcCdConverter
