#include "schedule/MonthSave.h"

#include "db/ReportStat.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleDb.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace tvn::schedule {

using detail::guarded;

namespace {
// What the stored items of a month hold, for its report states.
struct MonthKinds {
    bool medical = false; // type "00"
    bool care = false; // any other type, an empty one included
    bool voucher = false; // a type other than "00", "31" and "34"
};

DateTime firstDay(const ScheduleMonth& month)
{
    return DateTime::fromDate(QDate(month.year, month.month, 1));
}

// The day of list i from its header ("1" .. "31"); null for the list of
// items without a fixed day.
Value planDate(const ScheduleMonth& month, int i, const QString& header)
{
    if (i == kNoDayList)
        return {};
    const QDate date(month.year, month.month, header.trimmed().toInt());
    if (!date.isValid())
        throw std::runtime_error("型が一致しません。");
    return DateTime::fromDate(date);
}

MonthKinds addDayRows(
    dao::Database& db, const ScheduleMonth& month, const QString& tempFlg, const MonthDays& days)
{
    MonthKinds kinds;
    const bool marked = !month.results() || tempFlg == kFlagVoucherCopy || tempFlg == kFlagEstimateCopy;
    const Value mark = marked ? Value(tempFlg) : Value();
    dao::RecordsetPtr rs = db.OpenRecordset(detail::monthTable(month), dao::dbOpenDynaset, dao::dbAppendOnly);
    for (int i = 0; i < kDayListCount; ++i) {
        const DayList& list = days[i];
        if (list.header == u" " || list.items.isEmpty())
            continue;
        const Value date = planDate(month, i, list.header);
        for (const ScheduleItem& item : list.items) {
            rs->AddNew();
            rs->setValue(QStringLiteral("svc_y"), month.year);
            rs->setValue(QStringLiteral("svc_m"), month.month);
            rs->setValue(QStringLiteral("pat_id"), month.patId);
            rs->setValue(QStringLiteral("temp_flg"), mark);
            rs->setValue(QStringLiteral("plan_date"), date);
            const QString type = GetSvcTypeCd(item.text, item.sub[1]);
            CopySvcDetailFields(item, *rs, type);
            rs->setValue(QStringLiteral("view_index"), i);
            rs->Update();
            if (type == u"00")
                kinds.medical = true;
            else
                kinds.care = true;
            if (type != u"00" && type != u"31" && type != u"34")
                kinds.voucher = true;
        }
    }
    rs->Close();
    return kinds;
}

// A plan's print copy ("!") is temporary: it neither replaces the month's
// voucher state nor sends the results' states back to "0".
bool rewritesReportStates(const ScheduleMonth& month, const QString& tempFlg)
{
    if (tempFlg == kFlagVoucherCopy)
        return month.results();
    return tempFlg.isEmpty() || tempFlg == kFlagConfirmed || tempFlg == kFlagResultVoucher;
}

void insertReportState(dao::Database& db, const ScheduleMonth& month, const QString& type)
{
    db.Execute(QStringLiteral(
                   "INSERT INTO t_report_printed (pat_id,ym,report_type,reported_stat ) VALUES (?,?,?,'0')"),
        dao::dbFailOnError, { month.patId, firstDay(month), type });
}

void writeReportStates(dao::Database& db, const ScheduleMonth& month, const MonthKinds& kinds)
{
    const QList<Value> key { month.patId, firstDay(month) };
    if (!month.results()) {
        db.Execute(
            QStringLiteral("DELETE FROM t_report_printed WHERE pat_id=? AND ym=? AND report_type IN ('")
                + db::kReportSvcUse + QStringLiteral("')"),
            dao::dbFailOnError, key);
        db.Execute(QStringLiteral("UPDATE t_report_printed SET reported_stat='0' WHERE pat_id=? AND ym=? AND "
                                  "report_type IN ('")
                + db::kReportResult + QStringLiteral("','") + db::kReportMedResult
                + QStringLiteral("') AND reported_stat>'0'"),
            dao::dbFailOnError, key);
        if (kinds.voucher)
            insertReportState(db, month, db::kReportSvcUse);
        return;
    }
    db.Execute(QStringLiteral("DELETE FROM t_report_printed WHERE pat_id=? AND ym=? AND report_type IN ('")
            + db::kReportResult + QStringLiteral("','") + db::kReportMedResult + QStringLiteral("')"),
        dao::dbFailOnError, key);
    if (kinds.care)
        insertReportState(db, month, db::kReportResult);
    if (kinds.medical)
        insertReportState(db, month, db::kReportMedResult);
}

// The rows and, for the confirmed saves, the report states; true when the
// plan counts as registered.
MonthKinds saveMonth(dao::Database& db, const ScheduleMonth& month, const QString& tempFlg,
    const MonthDays& days, bool& registered)
{
    const MonthKinds kinds = addDayRows(db, month, tempFlg, days);
    if (rewritesReportStates(month, tempFlg)) {
        writeReportStates(db, month, kinds);
        registered = !month.results();
    }
    return kinds;
}

// Shown after a stored month: claims for months before April 2015 are not
// made by this version.
void warnOldMonth(const ScheduleMonth& month, const MonthKinds& kinds, db::DbFaults& faults)
{
    if (kinds.care && firstDay(month) < DateTime::fromDate(QDate(2015, 4, 1)))
        faults.push_back({ 0,
            QStringLiteral("本バージョンでは、平成27年3月以前の介護請求作業は行えません。\r\n"
                           "(集計処理は可能ですが、返戻になります)y"),
            win::vbCritical | win::vbOKOnly, QStringLiteral("警告") });
}

// Runs the writing steps in one transaction on a connection of their own:
// the rows, then the days with their report states (saveMonth), then more
// rows. After a commit the plan is marked registered and an old month warned.
// With stamp, the month's entries must still be those of *stamp when the
// transaction begins (else nothing is written: kMonthChangedElsewhere), and
// *stamp becomes the stamp of the month as written.
int saveInOneTransaction(const char* what, const ScheduleMonth& month, const QString& tempFlg,
    const MonthDays& days, bool* planRegistered, db::DbFaults& faults,
    const std::function<void(dao::Database&)>& before, const std::function<void(dao::Database&)>& after,
    db::RowStamp* stamp = nullptr)
{
    MonthKinds kinds;
    bool registered = false;
    bool changed = false;
    std::optional<db::RowStamp> written;
    const bool ok = guarded(what, faults, [&](dao::Database& db) {
        dao::Transaction tx(db, "schedule/saveInOneTransaction");
        if (stamp && MonthStamp(db, month) != *stamp) {
            changed = true;
            return;
        }
        before(db);
        kinds = saveMonth(db, month, tempFlg, days, registered);
        after(db);
        if (stamp)
            written = MonthStamp(db, month);
        tx.commit();
    });
    if (!ok)
        return -1;
    if (changed)
        return kMonthChangedElsewhere;
    if (written)
        *stamp = *written;
    if (registered && planRegistered)
        *planRegistered = true;
    warnOldMonth(month, kinds, faults);
    return 0;
}

void nothing(dao::Database&) { }
}

