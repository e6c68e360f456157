#pragma once

#include "claimout/PrintRun.h"
#include "common/acrA4_Base.h"
#include "platform/types/DateTime.h"

namespace tvn::claimout {

// The hub's receipt run (訪問看護療養費領収書): while it holds the claim
// connection under "LockForPrint", for every marked row it moves the
// patient-month's "MedINSD" state to 2 and, for every own office, appends the
// stored receipts' pages to the container: once as bill and receipt in one
// (kind 0), or, when bills and receipts are to be separate, as the bill
// (kind 1) and then as the receipt (kind 2), all in the date mode given.
// Everything the run writes (states, issue dates) is written together: a
// failure of a print ends the run as Failed and leaves none of it. Ends
// Built with every row done when pages were appended, NothingBuilt when
// none were (its states put back), NoOwnOffice or Refused as the other runs.
PrintRunResult PrintMedReceipts(const QList<PrintRunRow>& rows, bool separate, int dateMode,
    tvn::acrA4_Base& container, const DateTime& now);

} // namespace tvn::claimout
