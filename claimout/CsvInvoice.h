#pragma once

#include "claimout/CsvClaim.h"

namespace tvn::claimout {

// The invoice totals of the queued patients of an office and month, as the
// invoice run writes them into r_nib_form011 (its report states move to 4
// with the row), with the public-expense blocks of the month's invoice
// layout: the source of the claim CSV's "7111" lines. The states go into
// recorder, the CSV run's. Throws dao::Error when the totals could not be
// summed or written.
std::optional<InvoiceTotals> InvoiceTotalsOfQueue(dao::Database& db, const QString& pvdNo, const QDate& month,
    const QDate& billDate, const QList<qint32>& patients, db::ReportStatRecorder* recorder);

} // namespace tvn::claimout
