// Upgrade steps 4.00.00 to 5.00.07: planners and rates of the care-level
// history, document keys, the doctor's-instruction history, statement and
// patient fields, public-expense short names, and the document and invoice
// fields of 4.09.07 to 5.00.07. Each tests the stored version.

#include "db/Upgrade.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"
#include "platform/win/MsgBox.h"

#include <QSet>

namespace tvn::db {

using namespace upgrade;

namespace {
// Statement by statement, remembering whether any failed.
struct Work {
    // Set only once a statement has altered a definition. UpdateDB_4_00_00 reads it to decide
    // whether the planners must be copied; the other users of Work look at failed alone.
    bool changed = false;
    // Nothing resets it, so one failed statement is enough to make the step return before its
    // commit and its version.
    bool failed = false;
    // attempt() gives each call a savepoint of its own, so a failed statement takes back only its
    // own writes and the following ones still run and are logged in turn. A RunEnds is no
    // std::exception: it passes through here without setting failed.
    template <class F> void run(F&& f)
    {
        if (!attempt(std::forward<F>(f)))
            failed = true;
    }
};

// A text field that must allow the empty text: added when missing, else
// given the permission (and, with optional, made not required).
void ensureText(
    Work& w, dao::TableDef& table, const QString& name, int size, bool allowZeroLength, bool optional)
{
    w.run([&] {
        if (!table.Fields().contains(name)) {
            table.Fields().Append(textField(name, size, allowZeroLength));
            w.changed = true;
            return;
        }
        const dao::Field& f = table.Fields()[name];
        // Both needs are settled before either setter runs. An existing field gets the permission
        // whatever allowZeroLength says, because that argument shapes only a field added here; an
        // existing field also keeps its size.
        const bool needAzl = !f.AllowZeroLength;
        const bool needOptional = optional && f.Required;
        if (needAzl)
            table.Fields().setAllowZeroLength(name, true);
        if (needOptional)
            table.Fields().setRequired(name, false);
        // Reached only when neither setter threw, so changed never stands for an alteration that
        // the savepoint has taken back.
        w.changed |= needAzl || needOptional;
    });
}

// A Long field added when missing, or made not required.
void ensureOptionalLong(Work& w, dao::TableDef& table, const QString& name)
{
    w.run([&] {
        if (!table.Fields().contains(name)) {
            table.Fields().Append(longField(name));
            w.changed = true;
        } else if (table.Fields()[name].Required) {
            // longField already builds fields with Required off, so only a field that was there
            // before needs this.
            table.Fields().setRequired(name, false);
            w.changed = true;
        }
    });
}

// A field that exists under the name is left exactly as it is, even when its size, default or
// permission differs from the one given. Use ensureText or ensureOptionalLong where an old field
// has to be adjusted.
void addMissing(Work& w, dao::TableDef& table, const dao::Field& field)
{
    w.run([&] { w.changed |= addIfMissing(table, field); });
}

// The planner fields of 4.00.00 and 4.00.07; the later step also allows
// the empty text in the provider fields it adds.
void plannerFields(Work& w, dao::Database& db, bool allowZeroLength)
{
    // A table that findTable does not return is passed over without counting as a failure, so the
    // step can still commit and write its version.
    if (auto pvd = findTable(db, QStringLiteral("m_pvd"))) {
        addMissing(w, *pvd, textField(QStringLiteral("pref_no"), 2, allowZeroLength));
        addMissing(w, *pvd, textField(QStringLiteral("svc13_kangotaiseikyouka"), 1, allowZeroLength));
    }
    if (auto hist = findTable(db, QStringLiteral("m_nurs_stat_hist"))) {
        // For the planner fields the empty text is allowed in both steps. What allowZeroLength
        // decides here is the last argument: 4.00.00 passes false and leaves Required alone on an
        // existing field, 4.00.07 passes true and switches it off.
        ensureText(w, *hist, QStringLiteral("planner"), 1, true, allowZeroLength);
        ensureText(w, *hist, QStringLiteral("planner_no"), 10, true, allowZeroLength);
        ensureText(w, *hist, QStringLiteral("planner_nm"), 128, true, allowZeroLength);
        ensureOptionalLong(w, *hist, QStringLiteral("ins_rate"));
    }
}
}

bool UpdateDB_4_00_00(DatabasePtr& db, const QString& stored)
{
    if (!versionBelow(stored, QStringLiteral("4.00.00")))
        return false;
    // The fields and the copy of the planners form one piece of work: after
    // a failure nothing of it stays and no version is written, so that the
    // next start does all of it again.
    Work w;
    dao::Transaction tx(*db, "db/UpdateDB_4_00_00");
    plannerFields(w, *db, false);
    // When every field was already in place the copy is skipped, but the version is still written.
    // The copy needs both tables, since it reads m_insd and writes m_nurs_stat_hist.
    if (w.changed && hasTable(*db, QStringLiteral("m_nurs_stat_hist"))
        && hasTable(*db, QStringLiteral("m_insd"))) {
        // The care-level rows without any planner take the patient's planner
        // and rate.
        w.run([&] {
            // The three planner fields must all be empty; a row with just a name keeps everything
            // it has. A row that qualifies gets its ins_rate replaced as well, even when one is
            // set. The last condition matters: for a row whose patient is not in m_insd the
            // subqueries would find nothing and set the rate to NULL.
            db->Execute(QStringLiteral(
                "UPDATE m_nurs_stat_hist SET"
                " planner = (SELECT m2.planner FROM m_insd m2 WHERE m2.pat_id = m_nurs_stat_hist.pat_id),"
                " planner_no = (SELECT m2.planner_no FROM m_insd m2 WHERE m2.pat_id = "
                "m_nurs_stat_hist.pat_id),"
                " planner_nm = (SELECT m2.planner_nm FROM m_insd m2 WHERE m2.pat_id = "
                "m_nurs_stat_hist.pat_id),"
                " ins_rate = (SELECT m2.ins_rate FROM m_insd m2 WHERE m2.pat_id = m_nurs_stat_hist.pat_id)"
                " WHERE (planner IS NULL OR planner='') AND (planner_no IS NULL OR planner_no='')"
                " AND (planner_nm IS NULL OR planner_nm='')"
                " AND pat_id IN (SELECT pat_id FROM m_insd)"));
        });
    }
    if (w.failed)
        return false;
    // The commit comes before the version, so a commit that throws leaves no version written for
    // work that was lost.
    tx.commit();
    writeVersion(*db, QStringLiteral("4.00.00"));
    return true;
}

bool UpdateDB_4_00_01a(DatabasePtr& db, const QString& stored)
{
    if (!versionBelow(stored, QStringLiteral("4.00.01a")))
        return false;
    // Unlike the steps built on attempt(), the first error here ends the whole loop: the remaining
    // tables are not handled, the user sees the message and no version is written.
    try {
        for (const char16_t* name : { u"f04b", u"f05", u"f06", u"f07", u"f08", u"f08sub" }) {
            const QString table = QString::fromUtf16(name);
            if (!hasTable(*db, table))
                continue;
            // f08sub is left out of the key copy only; its numbering is moved below like that of
            // the others. The condition spares rows whose key already equals the id.
            if (table != QLatin1String("f08sub"))
                db->Execute(QStringLiteral("UPDATE ") + table
                    + QStringLiteral(" SET key_id = id WHERE key_id <> id"));
            tvn::Value max;
            {
                // The inner block closes the recordset before the insert and delete below write to
                // the same table.
                auto rs = db->OpenRecordset(
                    QStringLiteral("SELECT MAX(id) FROM ") + table, dao::dbOpenSnapshot, dao::dbReadOnly);
                if (!rs->Eof())
                    max = rs->value(0);
            }
            // MAX over an empty table still returns one row, holding NULL. With no id to get past,
            // such a table is skipped.
            if (max.isNull())
                continue;
            // A row with the next id, added and deleted again, moves the
            // automatic numbering above every existing id.
            const qint64 next = max.toInt() + 1;
            // With a highest id of 41, row 42 is inserted and then removed. Both statements use
            // dbFailOnError, so a refusal reaches the catch below instead of passing unnoticed.
            db->Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (id) VALUES (?)"),
                dao::dbFailOnError, { next });
            db->Execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"),
                dao::dbFailOnError, { next });
        }
    } catch (const std::exception& e) {
        showError(e, QStringLiteral("ＤＢ更新中にエラーが発生しました。"));
        return false;
    }
    writeVersion(*db, QStringLiteral("4.00.01a"));
    return true;
}

