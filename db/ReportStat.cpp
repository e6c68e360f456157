#include "db/ReportStat.h"

#include "db/DbSession.h"
#include "db/Log.h"
#include "platform/dao/Error.h"
#include "platform/types/Value.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <utility>

namespace tvn::db {

namespace {
// Databases of older versions lack some columns of the table.
bool hasField(const dao::Recordset& rs, const QString& name)
{
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

void WriteReportStat(dao::Database& db, const QString& reportType, qint32 patId, const DateTime& ym,
    int state, bool create, ReportStatRecorder* recorder)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM t_report_printed WHERE pat_id=? AND report_type=? AND ym=?"),
        dao::dbOpenDynaset, 0, { Value(patId), Value(reportType), Value(ym.dateOnly()) });
    bool write = true;
    if (rs->Eof()) {
        if (state == -1 || !create) {
            write = false;
        } else {
            rs->AddNew();
            rs->setValue(QStringLiteral("report_type"), reportType);
            rs->setValue(QStringLiteral("pat_id"), Value(patId));
        }
    } else if (state == -1) {
        rs->Delete();
        write = false;
    } else {
        rs->Edit();
    }
    if (write) {
        const Value before = rs->value(QStringLiteral("reported_stat"));
        const auto current = WholeNumber<long long>(Val(before.toString())).value_or(0);
        if (current != 2 && current != 4 && hasField(*rs, QStringLiteral("old_reported_stat")))
            rs->setValue(QStringLiteral("old_reported_stat"), before);
        rs->setValue(QStringLiteral("reported_stat"), Value(state));
        rs->setValue(QStringLiteral("YM"), Value(ym.dateOnly()));
        rs->Update();
        // A row already under way (a run that ended before its question)
        // belongs to this run now: it is settled with what this run wrote.
        if (recorder && (state == 2 || state == 4))
            recorder->add({ reportType, patId, ym.date() });
    }
}

bool HasOldReportStatColumn(dao::Database& db)
{
    // Only a missing column means a database of an older version; any other
    // failure of the probe is the caller's failure.
    try {
        db.OpenRecordset(
            QStringLiteral("SELECT old_reported_stat FROM t_report_printed WHERE 1=0"), dao::dbOpenSnapshot);
        return true;
    } catch (const dao::Error& e) {
        if (e.number() == dao::errTooFewParameters)
            return false;
        throw;
    }
}

void WriteReportStats(
    dao::Database& db, const QList<ReportStatKey>& keys, int state, bool create, ReportStatRecorder* recorder)
{
    Q_ASSERT(state >= 0);
    if (keys.isEmpty())
        return;
    const bool oldColumn = HasOldReportStatColumn(db);
    // The rows of one report type and month, each patient once, in the
    // order of the keys.
    struct Group {
        QString reportType;
        QDate ym;
        QList<qint32> pats;
    };
    QList<Group> groups;
    for (const ReportStatKey& k : keys) {
        auto g = std::find_if(groups.begin(), groups.end(),
            [&](const Group& x) { return x.reportType == k.reportType && x.ym == k.ym; });
        if (g == groups.end()) {
            groups.push_back({ k.reportType, k.ym, {} });
            g = std::prev(groups.end());
        }
        if (!g->pats.contains(k.patId))
            g->pats.push_back(k.patId);
    }
    // As WriteReportStat: a row not under way (2 or 4) keeps the state it
    // came from in old_reported_stat.
    const QString set = oldColumn
        ? QStringLiteral("old_reported_stat=IIf(reported_stat IN ('2','4'), old_reported_stat, "
                         "reported_stat), reported_stat=?")
        : QStringLiteral("reported_stat=?");
    constexpr qsizetype kChunk = 500;
    QHash<QDate, QSet<std::pair<QString, qint32>>> writtenByMonth;
    for (const Group& g : groups) {
        const Value ym(DateTime::fromDate(g.ym).dateOnly());
        for (qsizetype from = 0; from < g.pats.size(); from += kChunk) {
            const QList<qint32> pats = g.pats.mid(from, kChunk);
            QString marks;
            QList<Value> patValues;
            for (const qint32 p : pats) {
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
                patValues << Value(p);
            }
            const QString where
                = QStringLiteral(" WHERE report_type=? AND ym=? AND pat_id IN (") + marks + u')';
            QSet<qint32> existing;
            {
                auto rs = db.OpenRecordset(QStringLiteral("SELECT pat_id FROM t_report_printed") + where,
                    dao::dbOpenForwardOnly, 0, QList<Value> { Value(g.reportType), ym } + patValues);
                for (; !rs->Eof(); rs->MoveNext())
                    existing.insert(qint32(rs->value(0).toInt()));
            }
            if (!existing.isEmpty())
                db.Execute(QStringLiteral("UPDATE t_report_printed SET ") + set + where, dao::dbFailOnError,
                    QList<Value> { Value(state), Value(g.reportType), ym } + patValues);
            QString rows;
            QList<Value> values;
            for (const qint32 p : pats) {
                if (existing.contains(p)) {
                    writtenByMonth[g.ym].insert({ g.reportType, p });
                } else if (create) {
                    rows
                        += rows.isEmpty() ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
                    values << Value(p) << ym << Value(g.reportType) << Value(state);
                    writtenByMonth[g.ym].insert({ g.reportType, p });
                }
            }
            if (!rows.isEmpty())
                db.Execute(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, "
                                          "reported_stat) VALUES ")
                        + rows,
                    dao::dbFailOnError, values);
        }
    }
    // A row already under way (a run that ended before its question)
    // belongs to this run now: it is settled with what this run wrote.
    if (recorder && (state == 2 || state == 4))
        for (const ReportStatKey& k : keys)
            if (writtenByMonth.value(k.ym).contains({ k.reportType, k.patId }))
                recorder->add(k);
}

