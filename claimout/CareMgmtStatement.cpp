/*
 * Fills the print work table form_07 from the stored claims, one conversion for each pairing of a
 * listed row with an own office. The run holds the print lock and an outer transaction, and each
 * conversion opens a transaction of its own inside it. Conversions report by text: empty for a
 * written row, a plain message for missing data, a leading "!" for a failure, and only the last
 * stops the run. Row callbacks follow the commit.
 */
#include "claimout/CareMgmtStatement.h"

#include "db/ReportStat.h"
#include "masters/NursStatLookups.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

namespace tvn::claimout {

namespace {
// An empty text is kept as null.
Value nullIfEmpty(const Value& v)
{
    return v.isNull() || v.toString().isEmpty() ? Value() : v;
}

// A currency as the work row keeps it: its decimal text ("10.72").
Value currencyText(const Value& v)
{
    return v.isNull() ? Value() : Value(v.toCurrency().toString());
}
} // namespace

QString ConvNPB2R_Nah(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, int keep)
{
    // Claims are looked up by the first day of the month, so any day will do as input: 20 May
    // searches for 1 May.
    const QDate first(month.year(), month.month(), 1);
    const Value ym(DateTime::fromDate(first));
    try {
        dao::Transaction tx(db, "claimout/ConvNPB2R_Nah");
        if (keep != -1)
            db.Execute(QStringLiteral("DELETE FROM form_07"), dao::dbFailOnError);
        auto insd
            = db.OpenRecordset(QStringLiteral("SELECT pat_nm, pat_knm, pat_sex FROM m_insd WHERE pat_id=?"),
                dao::dbOpenSnapshot, 0, { Value(patId) });
        if (insd->Eof()) {
            // Committed although no row is written, so that the emptying of form_07 above stays.
            // The caller asks for it only on its first call, and rows of an earlier print would
            // otherwise remain when that call finds no data. The two exits below do the same.
            tx.commit();
            return kNahNoPatient;
        }
        // Only the existence of the office is checked; the number written to the form is the
        // parameter itself.
        auto pvd = db.OpenRecordset(QStringLiteral("SELECT pvd_no FROM m_pvd WHERE pvd_no=?"),
            dao::dbOpenSnapshot, 0, { Value(pvdNo) });
        if (pvd->Eof()) {
            tx.commit();
            return kNahNoOffice;
        }
        pvd->Close();
        auto nah = db.OpenRecordset(
            QStringLiteral("SELECT * FROM npb_nah WHERE pat_id=? AND pvd_no=? AND svc_ym=?"),
            dao::dbOpenSnapshot, 0, { Value(patId), Value(pvdNo), ym });
        if (nah->Eof()) {
            tx.commit();
            return kNahNoClaim;
        }
        const auto n = [&nah](const char* col) { return nah->value(QLatin1String(col)); };
        // The values follow the column list by position, and insd is read by the order of its
        // SELECT: 0 pat_nm, 1 pat_knm, 2 pat_sex. A change to either list needs the matching
        // change here.
        db.Execute(
            QStringLiteral("INSERT INTO form_07 (svc_use_date, hokensha_no, futansha_no, pvd_cd, unit_price, "
                           "hihokensha_no, jukyusha_no, birthday, stat_level, hihokensha_nm, hihokensha_knm, "
                           "sex, auth_valid_from, auth_valid_thru, svc_cd, todokede_date) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            dao::dbFailOnError,
            { ym, n("insr_no"), nullIfEmpty(n("pub_f_no")), Value(pvdNo), currencyText(n("unit_price")),
                nullIfEmpty(n("insd_no")), nullIfEmpty(n("pub_j_no")), n("pat_birthday"),
                Value(masters::NursStatToLevelIndex(n("nurs_stat").toString(), 6)),
                nullIfEmpty(insd->value(0)), nullIfEmpty(insd->value(1)), insd->value(2), n("valid_from"),
                n("valid_thru"), n("svc_cd"), n("apply_date") });
        db::WriteReportStat(db, db::kReportSvcUse, patId, DateTime::fromDate(first), 2, true, nullptr);
        tx.commit();
    } catch (const std::exception& e) {
        // The "!" sets a failure apart from the missing-data messages; the caller strips it before
        // showing the text.
        return u'!' + db::DbFaultOf(e).message;
    }
    return {};
}

PrintRunResult BuildCareMgmtStatements(const QList<PrintRunRow>& rows,
    const std::function<void(int)>& onRowDone, const std::function<void()>& afterRow)
{
    PrintRunResult result;
    // Held until the function returns, so the onRowDone calls after the commit still run under the
    // lock.
    std::optional<db::DbSession> lock = OpenPrintLock(result);
    if (!lock)
        return result;
    dao::Database& db = lock->db();
    // Rows collected so far are dropped as well, because the rollback takes their work rows and
    // states away.
    const auto failed = [&result](const QString& text) {
        result.end = PrintRunEnd::Failed;
        result.fault = { 0, kPrintFailed + (text.isEmpty() ? QString() : QStringLiteral("\r\n") + text) };
        result.doneRows.clear();
        result.moved.clear();
    };
    try {
        const QList<OwnOffice> offices = LoadOwnOffices(db, true);
        if (NoOwnOfficeToPrint(offices, result))
            return result;
        // The work rows and states of the run are written together: a run
        // that fails leaves none of them.
        dao::Transaction tx(db, "claimout/BuildCareMgmtStatements");
        // False for the first conversion of the whole run only, not of each row: two rows with
        // three offices make six calls, the first passing 0 and the other five -1.
        bool keep = false;
        for (const PrintRunRow& row : rows) {
            bool done = false;
            for (const OwnOffice& office : offices) {
                const QString answer = ConvNPB2R_Nah(db, row.patId, office.no, row.ym, keep ? -1 : 0);
                keep = true;
                if (afterRow)
                    afterRow();
                if (answer.startsWith(u'!')) {
                    failed(answer.mid(1));
                    return result;
                }
                // Missing data at one office does not undo another's success: "no claim" followed
                // by "" still leaves the row done.
                done = done || answer.isEmpty();
            }
            if (done) {
                result.doneRows.push_back(row.listRow);
                // Added once per row however many offices gave a statement, with the month as its
                // first day.
                result.moved.push_back(
                    { db::kReportSvcUse, row.patId, QDate(row.ym.year(), row.ym.month(), 1) });
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        failed(db::DbFaultOf(e).message);
        return result;
    }
    // Reported only after the commit, so that no caller hears of a row that a later failure takes
    // back.
    for (const int row : result.doneRows)
        if (onRowDone)
            onRowDone(row);
    result.end = result.doneRows.isEmpty() ? PrintRunEnd::NothingBuilt : PrintRunEnd::Built;
    return result;
}

} // namespace tvn::claimout
