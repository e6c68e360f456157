/*
 * Maps the hub's report types and states to search keys, captions and texts, and changes or reads
 * those states in t_report_printed. The lookup functions touch no database; the others work on the
 * rows of a patient's month under a report key. States 2 and 4 stand for an output under way: a
 * finished run turns them into 3 and 5, an abandoned one puts them back. The right-click menu
 * writes a state directly instead, without passing through 2 or 4.
 */
#include "claimout/ReportStates.h"

#include "common/DbHelpers.h"
#include "platform/dao/Error.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tvn::claimout {

// The rows fill ReportTypeSettings by position, so their order must follow the order of its
// fields. A type without a row, such as kRptUseVouchers, gets the defaults with known false.
ReportTypeSettings SettingsOfReportType(int reportType, bool csvMode)
{
    // Only the captions of types 13 and 32, the two that can make CSV, use this word; for the
    // others csvMode changes nothing.
    const QString mode = csvMode ? QStringLiteral("CSV出力") : QStringLiteral("印刷");
    const QString result = db::kReportResult;
    switch (reportType) {
    case kRptStatements:
        return { true, result, false, false, true,
            QStringLiteral("介護給付費明細書(居宅介護支援以外) 印刷選択・修正画面") };
    case kRptCareMgmtStatements:
        return { true, db::kReportSvcUse, false, false, false,
            QStringLiteral("介護給付費明細書(居宅介護支援) 印刷・選択画面") };
    case kRptInvoice:
        return { true, result, true, true, false,
            QStringLiteral("介護給付費請求書 ") + mode + QStringLiteral("選択画面") };
    case kRptMedStatements:
        return { true, db::kReportMedResult, false, false, true,
            QStringLiteral("訪問看護療養費明細書 印刷・修正画面") };
    case kRptMedInvoices:
        return { true, db::kReportMedResult, true, false, false,
            QStringLiteral("訪問看護療養費請求書 印刷選択画面") };
    case kRptBenefitSheets:
        return { true, db::kReportPmResult, true, true, false,
            QStringLiteral("給付管理票 ") + mode + QStringLiteral("選択画面") };
    case kRptPatientBills:
        return { true, result, false, false, true, QStringLiteral("利用者向け請求書 印刷選択画面") };
    case kRptMedReceipts:
        return { true, db::kReportMedResult, false, false, true,
            QStringLiteral("訪問看護療養費領収書 印刷選択画面") };
    default:
        return {};
    }
}

QString ReportStatText(int reportType, long state, bool longForm)
{
    if (state < -1 || state > 5)
        return {};
    const auto pick = [longForm](const char16_t* lng, const char16_t* shrt) {
        return QString::fromUtf16(longForm ? lng : shrt);
    };
    switch (reportType) {
    case kRptStatements:
    case kRptCareMgmtStatements:
    case kRptInvoice:
    case kRptMedStatements:
    case kRptMedInvoices:
        // State 4 shares the text of 3 because the first output is finished and the next is still
        // under way. State 2 has no text, as nothing is finished yet.
        if (state == 3 || state == 4)
            return pick(u"明細書出力済", u"明済");
        if (state == 5)
            return pick(u"請求書出力済", u"請済");
        return {};
    case kRptUseVouchers:
    case kRptBenefitSheets:
        if (state == 3 || state == 4)
            return pick(u"利用票印刷済", u"利済");
        if (state == 5)
            return pick(u"給付管理票出力済", u"給済");
        return {};
    default:
        return {};
    }
}

QString ListedStateText(int reportType, int highestState, bool billPrinted)
{
    // These two types are searched by the statements' keys, so the month's highest state would
    // tell about the statements and not about the bill or receipt.
    if (reportType == kRptPatientBills || reportType == kRptMedReceipts)
        return billPrinted ? QStringLiteral("済") : QString();
    const bool sheets = reportType == kRptBenefitSheets;
    // Tested from the top down, so that 5 is not caught by the test for 3. A 4 reads as 3, and the
    // -1 of a month without rows falls through to the empty text.
    if (highestState >= 5)
        return sheets ? QStringLiteral("給済") : QStringLiteral("請済");
    if (highestState >= 3)
        return sheets ? QStringLiteral("利済") : QStringLiteral("明済");
    return {};
}

QString StateMenuCaption(int reportType, int entry)
{
    switch (entry) {
    case 0:
        return QStringLiteral("実績削除(&E)");
    case 1:
        return QStringLiteral("未印刷/未出力(&U)");
    case 2:
        // The 3 here and the 5 below must stay equal to kStateMenuStates[2] and [3], or the
        // caption would name another state than the entry writes.
        return ReportStatText(reportType, 3, true) + QStringLiteral("(&D)");
    case 3:
        return ReportStatText(reportType, 5, true) + QStringLiteral("(&T)");
    default:
        return {};
    }
}

