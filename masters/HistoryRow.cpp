/*
 * Adds or updates one history row through a recordset and returns its id.
 */
#include "masters/HistoryRow.h"

namespace tvn::masters {

qint32 WriteHistoryRow(dao::Database& db, const QString& table, qint32 patId, qint32 id, bool isAdd,
    const std::function<void(dao::Recordset&)>& fill)
{
    // The table is one of the fixed names of the callers.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE pat_id = ? AND id = ?").arg(table),
        dao::dbOpenDynaset, 0, { patId, isAdd ? -1 : id });
    // An id that no longer exists for this patient turns the update into an add.
    const bool add = isAdd || rs->Eof();
    if (add) {
        rs->AddNew();
        rs->setValue(QStringLiteral("pat_id"), patId);
    } else {
        rs->Edit();
    }
    fill(*rs);
    rs->Update();
    // After Update the recordset does not stand on the added row, so it must move there before the
    // id is read.
    if (add)
        rs->setBookmark(rs->lastModified());
    const auto written = qint32(rs->value(QStringLiteral("id")).toInt());
    rs->Close();
    return written;
}

} // namespace tvn::masters