// Returns the field names in pairs, start before end, and MakeSijishoHist relies on that order.
// Types 1 and 3 have two pairs, types 0 and 2 one. An unknown type gives an empty list, for which
// the caller's loop does nothing.
QStringList ReadSijishoFields(int histType)
{
    switch (histType) {
    case 0:
        return { QStringLiteral("command_start"), QStringLiteral("command_end") };
    case 1:
        return { QStringLiteral("sp_command_start"), QStringLiteral("sp_command_end"),
            QStringLiteral("sp_command_start2"), QStringLiteral("sp_command_end2") };
    case 2:
        return { QStringLiteral("command_start_m"), QStringLiteral("command_end_m") };
    case 3:
        return { QStringLiteral("sp_command_start_m"), QStringLiteral("sp_command_end_m"),
            QStringLiteral("sp_command_start2_m"), QStringLiteral("sp_command_end2_m") };
    default:
        return {};
    }
}

// Seeds the history from the date fields of m_insd. A negative patId takes every patient, any
// other value just that one. Patients who already have a history row of any type are skipped
// entirely, so a repeated call does not duplicate their rows. One patient yields at most six rows:
// one each for types 0 and 2, two each for types 1 and 3.
void MakeSijishoHist(qint64 patId, dao::Database& db)
{
    QSet<qint64> withHistory;
    {
        // Read in full before the first insert, so rows written during this call do not influence
        // which patients are skipped.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT DISTINCT pat_id FROM m_med_sijisho_hist"),
            dao::dbOpenSnapshot, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext())
            withHistory.insert(rs->value(0).toInt());
    }
    auto patients = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_insd ORDER BY pat_id"), dao::dbOpenSnapshot, dao::dbReadOnly);
    const QString insert = QStringLiteral(
        "INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) VALUES (?, ?, ?, ?)");
    // One transaction for the whole seeding; the rows written before a
    // failure are kept, as they would be row by row.
    dao::Transaction tx(db, "db/MakeSijishoHist");
    try {
        for (; !patients->Eof(); patients->MoveNext()) {
            const qint64 id = patients->value(QStringLiteral("pat_id")).toInt();
            if ((patId >= 0 && id != patId) || withHistory.contains(id))
                continue;
            for (int type = 0; type <= 3; ++type) {
                const QStringList fields = ReadSijishoFields(type);
                // Steps through the pairs. For type 1, i = 0 takes sp_command_start with
                // sp_command_end, and i = 2 takes sp_command_start2 with sp_command_end2. The test
                // on i + 1 keeps a list of odd length from being read past its end.
                for (int i = 0; i + 1 < fields.size(); i += 2) {
                    const tvn::Value from = patients->value(fields[i]);
                    const tvn::Value thru = patients->value(fields[i + 1]);
                    // A period needs both dates; one with only a start or only an end is not
                    // carried over.
                    if (!from.isNull() && !thru.isNull())
                        db.Execute(insert, dao::dbFailOnError, { id, type, from, thru });
                }
            }
        }
    } catch (...) {
        tx.commit();
        // The commit does not hide the error: the caller still receives it and decides how to
        // report it.
        throw;
    }
    tx.commit();
}

