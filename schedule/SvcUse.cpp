/*
 * Deletes stored vouchers and finds the one that belongs to a patient and month. The lookup first
 * settles, when asked to check, whether the month's report state and the patient's planner allow a
 * voucher to count, and then takes the first of the header rows, which are read newest first. It
 * can run on the caller's connection or on a session of its own; the deletion opens its own.
 * Errors do not leave as exceptions: they come back as a fault text, a false result or a separate
 * negative number.
 */
#include "schedule/SvcUse.h"

#include "db/ReportStat.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"

#include <optional>
#include <stdexcept>

namespace tvn::schedule {

bool DelSvcUse(qint32 svcUseId, db::DbFaults& faults)
{
    try {
        const db::DbSession session = db::DbSession::Main();
        if (!session.ok()) {
            qCWarning(lcSchedule) << "DelSvcUse" << svcUseId << session.fault().message;
            faults.push_back(session.fault());
            return false;
        }
        dao::Database* db = &session.db();
        const QList<tvn::Value> id { tvn::Value(svcUseId) };
        // Opened before the first DELETE, so that an error in any of the tables leaves through the
        // catch without a commit.
        dao::Transaction tx(*db, "schedule/DelSvcUse");
        // The day counts go first, while their service lines still tell
        // which rows they are.
        db->Execute(QStringLiteral("DELETE FROM svc_use_monthly_plan_result WHERE svc_con_id IN "
                                   "(SELECT svc_con_id FROM svc_use_contents WHERE svc_use_id=?)"),
            dao::dbFailOnError, id);
        // The service lines may go only after the day counts above, which are found through them.
        // The header goes last, after the rows that carry its svc_use_id.
        for (const char* table : { "svc_use_contents", "svc_use_limit_of_provision", "svc_use_dtl_1",
                 "svc_use_dtl_2", "svc_use_header" })
            db->Execute(QStringLiteral("DELETE FROM %1 WHERE svc_use_id=?").arg(QLatin1String(table)),
                dao::dbFailOnError, id);
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        const QString text = detail::errorText(e);
        qCWarning(lcSchedule) << "DelSvcUse" << svcUseId << text;
        faults.push_back({ 0, QStringLiteral("Err In 'DelSvcUse':") + text, win::vbOKOnly });
        return false;
    }
}

SvcUseHeaderRows OpenSvcUseHeader(qint32 patId, const QDate& month, bool check, dao::Database* run)
{
    // Without check the month itself matches as well as earlier ones: for 1 May, vouchers of 1
    // April and 1 May are both read. With check only 1 May is.
    QString sql = QStringLiteral("SELECT * FROM svc_use_header WHERE pat_id=? AND svc_use_date")
        + (check ? QStringLiteral("=?") : QStringLiteral("<=?"));
    // An empty temp_flg may be stored as "" or as null, and in SQL a comparison with '' does not
    // find null.
    if (check)
        sql += QStringLiteral(" AND ((temp_flg='') OR (temp_flg IS NULL)) AND (authorized='1')");
    sql += QStringLiteral(" ORDER BY svc_use_id DESC");
    SvcUseHeaderRows rows;
    try {
        dao::Database* db = run;
        if (!db) {
            // The session is kept inside the returned value, because the recordset is still read
            // from it after this function has ended.
            rows.own.emplace(db::DbSession::Main(true));
            if (!rows.own->ok()) {
                qCWarning(lcSchedule) << "OpenSvcUseHeader" << patId << month << rows.own->fault().message;
                // A fresh value is returned, so the caller sees no recordset and only the fault.
                SvcUseHeaderRows failed;
                failed.fault = rows.own->fault().message;
                return failed;
            }
            db = &rows.own->db();
        }
        rows.rs = db->OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly,
            { tvn::Value(patId), tvn::Value(DateTime::fromDate(month)) });
        return rows;
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "OpenSvcUseHeader" << patId << month << detail::errorText(e);
        SvcUseHeaderRows failed;
        failed.fault = detail::errorText(e);
        return failed;
    }
}

qint32 FindSvcUseId(qint32 patId, const QDate& month, bool check, dao::Database* run)
{
    qint32 result = kNoSvcUse;
    bool accepted = true;
    try {
        if (check) {
            // With check a voucher is refused until the report state read below accepts it;
            // without check any header row will do.
            accepted = false;
            std::optional<db::DbSession> own;
            dao::Database* db = run;
            if (!db) {
                own.emplace(db::DbSession::Main());
                if (!own->ok())
                    throw dao::Error(own->fault().number, own->fault().message);
                db = &own->db();
            }
            {
                auto state = db->OpenRecordset(
                    QStringLiteral("SELECT reported_stat FROM t_report_printed WHERE pat_id=? AND ym=? "
                                   "AND report_type=?"),
                    dao::dbOpenSnapshot, dao::dbReadOnly,
                    { tvn::Value(patId), tvn::Value(DateTime::fromDate(month)), db::kReportPmResult });
                // No report row leaves the voucher refused. State 2 is refused too, 3 and above
                // are accepted.
                if (!state->Eof())
                    accepted = tvn::Val(state->value(0).toString()) >= 3;
                state->Close();
                auto own = db->OpenRecordset(
                    QStringLiteral("SELECT COUNT(*) FROM m_insd INNER JOIN m_pvd ON "
                                   "m_insd.planner_no=m_pvd.pvd_no WHERE pat_id=? AND planner='1' AND "
                                   "pvd_self_flg='2'"),
                    dao::dbOpenSnapshot, dao::dbReadOnly, { tvn::Value(patId) });
                // A count query returns one row even when nothing matches, so it is read without
                // an Eof test. A count of 0 overrules an accepted state: the result stays
                // kSvcUseOtherPlanner even if a voucher exists.
                if (own->value(0).toInt() == 0) {
                    result = kSvcUseOtherPlanner;
                    accepted = false;
                }
                own->Close();
            }
        }
        SvcUseHeaderRows rows = OpenSvcUseHeader(patId, month, check, run);
        // The header rows are read even when the voucher is already refused, so a failed read
        // answers kSvcUseLookupFailed in that case too.
        if (!rows.fault.isEmpty())
            throw std::runtime_error(rows.fault.toStdString());
        // The rows come with the highest svc_use_id first, so the first row is the newest voucher.
        if (rows && !rows.rs->Eof() && accepted)
            result = qint32(rows.rs->value(QStringLiteral("svc_use_id")).toInt());
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "FindSvcUseId" << patId << month << detail::errorText(e);
        return kSvcUseLookupFailed;
    }
    return result;
}

} // namespace tvn::schedule
