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

    dao::DatabasePtr conn_;
};

} // namespace tvn::test