// Returns true, and writes the version, only when the table or a print_work01 field was added;
// seeded rows do not count. While the stored version stays below 4.00.02 the step runs again,
// which the tests for existing tables, fields and history rows allow.
bool UpdateDB_4_00_02(DatabasePtr& db, const QString& stored)
{
    if (!versionBelow(stored, QStringLiteral("4.00.02")))
        return false;
    bool changed = false;
    if (!hasTable(*db, QStringLiteral("m_med_sijisho_hist"))) {
        try {
            dao::TableDef def = db->CreateTableDef(QStringLiteral("m_med_sijisho_hist"));
            def.Fields().Append(required(autoNumberField(QStringLiteral("sh_id"))));
            // A Long, as in every other table: patient numbers above 32767
            // must fit.
            def.Fields().Append(required(longField(QStringLiteral("pat_id"))));
            def.Fields().Append(required(integerField(QStringLiteral("hist_type"))));
            def.Fields().Append(dateField(QStringLiteral("valid_from")));
            def.Fields().Append(dateField(QStringLiteral("valid_thru")));
            dao::Index pk = dao::TableDef::CreateIndex(QStringLiteral("pk_m_med_sijisho_hist"));
            pk.Fields = QStringList { QStringLiteral("sh_id") };
            pk.Primary = true;
            pk.Unique = true;
            def.Indexes().Append(pk);
            // The table comes into being here, with its fields and primary key already in the
            // definition. An error in any line before this one therefore leaves no half-built
            // table.
            db->TableDefs().Append(def);
            changed = true;
        } catch (const std::exception& e) {
            showError(e, QStringLiteral("ＤＢ更新中にエラーが発生しました。(4.00.02)"));
            return false;
        }
    }
    if (auto table = findTable(*db, QStringLiteral("print_work01")))
        for (int n = 135; n <= 138; ++n)
            attempt([&] { changed |= addIfMissing(*table, dateField(QStringLiteral("f%1").arg(n))); });
    // Runs also when the history table existed before this step. A failure is logged by attempt()
    // and does not keep the version from being written.
    if (hasTable(*db, QStringLiteral("m_insd")))
        attempt([&] { MakeSijishoHist(-1, *db); });
    if (changed)
        writeVersion(*db, QStringLiteral("4.00.02"));
    return changed;
}

