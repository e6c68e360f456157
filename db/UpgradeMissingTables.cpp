#include "db/Schema.h"
#include "db/ShippedMasters.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"

#include <QSet>
#include <sqlite3.h>

namespace tvn::db {

using namespace upgrade;

namespace {

// The first column of each index of the table (lower case), read from the
// table's own index list.
QSet<QString> indexedColumns(dao::Database& db, const QString& table)
{
    QSet<QString> out;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(),
        "SELECT i.name FROM pragma_index_list(?1) l JOIN pragma_index_info(l.name) i WHERE i.seqno=0", -1,
        &st, nullptr);
    const QByteArray t = table.toUtf8();
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_STATIC);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(st)) != SQLITE_ROW)
            break;
        out.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw dao::Error(dao::errSyntax, QString::fromUtf8(sqlite3_errmsg(db.handle())));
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
    for (const TableSpec& table : currentTables()) {
        if (!tableExists(*db, table.name)) {
            // A table that cannot be made is logged; its users then fail with
            // their own message, and the next start tries again.
            attempt([&] {
                createTables(*db, { table });
                added = true;
            });
            continue;
        }
        // The print queue is refilled by every run: a queue without its line
        // number is made anew, since a counter cannot join a table with rows.
        if (table.name == u"w_print_queue" && !fieldExists(*db, table.name, QStringLiteral("id"))) {
            attempt([&] {
                db->TableDefs().Delete(table.name);
                createTables(*db, { table });
                added = true;
            });
            continue;
        }
        if (table.name == u"t_med_bill_header" && fieldExists(*db, table.name, QStringLiteral("id"))
            && !fieldExists(*db, table.name, QStringLiteral("mbid"))) {
            if (attempt([&] { renameReceiptKey(*db, table); }))
                added = true;
        }
        for (const ColumnSpec& c : table.columns) {
            // A counter column cannot join a table that has rows.
            if (c.autoIncrement || fieldExists(*db, table.name, c.name))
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
    // them. The indexed columns of a table are read from its index list; its
    // definition is loaded only when an index is missing.
    for (const TableSpec& table : documentTables()) {
        if (!tableExists(*db, table.name))
            continue;
        QSet<QString> indexed;
        if (!attempt([&] { indexed = indexedColumns(*db, table.name); }))
            return added;
        for (const IndexSpec& i : table.indexes) {
            if (i.primary || i.unique || i.fields.size() != 1 || indexed.contains(i.fields.first().toLower()))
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
