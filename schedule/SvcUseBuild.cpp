/*
 * Turns one patient's service-code rows of a month into a stored voucher. MakeSvcUse first folds
 * the plan rows and then the result rows into one list of lines in memory, where both sides meet
 * through a shared key map. Inside one transaction it then removes the vouchers being replaced and
 * writes the header, the limit row and the lines, in that order because the later rows carry the
 * id of the header. The helpers let their exceptions pass up to MakeSvcUse, which turns them into
 * a return code and a fault. The closing functions put the negative results into words.
 */
#include "schedule/SvcUseBuild.h"

#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "db/ReportStat.h"
#include "masters/modNursStat.h"
#include "platform/types/DateTime.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "svccode/SvcCdLookups.h"
#include "svccode/SvcDtlLines.h"
#include "svccode/modSvcCdConverter.h"

#include <QHash>
#include <array>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace tvn::schedule {

namespace {

// One service line of the voucher being built, with its day counts.
struct BuildLine {
    QString code;
    QString name;
    QString office;
    tvn::Value from; // both null for a line without times
    tvn::Value to;
    // Index 0 is the 1st of the month. These are counts and not flags: two rows with the same key
    // on the same day give 2.
    std::array<int, 31> planned {};
    std::array<int, 31> done {};
};

using LineKey = std::tuple<QString, QString, QString, QString>;

// Keeps "not given" as null in the tables, so an empty tempFlg is stored as a null temp_flg.
tvn::Value textOrNull(const QString& s)
{
    return s.isEmpty() ? tvn::Value() : tvn::Value(s);
}

// An optional may hold an invalid QDate, so both the optional and the date in it are tested.
tvn::Value dateOrNull(const std::optional<QDate>& d)
{
    return d && d->isValid() ? tvn::Value(DateTime::fromDate(*d)) : tvn::Value();
}

tvn::Value firstOfMonth(const std::optional<QDate>& d)
{
    return d && d->isValid() ? MonthToDbValue(*d) : tvn::Value();
}

// countSide asks this only after the row has its line, so such a code can stand on the voucher
// with no day counted.
bool isDayRateCode(const QString& code)
{
    return code == QLatin1String("133112") || code == QLatin1String("133114")
        || code == QLatin1String("133116") || code == QLatin1String("133118");
}

// The rows of one side of the month into lines; false when the side has none.
bool countSide(dao::Database& db, const SvcUseBuildInput& in, svccode::SvcDtlTable table, bool plan,
    std::vector<BuildLine>& lines, std::map<LineKey, std::size_t>& byKey)
{
    // A table name cannot be bound as a parameter, so it comes from the enum; the patient and the
    // dates are bound.
    QString sql = QStringLiteral("SELECT svc_date, pvd_no, svc_cd, start_time, end_time, comment FROM ")
        + svccode::SvcDtlTableName(table)
        + QStringLiteral(
            " WHERE pat_id=? AND svc_date>=? AND svc_date<? AND svc_cd NOT IN ('138000','138001','138100',"
            "'138101','138110','138111','138002','138102','138112','638000','638001','638100','638101',"
            "'638110','638111','638002','638102','638112')");
    // The parentheses around the OR are needed: AND binds tighter, and without them rows with an
    // empty lm_flg would come in for other patients and months.
    if (!db::settings().PrintKasan)
        sql += QStringLiteral(" AND svc_cd NOT IN ('133100','133200','134000') AND ((lm_flg IS NULL) OR "
                              "(lm_flg=''))");
    // A half-open range: for 2024-02-01 it takes dates from 2024-02-01 up to, but not including,
    // 2024-03-01, whatever the length of the month.
    const QList<tvn::Value> params { in.patId, DateTime::fromDate(in.month),
        DateTime::fromDate(in.month.addMonths(1)) };
    // Chosen by the voucher month and not by the row, so one voucher takes all its names from the
    // same source. April 2012 itself counts as revised.
    const bool revised = in.month >= QDate(2012, 4, 1);
    auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    bool any = false;
    for (; !rs->Eof(); rs->MoveNext()) {
        // Set before the skips below, so a side whose rows add no day still counts as present and
        // leads to a voucher.
        any = true;
        BuildLine line;
        line.office = rs->value(1).toString();
        line.code = rs->value(2).toString();
        line.name
            = revised ? svccode::modSvcCdConverter::GetSvcNmByCd(line.code) : svccode::GetSvcNm(line.code);
        const tvn::Value from = rs->value(3);
        const tvn::Value to = rs->value(4);
        // An addition is one line for the month, whatever times its rows carry.
        if (!line.name.contains(QStringLiteral("加算")) && from.toDate() && to.toDate()) {
            // Both times are set or neither is. The key and writeLines rely on this; writeLines
            // looks at from alone to tell a timed line.
            line.from = from;
            line.to = to;
        }
        // The same code at the same office from 9:00 to 10:00 and from 13:00 to 14:00 makes two
        // lines; untimed rows share one line through the two empty strings.
        const LineKey key { line.code, line.office, line.from.isNull() ? QString() : line.from.toString(),
            line.to.isNull() ? QString() : line.to.toString() };
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            // The size before push_back is the index of the new line. The map keeps indexes
            // because references into the vector would break when it grows. As the map also serves
            // the second call, a result row finds the line its plan row made and is counted beside
            // it.
            it = byKey.emplace(key, lines.size()).first;
            lines.push_back(line);
        }
        if (isDayRateCode(line.code) && rs->value(5).toString().isEmpty())
            continue;
        const auto date = rs->value(0).toDate();
        if (!date)
            continue;
        const int day = date->date().day();
        auto& counts = plan ? lines[it->second].planned : lines[it->second].done;
        // The date range of the query keeps day within 1 to 31, so the index runs from 0 to 30.
        ++counts[std::size_t(day - 1)];
    }
    rs->Close();
    return any;
}

