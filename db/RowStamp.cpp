/*
 * Hashes each row column by column and keeps the digests sorted, whether they come from one query
 * through Read or from stamps merged by add, so that two stamps compare equal when they hold the
 * same rows.
 */
#include "db/RowStamp.h"

#include <QCryptographicHash>

#include <algorithm>

namespace tvn::db {

namespace {
void addText(QCryptographicHash& h, const QString& s)
{
    const QByteArray bytes = s.toUtf8();
    // The byte length goes in ahead of the bytes, so that "ab" then "c" and "a" then "bc" give
    // different digests.
    const qint64 size = bytes.size();
    h.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    h.addData(bytes);
}
} // namespace

void RowStamp::addRow(const dao::Recordset& rs, const QStringList& columns)
{
    QStringList names = columns;
    if (names.isEmpty())
        for (int i = 0; i < rs.fieldCount(); ++i)
            names << rs.fieldName(i);
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& name : names) {
        addText(h, name.toLower());
        const int i = rs.fieldIndex(name);
        const Value v = i < 0 ? Value() : rs.value(i);
        const char kind = char(v.kind());
        h.addData(QByteArrayView(&kind, 1));
        addText(h, v.toString());
    }
    const QByteArray row = h.result();
    // Equal rows stay as separate entries, so a duplicate added or removed changes the stamp.
    rows_.insert(std::lower_bound(rows_.begin(), rows_.end(), row), row);
}

void RowStamp::add(const RowStamp& other)
{
    rows_ += other.rows_;
    std::sort(rows_.begin(), rows_.end());
}

RowStamp RowStamp::Read(
    dao::Database& db, const QString& sql, const QList<tvn::Value>& params, const QStringList& columns)
{
    RowStamp stamp;
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, params);
    for (; !rs->Eof(); rs->MoveNext())
        stamp.addRow(*rs, columns);
    rs->Close();
    return stamp;
}

} // namespace tvn::db