void ResetReportStats(dao::Database& db, const QStringList& reportTypes, qint32 patId, const DateTime& ym)
{
    if (reportTypes.isEmpty())
        return;
    // Databases of older versions lack old_reported_stat: there each row is
    // written as WriteReportStat writes it.
    if (!HasOldReportStatColumn(db)) {
        for (const QString& type : reportTypes)
            WriteReportStat(db, type, patId, ym, 0, false, nullptr);
        return;
    }
    // What WriteReportStat(db, type, patId, ym, 0, false) does to each row,
    // as one UPDATE of the row by its key (a row that is missing is no
    // write): the row goes to "0", and keeps the state it came from in
    // old_reported_stat unless it stood at 2 or 4 (a run under way, whose
    // state to go back to is kept already). A state is one character (the
    // table's rule), so its number is 2 or 4 exactly when the text is "2" or
    // "4". The month written again by WriteReportStat is the one the row was
    // found by, byte for byte: it is left as it is. One UPDATE a type, and
    // no IN list: SQLite builds a table of its own for a list at every call.
    for (const QString& type : reportTypes)
        db.Execute(
            QStringLiteral("UPDATE t_report_printed SET old_reported_stat = CASE WHEN reported_stat='2' OR "
                           "reported_stat='4' THEN old_reported_stat ELSE reported_stat END, reported_stat=? "
                           "WHERE pat_id=? AND ym=? AND report_type=?"),
            dao::dbFailOnError, { Value(0), Value(patId), Value(ym.dateOnly()), Value(type) });
}

void ReportStatRecorder::add(const ReportStatKey& key)
{
    ReportStatKey k = key;
    k.ym = QDate(k.ym.year(), k.ym.month(), 1);
    if (!seen_.contains(k)) {
        seen_.insert(k);
        moved_.push_back(k);
    }
}

DbFault WriteReportStatAfter(const DbSession& session, const QString& reportType, qint32 patId,
    const DateTime& ym, int state, bool create)
{
    if (!session.ok())
        return session.fault();
    try {
        WriteReportStat(session.db(), reportType, patId, ym, state, create, nullptr);
    } catch (const std::exception& e) {
        const DbFault fault = DbFaultOf(e, session.db());
        qCWarning(lcDb) << "report state" << reportType << patId << "not written:" << fault.message;
        return fault;
    }
    return {};
}

DbFault ReportStatNotWritten(const QString& heading, const DbFault& cause)
{
    DbFault shown(cause.number, heading, win::vbExclamation);
    if (!cause.message.isEmpty())
        shown.message += QStringLiteral("\r\n") + cause.message;
    shown.unit = cause.unit;
    shown.cause = cause.cause;
    return shown;
}

} // namespace tvn::db
