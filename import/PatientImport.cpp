#include "import/PatientImport.h"

#include "import/Log.h"
#include "import/PatientTables.h"
#include "import/SourceGuard.h"
#include "import/SourceTables.h"
#include "platform/dao/Error.h"
#include "platform/dao/StatementJournals.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace tvn::import {

namespace {

const QString kPatId = QStringLiteral("pat_id");
const QString kInsd = QStringLiteral("m_insd");
const QString kInstructions = QStringLiteral("m_med_sijisho_hist");

// A table the patient run reads: the column by which it picks a patient's
// rows (or a care plan's), what the table holds, as the station's staff
// call it, and the columns (blank-separated) that the copy rule passes
// over, which the run sets itself. When the columns whose lack in the
// source loses nothing differ from those, they follow: m_insd's
// kijunkokuji2_1_cd is copied and then built anew, and the care plan's id
// is not copied but read, to take the plan's problem rows.
struct PatientSourceTable {
    const char* name;
    const char* link;
    const char16_t* contents;
    const char* notCopied;
    const char* mayLack = nullptr;
};
constexpr PatientSourceTable kPatientSourceTables[] = {
    { "m_insd", "pat_id", u"利用者の基本情報", "pat_id", "pat_id kijunkokuji2_1_cd" },
    { "m_insd_pub_exp", "pat_id", u"公費（旧形式）", "pat_id" },
    { "m_med_ins_hist", "pat_id", u"医療保険の履歴", "pat_id id" },
    { "m_nurs_stat_hist", "pat_id", u"要介護認定の履歴", "pat_id id" },
    { "m_pub_exp_hist", "pat_id", u"公費の適用期間", "pat_id rowid" },
    { "t_svc_result", "pat_id", u"2015年3月の実績", "pat_id rec_id" },
    { "t_weekly_svc_plan", "pat_id", u"2015年3月の週間サービス計画", "pat_id rec_id" },
    { "t_svc_ptn", "pat_id", u"サービスのパターン", "pat_id rec_id" },
    { "f04b", "pat_id", u"在宅療養生活のポイント・居宅療養管理指導書", "pat_id id key_id" },
    { "f05", "pat_id", u"訪問看護の情報提供書", "pat_id id key_id" },
    { "f06", "pat_id", u"訪問看護記録書Ⅰ", "pat_id id key_id" },
    { "f07", "pat_id", u"訪問看護報告書", "pat_id id key_id" },
    { "f08", "pat_id", u"訪問看護計画書", "pat_id id key_id", "pat_id key_id" },
    { "f08sub", "f8_id", u"訪問看護計画書の問題点・解決策", "ID F8_ID" },
    { "m_med_sijisho_hist", "pat_id", u"訪問看護指示書の履歴", "pat_id sh_id" },
};

const PatientSourceTable* patientSourceTable(const QString& table)
{
    for (const PatientSourceTable& t : kPatientSourceTables)
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The columns of the table that the copy rule passes over.
QStringList notCopied(const QString& table)
{
    const PatientSourceTable* t = patientSourceTable(table);
    return t ? QString::fromLatin1(t->notCopied).split(QLatin1Char(' ')) : QStringList { kPatId };
}

// Whether the source has none of the table's rows to give: the table, or
// its column that picks the rows, is missing.
bool sourceLacks(OldDatabase& source, const QString& table)
{
    const PatientSourceTable* t = patientSourceTable(table);
    return !source.hasColumn(table, t ? QString::fromLatin1(t->link) : kPatId);
}

// The table named with what it holds: "f05（訪問看護の情報提供書）".
QString tableWithContents(const QString& table)
{
    const PatientSourceTable* t = patientSourceTable(table);
    return TableWithContents(table, t ? QString::fromUtf16(t->contents) : QString());
}

// The month of results and weekly plans that is taken over.
const QList<OldCondition> kMarch2015 { { QStringLiteral("svc_y"), 2015 }, { QStringLiteral("svc_m"), 3 } };

struct SippeiFlag {
    const char* column;
    const char* code;
};
constexpr SippeiFlag kSippeiFlags[] = { { "kijunkokuji2_1_1", "20" }, { "kijunkokuji2_1_2", "43" },
    { "kijunkokuji2_1_3", "56" }, { "kijunkokuji2_1_4", "91" }, { "kijunkokuji2_1_5", "92" } };

// The copy of one patient's rows into the current database. Keeps the
// current tables' columns and the copy rule of each table for the run.
class PatientCopier {
public:
    PatientCopier(OldDatabase& source, dao::Database& db)
        : src_(source)
        , db_(db)
    {
    }

    bool currentHas(const QString& table, const QString& column = {})
    {
        const QString key = table.toLower();
        auto it = fields_.find(key);
        if (it == fields_.end()) {
            QStringList names;
            if (HasTable(db_, table))
                names = db_.TableDefs()[table].Fields().names();
            it = fields_.insert(key, names);
        }
        if (it->isEmpty())
            return false;
        return column.isEmpty() || it->contains(column, Qt::CaseInsensitive);
    }

    void deleteRows(const QStringList& tables, qint64 patId)
    {
        for (const QString& t : tables)
            if (currentHas(t, kPatId))
                db_.Execute(QStringLiteral("DELETE FROM %1 WHERE pat_id = ?").arg(Bracketed(t)),
                    dao::dbFailOnError, { patId });
    }

    // The patient's new m_insd row; answers its pat_id.
    qint64 addPatient(const OldRows& patient, qint64 target)
    {
        dao::RecordsetPtr rs = db_.OpenRecordset(
            QStringLiteral("SELECT * FROM m_insd WHERE pat_id = ?"), dao::dbOpenDynaset, 0, { target });
        rs->AddNew();
        copyRule(kInsd, patient, *rs).copy(patient, *rs);
        const qint64 newId = rs->value(kPatId).toInt();
        const QString cdColumn = QStringLiteral("kijunkokuji2_1_cd");
        if (rs->fieldIndex(cdColumn) >= 0) {
            const QString cd = SippeiJoutaiCdFromFlags(patient);
            rs->setValue(cdColumn, cd.isEmpty() ? Value() : Value(cd));
        }
        rs->Update();
        return newId;
    }

    // CopyPatRows and CopyPatRowsWhere: the patient's rows of the table as
    // new rows of newId; the id column is left to the database, and the key
    // column (when both are given) gets the new row's id.
    void copyRows(const QString& table, const QString& idCol, qint64 oldId, qint64 newId,
        const QString& keyCol = {}, const QList<OldCondition>& where = {})
    {
        if (!src_.hasTable(table) || !currentHas(table, kPatId))
            return;
        auto rows = src_.rows(table, QList<OldCondition> { { kPatId, oldId } } + where);
        dao::RecordsetPtr rs;
        const bool keyed
            = !idCol.isEmpty() && !keyCol.isEmpty() && currentHas(table, idCol) && currentHas(table, keyCol);
        while (rows->next()) {
            dao::Recordset& row = newRow(rs, table, kPatId, newId);
            copyRule(table, *rows, row).copy(*rows, row);
            if (keyed)
                row.setValue(keyCol, row.value(idCol));
            row.Update();
        }
    }

    // CopyPatRowsWithSub for the care plan: each plan (in id order) as a new
    // row whose key_id is its new id, then the plan's rows of the sub-table
    // as new rows whose link column holds the new plan's id.
    void copyRowsWithSub(const QString& table, const QString& idCol, qint64 oldId, qint64 newId,
        const QString& subTable, const QString& linkCol)
    {
        if (!src_.hasTable(table) || !currentHas(table, kPatId))
            return;
        const QString keyCol = QStringLiteral("key_id");
        const bool keyed = currentHas(table, idCol) && currentHas(table, keyCol);
        auto rows = src_.rows(table, { { kPatId, oldId } }, { idCol });
        dao::RecordsetPtr rs;
        while (rows->next()) {
            dao::Recordset& row = newRow(rs, table, kPatId, newId);
            const Value newParent = currentHas(table, idCol) ? row.value(idCol) : Value();
            copyRule(table, *rows, row).copy(*rows, row);
            if (keyed)
                row.setValue(keyCol, newParent);
            const Value oldParent = rows->value(idCol);
            row.Update();
            if (!oldParent.isNull() && !newParent.isNull())
                copySubRows(subTable, linkCol, oldParent, newParent);
        }
    }

    // Care-level rows without a planner, a planner's number or a rate get
    // the patient row's.
    void fillCareLevelGaps(qint64 patId)
    {
        const QString hist = QStringLiteral("m_nurs_stat_hist");
        if (!currentHas(hist, kPatId))
            return;
        dao::RecordsetPtr patient = db_.OpenRecordset(QStringLiteral("SELECT * FROM m_insd WHERE pat_id = ?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { patId });
        if (patient->Eof())
            return;
        const struct {
            const char* column;
            bool textGap; // an empty text is a gap as well as a missing value
        } gaps[] = { { "planner", true }, { "planner_no", true }, { "ins_rate", false } };
        for (const auto& g : gaps) {
            const QString col = QString::fromLatin1(g.column);
            if (!currentHas(hist, col) || patient->fieldIndex(col) < 0)
                continue;
            const QString gap = g.textGap ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                                          : QStringLiteral("%1 IS NULL").arg(col);
            db_.Execute(
                QStringLiteral("UPDATE m_nurs_stat_hist SET %1 = ? WHERE pat_id = ? AND %2").arg(col, gap),
                dao::dbFailOnError, { patient->value(col), patId });
        }
    }

private:
    void copySubRows(
        const QString& subTable, const QString& linkCol, const Value& oldParent, const Value& newParent)
    {
        if (!src_.hasTable(subTable))
            return;
        if (!currentHas(subTable, linkCol)) {
            qCWarning(lcImport) << "not taken:" << subTable << "has no" << linkCol;
            return;
        }
        auto rows = src_.rows(subTable, { { linkCol, oldParent } });
        dao::RecordsetPtr rs;
        while (rows->next()) {
            dao::Recordset& row = newRow(rs, subTable, linkCol, newParent);
            copyRule(subTable, *rows, row).copy(*rows, row);
            row.Update();
        }
    }

    // A new row of the table through rs (opened on its first use on the rows
    // whose keyCol is key), with keyCol set to key.
    dao::Recordset& newRow(
        dao::RecordsetPtr& rs, const QString& table, const QString& keyCol, const Value& key)
    {
        if (!rs)
            rs = db_.OpenRecordset(
                QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(Bracketed(table), Bracketed(keyCol)),
                dao::dbOpenDynaset, dao::dbAppendOnly, { key });
        rs->AddNew();
        rs->setValue(keyCol, key);
        return *rs;
    }

    // The copy rule of the table: every column but those the run sets
    // itself (notCopied).
    const ColumnCopy& copyRule(const QString& table, const OldRows& source, const dao::Recordset& target)
    {
        const QString key = table.toLower();
        auto it = copies_.find(key);
        if (it == copies_.end())
            it = copies_.emplace(key, ColumnCopy(source, target, notCopied(table))).first;
        return it->second;
    }

    OldDatabase& src_;
    dao::Database& db_;
    QHash<QString, QStringList> fields_; // the current tables' columns, by name in lower case
    std::map<QString, ColumnCopy> copies_; // by table name in lower case
};

// Takes one patient whole as a new patient; answers its new pat_id.
qint64 takeWhole(PatientCopier& c, dao::Database& db, const OldRows& patient, qint64 oldId, qint64 target)
{
    DeletePatientRows(db, target);
    target = c.addPatient(patient, target);
    c.copyRows(QStringLiteral("m_insd_pub_exp"), {}, oldId, target);
    c.copyRows(QStringLiteral("m_med_ins_hist"), QStringLiteral("id"), oldId, target);
    c.copyRows(QStringLiteral("m_nurs_stat_hist"), QStringLiteral("id"), oldId, target);
    c.copyRows(QStringLiteral("m_pub_exp_hist"), QStringLiteral("rowid"), oldId, target);
    c.copyRows(QStringLiteral("t_svc_result"), QStringLiteral("rec_id"), oldId, target, {}, kMarch2015);
    c.copyRows(QStringLiteral("t_weekly_svc_plan"), QStringLiteral("rec_id"), oldId, target, {}, kMarch2015);
    c.copyRows(QStringLiteral("t_svc_ptn"), QStringLiteral("rec_id"), oldId, target);
    return target;
}

// The patient's documents as new rows (documents that already carry the
// pat_id go first), then the gaps of its care-level history.
void takeDocuments(PatientCopier& c, dao::Database& db, qint64 oldId, qint64 target)
{
    c.deleteRows(
        { QStringLiteral("f04b"), QStringLiteral("f05"), QStringLiteral("f06"), QStringLiteral("f07") },
        target);
    if (c.currentHas(QStringLiteral("f08sub"), QStringLiteral("f8_id"))
        && c.currentHas(QStringLiteral("f08"), kPatId))
        db.Execute(QStringLiteral("DELETE FROM f08sub WHERE f8_id IN (SELECT id FROM f08 WHERE pat_id = ?)"),
            dao::dbFailOnError, { target });
    c.deleteRows({ QStringLiteral("f08") }, target);
    for (const QString& t :
        { QStringLiteral("f04b"), QStringLiteral("f05"), QStringLiteral("f06"), QStringLiteral("f07") })
        c.copyRows(t, QStringLiteral("id"), oldId, target, QStringLiteral("key_id"));
    c.copyRowsWithSub(QStringLiteral("f08"), QStringLiteral("id"), oldId, target, QStringLiteral("f08sub"),
        QStringLiteral("f8_id"));
    c.fillCareLevelGaps(target);
}

// The doctor's-instruction history of the target replaced by the source's.
void replaceInstructions(PatientCopier& c, qint64 oldId, qint64 target)
{
    c.deleteRows({ kInstructions }, target);
    c.copyRows(kInstructions, QStringLiteral("sh_id"), oldId, target);
}

} // namespace

QString SippeiJoutaiCdFromFlags(const OldRows& patient)
{
    QString cd;
    for (const SippeiFlag& f : kSippeiFlags) {
        const int i = patient.indexOf(QString::fromLatin1(f.column));
        if (i >= 0 && patient.value(i).toDouble() > 1)
            cd = (cd + QLatin1Char(' ') + QLatin1String(f.code)).trimmed();
    }
    return cd;
}

QStringList LackedPatientTables(OldDatabase& source)
{
    QStringList out;
    // m_insd_pub_exp is the public-expense table of the earliest databases:
    // since their upgrade m_pub_exp_hist holds its rows, and a database of
    // this program has no such table, so a source without it lacks nothing.
    for (const QString& table : PatientSourceTables())
        if (table.compare(kInsd, Qt::CaseInsensitive) != 0
            && table.compare(QLatin1String("m_insd_pub_exp"), Qt::CaseInsensitive) != 0
            && sourceLacks(source, table))
            out << table;
    return out;
}

QList<RenamedColumns> RenamedPatientColumns(OldDatabase& source, dao::Database& db)
{
    QList<CopiedTable> tables;
    for (const PatientSourceTable& t : kPatientSourceTables) {
        const QString name = QString::fromLatin1(t.name);
        if (sourceLacks(source, name))
            continue;
        tables << CopiedTable { name, QString::fromUtf16(t.contents),
            QString::fromLatin1(t.mayLack ? t.mayLack : t.notCopied).split(QLatin1Char(' ')) };
    }
    return RenamedSourceColumns(source, db, tables);
}

QString PatientSourceQuestion(const QStringList& lacked, const QList<RenamedColumns>& renamed)
{
    if (lacked.isEmpty() && renamed.isEmpty())
        return {};
    QString text;
    if (!lacked.isEmpty()) {
        text = QStringLiteral("選択されたファイルには次のテーブルがないため、その内容は取り込まれません。");
        for (const QString& table : lacked)
            text += texts::kCrLf + QStringLiteral("・") + tableWithContents(table);
    }
    if (!renamed.isEmpty()) {
        // A blank line between the two parts of one question.
        if (!text.isEmpty())
            text += texts::kCrLf + texts::kCrLf;
        text += RenamedColumnsText(renamed);
    }
    return text + texts::kCrLf + texts::kGoOn;
}

QString ReimportRefusal(OldDatabase& source)
{
    if (!sourceLacks(source, kInstructions))
        return {};
    return QStringLiteral("選択されたファイルには %1がないため、"
                          "指示書履歴を取り込みなおせません。"
                          "現在のデータベースは変更していません。")
        .arg(tableWithContents(kInstructions));
}

QString UnreadablePatientSource(OldDatabase& source)
{
    for (const QString& table : PatientSourceTables()) {
        try {
            source.readWhole(table);
        } catch (const std::exception& e) {
            qCWarning(lcImport) << "source table" << table << "cannot be read:" << e.what();
            return QStringLiteral(
                       "TavennaVer.4のデータベースのテーブル %1 を読めないため、取り込みを中止しました。"
                       "現在のデータベースは変更していません。")
                       .arg(table)
                + texts::kCrLf + ErrorText(e);
        }
    }
    return {};
}

RunEnd ImportPatients(OldDatabase& oldDb, dao::Database& db, bool wholeImport,
    const QList<clsImportPatInfo>& patients, ImportList& list)
{
    RunEnd end;
    constexpr int resultCol = 3;
    std::vector<int> taken;
    // Every read of the source fails as a SourceFailure, which no patient's
    // handling takes for that patient's fault.
    GuardedSource source(oldDb);
    try {
        if (const QString missing = MissingForRun(source, kInsd, kPatId); !missing.isEmpty())
            return RefusedRun(missing);
        // Everything the run takes is read before anything is cleared.
        if (const QString unreadable = UnreadablePatientSource(oldDb); !unreadable.isEmpty())
            return RefusedRun(unreadable);
        // A mapped patient's instructions are deleted before the source's
        // are copied: a source without them would leave the patient none.
        const bool mapped = !wholeImport
            && std::any_of(patients.begin(), patients.end(),
                [](const clsImportPatInfo& p) { return !p.ImportBasicInfo; });
        if (mapped)
            if (const QString refusal = ReimportRefusal(source); !refusal.isEmpty())
                return RefusedRun(refusal);
    } catch (const SourceFailure& e) {
        return FailedRun(e, list, taken, resultCol);
    }
    const dao::StatementJournalsInMemory journals(db); // a savepoint for each patient
    try {
        if (!HasTable(db, kInsd)) {
            qCWarning(lcImport) << "the current database has no" << kInsd;
            list.setState(texts::kDbError);
            end.kind = RunEnd::Kind::OpenFailed;
            return end;
        }
        dao::Transaction tx(db, "import/ImportPatients");
        if (wholeImport)
            ClearAllPatients(db);
        list.setState(texts::kTaking);
        PatientCopier copier(source, db);
        for (const clsImportPatInfo& p : patients) {
            const bool whole = wholeImport || p.ImportBasicInfo;
            list.setProgress(QStringLiteral("(%1)").arg(p.OldPatID));
            std::unique_ptr<OldRows> patient;
            bool found = false;
            int r = -1;
            db.BeginTrans();
            try {
                patient = source.rows(kInsd, { { kPatId, p.OldPatID } });
                found = patient->next();
                r = list.addRow({ found ? patient->value(QStringLiteral("pat_cd")).toString() : QString(),
                    found ? patient->value(QStringLiteral("pat_nm")).toString() : QString(),
                    whole ? QStringLiteral("新規") : QStringLiteral("帳票"), QString() });
                list.showRow(r);
                if (!found)
                    throw dao::Error(dao::errNoCurrentRecord,
                        QStringLiteral("移行元の利用者 (pat_id %1) が見つかりません。").arg(p.OldPatID));
                qint64 target = p.NewPatID;
                if (whole) {
                    target = takeWhole(copier, db, *patient, p.OldPatID, target);
                    takeDocuments(copier, db, p.OldPatID, target);
                }
                replaceInstructions(copier, p.OldPatID, target);
                db.CommitTrans();
                list.setText(r, resultCol, texts::kOk);
                taken.push_back(r);
                ++end.count;
            } catch (const SourceFailure& e) {
                // Not this patient's fault: the run ends, and nothing of it
                // stays.
                RollbackSavepoint(db);
                if (r >= 0)
                    list.setText(r, resultCol, FailureMark(e));
                throw;
            } catch (const std::exception& e) {
                RollbackSavepoint(db);
                if (r < 0)
                    r = list.addRow({ QString(), QString(),
                        whole ? QStringLiteral("新規") : QStringLiteral("帳票"), QString() });
                list.setText(r, resultCol, FailureMark(e));
            }
            list.showRow(r);
        }
        if (wholeImport && end.count == 0) {
            // The clearing goes back with the transaction.
            list.setState(texts::kStopped);
            list.setProgress(QStringLiteral("0件"));
            end.kind = RunEnd::Kind::NothingTaken;
            end.fault = db::DbFault(0,
                QStringLiteral("利用者を1件も取り込めなかったため、取り込みを取り消しました。"
                               "現在の利用者情報・実績・帳票情報は消去されずに元のままです。"),
                win::vbExclamation);
            return end;
        }
        tx.commit();
    } catch (const std::exception& e) {
        return FailedRun(e, list, taken, resultCol);
    }
    list.setState(texts::kDone);
    list.setProgress(QStringLiteral("%1件").arg(end.count));
    return end;
}

} // namespace tvn::import