bool UpdateDB_4_00_07(DatabasePtr& db, const QString& stored)
{
    if (!versionBelow(stored, QStringLiteral("4.00.07")))
        return false;
    Work w;
    dao::Transaction tx(*db, "db/UpdateDB_4_00_07");
    // With true, existing planner fields lose Required. The m_pvd fields that 4.00.00 already
    // added stay as they are, because addMissing does not touch existing fields. No planners are
    // copied in this step.
    plannerFields(w, *db, true);
    if (w.failed)
        return false;
    tx.commit();
    writeVersion(*db, QStringLiteral("4.00.07"));
    return true;
}

bool UpdateDB_4_01_00(DatabasePtr& db, const QString& stored)
{
    if (!versionBelow(stored, QStringLiteral("4.01.00")))
        return false;
    Work w;
    dao::Transaction tx(*db, "db/UpdateDB_4_01_00");
    if (auto table = findTable(*db, QStringLiteral("print_work01"))) {
        // The default text carries its own double quotes, as DAO expects for a text field. In
        // print_work01 the default is the text 1, whereas the same two fields in m_insd default to
        // the empty text.
        addMissing(w, *table,
            withDefault(textField(QStringLiteral("kijunkokuji2_1_4"), 255, true), QStringLiteral("\"1\"")));
        addMissing(w, *table,
            withDefault(textField(QStringLiteral("kijunkokuji2_1_5"), 255, true), QStringLiteral("\"1\"")));
        // With optional false, an existing tokki8 gains the permission for the empty text but
        // keeps its Required setting.
        ensureText(w, *table, QStringLiteral("tokki8"), 255, true, false);
    }
    if (auto insd = findTable(*db, QStringLiteral("m_insd"))) {
        addMissing(w, *insd,
            withDefault(textField(QStringLiteral("kijunkokuji2_1_4"), 255, true), QStringLiteral("\"\"")));
        addMissing(w, *insd,
            withDefault(textField(QStringLiteral("kijunkokuji2_1_5"), 255, true), QStringLiteral("\"\"")));
    }
    if (w.failed)
        return false;
    tx.commit();
    writeVersion(*db, QStringLiteral("4.01.00"));
    return true;
}

