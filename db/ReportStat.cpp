#include "db/ReportStat.h"

#include "db/DbSession.h"
#include "db/Log.h"
#include "platform/types/Value.h"

namespace tvn::db {

namespace {
ReportStatRecorder* currentRecorder = nullptr;

// Databases of older versions lack some columns of the table.
bool hasField(const dao::Recordset& rs, const QString& name)
{
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
}

void WriteReportStat(
    dao::Database& db, const QString& reportType, qint32 patId, const DateTime& ym, int state, bool create)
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
        const auto current = static_cast<long long>(Val(before.toString()));
        if (current != 2 && current != 4 && hasField(*rs, QStringLiteral("old_reported_stat")))
            rs->setValue(QStringLiteral("old_reported_stat"), before);
        rs->setValue(QStringLiteral("reported_stat"), Value(state));
        rs->setValue(QStringLiteral("YM"), Value(ym.dateOnly()));
        rs->Update();
        // A row already under way (a run that ended before its question)
        // belongs to this run now: it is settled with what this run wrote.
        if (currentRecorder && (state == 2 || state == 4))
            currentRecorder->add({ reportType, patId, ym.date() });
    }
}

void ResetReportStats(dao::Database& db, const QStringList& reportTypes, qint32 patId, const DateTime& ym)
{
    if (reportTypes.isEmpty())
        return;
    // Databases of older versions lack old_reported_stat: there each row is
    // written as WriteReportStat writes it.
    try {
        db.OpenRecordset(
            QStringLiteral("SELECT old_reported_stat FROM t_report_printed WHERE 1=0"), dao::dbOpenSnapshot);
    } catch (const dao::Error&) {
        for (const QString& type : reportTypes)
            WriteReportStat(db, type, patId, ym, 0, false);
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

ReportStatRecorder::ReportStatRecorder()
    : outer_(currentRecorder)
{
    currentRecorder = this;
}

ReportStatRecorder::~ReportStatRecorder()
{
    currentRecorder = outer_;
}

void ReportStatRecorder::add(const ReportStatKey& key)
{
    ReportStatKey k = key;
    k.ym = QDate(k.ym.year(), k.ym.month(), 1);
    if (!moved_.contains(k))
        moved_.push_back(k);
}

void SetReportStat(const QString& reportType, qint32 patId, const DateTime& ym, int state, bool create)
{
    const DbSession session = DbSession::Claim(QString());
    if (!session.ok()) {
        qCWarning(lcDb) << "SetReportStat: opening the database failed:" << session.fault().message;
        return;
    }
    try {
        WriteReportStat(session.db(), reportType, patId, ym, state, create);
    } catch (const dao::Error& e) {
        // Callers go on whatever happens.
        qCWarning(lcDb) << "SetReportStat:" << reportType << patId << "failed:" << e.description();
    }
}

} // namespace tvn::db
