/*
 * Reads and writes care plans: the plan rows in f08 and their dated lines in f08sub. Loading turns
 * each record into a plain struct, and saving takes the plan's values with three separate lists of
 * line changes, so untouched lines cause no writes. Dates pass between screen text, QDate and
 * database value, with a missing date kept as an empty optional.
 */
#include "documents/CarePlan.h"

#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "platform/types/VbFormat.h"

namespace tvn::documents {

namespace {
const QString kLinePattern = QStringLiteral("ggg ee 年 mm 月 dd 日");
} // namespace

QString PlanLineDateText(const std::optional<QDate>& date)
{
    return date ? FormatWareki(*date, kLinePattern) : QString();
}

// The parser yields a date with a time; any time in the text is dropped.
std::optional<QDate> PlanLineDate(const QString& text)
{
    const std::optional<DateTime> d = vbDateFromText(text);
    if (!d)
        return std::nullopt;
    return d->date();
}

// The columns are read by position, so the SELECT list and the indexes 0 to 4 must change
// together.
QList<CarePlanLine> LoadCarePlanLines(dao::Database& db, qint32 planId)
{
    QList<CarePlanLine> lines;
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT ID, F8_ID, d00, t00, t01 FROM f08sub WHERE F8_ID = ? ORDER BY d00, ID"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { planId });
    for (; !rs->Eof(); rs->MoveNext())
        lines << CarePlanLine { qint32(rs->value(0).toInt()), qint32(rs->value(1).toInt()),
            DbValueToDate(rs->value(2)), rs->value(3).toString(), rs->value(4).toString() };
    return lines;
}

// key finds the plan by key_id, while each line carries its own planId for F8_ID. The two are not
// compared, so the caller must fill planId, also in added lines.
QList<qint32> SaveCarePlan(
    dao::Database& db, qint32 key, const DocumentValues& values, const CarePlanLineChanges& lines)
{
    QList<qint32> ids;
    dao::Transaction tx(db, "documents/SaveCarePlan");
    SaveDocumentRow(db, QStringLiteral("f08"), key, values);
    for (const CarePlanLine& l : lines.changed)
        db.Execute(QStringLiteral("UPDATE f08sub SET F8_ID=?, d00=?, t00=?, t01=? WHERE ID=?"),
            dao::dbFailOnError, { l.planId, DateToDbValue(l.date), l.problem, l.evaluation, l.id });
    if (!lines.added.isEmpty()) {
        // Opened only to append: the condition keeps existing lines out of the recordset.
        dao::RecordsetPtr rs
            = db.OpenRecordset(QStringLiteral("SELECT * FROM f08sub WHERE ID=-1"), dao::dbOpenDynaset);
        for (const CarePlanLine& l : lines.added) {
            rs->AddNew();
            // The new ID is read between AddNew and Update, while the new record is the one being
            // edited; after Update the recordset need not stand on it.
            ids << qint32(rs->value(QStringLiteral("ID")).toInt());
            rs->setValue(QStringLiteral("F8_ID"), l.planId);
            rs->setValue(QStringLiteral("d00"), DateToDbValue(l.date));
            rs->setValue(QStringLiteral("t00"), l.problem);
            rs->setValue(QStringLiteral("t01"), l.evaluation);
            rs->Update();
        }
    }
    for (qint32 id : lines.deleted)
        db.Execute(QStringLiteral("DELETE FROM f08sub WHERE ID=?"), dao::dbFailOnError, { id });
    // An exception thrown before this point leaves the transaction uncommitted.
    tx.commit();
    return ids;
}

// Plans sharing a date collapse into one entry: keys 5 and 9 with the same d01 give key 9. Plans
// without a date form one group of their own.
QList<PlanVersion> LoadPlanHistory(dao::Database& db, qint32 patId)
{
    QList<PlanVersion> out;
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT MAX(key_id) AS kid, d01 FROM f08 WHERE pat_id=? GROUP BY d01 ORDER BY d01 DESC"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { patId });
    for (; !rs->Eof(); rs->MoveNext())
        out << PlanVersion { qint32(rs->value(0).toInt()), DbValueToDate(rs->value(1)) };
    return out;
}

} // namespace tvn::documents
