#pragma once

#include "claimout/CsvRun.h"
#include "claimout/PrintRun.h"
#include "db/DbSession.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace tvn::claimout {

// The benefit-management runs of the hub (report type 32): the marked
// patients' vouchers of the month are made sure of (made from the care plan
// where there is none), then their sheets are built and printed, or written
// as the "821" CSV set. Both runs hold the claim connection exclusively
// under "LockForPrint" from the voucher check to their last sheet or file.

// A marked row of the hub's list.
struct PMRunRow {
    int listRow = 0;
    qint32 patId = 0;
    QDate ym; // first day of the month; invalid when column 9 holds none
    QString patCd; // column 4
    QString patNm; // column 6
    QString stateText; // column 2 before the run ("給済": already output)
    int kubun = -1; // column 10: 0 新規, 1 修正, 2 取消; -1 empty
};

// The voucher of a patient's month without its dialog: the confirmed
// voucher's id, or one made from the month's care plan; 0 when none could
// be read or made, -3 (kSvcUseOtherPlanner) when the plan is not the
// station's own, another negative problem code otherwise. Deletions of
// vouchers no longer wanted that failed go to faults.
using VoucherSource = std::function<qint32(qint32 patId, const QDate& month, db::DbFaults& faults)>;

struct PMRunHooks {
    // The progress window: each text is appended as it comes.
    std::function<void(const QString&)> message;
    // The row's voucher was found or made: column 2 shows "利済".
    std::function<void(int listRow)> voucherFound;
    // The row's voucher could not be made: its mark is cleared.
    std::function<void(int listRow)> unmark;
    // The check is over: with problem the window is left for the person to
    // read and close (the hook returns when it is closed), else closed.
    std::function<void(bool problem)> checkEnded;
    // After a problem: true to go on with the other patients.
    std::function<bool()> goOn;
    // A row's sheet was built (print) or written (CSV).
    std::function<void(int listRow)> done;
    // Unset: the voucher dialog's silent call (ExecPrint without showing it).
    VoucherSource voucher;
    // Called after each sheet written, inside the run's transaction (the
    // kill tests stop it there).
    std::function<void()> afterSheet;
};

inline const QString kVoucherCheckStart = QStringLiteral("利用表のチェックを行っています.....");

// CheckSvcUseVouchers: for each row with a month, the voucher of the month
// (hooks.voucher). A plan of another office or of the insured person
// deletes the month's "PMRSLT" row (on db); every row without a voucher is
// listed in the window with its reason and unmarked. True when every row
// has its voucher; failed receives the rows unmarked, count the vouchers
// not made (the plans of others not counted), faults what the voucher
// source could not delete. Throws dao::Error when the state row cannot be
// deleted.
bool CheckSvcUseVouchers(dao::Database& db, const QList<PMRunRow>& rows, const PMRunHooks& hooks,
    QList<int>& failed, int& count, db::DbFaults& faults);
// The closing lines of the window after a problem.
QString VoucherCheckClosing(int count);

struct PMSheetRun {
    PrintRunResult run;
    // The person chose not to go on after the vouchers' problems.
    bool stopped = false;
    // What the person is told before the pages: the sheets that failed
    // (each rolled back, titled as the builder that failed) and the
    // vouchers no longer wanted that could not be deleted.
    db::DbFaults faults;
};

// The print run up to the pages: the check, the question after a problem
// (a refusal ends the run as NothingBuilt without a text), then, in one
// transaction, the sheet of each row still marked (MakePMTable with the
// first own office doing care management and the bill date). keys are the
// sheets built, moved[i] the "PMRSLT" row of keys[i]. Built when a sheet was
// built.
PMSheetRun BuildPMSheets(const QList<PMRunRow>& rows, const QDate& billDate, const PMRunHooks& hooks);

// The CSV run of report type 32 (MakePMCSV with the check before it).
struct PMCsvHooks {
    PMRunHooks run;
    // The question for an office: true to write its set.
    std::function<bool(const OwnOffice&)> ask;
    // The writer of a set: a result code (kCsvDone, kCsvStopped, other).
    std::function<int(const QString& baseName)> write;
    // A message: text, message-box style, title.
    std::function<void(const QString&, int, const QString&)> tell;
    // A set was written: the marked rows show "CSV".
    std::function<void()> written;
};
inline const QString kNoBenefitTarget = QStringLiteral("給付管理対象がありません");
inline const QString kNoCareMgmtOffice = QStringLiteral("該当する事業所が存在しません");
// processMonth: the claim date of the date box (the sets' month); today: the
// creation date of the lines. The sheets of the rows still marked after the
// check are built (a row already output, "給済", keeps its sheet), the queue
// takes the rows that have a sheet, and each care-management office the
// person agrees to gets its set written. Written: moved holds the rows of
// the sheets written out, for the confirmation; every other sheet built
// went back to its state before the run. Otherwise every built sheet went
// back (rollbackFault when that failed).
CsvRunResult MakePMCSV(
    const QList<PMRunRow>& rows, const QDate& processMonth, const QDate& today, const PMCsvHooks& hooks);

} // namespace tvn::claimout
