#include "db/ReportStat.h"

#include "db/SvcCdConnection.h"
#include "platform/types/Value.h"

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
    }
}

void SetReportStat(const QString& reportType, qint32 patId, const DateTime& ym, int state, bool create)
{
    if (OpenSvcCdDB(QString()) != 0) {
        CloseSvcCdDB(QString());
        return;
    }
    try {
        WriteReportStat(*SvcCdDB, reportType, patId, ym, state, create);
    } catch (const dao::Error&) {
        // Callers go on whatever happens; the shared use still ends below.
    }
    CloseSvcCdDB(QString());
}

} // namespace tvn::db
