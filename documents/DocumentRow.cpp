/*
 * Loads, reads, saves and deletes one row of a document table, found by its key_id. The table name
 * is spliced into the SQL text, so each operation passes it through requireTable before a
 * statement runs, while keys and values travel as parameters. LoadDocumentRow turns failures into
 * a DbFault for the editor to show; the read, save and delete functions let the exception through
 * to their caller.
 */
#include "documents/DocumentRow.h"

#include <stdexcept>

namespace tvn::documents {

namespace {
const QString kLoadSql = QStringLiteral("SELECT * FROM %1 WHERE key_id = ?");

void requireTable(const QString& table)
{
    if (!IsDocumentTable(table))
        throw dao::Error(dao::errInputTableNotFound, QStringLiteral("文書の表ではありません: ") + table);
}

DocumentRow rowOf(const dao::Recordset& rs)
{
    DocumentRow row;
    for (int i = 0; i < rs.fieldCount(); ++i)
        row.set(rs.fieldName(i), rs.value(i));
    return row;
}

// The phase's message as the heading, the cause (the engine's refusal:
// for a busy file who has it open) on the next line.
db::DbFault phaseFault(const QString& message, const std::exception& cause)
{
    const db::DbFault c = db::DbFaultOf(cause);
    // A cause without a number of its own (0) is reported as errEngine.
    return db::DbFault(c.number ? c.number : dao::errEngine, message + QStringLiteral("\r\n") + c.message,
        win::vbOKOnly, QStringLiteral("メッセージ"));
}
} // namespace

void DocumentRow::set(const QString& column, const Value& v)
{
    // The lower-case name is the key, the first spelling is what columns() keeps: T01 followed by
    // t01 leaves one column T01 holding the second value.
    const QString key = column.toLower();
    if (!index_.contains(key))
        columns_ << column;
    index_.insert(key, v);
}

Value DocumentRow::value(const QString& column) const
{
    return index_.value(column.toLower());
}

std::optional<qint64> DocumentRow::code(const QString& column) const
{
    try {
        return value(column).toInt();
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

bool IsDocumentTable(const QString& table)
{
    // The match is exact and case-sensitive: F05 is refused, although column names ignore case.
    for (const char* t : { "f04b", "f05", "f06", "f07", "f08" })
        if (table == QLatin1String(t))
            return true;
    return false;
}

DocumentLoad LoadDocumentRow(dao::Database& db, const QString& table, qint32 key)
{
    DocumentLoad load;
    const QString sql = kLoadSql.arg(table);
    const QString shownSql = QStringLiteral("SELECT * FROM %1 WHERE key_id = %2").arg(table).arg(key);
    dao::RecordsetPtr rs;
    try {
        // Checked inside the try, so a refused table reaches the editor as a fault like a failed
        // query does; sql is already built but has not run.
        requireTable(table);
        rs = db.OpenRecordset(sql, dao::dbOpenDynaset, 0, { key });
    } catch (const std::exception& e) {
        load.fault = phaseFault(QStringLiteral("SQLが不正です。\r\nSQL:") + shownSql, e);
        return load;
    }
    try {
        if (rs->Eof()) {
            rs->AddNew();
            rs->setValue(QStringLiteral("key_id"), key);
            rs->Update();
            load.created = true;
            // Opened again after the insert, so that rowOf reads the row as the database stored
            // it; a read-only snapshot is enough, as nothing more is written.
            rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, { key });
        }
    } catch (const std::exception& e) {
        load.fault = phaseFault(QStringLiteral("データを新規作成できませんでした。\r\n") + shownSql, e);
        return load;
    }
    try {
        load.row = rowOf(*rs);
    } catch (const std::exception& e) {
        load.fault = phaseFault(QStringLiteral("データ読み込みに失敗しました。"), e);
    }
    return load;
}

std::optional<DocumentRow> ReadDocumentRow(dao::Database& db, const QString& table, qint32 key)
{
    requireTable(table);
    dao::RecordsetPtr rs
        = db.OpenRecordset(kLoadSql.arg(table), dao::dbOpenSnapshot, dao::dbReadOnly, { key });
    if (rs->Eof())
        return std::nullopt;
    return rowOf(*rs);
}

void SaveDocumentRow(dao::Database& db, const QString& table, qint32 key, const DocumentValues& values)
{
    requireTable(table);
    QStringList sets;
    QList<Value> params;
    const dao::TableDef def = db.TableDefs()[table];
    for (const auto& [column, value] : values) {
        // Column names come from the editors' layouts; one the table lacks
        // is refused, never spliced in.
        if (!def.Fields().contains(column))
            throw dao::Error(dao::errItemNotFound, QStringLiteral("項目がありません: ") + column);
        // The table's own spelling goes into the statement. Name and value are appended in the
        // same turn, which keeps placeholders and params in step: t00=?,t01=? takes two values,
        // then the key.
        sets << def.Fields()[column].Name + QStringLiteral("=?");
        params << value;
    }
    if (sets.isEmpty())
        sets << QStringLiteral("key_id=key_id"); // nothing to write: only whether the row is there
    params << key;
    db.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE key_id=?").arg(table, sets.join(u',')),
        dao::dbFailOnError, params);
    // The row went while the editor had it open (the whole import, or
    // another computer's editor of the same row closing without a save):
    // nothing was written, and the save must not count as done.
    if (db.RecordsAffected() == 0)
        throw dao::Error(dao::errRecordDeleted,
            QStringLiteral("この文書はデータベースにもうありません（ほかのコンピューターで削除されたか、"
                           "取り込みで置き換えられました）。入力した内容は画面に残っています。"));
}

void DeleteDocumentRow(dao::Database& db, const QString& table, qint32 key)
{
    requireTable(table);
    dao::Transaction tx(db, "documents/DeleteDocumentRow");
    // The problem rows go first: the subquery finds their F8_ID through the f08 row, which the
    // next statement removes.
    if (table == u"f08")
        db.Execute(QStringLiteral("DELETE FROM f08sub WHERE F8_ID IN (SELECT ID FROM f08 WHERE key_id=?)"),
            dao::dbFailOnError, { key });
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE key_id=?").arg(table), dao::dbFailOnError, { key });
    tx.commit();
}

} // namespace tvn::documents
