#pragma once

#include "claimout/CsvClaim.h"
#include "claimout/PrintQueue.h"
#include "claimout/ReportStates.h"
#include "db/DbSession.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace tvn::claimout {

// The claim CSV run of the hub: it holds the claim connection exclusively
// under "LockForPrint" (as the print run does) from the queue to the last
// file, so that no other workstation empties the queue or changes a claim
// while the sets are built and written. For each month of the marked rows
// and each own office the person agrees to, the claim and care-management
// work sets are built, merged when both have data and handed to the writer.
// The report states the builders move to 4 are the run's own: those of the
// sets written are settled by the run's confirmation, those of sets built
// and not written go back at once.

inline const QString kCsvTempFailed = QStringLiteral("CSVテンポラリファイルの作成に失敗しました");
inline const QString kCsvStoppedText = QStringLiteral("CSV作成を中断しました");

struct CsvRunHooks {
    // The question for an office's month: true to build it.
    std::function<bool(const OwnOffice&, const QDate& month)> ask;
    // The writer of a work set: a result code (kCsvDone, kCsvStopped, other).
    std::function<int(const QString& baseName, CsvMode mode)> write;
    // A message for the person: text, message-box style, title.
    std::function<void(const QString&, int, const QString&)> tell;
    // A set was written: the marked rows show "CSV".
    std::function<void()> written;
    // The invoice totals the "7111" lines come from.
    InvoiceTotalsSource invoice;
};

enum class CsvRunEnd {
    Written, // something was written and the run went to its end: the confirmation is asked
    NothingWritten, // nothing written; the run's states are rolled back
    // The hold, the queue or a build failed, or there is no own office
    // (told): the sets written before stay under way (4) for a later run to
    // settle; the rest went back.
    Stopped,
};

struct CsvRunResult {
    CsvRunEnd end = CsvRunEnd::NothingWritten;
    // The states of the sets written out (kept at 4): the confirmation
    // settles these and no others.
    QList<ReportStatKey> moved;
    db::DbFault rollbackFault; // a failed rollback of the sets not written
};

// The months of the marked rows, each once, in calendar order.
QList<QDate> CsvRunMonths(const QList<QDate>& markedRowMonths);

// The run of the marked rows (queue; a row without a month takes boxMonth):
// takes the hold, empties the queue and writes the rows into it, then builds
// and writes the sets of each month and office; processMonth is the claim
// date. The hold ends before the function returns, so that the caller asks
// its confirmation without it.
CsvRunResult MakeCSV(
    const QList<QueueRow>& queue, const QDate& boxMonth, const QDate& processMonth, const CsvRunHooks& hooks);

} // namespace tvn::claimout