int SaveMonthlyPlan(const ScheduleMonth& month, const QString& tempFlg, const MonthDays& days,
    db::DbFaults& faults, bool* planRegistered)
{
    return saveInOneTransaction(
        "SaveMonthlyPlan", month, tempFlg, days, planRegistered, faults, nothing, nothing);
}

int ReplaceMonthlyPlan(const ScheduleMonth& month, const MonthDays& days, const WeeklyPlan& weekly,
    db::DbFaults& faults, bool* planRegistered)
{
    return saveInOneTransaction(
        "ReplaceMonthlyPlan", month, kFlagConfirmed, days, planRegistered, faults,
        [&](dao::Database& db) { detail::deleteMonthRows(db, month, &days); },
        [&](dao::Database& db) { detail::addWeeklyRows(db, month, kFlagConfirmed, weekly); });
}

db::RowStamp MonthStamp(dao::Database& db, const ScheduleMonth& month)
{
    db::RowStamp stamp = db::RowStamp::Read(db,
        QStringLiteral("SELECT * FROM ") + detail::monthTable(month) + QStringLiteral(" WHERE")
            + detail::monthWhere() + QStringLiteral(" AND (temp_flg IS NULL OR temp_flg IN ('', '0'))"),
        detail::monthParams(month));
    // The weekly rows are told apart from the day rows by their columns.
    const db::RowStamp weekly = db::RowStamp::Read(db,
        QStringLiteral("SELECT * FROM t_weekly_svc_plan WHERE") + detail::monthWhere()
            + QStringLiteral(" AND temp_flg = '0'"),
        detail::monthParams(month));
    stamp.add(weekly);
    return stamp;
}

std::optional<db::RowStamp> ReadMonthStamp(const ScheduleMonth& month, db::DbFaults& faults)
{
    std::optional<db::RowStamp> stamp;
    guarded("ReadMonthStamp", faults, [&](dao::Database& db) { stamp = MonthStamp(db, month); });
    return stamp;
}

int ReplaceMonthlyPlanIfUnchanged(const ScheduleMonth& month, const MonthDays& days, const WeeklyPlan& weekly,
    db::RowStamp& stored, db::DbFaults& faults, bool* planRegistered)
{
    return saveInOneTransaction(
        "ReplaceMonthlyPlan", month, kFlagConfirmed, days, planRegistered, faults,
        [&](dao::Database& db) { detail::deleteMonthRows(db, month, &days); },
        [&](dao::Database& db) { detail::addWeeklyRows(db, month, kFlagConfirmed, weekly); }, &stored);
}

EstimateCopy::EstimateCopy(const ScheduleMonth& month, const MonthDays& days, db::DbFaults& faults)
    : month_(month)
    , faults_(faults)
{
    stored_ = SaveMonthlyPlan(month, kFlagEstimateCopy, days, faults) == 0;
}

EstimateCopy::~EstimateCopy()
{
    // A failure goes to the estimate's faults; the next copy replaces this one.
    static_cast<void>(DeleteTempSvcPlan(month_, kFlagEstimateCopy, faults_));
}

} // namespace tvn::schedule
