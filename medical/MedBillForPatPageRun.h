#pragma once

#include "common/acrA4_Base.h"
#include "db/DbSession.h"
#include "platform/types/DateTime.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tvn::medical {

// What printing a patient-month's stored receipts ended with.
struct MedBillCanvasResult {
    bool printed = false; // at least one page appended
    bool patientMissing = false; // the patient is not in m_insd
    db::DbFault fault; // the database or the page design failed
    bool failed() const { return fault.isFault(); }
};

// Appends the printed pages of the stored receipts of a patient, month and
// office to the container, one document kind in one date mode (the hub's
// batch print). Receipts are never created here: a month without stored
// receipts prints nothing. The first receipt's insured share is recomputed
// from its lines; a receipt without lines is skipped; a receipt's issue
// date is cleared in date mode 1 and filled with now in modes 0 and 2 where
// it is missing, and a receipt whose date changed is stored. Works on db, the
// print run's connection (inside its transaction when one is open). A
// failure ends the call: the pages appended until then stay, and the fault
// says why.
MedBillCanvasResult PrintMedBillsToCanvas(dao::Database& db, qint32 patId, const QDate& ym,
    const QString& pvdNo, tvn::acrA4_Base& container, int kind, int dateMode, const DateTime& now);

} // namespace tvn::medical
