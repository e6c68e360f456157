#pragma once

#include "claimout/PrintQueue.h"
#include "claimout/PrintRun.h"

#include <functional>

namespace tvn::claimout {

inline const QString kNoBillOffice = QStringLiteral("印刷対象の事業所がないため印刷を中止しました");
inline const QString kNoBillOfficeTitle = QStringLiteral("利用者向け請求書印刷中止");
inline const QString kNoBillData = QStringLiteral("データがありませんでした");

// The question of the patient-bill run for one own office.
QString BillOfficeQuestion(const OwnOffice& office);

// The queue of a patient-bill run (利用者向け請求書), while the run holds the
// claim connection under "LockForPrint": empties the queue, asks for each
// own office in turn whether its bills are wanted (askOffice; the questions
// cover all offices before anything is written), and writes the marked rows
// once for every office answered Yes, moving each row's "INSDBILL" state of
// the month to 2. Ends Built with every row done when something was queued;
// NothingBuilt when no office was chosen (or no row given); NoOwnOffice,
// Refused or Failed as the statement run does. A run that does not end
// Built has rolled its moved states back already.
PrintRunResult QueuePatientBills(
    const QList<PrintRunRow>& rows, const std::function<bool(const OwnOffice&)>& askOffice);

} // namespace tvn::claimout
