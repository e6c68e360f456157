// Upgrade steps 3.00.00 to 3.02.11: provider fields, the statement and
// invoice item tables, the restructuring of the medical statement table,
// document fields, instruction periods of the patient row and the
// public-expense kinds of 2012 and 2015. All but 3.02.11 decide by the
// content of the database, so each must find its work done on a current file.

#include "db/Upgrade.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

#include <QDate>

namespace tvn::db {

using namespace upgrade;

namespace {
// Creates a table with one primary index; true when created.
bool createKeyedTable(dao::Database& db, const QString& name, const QList<dao::Field>& fields,
    const QString& indexName, const QStringList& key)
{
    // Call this only for a table that does not exist yet. If the append failed on an existing one,
    // the cleanup below would delete that table, so the callers test hasTable first.
    const bool ok = attempt([&] {
        dao::TableDef def = db.CreateTableDef(name);
        for (const auto& f : fields)
            def.Fields().Append(f);
        dao::Index pk = dao::TableDef::CreateIndex(indexName);
        pk.Fields = key;
        pk.Primary = true;
        pk.Unique = true;
        def.Indexes().Append(pk);
        db.TableDefs().Append(def);
    });
    // Removes whatever a failed creation left behind. Otherwise the hasTable test of the next run
    // would take the remnant for a finished table.
    if (!ok && hasTable(db, name))
        attempt([&] { db.TableDefs().Delete(name); });
    return ok;
}

// Adds a text or memo field with the empty text allowed, or gives an
// existing one that permission; true when either was done.
bool addOrAllowZeroLength(dao::TableDef& table, const dao::Field& field)
{
    // Set only after the operation has succeeded, so a skipped failure returns false.
    bool changed = false;
    attempt([&] {
        // An existing field is judged by its zero-length permission alone; its type and size are
        // not compared with the wanted ones. A new field gets the permission from the definition
        // passed in, so callers must build it with that set.
        if (!table.Fields().contains(field.Name)) {
            table.Fields().Append(field);
            changed = true;
        } else if (!table.Fields()[field.Name].AllowZeroLength) {
            table.Fields().setAllowZeroLength(field.Name, true);
            changed = true;
        }
    });
    return changed;
}

// The values are bound by position, so each call must pass ten in exactly this column order. The
// kind added by UpdateDB_3_00_00, for example, ends with rate 100, sort order 317 and its two
// validity dates.
const QString kInsertKind = QStringLiteral("INSERT INTO m_pub_exp (ins_type, pub_exp_no, pub_exp_kouban, "
                                           "law_no, pub_exp_nm, pub_exp_snm, rate, sort_order, "
                                           "valid_start, valid_end) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Links a public-expense kind to one service type; a kind valid for several types needs one row
// for each.
const QString kInsertMatrix
    = QStringLiteral("INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) VALUES (?, ?, ?)");

// "F" or "f" followed by five characters that form a number.
bool isItemFieldName(const QString& name)
{
    // "f31001" passes because "31001" is a number; "f95" fails on its length and "tokki7" on its
    // first letter. The length test comes first, which also keeps at(0) from being called on an
    // empty name.
    if (name.size() != 6 || name.at(0).toUpper() != u'F')
        return false;
    bool ok = false;
    name.mid(1).toDouble(&ok);
    return ok;
}
}

// Each part tests for its own result before acting, so a step that was interrupted picks up just
// what is lacking. On a current database nothing is written and the result is false.
bool UpdateDB_3_00_00(DatabasePtr& db, const QString&)
{
    bool changed = false;
    std::optional<dao::TableDef> pvd;
    // pvd stays empty when both fields exist, and the whole provider part is then passed over.
    if (lacksAnyField(*db, QStringLiteral("m_pvd"),
            { QStringLiteral("area_type_old"), QStringLiteral("svc13_douitutatemono") }))
        pvd = findTable(*db, QStringLiteral("m_pvd"));
    if (pvd) {
        if (!pvd->Fields().contains(QStringLiteral("area_type_old"))) {
            if (attempt(
                    [&] { pvd->Fields().Append(textField(QStringLiteral("area_type_old"), 1, false)); })) {
                changed = true;
                // The old area type is saved only in the run that creates the field. Copying again
                // later would overwrite the saved values with whatever area_type holds by then.
                attempt([&] { db->Execute(QStringLiteral("UPDATE m_pvd SET area_type_old = area_type")); });
            }
        }
        attempt([&] {
            changed |= addIfMissing(*pvd, textField(QStringLiteral("svc13_douitutatemono"), 1, false));
        });
    }

    // The two-part key allows one itemvalue for each pair of id and itemid.
    if (!hasTable(*db, QStringLiteral("med_meisai")))
        changed |= createKeyedTable(*db, QStringLiteral("med_meisai"),
            { required(longField(QStringLiteral("id"))), required(longField(QStringLiteral("itemid"))),
                currencyField(QStringLiteral("itemvalue")) },
            QStringLiteral("pk_med_meisai"), { QStringLiteral("id"), QStringLiteral("itemid") });

    if (hasTable(*db, QStringLiteral("m_pub_exp"))) {
        // The kind and its matrix row are tested and inserted separately, so a database holding
        // only one of them gets the other. The return leaves just the lambda, not the step.
        attempt([&] {
            if (hasRow(*db,
                    QStringLiteral("SELECT * FROM m_pub_exp WHERE ins_type = '2' AND pub_exp_no = 6201")))
                return;
            db->Execute(kInsertKind, dao::dbFailOnError,
                { QStringLiteral("2"), 6201, QStringLiteral("15"), QStringLiteral("62"),
                    QStringLiteral("B型肝炎"), QStringLiteral("B型肝炎"), 100, 317,
                    DateValue(QDate(2012, 4, 1)), DateValue(QDate(9999, 12, 31)) });
            // Reached only when the insert went through, as dbFailOnError turns a failure into an
            // exception.
            changed = true;
        });
        attempt([&] {
            if (hasRow(*db,
                    QStringLiteral("SELECT * FROM m_pub_exp_matrix WHERE ins_type='2' AND pub_exp_no=6201 "
                                   "AND svc_type_cd='00'")))
                return;
            db->Execute(
                kInsertMatrix, dao::dbFailOnError, { QStringLiteral("2"), 6201, QStringLiteral("00") });
            changed = true;
        });
    }

    if (changed)
        writeVersion(*db, QStringLiteral("3.00.00"));
    return changed;
}

// Covers four independent places, each tested by itself; a missing table is passed over and does
// not hold up the rest.
bool UpdateDB_3_01_00(DatabasePtr& db, const QString&)
{
    bool changed = false;
    if (auto sub = findTable(*db, QStringLiteral("f08sub")))
        changed |= addOrAllowZeroLength(*sub, memoField(QStringLiteral("t01"), true));
    if (lacksAnyField(*db, QStringLiteral("m_insd"), { QStringLiteral("kougakuryouyouhi") }))
        if (auto insd = findTable(*db, QStringLiteral("m_insd")))
            attempt(
                [&] { changed |= addIfMissing(*insd, currencyField(QStringLiteral("kougakuryouyouhi"))); });
    if (lacksAnyField(*db, QStringLiteral("t_med_bill_header"), { QStringLiteral("meisaishoid") }))
        if (auto header = findTable(*db, QStringLiteral("t_med_bill_header")))
            attempt([&] { changed |= addIfMissing(*header, longField(QStringLiteral("meisaishoid"))); });
    // The key allows one nvalue for each pair of f10id and nid.
    if (!hasTable(*db, QStringLiteral("f10meisai")))
        changed |= createKeyedTable(*db, QStringLiteral("f10meisai"),
            { required(longField(QStringLiteral("f10id"))), required(longField(QStringLiteral("nid"))),
                currencyField(QStringLiteral("nvalue")) },
            QStringLiteral("f10meisai_pk"), { QStringLiteral("f10id"), QStringLiteral("nid") });
    if (changed)
        writeVersion(*db, QStringLiteral("3.01.00"));
    return changed;
}

// Clears old item fields out of print_work01, adds the new ones, then extends the two document
// tables. The order matters for f127 to f134, where a text field must go before a date field can
// take its name.
bool UpdateDB_3_02_01(DatabasePtr& db, const QString&)
{
    bool changed = false;
    bool dropped = false;
    if (auto table = findTable(*db, QStringLiteral("print_work01"))) {
        // The names are collected first and dropped afterwards, so the loop over the fields does
        // not change the list it is walking.
        QStringList drop;
        for (const dao::Field& f : table->Fields())
            if (isItemFieldName(f.Name))
                drop << f.Name;
        // f31 to f70 are three characters long, so isItemFieldName never matches them and no name
        // enters the list twice.
        for (int n = 31; n <= 70; ++n) {
            const QString name = QStringLiteral("f%1").arg(n);
            if (table->Fields().contains(name))
                drop << name;
        }
        // The table is fetched anew for each drop, so the presence test sees the field list left
        // by the previous one.
        for (const QString& name : drop) {
            table = findTable(*db, QStringLiteral("print_work01"));
            if (table && table->Fields().contains(name))
                dropped |= attempt([&] { table->Fields().Delete(name); });
        }
        // A drop alone counts as a change here and lifts the version, unlike in UpdateDB_2_00_10.
        changed |= dropped;

        table = findTable(*db, QStringLiteral("print_work01"));
        if (table) {
            changed |= addOrAllowZeroLength(*table, textField(QStringLiteral("tokki7"), 255, true));
            // UpdateDB_2_00_10 drops f95 together with the fields up to f110; here the name comes
            // back as a text field.
            changed |= addOrAllowZeroLength(*table, textField(QStringLiteral("f95"), 255, true));
            for (int n = 127; n <= 134; ++n) {
                const QString name = QStringLiteral("f%1").arg(n);
                // Only a text field is removed, and its values go with it. A field that is already
                // a date is kept, and if the removal is skipped, addIfMissing finds the name taken
                // and changes nothing. These drops do not ask for a compaction.
                attempt([&] {
                    if (table->Fields().contains(name) && table->Fields()[name].Type == dao::dbText)
                        table->Fields().Delete(name);
                });
                attempt([&] { changed |= addIfMissing(*table, dateField(name)); });
            }
        }
    }

    // Adds memo fields with two-digit numbers, so 7 becomes t07, and then o20. It reports through
    // the captured changed flag and does nothing when the table has all of them.
    auto documentFields = [&](const QString& tableName, int from, int to) {
        QStringList names;
        for (int n = from; n <= to; ++n)
            names << QStringLiteral("t%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!lacksAnyField(*db, tableName, names + QStringList { QStringLiteral("o20") }))
            return;
        auto table = findTable(*db, tableName);
        if (!table)
            return;
        for (const QString& name : names)
            attempt([&] { changed |= addIfMissing(*table, memoField(name, true)); });
        // No size given: the engine's default size for text.
        attempt([&] { changed |= addIfMissing(*table, textField(QStringLiteral("o20"), 0, true)); });
    };
    // f08 gets t07 to t09 and f07 gets t09 to t12, each together with o20.
    documentFields(QStringLiteral("f08"), 7, 9);
    documentFields(QStringLiteral("f07"), 9, 12);

    if (changed)
        writeVersion(*db, QStringLiteral("3.02.01"));
    // After the step's work, so that a kill before or during the compaction
    // finds the step done or not begun.
    if (dropped)
        compact(db);
    return changed;
}

bool UpdateDB_3_02_05(DatabasePtr& db, const QString&)
{
    bool changed = false;
    const QStringList names { QStringLiteral("command_start_m"), QStringLiteral("command_end_m"),
        QStringLiteral("sp_command_start_m"), QStringLiteral("sp_command_end_m"),
        QStringLiteral("sp_command_start2_m"), QStringLiteral("sp_command_end2_m") };
    // All six fields present means the work is done; the version is then left alone.
    if (!lacksAnyField(*db, QStringLiteral("m_insd"), names))
        return false;
    if (auto insd = findTable(*db, QStringLiteral("m_insd"))) {
        for (const QString& name : names)
            attempt([&] { changed |= addIfMissing(*insd, dateField(name)); });
    }
    if (changed)
        writeVersion(*db, QStringLiteral("3.02.05"));
    return changed;
}

// Kind 5401 alone shows whether the step has run. While it is missing the whole step runs, and
// once it exists none of the statements below are repeated.
bool UpdateDB_3_02_10(DatabasePtr& db, const QString&)
{
    if (!hasTable(*db, QStringLiteral("m_pub_exp")))
        return false;
    bool missing = false;
    // A failed query ends the step as well: without a clear answer, nothing is inserted.
    if (!attempt([&] {
            missing = !hasRow(*db, QStringLiteral("SELECT * FROM m_pub_exp WHERE pub_exp_no = 5401"));
        })
        || !missing)
        return false;

    const QString name = QStringLiteral("難病医療");
    // Each statement has its own attempt, so a skipped failure costs only that statement and the
    // others are still tried.
    attempt([&] {
        db->Execute(kInsertKind, dao::dbFailOnError,
            { QStringLiteral("1"), 5401, QStringLiteral("54"), QStringLiteral("54"), name, name, 100, 65,
                DateValue(QDate(2015, 1, 1)), DateValue(QDate(9999, 12, 31)) });
    });
    attempt([&] {
        db->Execute(kInsertKind, dao::dbFailOnError,
            { QStringLiteral("2"), 5402, QStringLiteral("54"), QStringLiteral("54"), name, name, 80, 293,
                DateValue(QDate(2015, 1, 1)), DateValue(QDate(9999, 12, 31)) });
    });
    // Moves three existing kinds in the sort order; 6201, inserted by UpdateDB_3_00_00 with 317,
    // goes to 313. A kind that is not in the table matches no row.
    for (const auto& [kind, order] : { std::pair { 5103, 295 }, { 3801, 297 }, { 6201, 313 } })
        attempt([&, kind = kind, order = order] {
            db->Execute(QStringLiteral("UPDATE m_pub_exp SET sort_order = ? WHERE pub_exp_no = ?"),
                dao::dbFailOnError, { order, kind });
        });
    // Kind 5401 with ins_type 1 gets four service types, 5402 with ins_type 2 only '00'. The
    // init-captures give the lambda its own copies, because structured bindings cannot be captured
    // by a plain default capture before C++20.
    for (const auto& [insType, kind, svcType] : { std::tuple { "1", 5401, "13" }, { "1", 5401, "31" },
             { "1", 5401, "34" }, { "1", 5401, "63" }, { "2", 5402, "00" } })
        attempt([&, insType = insType, kind = kind, svcType = svcType] {
            db->Execute(kInsertMatrix, dao::dbFailOnError,
                { QString::fromLatin1(insType), kind, QString::fromLatin1(svcType) });
        });
    // The version and the true result do not depend on how many of the statements above were
    // skipped.
    writeVersion(*db, QStringLiteral("3.02.10"));
    return true;
}

// Goes by the stored version because the rate itself does not show whether the step has run. A
// rate changed after the step is thus not set back to 80 once the version has reached 3.02.11.
bool UpdateDB_3_02_11(DatabasePtr& db, const QString& stored)
{
    if (!versionBelow(stored, QStringLiteral("3.02.11")) || !hasTable(*db, QStringLiteral("m_pub_exp")))
        return false;
    try {
        // No kind 5201 in the table means no row is updated, and the version is still written. On
        // an error it is not, so the stored version stays below 3.02.11 and the update can be
        // tried again.
        db->Execute(QStringLiteral("UPDATE m_pub_exp SET rate = 80 WHERE pub_exp_no IN (5201)"));
    } catch (const std::exception&) {
        win::MsgBox(QStringLiteral("DBが開けませんでした。"), win::vbCritical | win::vbOKOnly);
        return false;
    }
    writeVersion(*db, QStringLiteral("3.02.11"));
    return true;
}

} // namespace tvn::db