bool UpdateDB_4_01_06(DatabasePtr& db, const QString& stored)
{
    // The test lets the step run also when the stored version is exactly 4.01.06, so short names
    // that differ are set again at that version. The version itself is written only when the
    // stored one is lower.
    if (!versionAtMost(stored, QStringLiteral("4.01.06")))
        return false;
    bool changed = false;
    for (const auto& [kind, name] : { std::pair { 1502, u"更生医療" }, { 1601, u"育成医療" },
             { 2401, u"療養介護" }, { 3801, u"肝炎治療" } }) {
        const QString text = QString::fromUtf16(name);
        // kind is copied into the capture because C++17 does not allow a lambda to capture a
        // structured binding by reference; text is an ordinary variable and needs no such copy.
        attempt([&, kind = kind] {
            // Joining the empty text makes a NULL short name compare as empty; otherwise the
            // comparison would yield NULL and the row would be missed. Rows that already hold the
            // name are not matched, so RecordsAffected counts real changes only.
            db->Execute(
                QStringLiteral(
                    "UPDATE m_pub_exp SET pub_exp_snm=? WHERE pub_exp_no=? AND (pub_exp_snm & '') <> ?"),
                dao::dbFailOnError, { text, kind, text });
            if (db->RecordsAffected() > 0)
                changed = true;
        });
    }
    if (changed && versionBelow(stored, QStringLiteral("4.01.06")))
        writeVersion(*db, QStringLiteral("4.01.06"));
    return changed;
}

bool UpdateDB_5_00_00(DatabasePtr& db, const QString& stored)
{
    bool changed = false;
    // Every field has its own attempt, so one that cannot be added does not hold back the rest of
    // the list.
    auto addTo = [&](const QString& tableName, const QList<dao::Field>& fields) {
        auto table = findTable(*db, tableName);
        if (!table)
            return;
        for (const auto& f : fields)
            attempt([&] { changed |= addIfMissing(*table, f); });
    };
    // The type follows from the first letter: in the list for f07, d04 becomes a Date and the t
    // names become Text 255.
    auto byPrefix = [](std::initializer_list<const char16_t*> names) {
        QList<dao::Field> out;
        for (const char16_t* n : names)
            out << fieldByPrefix(QString::fromUtf16(n));
        return out;
    };
    auto endPart = [&](const QString& version) {
        if (changed && versionBelow(stored, version))
            writeVersion(*db, version);
    };

    // The parts run from the newest version down, and the first one older than the stored version
    // ends the step. With 4.09.15 stored, the parts for 5.00.00, 4.09.20 and 4.09.15 run, the last
    // because equal versions pass, and the test for 4.09.12 returns.
    if (versionBelow(QStringLiteral("5.00.00"), stored))
        return changed;
    addTo(QStringLiteral("f08"), byPrefix({ u"t10", u"t11", u"t12", u"t13" }));
    endPart(QStringLiteral("5.00.00"));

    if (versionBelow(QStringLiteral("4.09.20"), stored))
        return changed;
    addTo(QStringLiteral("f07"), byPrefix({ u"t13", u"d04", u"t14", u"t15", u"t16", u"t17" }));
    endPart(QStringLiteral("4.09.20"));

    if (versionBelow(QStringLiteral("4.09.15"), stored))
        return changed;
    addTo(QStringLiteral("print_work01"),
        { textField(QStringLiteral("tokki9"), 255, true), textField(QStringLiteral("tokki10"), 255, true) });
    endPart(QStringLiteral("4.09.15"));

    if (versionBelow(QStringLiteral("4.09.12"), stored))
        return changed;
    if (auto table = findTable(*db, QStringLiteral("print_work01"))) {
        for (const char16_t* n :
            { u"jouhouteikyousaki", u"jouhouteikyousaki1", u"jouhouteikyousaki2", u"jououteikyousaki3" }) {
            const QString name = QString::fromUtf16(n);
            // The look-up first makes the deletion repeatable: a field already gone is passed over
            // instead of raising an error.
            if (table->Fields().contains(name))
                attempt([&] {
                    table->Fields().Delete(name);
                    changed = true;
                });
        }
        for (const char16_t* n : { u"f3001", u"f3002", u"f3003" })
            attempt([&] { changed |= addIfMissing(*table, textField(QString::fromUtf16(n), 255, true)); });
    }
    endPart(QStringLiteral("4.09.12"));

    if (versionBelow(QStringLiteral("4.09.07"), stored))
        return changed;
    addTo(QStringLiteral("m_insd"), { textField(QStringLiteral("kijunkokuji2_1_cd"), 255, true) });
    addTo(QStringLiteral("print_work01"), { textField(QStringLiteral("kijunkokuji2_1_cd"), 255, true) });
    endPart(QStringLiteral("4.09.07"));
    return changed;
}

