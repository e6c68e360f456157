#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tvn::documents {

// One row of a document table as the editors read it: every column by its
// name (compared without regard to case), in the table's order.
class DocumentRow {
public:
    void set(const QString& column, const Value& v);
    // Null for a column the row does not have.
    Value value(const QString& column) const;
    // The column's value as the whole number an option's code is (0 for
    // Null); none for a stored number beyond every whole number, which a
    // damaged row may hold and no option shows.
    std::optional<qint64> code(const QString& column) const;
    bool has(const QString& column) const { return index_.contains(column.toLower()); }
    const QStringList& columns() const { return columns_; }

private:
    QStringList columns_;
    QHash<QString, Value> index_; // lower-case name -> value
};

// The values an editor writes into its row, column by column.
using DocumentValues = QList<std::pair<QString, Value>>;

// The document tables the editors open; anything else is refused before it
// reaches SQL.
bool IsDocumentTable(const QString& table);

// What loading the row of an editor met.
struct DocumentLoad {
    std::optional<DocumentRow> row; // filled when it was read
    bool created = false; // the key had no row: one was added, empty
    db::DbFault fault; // the editor's phase message when it failed
};

// Reads the row whose key_id is key from the table. A key without a row
// gets a new one with that key_id (and empty columns); the editor then
// shows it empty. Faults carry the editor's messages: "SQLが不正です。" and
// the SQL when the row cannot be read, "データを新規作成できませんでした。"
// and the SQL when it cannot be added, "データ読み込みに失敗しました。" when
// the values cannot be taken.
DocumentLoad LoadDocumentRow(dao::Database& db, const QString& table, qint32 key);

// The row of key_id key, read only; nullopt when there is none. Throws
// dao::Error.
std::optional<DocumentRow> ReadDocumentRow(dao::Database& db, const QString& table, qint32 key);

// Writes the values into the row of key_id key in one statement: every
// value or none. Throws dao::Error (the row is then as it was); 3167 when
// the table has no row of that key_id any more.
void SaveDocumentRow(dao::Database& db, const QString& table, qint32 key, const DocumentValues& values);

// Deletes the row of key_id key; a care plan's problem rows (f08sub) whose
// F8_ID is that row's own ID go with it, in one transaction. Throws
// dao::Error (nothing is then deleted).
void DeleteDocumentRow(dao::Database& db, const QString& table, qint32 key);

} // namespace tvn::documents
