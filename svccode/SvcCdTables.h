#pragma once

#include "svccode/clsSvcCdConverter.h"

namespace tvn::svccode {

// The built-in code tables of the long-term-care service codes, the same for
// every service date from 2012-04-01. Each function calls Init on the
// converter, sets the header types and adds the rows in table order; the
// defaults of empty detail values are set by InitSvcCdConverters.

// Home-visit nursing, type "13": header types "1" (nurse visits, 126 rows),
// "2" (therapist visits, 30), "3" (periodic-patrol collaboration, 12) and
// "99" (additions and reductions, 24).
void FillSvcCdTable13(clsSvcCdConverter& conv);
// Preventive home-visit nursing, type "63": "6301" (126), "6302" (30), "6399" (13).
void FillSvcCdTable63(clsSvcCdConverter& conv);
// In-home medical management, type "31": "3100" (26 rows).
void FillSvcCdTable31(clsSvcCdConverter& conv);
// Preventive in-home medical management, type "34": "3400" (26 rows).
void FillSvcCdTable34(clsSvcCdConverter& conv);

} // namespace tvn::svccode