// Used to read back the id of the row just inserted, as the highest in its table. It must
// therefore run directly after the insert, on the same connection and within the same transaction.
qint32 lastId(dao::Database& db, const QString& sql)
{
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly);
    const qint32 id = rs->Eof() ? 0 : qint32(rs->value(0).toInt());
    rs->Close();
    return id;
}

void deleteVouchersOfKind(dao::Database& db, const SvcUseBuildInput& in)
{
    // The ids are collected and the recordset is closed before the first deletion, so no open
    // cursor stands on the table being changed.
    QList<qint32> ids;
    QString sql = QStringLiteral("SELECT svc_use_id FROM svc_use_header WHERE pat_id=? AND svc_use_date=?");
    QList<tvn::Value> params { in.patId, DateTime::fromDate(in.month) };
    if (in.tempFlg.isEmpty()) {
        // In SQL a comparison with '' does not match null, and textOrNull stores an empty kind as
        // null, so both forms are asked for.
        sql += QStringLiteral(" AND ((temp_flg IS NULL) OR (temp_flg=''))");
    } else {
        sql += QStringLiteral(" AND temp_flg=?");
        params << in.tempFlg;
    }
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, params);
    for (; !rs->Eof(); rs->MoveNext())
        ids << qint32(rs->value(0).toInt());
    rs->Close();
    // The annex rows of a replaced voucher stay.
    for (const qint32 id : ids) {
        const QList<tvn::Value> p { id };
        db.Execute(QStringLiteral("DELETE FROM svc_use_header WHERE svc_use_id=?"), dao::dbFailOnError, p);
        db.Execute(QStringLiteral("DELETE FROM svc_use_limit_of_provision WHERE svc_use_id=?"),
            dao::dbFailOnError, p);
        // Must come before the deletion from svc_use_contents: the subselect finds the day rows
        // through those lines, and afterwards they could no longer be reached.
        db.Execute(QStringLiteral("DELETE FROM svc_use_monthly_plan_result WHERE svc_con_id IN (SELECT "
                                  "svc_con_id FROM svc_use_contents WHERE svc_use_id=?)"),
            dao::dbFailOnError, p);
        db.Execute(QStringLiteral("DELETE FROM svc_use_contents WHERE svc_use_id=?"), dao::dbFailOnError, p);
    }
}

// The office's telephone and fax; "" for an office the master does not
// hold. A failed read fails the voucher rather than build it without them.
QString officeContact(dao::Database& db, const QString& pvdNo)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT pvd_tel, pvd_fax FROM m_pvd WHERE pvd_no=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo });
    if (rs->Eof())
        return {};
    QString contact = rs->value(0).toString();
    const QString fax = rs->value(1).toString();
    if (!fax.isEmpty())
        contact += QStringLiteral(" FAX:") + fax;
    return contact;
}

// Any other era letter, or a birthday that yields none, is stored as null.
tvn::Value eraCode(const tvn::Value& birthday)
{
    const QString letter = WarekiPart(birthday, QStringLiteral("g"));
    if (letter == QLatin1String("M"))
        return 1;
    if (letter == QLatin1String("T"))
        return 2;
    if (letter == QLatin1String("S"))
        return 3;
    return {};
}

