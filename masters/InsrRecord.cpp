/*
 * Loads, replaces and deletes insurer rows, with a row stamp guarding each save. A load can hand
 * out the stamp of the row it read, and SaveInsr takes it back and compares it with the row stored
 * at that moment. The caller must therefore keep the stamp and the loaded number together until it
 * saves.
 */
#include "masters/InsrRecord.h"

namespace tvn::masters {

namespace {
Value whenNotBlank(const QString& s)
{
    return s.trimmed().isEmpty() ? Value() : Value(s);
}

// LoadInsr and InsrStamp share this query, and FindInsr selects all columns too, so that stamps
// taken by any of them can be compared.
const QString kSelectInsr = QStringLiteral("SELECT * FROM m_insr WHERE insr_no = ?");

std::optional<InsrRecord> firstInsr(dao::Recordset& rs, db::RowStamp* stamp)
{
    // The stamp is cleared first, so that a search without a result does not leave the previous
    // row's stamp with the caller.
    if (stamp) {
        *stamp = {};
        if (!rs.Eof())
            stamp->addRow(rs);
    }
    if (rs.Eof())
        return std::nullopt;
    return InsrRecord { rs.value(QStringLiteral("insr_no")).toString(),
        rs.value(QStringLiteral("insr_nm")).toString(), rs.value(QStringLiteral("insr_zip_code")).toString(),
        rs.value(QStringLiteral("insr_address")).toString(),
        rs.value(QStringLiteral("insr_tel")).toString() };
}
} // namespace

QString ToHalfWidth(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
        else if (c.unicode() == 0x3000)
            c = u' ';
    }
    return out;
}

QStringList LoadInsrNos(dao::Database& db)
{
    QStringList nos;
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT insr_no FROM m_insr ORDER BY insr_no"), dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        nos << rs->value(0).toString();
    return nos;
}

std::optional<InsrRecord> FindInsr(dao::Database& db, const QString& prefix, db::RowStamp* stamp)
{
    // The lowest number that begins with the prefix, whatever order the rows
    // were stored in; Left keeps wildcard characters literal.
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT * FROM m_insr WHERE Left(insr_no, ?) = ? ORDER BY insr_no"),
            dao::dbOpenSnapshot, 0, { int(prefix.size()), prefix });
    return firstInsr(*rs, stamp);
}

std::optional<InsrRecord> LoadInsr(dao::Database& db, const QString& insrNo, db::RowStamp* stamp)
{
    auto rs = db.OpenRecordset(kSelectInsr, dao::dbOpenSnapshot, 0, { insrNo });
    return firstInsr(*rs, stamp);
}

db::RowStamp InsrStamp(dao::Database& db, const QString& insrNo)
{
    return db::RowStamp::Read(db, kSelectInsr, { insrNo });
}

db::StampCheck SaveInsr(dao::Database& db, const InsrRecord& r, const std::optional<QString>& loadedNo,
    const db::RowStamp& loaded)
{
    dao::Transaction t(db, "masters/SaveInsr");
    // The engine compares the numbers without regard to case.
    const bool sameRow = loadedNo && loadedNo->compare(r.insr_no, Qt::CaseInsensitive) == 0;
    // Read inside the transaction, before the first write. Both refusals below return without a
    // commit and with nothing changed.
    const db::RowStamp stored = InsrStamp(db, r.insr_no);
    // A row deleted since it was loaded also ends here, as its stamp now has no rows.
    if (sameRow && stored != loaded)
        return db::StampCheck::Changed;
    if (!sameRow && stored.rowCount() > 0)
        return db::StampCheck::Taken;
    // Deletes nothing when the number is new. Only the row of the number being saved is replaced;
    // after a change of number the row of loadedNo stays.
    db.Execute(QStringLiteral("DELETE FROM m_insr WHERE insr_no = ?"), dao::dbFailOnError, { r.insr_no });
    db.Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm, insr_zip_code, insr_address, insr_tel) "
                              "VALUES (?, ?, ?, ?, ?)"),
        dao::dbFailOnError,
        { r.insr_no, whenNotBlank(r.insr_nm), whenNotBlank(r.insr_zip_code), whenNotBlank(r.insr_address),
            whenNotBlank(r.insr_tel) });
    t.commit();
    return db::StampCheck::Saved;
}

void DeleteInsr(dao::Database& db, const QString& insrNo)
{
    db.Execute(QStringLiteral("DELETE FROM m_insr WHERE insr_no = ?"), dao::dbFailOnError, { insrNo });
}

} // namespace tvn::masters
