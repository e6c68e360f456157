#pragma once

#include "platform/dao/Dao.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::db {

// A fingerprint of stored rows: what a screen loaded, compared again inside
// its save's transaction, so a save never overwrites what another PC stored
// in between. It holds a SHA-256 of each row over the columns' names and
// each value's kind and text, sorted, so the rows' order does not count
// (tables without a key return their rows in no fixed order). A stamp of no
// rows stands for "not stored", which a new record expects.
class RowStamp {
public:
    RowStamp() = default;

    // Adds the current row of rs: the values of `columns`, or of every
    // column of the recordset when columns is empty. A missing column reads
    // as null.
    void addRow(const dao::Recordset& rs, const QStringList& columns = {});
    // The stamp of every row of sql (a SELECT with its parameters).
    static RowStamp Read(dao::Database& db, const QString& sql, const QList<tvn::Value>& params = {},
        const QStringList& columns = {});

    // Adds the rows of another stamp (of another table, say).
    void add(const RowStamp& other);

    int rowCount() const { return int(rows_.size()); }
    bool operator==(const RowStamp&) const = default;

private:
    QList<QByteArray> rows_; // sorted
};

// What a save from a screen found inside its transaction before writing.
// Changed: the stored rows are no longer those the screen loaded (another
// PC saved or deleted them); Taken: a new record's key has been stored
// meanwhile. Nothing is written in both cases.
enum class StampCheck { Saved, Changed, Taken };

} // namespace tvn::db
