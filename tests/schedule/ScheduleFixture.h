#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleItem.h"
#include "tests/support/DbTest.h"

#include <ostream>

namespace tvn::schedule {

inline void PrintTo(const ScheduleItem& item, std::ostream* os)
{
    *os << item.text.toStdString() << " [";
    for (int k = 1; k <= ScheduleItem::SubItemCount; ++k)
        *os << item.sub[k].toStdString() << (k < ScheduleItem::SubItemCount ? "|" : "");
    *os << "] tag=" << item.tag.toStdString();
}

} // namespace tvn::schedule

namespace tvn::test {

using schedule::ScheduleItem;
using win::ScriptedMessages;

inline QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// An item of kind text whose detail values and times tell it apart: every
// kept SubItem holds tag and its number, start and end time are times, the
// provider a number.
inline ScheduleItem scheduleItem(const QString& text, const QString& tag)
{
    ScheduleItem item;
    item.text = text;
    for (int k = 1; k <= ScheduleItem::SubItemCount; ++k)
        if (k < 9 || k > 13)
            item.sub[k] = tag + QString::number(k);
    item.sub[schedule::kSubStartTime] = QStringLiteral("9:30");
    item.sub[schedule::kSubEndTime] = QStringLiteral("10:30");
    item.sub[schedule::kSubPvdNo] = QStringLiteral("1310000001");
    return item;
}

// A month calendar whose day 1 stands in list first: the lists before it
// and after the last day are headed " ".
inline schedule::MonthDays calendar(int year, int month, int first)
{
    schedule::MonthDays days;
    const int count = QDate(year, month, 1).daysInMonth();
    for (int i = 0; i < schedule::kNoDayList; ++i)
        days[i].header
            = (i >= first && i < first + count) ? QString::number(i - first + 1) : QStringLiteral(" ");
    days[schedule::kNoDayList].header = QStringLiteral("日指定なし");
    return days;
}

// The database through a connection of the test's own.
class ScheduleTest : public DbTest {
protected:
    dao::Database& conn()
    {
        if (!conn_)
            conn_ = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        return *conn_;
    }
    void TearDown() override
    {
        if (conn_)
            conn_->Close();
    }

    // The values of one column over the rows sql selects, as texts ("<null>" for null).
    QStringList column(const QString& sql, const QList<Value>& params = {})
    {
        QStringList out;
        dao::RecordsetPtr rs = conn().OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, params);
        for (; !rs->Eof(); rs->MoveNext())
            out << (rs->value(0).isNull() ? QStringLiteral("<null>") : rs->value(0).toString());
        return out;
    }
    qint64 count(const QString& sql, const QList<Value>& params = {})
    {
        return column(sql, params).value(0).toLongLong();
    }

    // The report states of a patient and month as "type=state", sorted.
    QStringList reportStates(qint32 patId, int year, int month)
    {
        QStringList out
            = column(QStringLiteral("SELECT report_type & '=' & reported_stat FROM t_report_printed "
                                    "WHERE pat_id=? AND ym=?"),
                { patId, DateTime::fromDate(QDate(year, month, 1)) });
        out.sort();
        return out;
    }
    void addReportState(qint32 patId, int year, int month, const QString& type, const QString& state)
    {
        conn().Execute(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) "
                                      "VALUES (?, ?, ?, ?)"),
            dao::dbFailOnError, { patId, DateTime::fromDate(QDate(year, month, 1)), type, state });
    }

    // An office with the given flag columns set to "2" (every other flag "1").
    void addOffice(const QString& no, const QString& name, const QStringList& flags)
    {
        conn().Execute(
            QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, svc11_flg, svc12_flg, svc13_flg, "
                           "svc00_flg, svc14_flg, svc15_flg, svc16_flg, svc17_flg, svc21_flg, svc22_flg, "
                           "svc23_flg, svc31_flg, sp_area_flg) VALUES (?, ?, '1', '1', '1', '1', '1', "
                           "'1', '1', '1', '1', '1', '1', '1', '1')"),
            dao::dbFailOnError, { no, name });
        for (const QString& flag : flags) // column names from the test's own list
            conn().Execute(QStringLiteral("UPDATE m_pvd SET ") + flag + QStringLiteral("='2' WHERE pvd_no=?"),
                dao::dbFailOnError, { no });
    }

    // A patient row; listed "1" or hidden "2". Answers pat_id.
    qint32 addPatient(const QString& cd, const QString& name, const QString& kana,
        const QString& listed = "1", const QString& insdNo = {})
    {
        conn().Execute(
            QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, hidden_pat, insd_no) "
                           "VALUES (?, ?, ?, '1', ?, ?)"),
            dao::dbFailOnError, { cd, name, kana, listed, insdNo.isEmpty() ? Value() : Value(insdNo) });
        return qint32(count(QStringLiteral("SELECT MAX(pat_id) FROM m_insd")));
    }
    // A decided care level from..thru (open-ended without thru).
    void addCareLevel(qint32 patId, const QString& level, const QDate& from, const QDate& thru = {})
    {
        conn().Execute(
            QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                           "apply_date, change_apply) VALUES (?, ?, ?, ?, ?, '3')"),
            dao::dbFailOnError,
            { patId, level, DateTime::fromDate(from),
                thru.isValid() ? Value(DateTime::fromDate(thru)) : Value(), DateTime::fromDate(from) });
    }

    dao::DatabasePtr conn_;
};

} // namespace tvn::test
