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

// The claim CSV run of the hub: for each month of the marked rows and each
// own office the person agrees to, the claim and care-management work sets
// are built while the run holds the claim connection exclusively (under
// "LockForPrint", as the print run), merged when both have data and handed
// to the writer. The report states the builders move are the run's own; the
// run's end settles them.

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
    Written, // something was written: the confirmation is asked
    NothingWritten, // nothing written; the run's states are rolled back
    Stopped, // a build failed (told); the run's states are rolled back
};

struct CsvRunResult {
    CsvRunEnd end = CsvRunEnd::NothingWritten;
    QList<ReportStatKey> moved; // the states the run moved to 4 (kept only when Written)
    db::DbFault rollbackFault; // a failed rollback of an unwritten run
};

// The months of the marked rows, each once, in calendar order.
QList<QDate> CsvRunMonths(const QList<QDate>& markedRowMonths);

// Builds and writes the months' sets; processMonth is the claim date. The
// queue must hold the marked rows (every month).
CsvRunResult MakeCSV(const QList<QDate>& months, const QDate& processMonth, const CsvRunHooks& hooks);

} // namespace tvn::claimout
