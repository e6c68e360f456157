/*
 * Reads the lists a document chooser is filled from: own offices, patients and the recipients
 * named before. Each function steps once through a forward-only, read-only recordset and hands
 * back a plain list. The functions share no state and need no order of calls.
 */
#include "documents/ChooserSearch.h"

#include "documents/DocumentKinds.h"

#include <QSet>

namespace tvn::documents {

QList<OwnOffice> LoadProviders(dao::Database& db, int reportType)
{
    const QString sql = reportType == kDocGuidance
        ? QStringLiteral("SELECT pvd_no, pvd_nm FROM m_pvd WHERE pvd_self_flg='2' AND svc31_flg='2'")
        : QStringLiteral("SELECT pvd_no, pvd_nm FROM m_pvd WHERE pvd_self_flg='2' AND svc00_flg='2'");
    dao::RecordsetPtr rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly);
    QList<OwnOffice> out;
    for (; !rs->Eof(); rs->MoveNext())
        out << OwnOffice { rs->value(0).toString(), rs->value(1).toString() };
    return out;
}

QList<masters::PatListRow> SearchDocumentPatients(
    dao::Database& db, const masters::PatSearch& search, const QString& recipient)
{
    QList<masters::PatListRow> rows = masters::SearchPatients(db, search);
    if (recipient.isEmpty())
        return rows;
    // The recipient is tested outside the subquery, after the highest id per patient is chosen. A
    // patient with id 3 naming A and id 8 naming B is therefore found for B and not for A.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT jt1.pat_id FROM f05 AS jt1 INNER JOIN (SELECT pat_id, MAX(id) AS max_id FROM f05 "
            "GROUP BY pat_id) AS jt2 ON jt1.pat_id = jt2.pat_id AND jt1.id = jt2.max_id WHERE "
            "jt1.t14 = ?"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { recipient });
    QSet<qint32> named;
    for (; !rs->Eof(); rs->MoveNext())
        named.insert(qint32(rs->value(0).toInt()));
    // Filtering the finished list keeps the order the patient search gave it.
    rows.removeIf([&](const masters::PatListRow& r) { return !named.contains(r.patId); });
    return rows;
}

QStringList LoadRecipients(dao::Database& db)
{
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT t14 FROM f05 WHERE t14 IS NOT NULL AND t14 <> '' GROUP BY t14 ORDER BY t14, "
                       "COUNT(*) DESC"),
        dao::dbOpenForwardOnly, dao::dbReadOnly);
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext())
        out << rs->value(0).toString();
    return out;
}

} // namespace tvn::documents