qint32 writeHeader(dao::Database& db, const SvcUseBuildInput& in, const QString& authorized)
{
    auto pat = db.OpenRecordset(QStringLiteral("SELECT insr_no, insr_nm, insd_no, pat_knm, pat_nm, "
                                               "pat_birthday, pat_sex FROM m_insd WHERE pat_id=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { in.patId });
    // Thrown inside the caller's transaction, so the vouchers already deleted there come back.
    if (pat->Eof())
        throw std::runtime_error("利用者が登録されていません");
    const tvn::Value birthday = pat->value(5);
    // The order must match the 22 columns of the INSERT below; note that the office name goes
    // before its number. The manager's whole name goes into tanto_lnm. A missing level becomes 1,
    // while a missing new level becomes null.
    const QList<tvn::Value> values { in.patId, DateTime::fromDate(in.month), textOrNull(in.tempFlg),
        authorized, pat->value(0), pat->value(1), textOrNull(in.pvdNm), textOrNull(in.pvdNo),
        textOrNull(in.pvdNo.isEmpty() ? QString() : officeContact(db, in.pvdNo)), textOrNull(in.managerName),
        dateOrNull(in.createDate), pat->value(2), pat->value(3), pat->value(4), dateOrNull(in.reportDate),
        birthday, pat->value(6), eraCode(birthday), in.statLevel > 0 ? in.statLevel : 1,
        in.statLevelNew > 0 ? tvn::Value(in.statLevelNew) : tvn::Value(), dateOrNull(in.statChangedDate),
        in.pastShortStayDays };
    pat->Close();
    db.Execute(QStringLiteral("INSERT INTO svc_use_header (pat_id, svc_use_date, temp_flg, authorized, "
                              "hokensha_no, hokensha_nm, jigyosha_nm, pvd_no, jigyosha_contact, tanto_lnm, "
                              "create_date, hihokensha_no, hihokensha_knm, hihokensha_lnm, report_date, "
                              "birthday, sex_cd, era_cd, stat_level, stat_level_new, stat_changed_date, "
                              "past_short_stay_days) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError, values);
    return lastId(db, QStringLiteral("SELECT MAX(svc_use_id) FROM svc_use_header"));
}

// A limit row that cannot be stored fails the voucher: a voucher without its
// limit would be priced against no limit.
void writeLimit(dao::Database& db, qint32 id, const SvcUseBuildInput& in)
{
    // A limit date that is not set leaves its end of the period null.
    db.Execute(QStringLiteral("INSERT INTO svc_use_limit_of_provision (svc_use_id, svc_class_cd, "
                              "limit_per_month, apply_from, apply_to) VALUES (?, '1', ?, ?, ?)"),
        dao::dbFailOnError, { id, in.limitPerMonth, firstOfMonth(in.limitFrom), firstOfMonth(in.limitTo) });
}

void writeLines(dao::Database& db, qint32 id, const std::vector<BuildLine>& lines)
{
    // The names are read once for the whole voucher instead of once for each line; an office not
    // found here gets a null name.
    QHash<QString, QString> offices;
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT pvd_no, pvd_nm FROM m_pvd"), dao::dbOpenForwardOnly, dao::dbReadOnly);
    for (; !rs->Eof(); rs->MoveNext())
        offices.insert(rs->value(0).toString(), rs->value(1).toString());
    rs->Close();
    // Names are cut to the size of the column so that a long one does not fail the insert; a size
    // of 0 falls back to 255 characters.
    const int nameSize
        = db.TableDefs()[QStringLiteral("svc_use_contents")].Fields()[QStringLiteral("pvd_nm")].Size;

    for (const BuildLine& line : lines) {
        const bool timed = !line.from.isNull();
        // A code without a name is shown as the code itself. The type and the class are its
        // leading characters: "133112" gives "13" and "1". time_flg is "1" with times and "2"
        // without.
        db.Execute(
            QStringLiteral("INSERT INTO svc_use_contents (svc_use_id, svc_con_cd, svc_con, svc_type_cd, "
                           "svc_class_cd, pvd_cd, pvd_nm, time_from, time_to, time_flg) VALUES (?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, ?)"),
            dao::dbFailOnError,
            { id, line.code, line.name.isEmpty() ? line.code : line.name, textOrNull(line.code.left(2)),
                textOrNull(line.code.left(1)), textOrNull(line.office),
                textOrNull(offices.value(line.office).left(nameSize > 0 ? nameSize : 255)), line.from,
                line.to, timed ? QStringLiteral("1") : QStringLiteral("2") });
        const qint32 conId = lastId(db, QStringLiteral("SELECT MAX(svc_con_id) FROM svc_use_contents"));
        // Only days with a count get a row, and a side without one is null: planned 2 and done 0
        // at index 4 is stored as Day 5, PL 2, rs null.
        for (int d = 0; d < 31; ++d) {
            const int pl = line.planned[std::size_t(d)];
            const int done = line.done[std::size_t(d)];
            if (pl == 0 && done == 0)
                continue;
            db.Execute(QStringLiteral("INSERT INTO svc_use_monthly_plan_result (svc_con_id, Day, PL, rs) "
                                      "VALUES (?, ?, ?, ?)"),
                dao::dbFailOnError,
                { conId, d + 1, pl > 0 ? tvn::Value(pl) : tvn::Value(),
                    done > 0 ? tvn::Value(done) : tvn::Value() });
        }
    }
}

} // namespace

qint32 MakeSvcUse(const SvcUseBuildInput& in, db::DbFault* fault)
{
    try {
        const db::DbSession session = db::DbSession::Main();
        if (!session.ok()) {
            qCWarning(lcSchedule) << "MakeSvcUse" << in.patId << in.month << session.fault().message;
            if (fault)
                *fault = session.fault();
            return kSvcUseWriteFailed;
        }
        dao::Database* db = &session.db();
        // The care level is read through the same connection, before the
        // voucher's transaction begins.
        masters::NursStatDay lastDay;
        {
            masters::NursStatMonth month;
            // Asks for the last day of the month: 2024-02-01 plus a month less a day is
            // 2024-02-29.
            masters::GetNursStat(
                *db, in.patId, DateTime::fromDate(in.month.addMonths(1).addDays(-1)), &lastDay, &month);
            // A level that cannot be read would mark the voucher undecided.
            if (!month.fault.isEmpty())
                throw std::runtime_error(month.fault.toStdString());
        }
        // Reverses the scale: a decision of 1 is stored as "3", a decision of 3 as "1".
        const QString authorized = QString::number(4 - lastDay.decision);
        std::vector<BuildLine> lines;
        std::map<LineKey, std::size_t> byKey;
        // Both sides are counted in either mode, so the table of the unused side must be empty for
        // the month; PrepareSvcUseLines sees to that. The plan goes first, which puts its lines
        // ahead of those found only in the results.
        const bool anyPlan = countSide(*db, in, svccode::SvcDtlTable::TempP, true, lines, byKey);
        const bool anyDone = countSide(*db, in, svccode::SvcDtlTable::TempR, false, lines, byKey);
        // A plan voucher replaces those of its kind even when the plan
        // holds nothing to count any more.
        const bool counted = anyPlan || anyDone;
        qint32 id = kSvcUseNoCareService;
        {
            dao::Transaction tx(*db, "schedule/MakeSvcUse");
            // Must run before writeHeader: the new header has the same patient, month and kind and
            // would be deleted with the old ones.
            if (!in.resultsMode)
                deleteVouchersOfKind(*db, in);
            if (counted) {
                id = writeHeader(*db, in, authorized);
                writeLimit(*db, id, in);
                writeLines(*db, id, lines);
            }
            // A new confirmed voucher is not printed yet; a trial print of
            // the plan copy or a pattern leaves the month's state alone.
            if (!in.resultsMode && in.tempFlg.isEmpty())
                db::WriteReportStat(
                    *db, db::kReportPmResult, in.patId, DateTime::fromDate(in.month), 1, false, nullptr);
            // Also reached when nothing was counted, so that the deletion of the replaced vouchers
            // is kept.
            tx.commit();
        }
        return id;
    } catch (const std::exception& e) {
        const db::DbFault met = db::DbFaultOf(e);
        qCWarning(lcSchedule) << "MakeSvcUse" << in.patId << in.month << met.message;
        if (fault)
            *fault = met;
        return kSvcUseWriteFailed;
    }
}

// A voucher id is positive and falls to the default, so a successful result gives "".
QString GetProblemString(qint32 flg)
{
    switch (flg) {
    case -1:
        return QStringLiteral("限度額を超過しました");
    case -2:
        return QStringLiteral("サービスがありません");
    case -3:
        return QStringLiteral("ケアプラン作成者が他事業所または被保険者本人です");
    case -4:
        return QStringLiteral("介護保険のサービスがありません");
    default:
        return {};
    }
}

QString SvcUseBuildProblemText(qint32 builtId)
{
    // Tested first because -1 has two meanings: here it is a failed write, while GetProblemString
    // reads it as an exceeded limit.
    if (builtId == kSvcUseWriteFailed)
        return QStringLiteral("提供票データの書き込みに失敗しました");
    return GetProblemString(builtId);
}

} // namespace tvn::schedule
