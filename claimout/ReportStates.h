#pragma once

#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tvn::claimout {

using db::ReportStatKey;

// Report types of the print and output hub.
inline constexpr int kRptStatements = 11; // 介護給付費明細書
inline constexpr int kRptCareMgmtStatements = 12; // 様式第七
inline constexpr int kRptInvoice = 13; // 介護給付費請求書
inline constexpr int kRptMedStatements = 21; // 訪問看護療養費明細書
inline constexpr int kRptMedInvoices = 22; // 訪問看護療養費請求書
inline constexpr int kRptUseVouchers = 31; // 利用票 (never set on the hub)
inline constexpr int kRptBenefitSheets = 32; // 給付管理票
inline constexpr int kRptPatientBills = 41; // 利用者向け請求書
inline constexpr int kRptMedReceipts = 42; // 訪問看護療養費領収書

// What a report type makes of the hub.
struct ReportTypeSettings {
    bool known = false; // one of the types below; the others change only the bill date's visibility
    QString statKey; // the key the list is searched by
    bool showBillDate = false;
    bool canMakeCsv = false;
    bool canReview = false;
    QString caption;
};
ReportTypeSettings SettingsOfReportType(int reportType, bool csvMode);

// The text of a state for the hub's report type, long or short ("明細書出力済"
// or "明済"); empty for the states without a text and outside -1..5.
QString ReportStatText(int reportType, long state, bool longForm);
// Column 2 of a listed row after a search: for 41 and 42 "済" when the bill
// or receipt is printed; for the others from the month's highest state.
QString ListedStateText(int reportType, int highestState, bool billPrinted);

// The right-click state menu: the state each entry writes (entry 0 is
// hidden), the captions of entries 2 and 3 for the report type, and the
// report keys the menu changes.
inline constexpr int kStateMenuStates[4] = { 0, 1, 3, 5 };
QString StateMenuCaption(int reportType, int entry);
QStringList StateMenuKeys(int reportType, const QString& statKey);
// Sets every row of the patient's month under the keys whose state is above
// "0" to the state; rows in "0" and missing rows stay. old_reported_stat is
// left alone. Throws dao::Error.
void SetStatesByMenu(dao::Database& db, qint32 patId, const QDate& month, const QStringList& keys, int state);

// The confirmation of a run: the rows of keys that stand in "2" or "4" go to
// "3" or "5" when commit, else back to the state they came from (without
// the column old_reported_stat: "4" to "3", "2" to "1"). Rows of other runs
// and rows no longer under way are not touched. All rows or none, on a
// connection of its own; a failure is the fault.
db::DbFault FixReportStat(bool commit, const QList<ReportStatKey>& keys);
// The same on a connection the caller holds; throws dao::Error. afterRow is
// called after each statement, one for the keys of a report type and month
// (the kill tests stop it there).
void FixReportStat(dao::Database& db, bool commit, const QList<ReportStatKey>& keys,
    const std::function<void()>& afterRow = {});

// The highest state of a patient's month under a key, -1 when there is no
// row. Throws dao::Error.
int HighestReportStat(dao::Database& db, qint32 patId, const QDate& month, const QString& key);

} // namespace tvn::claimout
