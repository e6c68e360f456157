#include "db/Schema.h"
#include "db/ShippedMasters.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace tvn::db {

using namespace upgrade;

namespace {

// The columns of every table of the file, names in lower case, read in one
// query: this runs at every start.
using Columns = QHash<QString, QSet<QString>>;

// Calls take(first, second) with the two texts (lower case) of every row
// of a catalogue query of two columns. Throws dao::Error when it fails.
template <class Take> void eachPair(dao::Database& db, const char* sql, Take take)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(st)) != SQLITE_ROW)
            break;
        auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))).toLower();
        };
        take(text(0), text(1));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw dao::Error(dao::errSyntax, QString::fromUtf8(sqlite3_errmsg(db.handle())));
}

Columns presentColumns(dao::Database& db)
{
    Columns out;
    eachPair(db,
        "SELECT m.name, p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type='table'",
        [&](const QString& table, const QString& column) { out[table].insert(column); });
    return out;
}

// "table.column" (lower case) of the first column of every index of the
// file, read in one query.
QSet<QString> indexedColumns(dao::Database& db)
{
    QSet<QString> out;
    eachPair(db,
        "SELECT m.name, i.name FROM sqlite_master m JOIN pragma_index_list(m.name) l "
        "JOIN pragma_index_info(l.name) i WHERE m.type='table' AND i.seqno=0",
        [&](const QString& table, const QString& column) { out.insert(table + u'.' + column); });
    return out;
}

// The units of the service-code master came after the current version: a
// file that has just got the column gets the units of the shipped codes and
// the shipped codes it lacks (the care-plan-support codes).
// A shipped field: its text, or no value when it is empty.
tvn::Value shippedField(const QString& text)
{
    tvn::Value v;
    if (!text.isEmpty())
        v = tvn::Value(text);
    return v;
}

void fillServiceCodeUnits(dao::Database& db)
{
    for (const ShippedTable& shipped : shippedServiceCodeMasters()) {
        if (shipped.table != u"m_svc_cd")
            continue;
        const int code = int(shipped.columns.indexOf(QStringLiteral("svc_cd")));
        const int name = int(shipped.columns.indexOf(QStringLiteral("svc_nm")));
        const int addition = int(shipped.columns.indexOf(QStringLiteral("addition_flg")));
        const int units = int(shipped.columns.indexOf(QStringLiteral("svc_pts")));
        for (const QStringList& row : shipped.rows) {
            db.Execute(QStringLiteral("UPDATE m_svc_cd SET svc_pts=? WHERE svc_cd=?"), dao::dbFailOnError,
                { shippedField(row[units]), row[code] });
            if (db.RecordsAffected() == 0)
                db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm, addition_flg, svc_pts) "
                                          "VALUES (?, ?, ?, ?)"),
                    dao::dbFailOnError,
                    { row[code], row[name], shippedField(row[addition]), shippedField(row[units]) });
        }
    }
}

// The receipt headers were keyed by "id" before they carried the whole
// receipt; the key is "mbid" now. The column is renamed in place, so every
// receipt keeps its number and the counter of the AutoNumber goes on where
// it stood. The table's indexes of today join it.
void renameReceiptKey(dao::Database& db, const TableSpec& spec)
{
    db.Execute(QStringLiteral("ALTER TABLE t_med_bill_header RENAME COLUMN id TO mbid"));
    db.Execute(QStringLiteral("UPDATE tvn_sys_fields SET field_name='mbid' "
                              "WHERE table_name='t_med_bill_header' AND field_name='id'"));
    db.TableDefs().Refresh();
    dao::TableDef table = db.TableDefs()[spec.name];
    for (const IndexSpec& i : spec.indexes) {
        bool present = false;
        for (const dao::Index& have : table.Indexes())
            present = present || have.Name.compare(i.name, Qt::CaseInsensitive) == 0
                || (i.primary && have.Primary);
        if (!present)
            table.Indexes().Append(dao::Index { i.name, i.fields, i.primary, i.unique || i.primary });
    }
}
} // namespace

bool AddMissingTables(DatabasePtr& db, const QString&)
{
    bool added = false;
    Columns present;
    if (!attempt([&] { present = presentColumns(*db); }))
        return false;
    for (const TableSpec& table : currentTables()) {
        const auto have = present.constFind(table.name.toLower());
        if (have == present.constEnd()) {
            // A table that cannot be made is logged; its users then fail with
            // their own message, and the next start tries again.
            attempt([&] {
                createTables(*db, { table });
                added = true;
            });
            continue;
        }
        QSet<QString> columns = *have;
        // The print queue is refilled by every run: a queue without its line
        // number is made anew, since a counter cannot join a table with rows.
        if (table.name == u"w_print_queue" && !columns.contains(QStringLiteral("id"))) {
            attempt([&] {
                db->TableDefs().Delete(table.name);
                createTables(*db, { table });
                added = true;
            });
            continue;
        }
        if (table.name == u"t_med_bill_header" && columns.contains(QStringLiteral("id"))
            && !columns.contains(QStringLiteral("mbid"))) {
            if (attempt([&] { renameReceiptKey(*db, table); })) {
                columns.remove(QStringLiteral("id"));
                columns.insert(QStringLiteral("mbid"));
                added = true;
            }
        }
        for (const ColumnSpec& c : table.columns) {
            // A counter column cannot join a table that has rows.
            if (c.autoIncrement || columns.contains(c.name.toLower()))
                continue;
            attempt([&] {
                db->TableDefs()[table.name].Fields().Append(fieldOf(c));
                added = true;
                if (table.name == u"m_svc_cd" && c.name == u"svc_pts")
                    fillServiceCodeUnits(*db);
            });
        }
    }
    // The document tables of older files lack the indexes by patient (and
    // by plan) that the preparation of a month's row reads through; they
    // join like missing columns. They are not unique, so no data can refuse
    // them. The indexed columns are read in one query; a table's definition
    // is loaded only when an index is missing.
    QSet<QString> indexed;
    if (!attempt([&] { indexed = indexedColumns(*db); }))
        return added;
    for (const TableSpec& table : documentTables()) {
        if (!present.contains(table.name.toLower()))
            continue;
        for (const IndexSpec& i : table.indexes) {
            if (i.primary || i.unique || i.fields.size() != 1
                || indexed.contains(table.name.toLower() + u'.' + i.fields.first().toLower()))
                continue;
            attempt([&] {
                db->TableDefs()[table.name].Indexes().Append(dao::Index { i.name, i.fields, false, false });
                added = true;
            });
        }
    }
    // The views over the tables, made when the file lacks them.
    attempt([&] { createViews(*db); });
    return added;
}

} // namespace tvn::db
