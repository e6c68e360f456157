// Upgrade steps 2.01.00 to 2.01.04: statement dates, the receipt header's
// carry-over mode, and the medical-insurance and public-expense history
// tables seeded from the patient rows.

#include "common/ListDialog.h"
#include "db/Upgrade.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"
#include "platform/win/MsgBox.h"

namespace tvn::db {

using namespace upgrade;

namespace {
dao::Index index(const QString& name, const QStringList& fields, bool primary, bool unique)
{
    dao::Index i = dao::TableDef::CreateIndex(name);
    i.Fields = fields;
    i.Primary = primary;
    i.Unique = unique || primary;
    return i;
}

// Creates a table from its fields and indexes; false when it failed (then
// nothing of it is left).
bool createTable(
    dao::Database& db, const QString& name, const QList<dao::Field>& fields, const QList<dao::Index>& indexes)
{
    bool ok = attempt([&] {
        dao::TableDef def = db.CreateTableDef(name);
        for (const auto& f : fields)
            def.Fields().Append(f);
        for (const auto& i : indexes)
            def.Indexes().Append(i);
        db.TableDefs().Append(def);
    });
    if (!ok && hasTable(db, name))
        attempt([&] { db.TableDefs().Delete(name); });
    return ok;
}

void clearFarFutureEnds(dao::Database& db, const QString& table)
{
    attempt([&] {
        db.Execute(QStringLiteral("UPDATE ") + table
                + QStringLiteral(" SET valid_thru=NULL, valid_from=NULL WHERE valid_thru=?"),
            dao::dbFailOnError, { tvn::Value(farFutureEnd()) });
    });
}

// Widens m_med_ins_hist.med_ins_type from one to two characters through
// a temporary field. The statements depend on each other, so they run in
// one transaction: a failure leaves the field as it was, never dropped
// before its values were saved.
void widenMedInsType(dao::Database& db)
{
    attempt([&] {
        auto table = findTable(db, QStringLiteral("m_med_ins_hist"));
        if (!table || !table->Fields().contains(QStringLiteral("med_ins_type")))
            return;
        const dao::Field& f = table->Fields()[QStringLiteral("med_ins_type")];
        if (f.Type != dao::dbText || f.Size != 1)
            return;
        dao::Transaction tx(db, "db/widenMedInsType");
        table->Fields().Append(textField(QStringLiteral("mit"), 2, true));
        db.Execute(QStringLiteral("UPDATE m_med_ins_hist SET mit = med_ins_type"));
        table->Fields().Delete(QStringLiteral("med_ins_type"));
        table->Fields().Append(textField(QStringLiteral("med_ins_type"), 2, true));
        db.Execute(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_type = mit"));
        table->Fields().Delete(QStringLiteral("mit"));
        tx.commit();
    });
}

// The medical-insurance history, one row per patient with an insurer or
// insured number. The end is the patient's medical-insurance validity
// (med_valid_thru), not the care-level certification's end (valid_thru).
bool createMedInsHist(dao::Database& db)
{
    const bool created = createTable(db, QStringLiteral("m_med_ins_hist"),
        {
            autoNumberField(QStringLiteral("id")),
            required(longField(QStringLiteral("pat_id"))),
            textField(QStringLiteral("med_insr_no"), 10, true),
            textField(QStringLiteral("med_insr_nm"), 32, true),
            textField(QStringLiteral("med_insd_no"), 20, true),
            dateField(QStringLiteral("valid_from")),
            dateField(QStringLiteral("valid_thru")),
            textField(QStringLiteral("med_ins_type"), 2, true),
            longField(QStringLiteral("med_ins_rate")),
            textField(QStringLiteral("ins_self_flg"), 1, true),
        },
        {
            index(QStringLiteral("primarykey"), { QStringLiteral("id") }, true, true),
            index(QStringLiteral("unqkey1"), { QStringLiteral("pat_id"), QStringLiteral("valid_thru") },
                false, true),
        });
    if (!created)
        return false;
    const bool copied = attempt([&] {
        db.Execute(QStringLiteral(
            "INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
            "med_ins_type, med_ins_rate, ins_self_flg, valid_from, valid_thru)"
            " SELECT pat_id, med_insr_no, med_insr_nm, med_insd_no, med_ins_type, med_ins_rate, "
            "ins_self_flg, NULL, med_valid_thru FROM m_insd"
            " WHERE (med_insr_no <> '' OR med_insd_no <> '')"));
    });
    if (!copied) {
        attempt([&] { db.TableDefs().Delete(QStringLiteral("m_med_ins_hist")); });
        return false;
    }
    return true;
}

// The public-expense history: every public expense in use becomes an
// entitlement open at both ends. Without the earlier table there is
// nothing to carry over and the empty table stays.
bool createPubExpHist(dao::Database& db)
{
    const bool created = createTable(db, QStringLiteral("m_pub_exp_hist"),
        {
            autoNumberField(QStringLiteral("rowid")),
            required(longField(QStringLiteral("pat_id"))),
            required(longField(QStringLiteral("pub_exp_no"))),
            textField(QStringLiteral("pub_j_no"), 8, false),
            textField(QStringLiteral("pub_f_no"), 8, false),
            currencyField(QStringLiteral("pat_share")),
            dateField(QStringLiteral("valid_from")),
            dateField(QStringLiteral("valid_thru")),
        },
        {
            index(QStringLiteral("primarykey"), { QStringLiteral("rowid") }, true, true),
            index(QStringLiteral("unqkey1"),
                { QStringLiteral("pat_id"), QStringLiteral("pub_exp_no"), QStringLiteral("valid_from") },
                false, true),
            index(QStringLiteral("unqkey2"),
                { QStringLiteral("pat_id"), QStringLiteral("pub_exp_no"), QStringLiteral("valid_thru") },
                false, true),
        });
    if (!created)
        return false;
    if (!hasTable(db, QStringLiteral("m_insd_pub_exp")))
        return true;
    const bool copied = attempt([&] {
        db.Execute(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_j_no, pub_f_no, "
                                  "pat_share, valid_from, valid_thru)"
                                  " SELECT pat_id, pub_exp_no, pub_j_no, pub_f_no, pat_share, null, null"
                                  " FROM m_insd_pub_exp"
                                  " WHERE pub_exp_flg = '2'"));
    });
    if (!copied) {
        attempt([&] { db.TableDefs().Delete(QStringLiteral("m_pub_exp_hist")); });
        return false;
    }
    return true;
}

}

bool UpdateDB_2_01_00(DatabasePtr& db, const QString&)
{
    auto table = findTable(*db, QStringLiteral("print_work01"));
    if (!table)
        return false;
    const QStringList names { QStringLiteral("f125"), QStringLiteral("f126") };
    bool missing = false;
    for (const QString& n : names)
        missing |= !table->Fields().contains(n);
    if (!missing)
        return false;
    bool added = false;
    for (const QString& n : names)
        attempt([&] { added |= addIfMissing(*table, dateField(n)); });
    if (added)
        writeVersion(*db, QStringLiteral("2.01.00"));
    // The compaction comes after the step's work, so that a kill before or
    // during it finds the step done or not begun.
    compact(db);
    return added;
}

bool UpdateDB_2_01_03b(DatabasePtr& db, const QString&)
{
    struct Entry {
        const char16_t* table;
        const char16_t* field;
        int type;
        bool mustBePresent;
        const char16_t* defaultValue;
    };
    static const Entry entries[] = {
        { u"m_insd", u"ryoushuushofutanritu", dao::dbInteger, false, u"" },
        { u"m_insd", u"ryoushuushokubun", dao::dbText, false, u"" },
        { u"t_med_bill_header", u"kubunhikitugimode", dao::dbInteger, true, u"0" },
    };
    bool added = false;
    // Each drop and each addition asks for a compaction, done once after the
    // step's work so that a kill before or during it finds the step done or
    // not begun.
    bool compacting = false;
    for (const Entry& e : entries) {
        const QString tableName = QString::fromUtf16(e.table);
        const QString fieldName = QString::fromUtf16(e.field);
        auto table = findTable(*db, tableName);
        if (!table)
            continue;
        const bool present = table->Fields().contains(fieldName);
        if (!e.mustBePresent && present) {
            if (attempt([&] { table->Fields().Delete(fieldName); }))
                compacting = true;
        } else if (e.mustBePresent && !present) {
            compacting = true;
            dao::Field f = dao::TableDef::CreateField(fieldName, e.type);
            f.Required = false;
            f.DefaultValue = QString::fromUtf16(e.defaultValue);
            if (attempt([&] { table->Fields().Append(f); })) {
                added = true;
                attempt([&] {
                    db->Execute(QStringLiteral("UPDATE ") + tableName + QStringLiteral(" SET ") + fieldName
                        + u'=' + QString::fromUtf16(e.defaultValue) + QStringLiteral(" WHERE ") + fieldName
                        + QStringLiteral(" IS NULL"));
                });
            }
        }
    }
    if (added)
        writeVersion(*db, QStringLiteral("2.01.03b"));
    if (compacting)
        compact(db);
    return added;
}

void FormatPatList(const QString& patCd, const QString& patNm, QString& list)
{
    list += QStringLiteral("\r\n");
    if (!patCd.isEmpty())
        list += u'(' + patCd + u')';
    list += patNm;
}

bool CheckMedInsHist(dao::Database& db, QString& list)
{
    list.clear();
    bool found = false;
    try {
        auto rs = db.OpenRecordset(
            QStringLiteral(
                "SELECT pat_cd, pat_nm FROM m_insd WHERE pat_id IN ("
                "SELECT pat_id FROM m_med_ins_hist WHERE valid_thru IS NULL GROUP BY pat_id HAVING COUNT(*)>1"
                ") ORDER BY pat_knm"),
            dao::dbOpenSnapshot, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            FormatPatList(rs->value(0).toString(), rs->value(1).toString(), list);
            found = true;
        }
    } catch (const std::exception& e) {
        showError(e, QStringLiteral("医療保険履歴のチェック中にエラーが発生しました。"));
    }
    return found;
}

bool UpdateDB_2_01_04(DatabasePtr& db, const QString&)
{
    bool changed = false;

    if (auto header = findTable(*db, QStringLiteral("t_med_bill_header")))
        attempt(
            [&] { changed |= addIfMissing(*header, textField(QStringLiteral("jikofutan"), 255, false)); });

    if (!hasTable(*db, QStringLiteral("m_med_ins_hist")))
        changed |= createMedInsHist(*db);
    if (hasTable(*db, QStringLiteral("m_med_ins_hist"))) {
        widenMedInsType(*db);
        clearFarFutureEnds(*db, QStringLiteral("m_med_ins_hist"));
    }

    if (!hasTable(*db, QStringLiteral("m_pub_exp_hist")))
        changed |= createPubExpHist(*db);
    else
        clearFarFutureEnds(*db, QStringLiteral("m_pub_exp_hist"));

    if (auto hist = findTable(*db, QStringLiteral("m_pub_exp_hist"))) {
        attempt([&] {
            if (!addIfMissing(*hist, longField(QStringLiteral("rate"))))
                return;
            db->Execute(
                QStringLiteral("UPDATE m_pub_exp_hist SET rate = (SELECT m_pub_exp.rate FROM m_pub_exp"
                               " WHERE m_pub_exp.pub_exp_no = m_pub_exp_hist.pub_exp_no)"
                               " WHERE rate IS NULL AND pub_exp_no IN (SELECT pub_exp_no FROM m_pub_exp)"));
        });
    }

    QString list;
    if (CheckMedInsHist(*db, list))
        changed = true;
    // The version goes with the step's work; the dialog and the receipt
    // offer (another subsystem's work, which may replace the connection)
    // come after the commit. A start killed during them runs the step again,
    // as the steps below "3." run until a later step lifts the version.
    if (changed)
        writeVersion(*db, QStringLiteral("2.01.04"));
    commitStepWork(*db);

    if (!list.isEmpty())
        OpenListDialog(QStringLiteral("履歴確認"),
            QStringLiteral(
                "以下の利用者の医療保険履歴に問題があります。\n利用者基本情報の修正を行ってください。"),
            0, list, true);

    if (const auto& offer = upgradeHooks().offerReceipts)
        offer(db);
    return changed;
}

} // namespace tvn::db
