/*
 * Finds the patients' months the hub lists, reads the own offices and fills w_print_queue for a
 * print run. SearchHub joins one SQL text from the search fields, gets a row per patient and month
 * with its highest and lowest state, and drops finished months while reading. WritePrintQueue
 * turns marked rows into queue rows and, when given a report key, moves their months to state 2.
 * Nothing is remembered between calls; the tables are the only shared state. Months are cut to
 * their first day before they are compared or stored.
 */
#include "claimout/PrintQueue.h"

#include "claimout/ReportStates.h"
#include "common/DbHelpers.h"
#include "db/ReportStat.h"
#include "masters/PatList.h"
#include "platform/dao/Error.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/types/Value.h"

#include <algorithm>

namespace tvn::claimout {

namespace {
// An invalid date stays invalid, since its year and month are 0.
QDate firstOf(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

bool isMedical(int reportType)
{
    return reportType == kRptMedStatements || reportType == kRptMedInvoices || reportType == kRptMedReceipts;
}
}

QDate InitialHubMonth(const QDate& today)
{
    // On 10 April the day is 31 March and the hub opens with March; on 11 April it is 1 April and
    // opens with April.
    const QDate d = today.addDays(-10);
    return d < kFirstHubMonth ? kFirstHubMonth : firstOf(d);
}

std::optional<QDate> HubMonthFromEra(const QString& eraName, int eraYearNo, int month)
{
    const Era* era = findEra(eraName);
    // Only the month is checked here; whether the era year exists is left to fromEra.
    if (!era || month < 1 || month > 12)
        return std::nullopt;
    return fromEra(*era, eraYearNo, month, 1);
}

QDate StepHubMonth(const QDate& month, int direction)
{
    const QDate next = firstOf(month).addMonths(direction > 0 ? 1 : -1);
    // The clamp makes a step past either end stay put: December 2099 plus one gives January 2100,
    // which becomes December 2099 again.
    return std::clamp(next, kFirstHubMonth, kLastHubMonth);
}

QDate DefaultBillDate(bool csvMode, const QDate& today)
{
    if (!csvMode)
        return today;
    // On 10 April this goes by 31 March and gives 1 April; on 11 April it goes by 1 April and
    // gives 1 May.
    return firstOf(today.addDays(-10)).addMonths(1);
}

QList<HubListRow> SearchHub(dao::Database& db, const HubSearch& s)
{
    const bool med = isMedical(s.reportType);
    // Column names cannot be bound as parameters, so they are put into the text; they come from
    // these fixed names, not from typed input.
    const QString nameField = med ? QStringLiteral("med_insr_nm") : QStringLiteral("insr_nm");
    const QString noField = med ? QStringLiteral("med_insr_no") : QStringLiteral("insr_no");
    const ReportTypeSettings settings = SettingsOfReportType(s.reportType, s.csvMode);
    const QDate m = firstOf(s.month);
    const QDate n = m.addMonths(1);

    QString sql
        = QStringLiteral("SELECT m.pat_id, MAX(reported_stat) AS rep_stat, MIN(reported_stat) AS exec, "
                         "m.pat_cd, m.insd_no, m.pat_nm, m.pat_knm, m.%1 AS insr_nm, r.ym "
                         "FROM m_insd AS m INNER JOIN t_report_printed AS r ON (m.pat_id = r.pat_id) "
                         "WHERE r.ym<?")
              .arg(nameField);
    // Parameters are bound by position: each condition added below must append its values in the
    // same order as its question marks.
    QList<Value> params { DateValue(n) };
    // Without this lower bound earlier months are listed too; patient bills keep it even when
    // notYet holds, so they show the one month only.
    if (!s.notYet || s.reportType == kRptPatientBills) {
        sql += QStringLiteral(" AND r.ym>=?");
        params << DateValue(m);
    }
    // Outside CSV mode the two invoice types list only state rows that have reached 3. The filter
    // acts before the grouping, so the lowest state is that of the rows that passed it.
    const bool printedOnly = (s.reportType == kRptInvoice || s.reportType == kRptMedInvoices) && !s.csvMode;
    sql += QStringLiteral(" AND (hidden_pat='1') AND reported_stat>=?");
    params << Value(printedOnly ? QStringLiteral("3") : QStringLiteral("1"));
    // An invoice rests on two report types, so the highest and lowest state span both: states 5
    // and 3 give highest 5 and lowest 3.
    if (s.reportType == kRptInvoice) {
        sql += QStringLiteral(" AND report_type IN (?,?)");
        params << Value(db::kReportResult) << Value(db::kReportSvcUse);
    } else {
        sql += QStringLiteral(" AND report_type=?");
        params << Value(s.reportType == kRptBenefitSheets ? db::kReportPmResult : settings.statKey);
    }
    if (!s.insrNo.isEmpty()) {
        sql += QStringLiteral(" AND (m.%1 = ?)").arg(noField);
        params << Value(s.insrNo);
    }
    if (!s.patCd.isEmpty()) {
        const QString pattern = masters::LikePrefixPattern(s.patCd);
        if (s.byInsdNo) {
            sql += QStringLiteral(" AND ((m.pat_cd LIKE ?) OR (m.insd_no LIKE ?))");
            params << Value(pattern) << Value(pattern);
        } else {
            sql += QStringLiteral(" AND (m.pat_cd LIKE ?)");
            params << Value(pattern);
        }
    }
    if (!s.kana.isEmpty()) {
        sql += QStringLiteral(" AND (m.pat_knm LIKE ?)");
        params << Value(masters::LikePrefixPattern(s.kana));
    }
    if (!s.insdNo.isEmpty()) {
        sql += QStringLiteral(" AND (m.insd_no LIKE ?)");
        params << Value(masters::LikePrefixPattern(s.insdNo));
    }
    sql += QStringLiteral(" GROUP BY m.pat_id, m.pat_cd, m.insd_no, m.pat_nm, m.pat_knm, m.%1, r.ym"
                          " ORDER BY r.ym, m.pat_knm, m.pat_id")
               .arg(nameField);

    // For these two types the state of the bill itself decides whether a month is finished, which
    // costs one more query per row.
    const bool bills = s.reportType == kRptPatientBills || s.reportType == kRptMedReceipts;
    QList<HubListRow> out;
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
    for (; !rs->Eof(); rs->MoveNext()) {
        HubListRow row;
        row.patId = static_cast<qint32>(rs->value(0).toInt());
        // A state that is empty or not a whole number counts as 0, that is, as not finished.
        const int highest = WholeNumber<int>(Val(rs->value(1).toString())).value_or(0);
        const int lowest = WholeNumber<int>(Val(rs->value(2).toString())).value_or(0);
        const std::optional<DateTime> ym = rs->value(8).toDate();
        row.ym = ym ? firstOf(ym->date()) : QDate();
        bool billPrinted = false;
        if (bills)
            billPrinted = IsPatientBillPrinted(db, s.reportType, row.patId, row.ym);
        if (s.notYet) {
            // The lowest state decides, so one unfinished report keeps the month in the list. With
            // states 5 and 3 a type that shows a bill date still lists the month, as it needs 5;
            // the others need 3 and leave it out.
            if (bills ? billPrinted : (settings.showBillDate ? lowest == 5 : lowest >= 3))
                continue;
        }
        row.stateText = ListedStateText(s.reportType, highest, billPrinted);
        row.patCd = rs->value(3).toString();
        row.insdNo = rs->value(4).toString();
        row.patNm = rs->value(5).toString();
        row.patKnm = rs->value(6).toString();
        row.insrNm = rs->value(7).toString();
        out.push_back(row);
    }
    return out;
}

bool IsPatientBillPrinted(dao::Database& db, int reportType, qint32 patId, const QDate& month)
{
    const QString key = reportType == kRptPatientBills ? db::kReportInsdBill : db::kReportMedInsd;
    return HighestReportStat(db, patId, month, key) >= 3;
}

QList<OwnOffice> LoadOwnOffices(dao::Database& db, bool careManagementOnly)
{
    QString sql = QStringLiteral("SELECT pvd_nm, pvd_no FROM m_pvd WHERE pvd_self_flg='2'");
    if (careManagementOnly)
        sql += QStringLiteral(" AND svc43_flg='2'");
    QList<OwnOffice> out;
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    // The query gives the name first and OwnOffice starts with the number, hence column 1 before
    // column 0.
    for (; !rs->Eof(); rs->MoveNext())
        out.push_back({ rs->value(1).toString(), rs->value(0).toString() });
    return out;
}

QString WritePrintQueue(dao::Database& db, bool clearOnly, const QList<QueueRow>& rows, const QString& office,
    const QString& reportKey, db::ReportStatRecorder* recorder, const QDate& boxMonth,
    const std::function<void()>& afterRow)
{
    // Errors leave as text, so callers must test the answer rather than rely on an exception.
    try {
        if (clearOnly) {
            db.Execute(QStringLiteral("DELETE FROM w_print_queue"));
            return {};
        }
        // This answer is not empty, so a caller for whom no rows is no error must not call with an
        // empty list.
        if (rows.isEmpty())
            return kNothingMarked;
        // Leaving the block before the commit, also by an exception from afterRow, undoes the
        // queue rows together with the states moved for them.
        dao::Transaction tx(db, "claimout/WritePrintQueue");
        for (const QueueRow& row : rows) {
            const QDate ym = firstOf(row.ym.isValid() ? row.ym : boxMonth);
            // The last value is kubun plus one, with an empty kubun taken as 0: -1 and 0 give "1",
            // 1 gives "2", 2 gives "3".
            db.Execute(
                QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no, opt_flg1) VALUES (?,?,?,?)"),
                dao::dbFailOnError,
                { Value(row.patId), DateValue(ym), StrToDbValue(office),
                    Value(QString::number(std::max(row.kubun, 0) + 1)) });
            if (!reportKey.isEmpty())
                db::WriteReportStat(db, reportKey, row.patId, DateTime::fromDate(ym), 2, true, recorder);
            if (afterRow)
                afterRow();
        }
        tx.commit();
        return {};
    } catch (const dao::Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace tvn::claimout
