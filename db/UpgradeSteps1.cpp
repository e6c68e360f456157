// Upgrade steps 1.00.02 to 2.00.10: invoice and statement fields, the view
// index of weekly plans, provider flags and bank account, the service-code
// master and the public-expense matrix from the template empty.tvn, and the
// detail and statement fields of 2.00.09 and 2.00.10.

#include "db/MainDatabase.h"
#include "db/Upgrade.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"
#include "platform/win/MsgBox.h"

#include <QDir>
#include <QHash>

namespace tvn::db {

using namespace upgrade;

namespace {
const QString kSvcCdFailed = QStringLiteral("サービスコードテーブルが読み込めませんでした。");

// Adds the field when missing, skipping a failure; true when added.
bool addSkipping(dao::TableDef& table, const dao::Field& field)
{
    // The flag is set only after addIfMissing returns, so a skipped failure reads the same as a
    // field that was already there: false.
    bool added = false;
    attempt([&] { added = addIfMissing(table, field); });
    return added;
}

// True when at least one field was added. A missing table gives false, just like a table that
// already has the fields, so callers can use the result to decide whether to write the version.
bool addFieldsSkipping(dao::Database& db, const QString& tableName, const QList<dao::Field>& fields)
{
    auto table = findTable(db, tableName);
    if (!table)
        return false;
    bool added = false;
    // The |= evaluates its right side every time, so the remaining fields are still tried after
    // one was added or skipped. A short-circuiting || would stop at the first success.
    for (const auto& f : fields)
        added |= addSkipping(*table, f);
    return added;
}

// The rows of a template table, read whole.
struct TableRows {
    // Parallel to each row: the value at position i of a row belongs to names[i].
    QStringList names;
    QList<QList<tvn::Value>> rows;
};

// A template table without rows counts as a missing one: copying it would
// leave the master empty.
TableRows readTemplate(dao::Database& db, const QString& table)
{
    TableRows out;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM ") + table, dao::dbOpenSnapshot);
    for (int i = 0; i < rs->fieldCount(); ++i)
        out.names << rs->fieldName(i);
    for (; !rs->Eof(); rs->MoveNext()) {
        QList<tvn::Value> row;
        row.reserve(out.names.size());
        for (int i = 0; i < out.names.size(); ++i)
            row << rs->value(i);
        out.rows << row;
    }
    // This throws before replaceRows is entered, because the rows are read as its argument. The
    // target table is therefore untouched when the template is empty.
    if (out.rows.isEmpty())
        throw dao::Error(dao::errInputTableNotFound,
            QStringLiteral("テンプレートのテーブル %1 に行がありません。").arg(table));
    return out;
}

// Replaces every row of target with the template rows, field by field by
// name, in one transaction: a failure leaves the old rows as they were.
void replaceRows(dao::Database& db, const QString& target, const TableRows& rows)
{
    dao::Transaction tx(db, "db/replaceRows");
    db.Execute(QStringLiteral("DELETE FROM ") + target);
    auto rs = db.OpenRecordset(target, dao::dbOpenTable);
    for (const auto& row : rows.rows) {
        rs->AddNew();
        // Matching by name lets the two tables order their columns differently. A field of the
        // target that the template lacks is not set here.
        for (int i = 0; i < rows.names.size(); ++i)
            rs->setValue(rows.names[i], row[i]);
        rs->Update();
    }
    rs->Close();
    tx.commit();
}

// The template database beside the program, opened read-only on first use.
class Template {
public:
    dao::Database& db()
    {
        // A step whose masters are current never gets here and so does not need empty.tvn. When
        // both masters are copied, the second copy reuses this connection.
        if (!db_)
            db_ = dao::DBEngine::defaultWorkspace().OpenDatabase(
                QDir(AppPath()).filePath(QStringLiteral("empty.tvn")), false, true);
        return *db_;
    }
    ~Template()
    {
        // Not an attempt(): a destructor must not end the run by throwing.
        if (db_) {
            try {
                db_->Close();
            } catch (const std::exception& e) {
                logSkipped(e, QStringLiteral("closing the template"));
            }
        }
    }

private:
    // Null until db() is first called, which is how the destructor knows whether there is anything
    // to close.
    dao::DatabasePtr db_;
};

// Selects the rows whose view_index still lies one block of four too high. For plan_type '2' these
// are 8 to 11: 9 gives Fix(9 / 4) = 2 and matches. After the shift by 4 it is 5, Fix(5 / 4) = 1,
// and the row no longer matches, so a second run moves nothing. The leading blank lets the text be
// appended to a statement.
const QString kWeeklyPlanRows = QStringLiteral(" WHERE plan_type IN ('1','2','3','4','5','6','7')"
                                               " AND Fix(view_index / 4) = VAL(plan_type)");
}

// Writes no version itself; the calling step combines the results of several tables and writes it
// once.
bool AddInsrFields(dao::Database& db, const QString& table)
{
    return addFieldsSkipping(db, table,
        { textField(QStringLiteral("insr_no"), 8, true), textField(QStringLiteral("insr_nm"), 64, true) });
}

// The names are filled only in the run that creates the field. Later runs find the field and
// return before the fill, so names changed since then are not overwritten from here.
bool AddMedInsrNmField(dao::Database& db)
{
    auto table = findTable(db, QStringLiteral("print_work01"));
    if (!table || table->Fields().contains(QStringLiteral("med_insr_nm")))
        return false;
    // Unlike addSkipping, a failure here is shown to the user; the result is false as for a field
    // that exists.
    try {
        table->Fields().Append(textField(QStringLiteral("med_insr_nm"), 64, true));
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    // The result stays true even when the user cuts the fill short, since it reports the new field
    // and not the names in it.
    FillMedInsrNm(db);
    return true;
}

// Loads the insurer names and the patients' insurer names into memory, then walks print_work01
// once and writes med_insr_nm. The insurer number in f15 decides first, the patient second; a row
// for which neither gives a name is left as it is.
void FillMedInsrNm(dao::Database& db)
{
    // Asks Abort/Retry/Ignore for a failed operation: true to try it again,
    // false to skip it; Abort ends the fill.
    struct Aborted { };
    auto ask = [](const std::exception& e) {
        const int answer = win::MsgBox(QString::number(errorNumber(e)) + u':' + errorDescription(e),
            win::vbCritical | win::vbAbortRetryIgnore);
        // Thrown from inside the handler in withRetry, so it leaves the retry loop and reaches the
        // nearest catch for Aborted. Not being a std::exception, it cannot be mistaken for a
        // failed operation.
        if (answer == win::vbAbort)
            throw Aborted {};
        return answer == win::vbRetry;
    };
    // Runs op until it succeeds or the user gives up on it; false means ignored. A retry starts op
    // from its beginning, so each op must bear being run again after it stopped halfway.
    auto withRetry = [&](auto&& op) {
        for (;;) {
            try {
                op();
                return true;
            } catch (const std::exception& e) {
                if (!ask(e))
                    return false;
            }
        }
    };

    // First insurer name per insurer number; the medical insurer name of
    // each patient.
    QHash<QString, QString> insurerNames;
    // Keyed by pat_id. Should a patient appear twice, the last row read wins, in contrast to the
    // insurers, where the first one does.
    QHash<qint64, QString> patientInsurerNames;
    dao::RecordsetPtr rs;
    try {
        // Ignore on this or either of the next two operations ends the whole fill, since the rows
        // cannot be filled without the lists and the recordset. Nothing has been written at that
        // point.
        if (!withRetry([&] {
                auto insr = db.OpenRecordset(
                    QStringLiteral("SELECT insr_no, insr_nm FROM m_insr"), dao::dbOpenSnapshot);
                for (; !insr->Eof(); insr->MoveNext()) {
                    const tvn::Value no = insr->value(0);
                    // Upper-case keys make the match with f15 independent of case: "ab1" and "AB1"
                    // are one insurer. The contains test keeps the first name and also makes a
                    // retry of the whole read harmless.
                    if (!no.isNull() && !insurerNames.contains(no.toString().toUpper()))
                        insurerNames.insert(no.toString().toUpper(), insr->value(1).toString());
                }
            }))
            return;
        if (!withRetry([&] {
                auto insd = db.OpenRecordset(
                    QStringLiteral("SELECT pat_id, med_insr_nm FROM m_insd"), dao::dbOpenSnapshot);
                for (; !insd->Eof(); insd->MoveNext())
                    patientInsurerNames.insert(insd->value(0).toInt(), insd->value(1).toString());
            }))
            return;
        if (!withRetry([&] { rs = db.OpenRecordset(QStringLiteral("print_work01"), dao::dbOpenTable); }))
            return;
    } catch (const Aborted&) {
        return;
    }

    // The rows are written in one transaction (one sync instead of one per
    // row); what was filled before an Abort is kept.
    dao::Transaction tx(db, "db/FillMedInsrNm");
    try {
        while (!rs->Eof()) {
            // The result is not needed: an ignored row simply keeps its old content and the walk
            // goes on.
            withRetry([&] {
                const tvn::Value f15 = rs->value(QStringLiteral("f15"));
                // An optional instead of an empty string, so that an insurer found with an empty
                // name still counts as found and does not fall through to the patient's name.
                std::optional<QString> name;
                if (!f15.isNull()) {
                    auto it = insurerNames.constFind(f15.toString().toUpper());
                    if (it != insurerNames.constEnd())
                        name = *it;
                }
                // Reached for a null f15 as well as for a number that m_insr does not hold.
                if (!name) {
                    const tvn::Value pat = rs->value(QStringLiteral("pat_id"));
                    if (!pat.isNull()) {
                        auto it = patientInsurerNames.constFind(pat.toInt());
                        if (it != patientInsurerNames.constEnd())
                            name = *it;
                    }
                }
                if (name) {
                    try {
                        rs->Edit();
                        rs->setValue(QStringLiteral("med_insr_nm"), *name);
                        rs->Update();
                    } catch (...) {
                        // The pending edit must be dropped before the error goes on to the retry
                        // question, or the next attempt would call Edit() on a row still being
                        // edited. The mode is tested because the failure may have come from Edit()
                        // itself.
                        if (rs->editMode() != dao::dbEditNone)
                            rs->CancelUpdate();
                        throw;
                    }
                }
            });
            // Outside the retried operation, so Retry works on the same row and Ignore passes on
            // to the next.
            rs->MoveNext();
        }
    } catch (const Aborted&) {
    }
    rs->Close();
    tx.commit();
}

// Shares its version number with UpdateDB_1_00_02b, so the number cannot tell which of the two has
// run. Both look at the fields instead and write the version only after adding one.
bool UpdateDB_1_00_02a(DatabasePtr& db, const QString&)
{
    bool changed = AddInsrFields(*db, QStringLiteral("f09"));
    changed |= AddInsrFields(*db, QStringLiteral("f09kouki"));
    changed |= AddMedInsrNmField(*db);
    if (changed)
        writeVersion(*db, QStringLiteral("1.00.02"));
    return changed;
}

// False covers a missing table, an existing field and a failed append alike; only the last is
// shown to the user.
bool AddJigyoushashimeiField(dao::Database& db, const QString& tableName)
{
    auto table = findTable(db, tableName);
    if (!table || table->Fields().contains(QStringLiteral("jigyoushashimei")))
        return false;
    try {
        table->Fields().Append(textField(QStringLiteral("jigyoushashimei"), 64, true));
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    return true;
}

bool UpdateDB_1_00_02b(DatabasePtr& db, const QString&)
{
    bool changed = false;
    // A table that is missing or already has the field adds nothing to the result and does not
    // stop the others.
    for (const char16_t* table : { u"f10", u"f09", u"f09kouki", u"m_pvd" })
        changed |= AddJigyoushashimeiField(*db, QString::fromUtf16(table));
    if (changed)
        writeVersion(*db, QStringLiteral("1.00.02"));
    return changed;
}

// Writes no version and returns true whether or not rows were moved, even when the table is
// missing. Repeating it is harmless because the row condition excludes rows already shifted.
bool FixWeeklyPlanViewIndex(DatabasePtr& db, const QString&)
{
    if (!hasTable(*db, QStringLiteral("t_weekly_svc_plan")))
        return true;
    attempt([&] {
        // Counting first keeps the status text from appearing when there is nothing to move.
        auto rs
            = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM t_weekly_svc_plan") + kWeeklyPlanRows,
                dao::dbOpenSnapshot, dao::dbReadOnly);
        const bool any = !rs->Eof() && rs->value(0).toInt() > 0;
        rs->Close();
        if (!any)
            return;
        // The hook is optional, so it is tested before the call.
        if (const auto& status = upgradeHooks().showStatus)
            status(QStringLiteral("週間プランのIndexを更新中..."));
        db->Execute(
            QStringLiteral("UPDATE t_weekly_svc_plan SET view_index = view_index - 4") + kWeeklyPlanRows);
    });
    return true;
}

bool UpdateDB_1_00_03(DatabasePtr& db, const QString&)
{
    const bool changed = addFieldsSkipping(*db, QStringLiteral("f05"),
        { longField(QStringLiteral("n01")), textField(QStringLiteral("t15"), 255, true) });
    // One added field is enough to write the version, even if the other was there before or was
    // skipped.
    if (changed)
        writeVersion(*db, QStringLiteral("1.00.03"));
    return changed;
}

bool UpdateDB_1_00_04(DatabasePtr& db, const QString&)
{
    const bool changed
        = addFieldsSkipping(*db, QStringLiteral("print_work01"), { longField(QStringLiteral("pubrate")) });
    if (changed)
        writeVersion(*db, QStringLiteral("1.00.04"));
    return changed;
}

bool SetPvdSvc43Flag(DatabasePtr& db)
{
    // A null flag does not satisfy <> in SQL, so such rows stay null.
    attempt([&] { db->Execute(QStringLiteral("UPDATE m_pvd SET svc43_flg='2' WHERE svc43_flg <> '2'")); });
    return true;
}

bool SetPvdSvc31Flag(DatabasePtr& db)
{
    attempt([&] {
        // There is no test of the old svc31_flg, so null flags are set too and a repeat writes the
        // same value again.
        db->Execute(
            QStringLiteral("UPDATE m_pvd SET svc31_flg='2' WHERE svc13_flg = '2' AND pvd_self_flg = '2'"));
    });
    return true;
}

// Adds the provider fields first, then brings the masters up to date in order: service codes,
// service type 34, expense matrix, provider flag. Unlike the steps that only add fields, it writes
// its version and returns true even when nothing had to change.
bool UpdateDB_2_00_00(DatabasePtr& db, const QString&)
{
    addFieldsSkipping(*db, QStringLiteral("m_pvd"),
        {
            textField(QStringLiteral("bankname"), 50, true),
            textField(QStringLiteral("branchname"), 50, true),
            textField(QStringLiteral("accounttype"), 20, true),
            textField(QStringLiteral("accountnumber"), 20, true),
            textField(QStringLiteral("accountname"), 50, true),
            textField(QStringLiteral("svc13_teikyoutaiseikyouka"), 1, true),
            textField(QStringLiteral("svc13_chuusankantiiki"), 1, true),
        });

    Template templ;
    // Set once a template copy has begun: from then on every failure of the
    // step is reported and ends it without its version.
    bool copying = false;
    try {
        // The service-code master is current when it holds 136101.
        bool svcCdCurrent = true;
        // The table is presumed current, so a missing table or a failed query leads to no copy;
        // only a query that succeeds and finds no 136101 does.
        if (hasTable(*db, QStringLiteral("m_svc_cd")))
            attempt([&] {
                svcCdCurrent = hasRow(*db, QStringLiteral("SELECT * FROM m_svc_cd WHERE svc_cd='136101'"));
            });
        if (!svcCdCurrent) {
            // The copy runs without attempt(), so its exception goes straight to the catch below.
            // The flag makes the later guarded() operations behave the same way.
            copying = true;
            replaceRows(
                *db, QStringLiteral("m_svc_cd"), readTemplate(templ.db(), QStringLiteral("m_svc_cd_200904")));
        }

        auto guarded = [&](auto&& op) {
            if (copying)
                op();
            else
                attempt(op);
        };

        // The row test makes the insert repeatable: once '34' exists, no second row is added.
        guarded([&] {
            if (!hasRow(*db, QStringLiteral("SELECT * FROM m_svc_type_cd WHERE svc_type_cd='34'")))
                db->Execute(QStringLiteral(
                                "INSERT INTO m_svc_type_cd (svc_type_cd, svc_type, svc_class_cd, sort_order) "
                                "VALUES ('34', ?, '3', 13)"),
                    dao::dbFailOnError, { tvn::Value(QStringLiteral("予防居宅療養管理指導")) });
        });

        // True is again the cautious start: if the query fails while failures are still skipped,
        // the matrix is not replaced.
        bool matrixCurrent = true;
        guarded([&] {
            matrixCurrent
                = hasRow(*db, QStringLiteral("SELECT * FROM m_pub_exp_matrix WHERE svc_type_cd='34'"));
        });
        if (!matrixCurrent) {
            copying = true;
            replaceRows(*db, QStringLiteral("m_pub_exp_matrix"),
                readTemplate(templ.db(), QStringLiteral("m_pub_exp_matrix_200904")));
        }

        guarded([&] {
            // The query only decides whether to write. Null flags do not trigger the update, but
            // once it runs it covers every row with pvd_self_flg '2', including those.
            if (hasRow(
                    *db, QStringLiteral("SELECT * FROM m_pvd WHERE pvd_self_flg='2' AND svc31_flg <> '2'")))
                db->Execute(QStringLiteral("UPDATE m_pvd SET svc31_flg='2' WHERE pvd_self_flg='2'"));
        });
    } catch (const std::exception& e) {
        // The user sees only the fixed message; the actual error goes to logSkipped.
        logSkipped(e, QStringLiteral("refreshing the service-code masters"));
        win::MsgBox(kSvcCdFailed, win::vbCritical | win::vbOKOnly);
        return false;
    }
    writeVersion(*db, QStringLiteral("2.00.00"));
    return true;
}

bool UpdateDB_2_00_09(DatabasePtr& db, const QString&)
{
    bool changed = false;
    for (const char16_t* name :
        { u"t_monthly_svc_plan", u"t_svc_ptn", u"t_svc_result", u"t_weekly_svc_plan" }) {
        QList<dao::Field> fields;
        // Gives dtl21 to dtl30, ten fields for each of the four tables.
        for (int n = 21; n <= 30; ++n)
            fields << textField(QStringLiteral("dtl%1").arg(n, 2, 10, QLatin1Char('0')), 255, true);
        changed |= addFieldsSkipping(*db, QString::fromUtf16(name), fields);
    }
    if (changed)
        writeVersion(*db, QStringLiteral("2.00.09"));
    return changed;
}

// Dropping and adding are tracked apart: additions decide the version and the result, drops decide
// the compaction. A run that only drops fields therefore compacts but returns false.
bool UpdateDB_2_00_10(DatabasePtr& db, const QString&)
{
    bool added = false;
    bool dropped = false;
    if (auto table = findTable(*db, QStringLiteral("print_work01"))) {
        for (int n = 95; n <= 110; ++n) {
            const QString name = QStringLiteral("f%1").arg(n);
            if (table->Fields().contains(name))
                dropped |= attempt([&] { table->Fields().Delete(name); });
        }
        // Fetched again so that the additions work with the field list as it is after the drops.
        // The result may be empty, hence the second test.
        if (dropped)
            table = findTable(*db, QStringLiteral("print_work01"));
        if (table) {
            // Four items with five suffixes give twenty fields, from f31001 to f33120.
            // UpdateDB_3_02_01 later drops names of this form.
            for (int item : { 310, 320, 330, 331 })
                for (const char* suffix : { "01", "02", "00", "10", "20" })
                    added |= addSkipping(
                        *table, longField(QStringLiteral("f%1%2").arg(item).arg(QLatin1String(suffix))));
            QStringList texts { QStringLiteral("kijunkokuji2_1"), QStringLiteral("kijunkokuji2_1_1"),
                QStringLiteral("kijunkokuji2_1_2"), QStringLiteral("kijunkokuji2_1_3"),
                QStringLiteral("placedead") };
            // tokki1 to tokki6 only; tokki7 is added by UpdateDB_3_02_01.
            for (int n = 1; n <= 6; ++n)
                texts << QStringLiteral("tokki%1").arg(n);
            for (const QString& name : texts)
                added |= addSkipping(*table, textField(name, 255, true));
        }
    }
    // Done even when print_work01 is missing, as the patient table does not depend on it.
    added |= addFieldsSkipping(*db, QStringLiteral("m_insd"),
        { textField(QStringLiteral("kijunkokuji2_1"), 255, true),
            textField(QStringLiteral("kijunkokuji2_1_1"), 255, true),
            textField(QStringLiteral("kijunkokuji2_1_2"), 255, true),
            textField(QStringLiteral("kijunkokuji2_1_3"), 255, true) });
    if (added)
        writeVersion(*db, QStringLiteral("2.00.10"));
    // After the step's work, so that a kill before or during the compaction
    // finds the step done or not begun.
    if (dropped)
        compact(db);
    return added;
}

} // namespace tvn::db