QStringList StateMenuKeys(int reportType, const QString& statKey)
{
    // The two keys change together, whichever of them the list was searched by. Patient bills are
    // searched by kReportResult too, so they have to be told apart by report type before the pair
    // is answered.
    if (statKey == db::kReportResult || statKey == db::kReportSvcUse) {
        if (reportType == kRptPatientBills)
            return { db::kReportInsdBill };
        return { db::kReportResult, db::kReportSvcUse };
    }
    if (statKey == db::kReportPmResult)
        return { db::kReportPmResult };
    // Receipts are listed by kReportMedResult but keep their state under a key of their own;
    // without this case the menu would change the statements' rows.
    if (reportType == kRptMedReceipts)
        return { db::kReportMedInsd };
    return { statKey };
}

void SetStatesByMenu(dao::Database& db, qint32 patId, const QDate& month, const QStringList& keys, int state)
{
    // One statement runs per key and no transaction is opened here, so a caller that wants all
    // keys or none must hold one. The state column is compared and written as text.
    for (const QString& key : keys)
        db.Execute(QStringLiteral("UPDATE t_report_printed SET reported_stat=? WHERE pat_id=? AND ym=? "
                                  "AND report_type=? AND reported_stat>'0'"),
            dao::dbFailOnError,
            { Value(QString::number(state)), Value(patId), MonthToDbValue(month), Value(key) });
}

void FixReportStat(
    dao::Database& db, bool commit, const QList<ReportStatKey>& keys, const std::function<void()>& afterRow)
{
    if (keys.isEmpty())
        return;
    const bool oldColumn = db::HasOldReportStatColumn(db);
    QString set;
    if (commit)
        set = QStringLiteral("reported_stat=IIf(reported_stat='4','5','3')");
    else if (oldColumn)
        set = QStringLiteral("reported_stat=old_reported_stat");
    else
        set = QStringLiteral("reported_stat=IIf(reported_stat='4','3','1')");
    // One statement for the rows of one report type and month (per 500
    // patients) rather than one for each row: a key met twice is settled by
    // its first write, as the rows it leaves stand in neither 2 nor 4.
    QList<std::pair<ReportStatKey, QList<qint32>>> groups;
    // Groups keep the order in which they are first met. The key stored with a group carries the
    // patient of its first row, but just its report type and month are read later.
    for (const ReportStatKey& key : keys) {
        auto g = std::find_if(groups.begin(), groups.end(),
            [&](const auto& x) { return x.first.reportType == key.reportType && x.first.ym == key.ym; });
        if (g == groups.end()) {
            groups.push_back({ key, {} });
            g = std::prev(groups.end());
        }
        g->second.push_back(key.patId);
    }
    // Bounds the number of parameters in a statement: 1200 patients of one month and type go out
    // as 500, 500 and 200.
    constexpr qsizetype kChunk = 500;
    dao::Transaction tx(db, "claimout/FixReportStat");
    for (const auto& [key, allPats] : groups) {
        for (qsizetype from = 0; from < allPats.size(); from += kChunk) {
            QString marks;
            // The order must follow the question marks of the statement: month, report type, then
            // the patients.
            QList<Value> params { MonthToDbValue(key.ym), Value(key.reportType) };
            for (const qint32 p : allPats.mid(from, kChunk)) {
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
                params << Value(p);
            }
            db.Execute(QStringLiteral("UPDATE t_report_printed SET ") + set
                    + QStringLiteral(
                        " WHERE ym=? AND report_type=? AND reported_stat IN ('2','4') AND pat_id IN (")
                    + marks + u')',
                dao::dbFailOnError, params);
            // Still inside the transaction, so an exception thrown from here leaves the statements
            // already run uncommitted.
            if (afterRow)
                afterRow();
        }
    }
    tx.commit();
}

db::DbFault FixReportStat(bool commit, const QList<ReportStatKey>& keys)
{
    if (keys.isEmpty())
        return {};
    db::DbSession session = db::DbSession::Main();
    if (!session.ok())
        return session.fault();
    try {
        FixReportStat(session.db(), commit, keys);
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    return {};
}

int HighestReportStat(dao::Database& db, qint32 patId, const QDate& month, const QString& key)
{
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT MAX(reported_stat) FROM t_report_printed WHERE pat_id=? "
                                          "AND ym=? AND report_type=?"),
            dao::dbOpenSnapshot, 0, { Value(patId), MonthToDbValue(month), Value(key) });
    // MAX without GROUP BY answers one row even when nothing matches, with null in it, so the null
    // test is what finds a month without rows.
    if (rs->Eof() || rs->value(0).isNull())
        return -1;
    return WholeNumber<int>(Val(rs->value(0).toString())).value_or(0);
}

} // namespace tvn::claimout
