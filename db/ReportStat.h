#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"

#include <QDate>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tvn::db {

// Report types of t_report_printed.
inline const QString kReportResult = QStringLiteral("RESULT");
inline const QString kReportSvcUse = QStringLiteral("SvcUse");
inline const QString kReportPmResult = QStringLiteral("PMRSLT");
inline const QString kReportMedResult = QStringLiteral("MedRSLT");
inline const QString kReportMedInsd = QStringLiteral("MedINSD");
inline const QString kReportInsdBill = QStringLiteral("INSDBILL");

class ReportStatRecorder;

// Writes the state of one patient's month and report type on a connection
// the caller holds, inside the caller's transaction when one is open: state
// -1 removes the row; a missing row is added only when create is true. While
// the row stands at 2 or 4 (a print or output run under way)
// old_reported_stat keeps the state it came from, so that the run can be
// confirmed or rolled back. A row written to 2 or 4 goes into recorder, the
// recorder of the run that writes it (nullptr for a write outside a print or
// output run). An error is thrown (dao::Error), so the write goes or stays
// with the rest of the transaction.
void WriteReportStat(dao::Database& db, const QString& reportType, qint32 patId, const DateTime& ym,
    int state, bool create, ReportStatRecorder* recorder);

// WriteReportStat on the connection of a session the caller opened for it,
// for a state that follows work already done (a save, a print): the failure
// is handed back (the session's own failure to open included), for the
// caller to show after that work, which stays done. No recorder: such a
// state is never one under way.
DbFault WriteReportStatAfter(const DbSession& session, const QString& reportType, qint32 patId,
    const DateTime& ym, int state, bool create);

// What the user is told when the state of work that was done could not be
// written: heading names the state, the cause follows after CR LF; an
// exclamation, for the work stays done.
DbFault ReportStatNotWritten(const QString& heading, const DbFault& cause);

// WriteReportStat(db, type, patId, ym, 0, false) for each of reportTypes,
// each as one UPDATE without reading the row first: the rows of the
// patient's month that exist go to 0.
void ResetReportStats(dao::Database& db, const QStringList& reportTypes, qint32 patId, const DateTime& ym);

// One row of t_report_printed: its report type, patient and month.
struct ReportStatKey {
    QString reportType;
    qint32 patId = 0;
    QDate ym; // the first day of the month
    friend bool operator==(const ReportStatKey&, const ReportStatKey&) = default;
};
inline size_t qHash(const ReportStatKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.reportType, k.patId, k.ym);
}

// The write of WriteReportStat for many rows at once (state 0 or above):
// each key's row is written as WriteReportStat writes it, and the rows under
// way go into recorder (nullptr: none) in the order of the keys, but the rows of one report type
// and month take one UPDATE, one SELECT and one INSERT of the missing rows
// (per 500 patients) instead of a read and a write each, so that a run of
// hundreds of patients writes its states in a few statements. Throws
// dao::Error.
void WriteReportStats(dao::Database& db, const QList<ReportStatKey>& keys, int state, bool create,
    ReportStatRecorder* recorder);

// Whether t_report_printed has the column old_reported_stat (databases of
// older versions lack it). Throws dao::Error on any other failure.
bool HasOldReportStatColumn(dao::Database& db);

// Collects the rows that the writes it is handed to write into a state of
// work under way (2 or 4), whatever state they stood at before: a print or
// output run keeps one for its whole length and hands it to every state
// write of the run, so that its confirmation settles every row it printed
// or wrote (rows a broken-off run left under way included, once this run
// writes them again) and no row it did not touch.
class ReportStatRecorder {
public:
    ReportStatRecorder() = default;
    ReportStatRecorder(const ReportStatRecorder&) = delete;
    ReportStatRecorder& operator=(const ReportStatRecorder&) = delete;

    // Each key once, in the order first moved.
    const QList<ReportStatKey>& moved() const { return moved_; }
    void add(const ReportStatKey& key);

private:
    QList<ReportStatKey> moved_;
    QSet<ReportStatKey> seen_; // the keys of moved_, for a run of hundreds
};

} // namespace tvn::db