bool UpdateDB_5_00_04(DatabasePtr& db, const QString& stored)
{
    if (!versionAtMost(stored, QStringLiteral("5.00.04")))
        return false;
    bool added = false;
    // When the append throws, the assignment does not take place and added stays false, so no
    // version is written.
    if (auto table = findTable(*db, QStringLiteral("f05")))
        attempt([&] { added = addIfMissing(*table, textField(QStringLiteral("t16"), 255, true)); });
    if (added && versionBelow(stored, QStringLiteral("5.00.04")))
        writeVersion(*db, QStringLiteral("5.00.04"));
    return added;
}

bool UpdateDB_5_00_07(DatabasePtr& db, const QString& stored)
{
    if (!versionAtMost(stored, QStringLiteral("5.00.07")))
        return false;
    bool added = false;
    for (const char16_t* n : { u"f09", u"f09kouki" }) {
        // Both tables get 15 text fields, t06 to t20, and 60 number fields: n41 to n100 for f09,
        // n21 to n80 for f09kouki.
        const QString tableName = QString::fromUtf16(n);
        // First and last text field, first and last number field.
        const QString ranges = tableName.toUpper() == QLatin1String("F09") ? QStringLiteral("6,20,41,100")
                                                                           : QStringLiteral("6,20,21,80");
        const QStringList r = ranges.split(u',');
        QStringList texts, numbers;
        // The number is padded with zeros to at least two digits, so 6 gives t06, while 100 in the
        // number fields keeps its three digits as n100.
        for (int i = r[0].toInt(); i <= r[1].toInt(); ++i)
            texts << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
        for (int i = r[2].toInt(); i <= r[3].toInt(); ++i)
            numbers << QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0'));
        // Answers from the schema held for the connection, so a complete or absent table costs no
        // load of its definition. An unreadable schema also answers true, which is why the result
        // of findTable still has to be tested.
        if (!lacksAnyField(*db, tableName, texts + numbers))
            continue;
        auto table = findTable(*db, tableName);
        if (!table)
            continue;
        // Each field is tried separately, and a single one added is enough for the version to be
        // written below, even when others failed and were logged.
        for (const QString& name : texts)
            attempt([&] { added |= addIfMissing(*table, textField(name, 255, true)); });
        for (const QString& name : numbers)
            attempt([&] { added |= addIfMissing(*table, longField(name)); });
    }
    if (added && versionBelow(stored, QStringLiteral("5.00.07")))
        writeVersion(*db, QStringLiteral("5.00.07"));
    return added;
}

} // namespace tvn::db
