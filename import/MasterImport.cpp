#include "import/MasterImport.h"

#include "import/SourceGuard.h"
#include "platform/dao/Error.h"

#include <functional>
#include <optional>

namespace tvn::import {

namespace {

// The columns of the table that the copy rule passes over: the key and the
// columns the run leaves out, and those of the source whose type is of
// another kind than the current column's.
QStringList notCopied(OldDatabase& source, dao::Database& db, const SourceTable& table)
{
    return PassedOver(table) + ColumnsOfAnotherType(source, db, QString::fromLatin1(table.name));
}

// What the writer of one row says: "処理" (empty when the row was never
// written) and whether it added the row.
struct RowWrite {
    QString action;
    bool written = true;
    bool added = false;
};

struct MasterRun {
    explicit MasterRun(const SourceTable& t)
        : source(t)
        , table(QString::fromLatin1(t.name))
        , key(QString::fromLatin1(t.link))
        , name(QString::fromLatin1(t.nameColumn))
    {
    }
    const SourceTable& source;
    QString table;
    QString key;
    QString name;
    int mode = 1; // of the result list
    // The row's texts before "処理" and "結果" (after key and name).
    std::function<QStringList(const OldRows&)> extraTexts;
    // Writes the current source row, every column but the excluded by the
    // copy rule; throws on failure.
    std::function<RowWrite(const OldRows&, dao::Database&, const QStringList& excluded)> write;
    bool showEachRow = false; // select the row, else redraw the list
    // Panel 2 at the end.
    std::function<QString(const RunEnd&)> endText
        = [](const RunEnd& e) { return QStringLiteral("%1件").arg(e.count); };
};

RunEnd runMaster(OldDatabase& oldDb, dao::Database& db, ImportList& list, const MasterRun& run)
{
    // Every read of the source fails as a SourceFailure, which no row's
    // handling takes for that row's fault.
    GuardedSource source(oldDb);
    RunEnd end;
    std::unique_ptr<OldRows> rows;
    QStringList excluded;
    try {
        if (const QString missing = MissingForRun(source, run.table); !missing.isEmpty())
            return RefusedRun(missing);
        list.setState(texts::kTaking);
        rows = source.rows(run.table);
        if (!HasTable(db, run.table))
            throw dao::Error(dao::errInputTableNotFound, run.table);
        excluded = notCopied(source, db, run.source);
    } catch (const SourceFailure& e) {
        return FailedRun(e, list, {}, 0);
    } catch (const std::exception&) {
        list.setState(texts::kDbError);
        end.kind = RunEnd::Kind::OpenFailed;
        return end;
    }
    const int actionCol = int(ResultListColumns(run.mode).size()) - 2;
    const int resultCol = actionCol + 1;
    std::vector<int> written; // the rows marked ○
    try {
        dao::Transaction tx(db, "import/runMaster");
        while (rows->next()) {
            const QString key = rows->value(run.key).toString();
            const QString name = rows->value(run.name).toString();
            QStringList texts { key, name };
            if (run.extraTexts)
                texts << run.extraTexts(*rows);
            texts << QString() << QString();
            const int r = list.addRow(texts);
            if (run.showEachRow)
                list.showRow(r);
            list.setProgress(key + QLatin1Char(' ') + name);
            db.BeginTrans();
            try {
                const RowWrite w = run.write(*rows, db, excluded);
                db.CommitTrans();
                list.setText(r, actionCol, w.action);
                list.setText(r, resultCol, w.written ? texts::kOk : QStringLiteral("-"));
                if (w.written)
                    written.push_back(r);
                ++end.count;
                end.imported += w.added ? 1 : 0;
            } catch (const SourceFailure& e) {
                // Not this row's fault: the run ends, and nothing of it stays.
                RollbackSavepoint(db);
                list.setText(r, resultCol, FailureMark(e));
                throw;
            } catch (const std::exception& e) {
                RollbackSavepoint(db);
                list.setText(r, resultCol, FailureMark(e));
            }
            if (!run.showEachRow)
                list.redraw();
        }
        tx.commit();
    } catch (const std::exception& e) {
        return FailedRun(e, list, written, resultCol);
    }
    list.setState(texts::kDone);
    list.setProgress(run.endText(end));
    return end;
}

// The current row of the table whose key column equals key, ready to be
// edited, or a new row with the key set.
struct Target {
    dao::RecordsetPtr rs;
    bool found = false;
};
// Sets the key of a new row; a key the current database does not store
// (a text CP932 lacks, a control character, a text too long) refuses the
// row.
void setKey(dao::Recordset& rs, const QString& keyCol, const Value& key)
{
    SetSourceValue(rs, rs.fieldIndex(keyCol), key);
}

Target openTarget(dao::Database& db, const QString& table, const QString& keyCol, const Value& match)
{
    Target t;
    t.rs = db.OpenRecordset(QStringLiteral("SELECT * FROM [%1] WHERE [%2] = ?").arg(table, keyCol),
        dao::dbOpenDynaset, 0, { match });
    t.found = !t.rs->Eof();
    return t;
}

// Writes an office or an insurer: the match edited, else a new row with
// its key; every column by the copy rule but the key and the excluded.
RowWrite writeMaster(const OldRows& row, dao::Database& db, const MasterRun& run, const QStringList& excluded,
    std::optional<ColumnCopy>& copy)
{
    const QString& keyCol = run.key;
    const Value key = row.value(keyCol);
    Target t = openTarget(db, run.table, keyCol, key.toString());
    RowWrite w;
    if (t.found) {
        t.rs->Edit();
        w.action = QStringLiteral("更新");
    } else {
        t.rs->AddNew();
        setKey(*t.rs, keyCol, key);
        w.action = QStringLiteral("新規");
        w.added = true;
    }
    if (!copy)
        copy.emplace(row, *t.rs, excluded);
    copy->copy(row, *t.rs);
    t.rs->Update();
    return w;
}

// An office or insurer run: every row matched by its key as text, then
// updated or added with every column but the excluded.
RunEnd runUpdatingMaster(OldDatabase& source, dao::Database& db, ImportList& list, MasterRun run)
{
    std::optional<ColumnCopy> copy;
    run.write = [&](const OldRows& row, dao::Database& d, const QStringList& excluded) {
        return writeMaster(row, d, run, excluded, copy);
    };
    return runMaster(source, db, list, run);
}

} // namespace

QList<MismatchedColumns> MismatchedMasterColumns(OldDatabase& source, dao::Database& db, const QString& table)
{
    const SourceTable* t = FindSourceTable(table);
    if (!t || t->patient || !MissingForRun(source, table).isEmpty())
        return {};
    return MismatchedSourceColumns(source, db, { t });
}

RunEnd ImportPvdMaster(OldDatabase& source, dao::Database& db, ImportList& list)
{
    MasterRun run(MasterTable(Master::Offices));
    run.mode = 0;
    run.showEachRow = true;
    run.extraTexts = [](const OldRows& row) {
        const Value self = row.value(QStringLiteral("pvd_self_flg"));
        return QStringList { self.toDouble() == 1 ? QStringLiteral("自") : QStringLiteral("他"), QString() };
    };
    return runUpdatingMaster(source, db, list, run);
}

RunEnd ImportInsrMaster(OldDatabase& source, dao::Database& db, ImportList& list)
{
    return runUpdatingMaster(source, db, list, MasterRun(MasterTable(Master::Insurers)));
}

RunEnd ImportPubExpMaster(OldDatabase& source, dao::Database& db, ImportList& list)
{
    std::optional<ColumnCopy> copy;
    MasterRun run(MasterTable(Master::PublicExpenseKinds));
    run.write = [&copy, &run](const OldRows& row, dao::Database& db, const QStringList& excluded) {
        const Value key = row.value(run.key);
        Target t = openTarget(db, run.table, run.key, key);
        RowWrite w;
        if (t.found) {
            // A kind the database has is never overwritten.
            w.action = QStringLiteral("(既存)");
            w.written = false;
            return w;
        }
        t.rs->AddNew();
        setKey(*t.rs, run.key, key);
        if (!copy)
            copy.emplace(row, *t.rs, excluded);
        copy->copy(row, *t.rs);
        t.rs->Update();
        w.action = QStringLiteral("追加");
        w.added = true;
        return w;
    };
    run.endText
        = [](const RunEnd& e) { return QStringLiteral("%1件中%2件取込").arg(e.count).arg(e.imported); };
    return runMaster(source, db, list, run);
}

} // namespace tvn::import
