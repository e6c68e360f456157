/*
 * Moves the schedule between the screen's lists and the month, weekly and service pattern tables.
 * Rows become items through itemFromRow and ReadSvcDetailFields, and items become rows through
 * CopySvcDetailFields, both using one table of column names. weeklyListOfRow and dayListOfRow
 * decide which list shows a row; the loaders and deleteMonthRows share them, so a row that could
 * not be shown can also be kept when the month is replaced. The functions in detail work on the
 * database they are given and leave the transaction to the caller.
 */
#include "schedule/ScheduleTables.h"

#include "common/TextUtil.h"
#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "schedule/ServiceData.h"

#include <array>

namespace tvn::schedule {

using detail::guarded;
using detail::monthParams;
using detail::monthWhere;

namespace {
// Pads the number to two digits: 7 gives dtl07 and 12 gives dtl12.
QString dtlColumn(int n)
{
    return QStringLiteral("dtl%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The columns of SubItems 1..30 that the tables keep (11 and 12 are not common columns).
QString makeSubItemColumn(int k)
{
    switch (k) {
    case kSubStartTime:
        return QStringLiteral("start_time");
    case kSubEndTime:
        return QStringLiteral("end_time");
    case kSubPvdNo:
        return QStringLiteral("pvd_no");
    // An empty name tells the copy loops to skip the field. These two are stored for weekly
    // specials alone, in plan_date_cd and plan_days, by the code that handles those rows.
    case kSubPlanDateCd:
    case kSubPlanDays:
        return {};
    default:
        return dtlColumn(SubItemToDtlNo(k));
    }
}

// The same, made once: every row written or read copies them all.
const QString& subItemColumn(int k)
{
    // Filled on the first call and kept. Slot 0 stays empty, so the SubItem number is the index; k
    // must lie in 1 to SubItemCount, as it is not checked here.
    static const auto columns = [] {
        std::array<QString, ScheduleItem::SubItemCount + 1> c;
        for (int i = 1; i <= ScheduleItem::SubItemCount; ++i)
            c[std::size_t(i)] = makeSubItemColumn(i);
        return c;
    }();
    return columns[std::size_t(k)];
}

// The descriptions of the errors that an unreadable row raised before, for
// the log.
const QString kOutOfRange = QStringLiteral("インデックスが有効範囲にありません。");
const QString kInvalidNull = QStringLiteral("Null の使い方が不正です。");

// A weekly row of the monthly specials (plan_type "M"), or the index of its
// weekly list; kNoWeeklyList when neither can show it.
constexpr int kWeeklySpecial = -2;
// Both markers are negative so that they cannot collide with a real list index, which starts at 0.
// Callers must test for them before indexing a list.
constexpr int kNoWeeklyList = -1;
int weeklyListOfRow(const dao::Recordset& row)
{
    // An "M" row is judged by its date code and day count alone; its view_index plays no part.
    if (row.value(QStringLiteral("plan_type")).toString() == u"M")
        return row.value(QStringLiteral("plan_date_cd")).isNull()
                || row.value(QStringLiteral("plan_days")).isNull()
            ? kNoWeeklyList
            : kWeeklySpecial;
    const Value index = row.value(QStringLiteral("view_index"));
    const qint64 i = index.toInt();
    return index.isNull() || i < 0 || i >= kWeekListCount ? kNoWeeklyList : int(i);
}

// The day list of a month row. A row stored without its list index (written
// by another program or plain SQL, or by an import that could not set the
// column) goes by its day: the list headed with that day, as the save
// writes it, or the list without a day when it has none; so does a row
// whose index names a blank list outside the month. -1 when the index names
// no list or no list of the month shows the day.
int dayListOfRow(const dao::Recordset& row, const ScheduleMonth& month, const MonthDays& days)
{
    // The columns read here must be in the query: deleteMonthRows selects just view_index and
    // plan_date for this rule, so a further column used here has to be added there as well.
    const Value index = row.value(QStringLiteral("view_index"));
    const Value planDate = row.value(QStringLiteral("plan_date"));
    // Say view_index names a list with a blank header and plan_date is 2015/05/02: the row falls
    // through to the search below and lands in the list headed "2". With a null date there is no
    // day to go by, so it stays in the list its index names.
    if (!index.isNull()) {
        const qint64 i = index.toInt();
        if (i < 0 || i >= kDayListCount)
            return -1;
        // A list outside the month is never saved: a row placed there would
        // be lost at the next save, so it goes by its day like a row
        // without an index.
        if (i == kNoDayList || !days[i].header.trimmed().isEmpty() || planDate.isNull())
            return int(i);
    }
    if (planDate.isNull())
        return kNoDayList;
    const std::optional<DateTime> date = planDate.toDate();
    // Day numbers repeat in each month, so a date of another month must not be matched by its day
    // alone.
    if (!date || date->year() != month.year || date->month() != month.month)
        return -1;
    const QString day = QString::number(date->day());
    // The headers have to be filled in before this runs, since they are the only link from a day
    // to its list. The list without a day is left out of the search.
    for (int i = 0; i < kNoDayList; ++i)
        if (days[i].header.trimmed() == day)
            return i;
    return -1;
}

// "plan_date 2015/05/02, view_index Null": a month row for the log.
QString describeMonthRow(const dao::Recordset& row)
{
    QStringList parts;
    for (const char* name : { "plan_date", "view_index" }) {
        const QString column = QString::fromLatin1(name);
        const Value v = row.value(column);
        parts << column + u' ' + (v.isNull() ? QStringLiteral("Null") : v.toString());
    }
    return parts.join(QStringLiteral(", "));
}

// The short kind name is worked out from the type code, as the row holds no text for it. The two
// fields of a weekly special are not filled here; LoadWeeklyPlan adds them.
ScheduleItem itemFromRow(const dao::Recordset& row)
{
    ScheduleItem item;
    item.text = GetSvcShortName(GetSvcNameByTypeCd(row.value(QStringLiteral("svc_type_cd")).toString()));
    ReadSvcDetailFields(item, row);
    return item;
}

// Opens the table for appending only, so fill gets a recordset for new rows and does not walk
// through the stored ones. Each row still needs its own AddNew and Update inside fill.
void addRows(dao::Database& db, const QString& table, const std::function<void(dao::Recordset&)>& fill)
{
    dao::RecordsetPtr rs = db.OpenRecordset(table, dao::dbOpenDynaset, dao::dbAppendOnly);
    fill(*rs);
    rs->Close();
}

// The type code is derived from the item's text together with its first SubItem, not kept in the
// item.
QString svcTypeOf(const ScheduleItem& item)
{
    return GetSvcTypeCd(item.text, item.sub[1]);
}
}

// The row must already be in AddNew or Edit, and the caller has to call Update afterwards. Key
// columns such as pat_id and temp_flg are the caller's to set.
void CopySvcDetailFields(const ScheduleItem& item, dao::Recordset& row, const QString& svcTypeCd)
{
    row.setValue(QStringLiteral("svc_type_cd"), svcTypeCd);
    for (int k = 1; k <= ScheduleItem::SubItemCount; ++k) {
        const QString& column = subItemColumn(k);
        if (!column.isEmpty())
            row.setValue(column, item.sub[k]);
    }
}

// Fields without a common column keep the value the item had before.
void ReadSvcDetailFields(ScheduleItem& item, const dao::Recordset& row)
{
    for (int k = 1; k <= ScheduleItem::SubItemCount; ++k) {
        const QString& column = subItemColumn(k);
        if (!column.isEmpty())
            item.sub[k] = row.value(column).toString();
    }
}

// The text promises that hidden rows survive a save. That holds as long as the save deletes
// through deleteMonthRows with the day lists given, which uses the same placing rules as the
// loaders.
QString HiddenRowsMessage(int count)
{
    return QStringLiteral("日付または表示位置が正しくないため表示できない予定が%1件あります。\r\n"
                          "これらの予定は登録しても削除されずに残ります。")
        .arg(count);
}

qint32 LoadMonthlyPlan(const ScheduleMonth& month, const QString& tempFlg, const QString& mode,
    MonthDays& days, db::DbFaults& faults)
{
    // A tempFlg of "-" asks for the number of rows only: the confirmed flag is used in the query
    // and days is left untouched.
    const bool countOnly = tempFlg == u"-";
    const QString flag = countOnly ? kFlagConfirmed : tempFlg;
    qint32 count = 0;
    // Only the items are cleared. The headers must stay, because dayListOfRow places rows by them.
    if (!countOnly)
        for (DayList& list : days)
            list.items.clear();
    int hidden = 0;
    const bool ok = guarded("LoadMonthlyPlan", faults, [&](dao::Database& db) {
        QList<Value> params = monthParams(month);
        QString sql;
        // The tempFlg passed in does not matter for results. The NULL test is needed because a
        // comparison with NULL is not true in SQL, and rows without a flag would drop out.
        if (mode == kModeResult) {
            // The estimate's copies live only until its conversion; never visits.
            sql = QStringLiteral("SELECT * FROM t_svc_result WHERE") + monthWhere()
                + QStringLiteral(" AND (temp_flg IS NULL OR temp_flg <> ?)");
            params << kFlagEstimateCopy;
        } else {
            sql = QStringLiteral("SELECT * FROM t_monthly_svc_plan WHERE temp_flg=? AND") + monthWhere();
            // The parameters are bound by position: the flag's mark comes before the month's in
            // this statement, but after it in the one for results.
            params.prepend(flag);
        }
        dao::RecordsetPtr rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            // Counted before the row is placed, so hidden rows are included: five rows of which
            // two fit no list return 5, with a message naming 2.
            ++count;
            if (countOnly)
                continue;
            const int i = dayListOfRow(*rs, month, days);
            if (i < 0) {
                qCWarning(lcSchedule).noquote() << "LoadMonthlyPlan" << kOutOfRange << describeMonthRow(*rs);
                ++hidden;
                continue;
            }
            days[i].items << itemFromRow(*rs);
        }
    });
    // One message for the whole load, however many rows are hidden; the log has a line for each.
    if (hidden > 0)
        faults.push_back({ 0, HiddenRowsMessage(hidden), win::vbOKOnly });
    // After an error the count is 0 even if some lists have already been filled, so the caller has
    // to look at faults to tell an error from an empty month.
    return ok ? count : 0;
}

qint32 LoadWeeklyPlan(const ScheduleMonth& month, const QString& tempFlg, const QString& which,
    WeeklyPlan& plan, db::DbFaults& faults)
{
    // Emptied before the query, so an error does not leave the previous plan in the lists.
    plan = WeeklyPlan {};
    int year = month.year;
    int mon = month.month;
    // Anything but "T" reads the month before: 2015/5 becomes 2015/4, and 2015/1 becomes 2014/12.
    if (which != u"T") {
        mon = month.month == 1 ? 12 : month.month - 1;
        year = month.month == 1 ? month.year - 1 : month.year;
    }
    qint32 count = 0;
    int hidden = 0;
    const bool ok = guarded("LoadWeeklyPlan", faults, [&](dao::Database& db) {
        QList<Value> params = monthParams(month.patId, year, mon);
        params.prepend(tempFlg);
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT * FROM t_weekly_svc_plan WHERE temp_flg=? AND") + monthWhere(),
            dao::dbOpenForwardOnly, dao::dbReadOnly, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            ++count;
            const int list = weeklyListOfRow(*rs);
            if (list == kNoWeeklyList) {
                qCWarning(lcSchedule).noquote()
                    << "LoadWeeklyPlan"
                    << (rs->value(QStringLiteral("plan_type")).toString() == u"M" ? kInvalidNull
                                                                                  : kOutOfRange);
                ++hidden;
                continue;
            }
            ScheduleItem item = itemFromRow(*rs);
            // The special marker is negative, so this test has to come before list is used as an
            // index. These rows also carry the two fields that the common copy leaves out.
            if (list == kWeeklySpecial) {
                item.sub[kSubPlanDateCd] = rs->value(QStringLiteral("plan_date_cd")).toString();
                item.sub[kSubPlanDays] = rs->value(QStringLiteral("plan_days")).toString();
                plan.spSrv << item;
            } else {
                plan.week[list] << item;
            }
        }
    });
    if (hidden > 0)
        faults.push_back({ 0, HiddenRowsMessage(hidden), win::vbOKOnly });
    return ok ? count : 0;
}

namespace detail {
// The weekly rows of plan, added on db.
void addWeeklyRows(
    dao::Database& db, const ScheduleMonth& month, const QString& tempFlg, const WeeklyPlan& plan)
{
    addRows(db, QStringLiteral("t_weekly_svc_plan"), [&](dao::Recordset& rs) {
        // Writes one row: the keys shared by the whole plan, then what own sets for this kind of
        // row, then the common fields. own must run between AddNew and Update, or its values would
        // belong to no row.
        auto add = [&](const ScheduleItem& item, const std::function<void()>& own) {
            rs.AddNew();
            rs.setValue(QStringLiteral("svc_y"), month.year);
            rs.setValue(QStringLiteral("svc_m"), month.month);
            rs.setValue(QStringLiteral("pat_id"), month.patId);
            rs.setValue(QStringLiteral("temp_flg"), tempFlg);
            own();
            CopySvcDetailFields(item, rs, svcTypeOf(item));
            rs.Update();
        };
        for (int i = 0; i < kWeekListCount; ++i)
            for (const ScheduleItem& item : plan.week[i])
                add(item, [&] {
                    // Four lists make up one plan type: indexes 0 to 3 store "1", 4 to 7 store
                    // "2", so list 5 is stored as type "2" with view_index 5.
                    rs.setValue(QStringLiteral("plan_type"), QString::number(i / 4 + 1));
                    rs.setValue(QStringLiteral("view_index"), i);
                });
        for (const ScheduleItem& item : plan.spSrv)
            add(item, [&] {
                // No view_index is set for a special; "M" is what brings it back into spSrv on
                // loading.
                rs.setValue(QStringLiteral("plan_type"), QStringLiteral("M"));
                rs.setValue(QStringLiteral("plan_date_cd"), item.sub[kSubPlanDateCd]);
                rs.setValue(QStringLiteral("plan_days"), item.sub[kSubPlanDays]);
            });
    });
}

void deleteMonthRows(dao::Database& db, const ScheduleMonth& month, const MonthDays* shown)
{
    // The stored plan patterns ("A" .. "I") are variants the user keeps beside
    // the month: replacing the month leaves them, so the plan of a pattern
    // never loses its weekly half.
    QStringList letters;
    // Relies on GetPatternLetter answering an empty text past its last letter, which ends the
    // loop.
    for (int i = 0; !GetPatternLetter(i).isEmpty(); ++i)
        letters << u'\'' + GetPatternLetter(i) + u'\'';
    // NULL has to be let in by name: NULL NOT IN (...) is not true in SQL, so rows without a flag
    // would otherwise be left behind.
    const QString notPattern = QStringLiteral(" AND (temp_flg IS NULL OR temp_flg NOT IN (")
        + letters.join(u',') + QStringLiteral("))");
    const QString table = monthTable(month);
    // Starts at the table name so that both SELECT and DELETE can be put in front of it. The
    // pattern condition applies to the plan table only; the weekly rows below are handled with
    // either month table.
    const QString monthRows = table + QStringLiteral(" WHERE") + monthWhere()
        + (table == u"t_monthly_svc_plan" ? notPattern : QString());
    const QString weekRows = QStringLiteral("t_weekly_svc_plan WHERE") + monthWhere() + notPattern;
    // Without day lists there is nothing to judge by, so hidden rows go too; only the patterns are
    // spared.
    if (!shown) {
        db.Execute(QStringLiteral("DELETE FROM ") + monthRows, dao::dbFailOnError, monthParams(month));
        db.Execute(QStringLiteral("DELETE FROM ") + weekRows, dao::dbFailOnError, monthParams(month));
        return;
    }
    // The rows a list shows go, by the loaders' own rule, reading only the
    // columns it looks at. When every row is shown, as a rule, one DELETE
    // takes them (the transaction keeps other writers out between the read
    // and the delete); else they go row by row.
    const auto deleteShown = [&](const QString& rows, const QString& columns,
                                 const std::function<bool(const dao::Recordset&)>& isShown) {
        const QString select = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + rows;
        bool all = true;
        {
            // The inner block closes this recordset before the DELETE runs on the same rows.
            // Reading stops at the first row that is not shown, and a month without rows leaves
            // all true, so its DELETE simply finds nothing.
            dao::RecordsetPtr rs = db.OpenRecordset(select, dao::dbOpenSnapshot, 0, monthParams(month));
            for (; all && !rs->Eof(); rs->MoveNext())
                all = isShown(*rs);
        }
        if (all) {
            db.Execute(QStringLiteral("DELETE FROM ") + rows, dao::dbFailOnError, monthParams(month));
            return;
        }
        // Opened again as a dynaset, because the snapshot above cannot delete and has already
        // moved on.
        dao::RecordsetPtr rs = db.OpenRecordset(select, dao::dbOpenDynaset, 0, monthParams(month));
        for (; !rs->Eof(); rs->MoveNext())
            if (isShown(*rs))
                rs->Delete();
        rs->Close();
    };
    // Zero is a valid list, so a row counts as shown from 0 upwards and -1 marks the hidden ones.
    deleteShown(monthRows, QStringLiteral("view_index, plan_date"),
        [&](const dao::Recordset& row) { return dayListOfRow(row, month, *shown) >= 0; });
    deleteShown(weekRows, QStringLiteral("plan_type, plan_date_cd, plan_days, view_index"),
        [](const dao::Recordset& row) { return weeklyListOfRow(row) != kNoWeeklyList; });
}
}

// Adds rows and removes none: a caller that replaces a plan has to delete the old rows first.
int SaveWeeklyPlan(
    const ScheduleMonth& month, const QString& tempFlg, const WeeklyPlan& plan, db::DbFaults& faults)
{
    const bool ok = guarded("SaveWeeklyPlan", faults, [&](dao::Database& db) {
        dao::Transaction tx(db, "schedule/SaveWeeklyPlan");
        detail::addWeeklyRows(db, month, tempFlg, plan);
        tx.commit();
    });
    return ok ? 0 : -1;
}

int DeleteMonthlyPlan(const ScheduleMonth& month, db::DbFaults& faults)
{
    const bool ok = guarded("DeleteMonthlyPlan", faults, [&](dao::Database& db) {
        // One transaction spans the month table and the weekly table, committed after both have
        // been handled, so the two halves of the plan change together.
        dao::Transaction tx(db, "schedule/DeleteMonthlyPlan");
        detail::deleteMonthRows(db, month);
        tx.commit();
    });
    return ok ? 0 : -1;
}

int DeleteTempSvcPlan(const ScheduleMonth& month, const QString& tempFlg, db::DbFaults& faults)
{
    const bool ok = guarded("DeleteTempSvcPlan", faults, [&](dao::Database& db) {
        dao::Transaction tx(db, "schedule/DeleteTempSvcPlan");
        QList<Value> params = monthParams(month);
        params.prepend(tempFlg);
        db.Execute(QStringLiteral("DELETE FROM t_monthly_svc_plan WHERE temp_flg=? AND") + monthWhere(),
            dao::dbFailOnError, params);
        db.Execute(QStringLiteral("DELETE FROM t_weekly_svc_plan WHERE temp_flg=? AND") + monthWhere(),
            dao::dbFailOnError, params);
        // Takes the month's result rows with any non-empty flag, whatever tempFlg says, so the
        // parameters are the month's alone. Rows with an empty or NULL flag are real results and
        // stay.
        db.Execute(
            QStringLiteral("DELETE FROM t_svc_result WHERE NOT ((temp_flg = '') OR (temp_flg IS NULL)) AND")
                + monthWhere(),
            dao::dbFailOnError, monthParams(month));
        tx.commit();
    });
    return ok ? 0 : -1;
}

QString ListTempPlanPatterns(const ScheduleMonth& month, QStringList& combo, db::DbFaults& faults)
{
    QString first;
    bool found = false;
    guarded("ListTempPlanPatterns", faults, [&](dao::Database& db) {
        for (int index = 0; index <= 9; ++index) {
            const QString letter = GetPatternLetter(index);
            QList<Value> params = monthParams(month);
            params.prepend(letter);
            // Only the presence of a row matters here, so a single column is selected and no row
            // is read.
            dao::RecordsetPtr rs = db.OpenRecordset(
                QStringLiteral("SELECT pat_id FROM t_monthly_svc_plan WHERE temp_flg=? AND") + monthWhere(),
                dao::dbOpenForwardOnly, dao::dbReadOnly, params);
            if (rs->Eof())
                continue;
            // Appended to what combo already holds; the caller clears it if it should start empty.
            combo << PatternEntry(letter);
            if (!found)
                first = letter;
            found = true;
        }
    });
    return first;
}

bool SaveSvcPtn(qint32 patId, ScheduleItem& item, db::DbFaults& faults)
{
    return guarded("SaveSvcPtn", faults, [&](dao::Database& db) {
        // The pattern's text starts with the kind name up to the first "-", which is enough to
        // find the type code. The full text is stored as the pattern's name.
        const QString type = GetSvcTypeCd(GetDelimField(item.text, 1, QStringLiteral("-")), item.sub[1]);
        qint64 recId = 0;
        addRows(db, QStringLiteral("t_svc_ptn"), [&](dao::Recordset& rs) {
            rs.AddNew();
            rs.setValue(QStringLiteral("pat_id"), patId);
            CopySvcDetailFields(item, rs, type);
            rs.setValue(QStringLiteral("svc_ptn_nm"), item.text);
            rs.Update();
            // After Update the recordset does not stand on the new row. Moving to lastModified
            // makes it current, so that the rec_id given by the database can be read.
            rs.setBookmark(rs.lastModified());
            recId = rs.value(QStringLiteral("rec_id")).toInt();
        });
        // The tag joins type and record number, for example 11-42. DeleteSvcPtnById takes its
        // second part as the key, so both must keep this form.
        item.tag = type + u'-' + QString::number(recId);
    });
}

void LoadSvcPtnList(qint32 patId, QList<ScheduleItem>& list, db::DbFaults& faults)
{
    guarded("LoadSvcPtnList", faults, [&](dao::Database& db) {
        // Mode 0 lists the patient's own patterns; any other value lists those of all patients,
        // sorted by name, and patId is then not used.
        const bool own = db::settings().SvcPtnMode == 0;
        dao::RecordsetPtr rs = own
            ? db.OpenRecordset(QStringLiteral("SELECT * FROM t_svc_ptn WHERE pat_id=?"),
                dao::dbOpenForwardOnly, dao::dbReadOnly, { patId })
            : db.OpenRecordset(QStringLiteral("SELECT * FROM t_svc_ptn ORDER BY svc_ptn_nm"),
                dao::dbOpenForwardOnly, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            ScheduleItem item;
            item.text = rs->value(QStringLiteral("svc_ptn_nm")).toString();
            ReadSvcDetailFields(item, *rs);
            // Same form as the tag SaveSvcPtn sets, so a loaded pattern can be deleted just like
            // one saved a moment ago.
            item.tag = rs->value(QStringLiteral("svc_type_cd")).toString() + u'-'
                + rs->value(QStringLiteral("rec_id")).toString();
            list << item;
        }
    });
}

bool DeleteSvcPtnById(const ScheduleItem& item, db::DbFaults& faults)
{
    return guarded("DeleteSvcPtnById", faults, [&](dao::Database& db) {
        // The second part of the tag is the key: 11-42 deletes rec_id 42. A number that does not
        // convert to a whole one becomes 0.
        db.Execute(QStringLiteral("DELETE FROM t_svc_ptn WHERE rec_id=?"), dao::dbFailOnError,
            { WholeNumber<qint64>(Val(GetDelimField(item.tag, 2, QStringLiteral("-")))).value_or(0) });
    });
}

bool DeleteSvcPtnByName(const QString& name, db::DbFaults& faults)
{
    return guarded("DeleteSvcPtnByName", faults, [&](dao::Database& db) {
        // The name is the only condition, so patterns of that name go for every patient, not just
        // for the one on screen.
        db.Execute(QStringLiteral("DELETE FROM t_svc_ptn WHERE svc_ptn_nm=?"), dao::dbFailOnError, { name });
    });
}

} // namespace tvn::schedule
