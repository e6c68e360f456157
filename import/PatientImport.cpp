#include "import/PatientImport.h"

#include "import/Log.h"
#include "import/PatientTables.h"
#include "import/SourceGuard.h"
#include "import/SourceTables.h"
#include "platform/dao/Error.h"
#include "platform/dao/StatementJournals.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>

namespace tvn::import {

namespace {

// The patient row's table and the column that numbers a patient, which
// picks a patient's rows in every patient table.
const QString kInsd = QString::fromLatin1(PatientRowTable().name);
const QString kPatId = QString::fromLatin1(PatientRowTable().link);
const QString kInstructions = QStringLiteral("m_med_sijisho_hist");

// The table's entry in the list of source tables.
const SourceTable& sourceTable(const QString& table)
{
    const SourceTable* t = FindSourceTable(table);
    Q_ASSERT(t);
    return *t;
}

// Whether the source has none of the table's rows to give: the table, or a
// column that picks its rows, is missing or unsound (UnsoundPickingColumn),
// or a column the current table requires cannot be filled
// (UnfillableRequiredColumn).
bool sourceLacks(OldDatabase& source, const QString& table)
{
    const SourceTable& t = sourceTable(table);
    return !UnsoundPickingColumn(source, t).isEmpty() || !UnfillableRequiredColumn(source, t).isEmpty();
}

// The table named with what it holds: "f05（訪問看護の情報提供書）".
QString tableWithContents(const QString& table)
{
    return TableWithContents(table, QString::fromUtf16(sourceTable(table).contents));
}

// Why a table the source has gives none of its rows (sourceLacks), as the
// question and the refusals name it: the column that cannot pick its rows,
// else the column its rows require that cannot be filled, with why.
struct LackedColumn {
    bool picking = false; // a column that picks the rows
    QString text; // "m_pub_exp_hist.pub_exp_no の列（…）"
};
LackedColumn lackedColumn(OldDatabase& source, const QString& table)
{
    const SourceTable& t = sourceTable(table);
    if (!UnsoundPickingColumn(source, t).isEmpty())
        return { true, UnsoundPickingColumnText(source, t) };
    return { false, UnfillableRequiredColumnText(source, t) };
}

// The condition on the source rows of the table besides its link column:
// the month it takes, when it takes one.
QList<OldCondition> pickedRows(const SourceTable& t)
{
    if (*t.month.yearColumn == '\0')
        return {};
    return { { QString::fromLatin1(t.month.yearColumn), t.month.year },
        { QString::fromLatin1(t.month.monthColumn), t.month.month } };
}

// The table whose rows hang from the table's rows (f08sub from f08); null
// when none.
const SourceTable* childOf(const SourceTable& t)
{
    for (const SourceTable& c : kSourceTables)
        if (QString::fromLatin1(c.parent)
                .section(QLatin1Char('.'), 0, 0)
                .compare(QLatin1String(t.name), Qt::CaseInsensitive)
            == 0)
            return &c;
    return nullptr;
}

// The column of the parent table whose values the child's link column
// holds (f08's id for f08sub).
QString parentColumn(const SourceTable& child)
{
    return QString::fromLatin1(child.parent).section(QLatin1Char('.'), 1);
}

struct SippeiFlag {
    const char* column;
    const char* code;
};
constexpr SippeiFlag kSippeiFlags[] = { { "kijunkokuji2_1_1", "20" }, { "kijunkokuji2_1_2", "43" },
    { "kijunkokuji2_1_3", "56" }, { "kijunkokuji2_1_4", "91" }, { "kijunkokuji2_1_5", "92" } };

// The copy of one patient's rows into the current database. Keeps the
// current tables' columns and how each table is copied for the run.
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

    void deleteRows(const SourceTable& t, qint64 patId)
    {
        const QString table = QString::fromLatin1(t.name);
        if (currentHas(table, kPatId))
            db_.Execute(QStringLiteral("DELETE FROM %1 WHERE pat_id = ?").arg(Bracketed(table)),
                dao::dbFailOnError, { patId });
    }

    // The documents that carry the pat_id, with the rows that hang from
    // them.
    void deleteDocuments(const QList<const SourceTable*>& documents, qint64 patId)
    {
        for (const SourceTable* t : documents) {
            const QString table = QString::fromLatin1(t->name);
            if (const SourceTable* child = plan(*t).child) {
                const QString childTable = QString::fromLatin1(child->name);
                const QString link = QString::fromLatin1(child->link);
                if (currentHas(childTable, link) && currentHas(table, kPatId))
                    db_.Execute(
                        QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE pat_id = ?)")
                            .arg(Bracketed(childTable), Bracketed(link), Bracketed(parentColumn(*child)),
                                Bracketed(table)),
                        dao::dbFailOnError, { patId });
            }
            deleteRows(*t, patId);
        }
    }

    // The patient's new m_insd row; answers its pat_id.
    qint64 addPatient(const OldRows& patient, qint64 target)
    {
        Plan& p = plan(sourceTable(kInsd));
        dao::RecordsetPtr rs = db_.OpenRecordset(
            QStringLiteral("SELECT * FROM m_insd WHERE pat_id = ?"), dao::dbOpenDynaset, 0, { target });
        rs->AddNew();
        copyRule(p, patient, *rs).copy(patient, *rs);
        const qint64 newId = rs->value(p.id).toInt();
        const QString cdColumn = QStringLiteral("kijunkokuji2_1_cd");
        if (rs->fieldIndex(cdColumn) >= 0) {
            const QString cd = SippeiJoutaiCdFromFlags(patient);
            rs->setValue(cdColumn, cd.isEmpty() ? Value() : Value(cd));
        }
        rs->Update();
        return newId;
    }

    // CopyPatRows and CopyPatRowsWhere: the patient's rows of the table (of
    // the month it takes) as new rows of newId.
    void copyRows(const SourceTable& t, qint64 oldId, qint64 newId)
    {
        Plan& p = plan(t);
        if (!p.taken)
            return;
        auto rows = src_.rows(p.table, QList<OldCondition> { { p.link, oldId } } + p.month,
            p.child ? QStringList { p.id } : QStringList());
        copyEach(p, *rows, newId);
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
    // How the run copies a table's rows, worked out at the table's first
    // copy.
    struct Plan {
        const SourceTable* source = nullptr;
        QString table;
        QString link;
        // Whether the source has rows to give (sourceLacks) and the current
        // table the link column that takes them.
        bool taken = false;
        QList<OldCondition> month; // pickedRows
        // The new row's id column, read where it is used: the document key
        // takes it, or the rows that hang from the row link to it. Reading
        // it on a new row reserves its number at once.
        QString id;
        bool readsId = false;
        QString key; // the document key, when the current table has it and the id
        const SourceTable* child = nullptr; // childOf: the table whose rows hang from these
        std::optional<ColumnCopy> copy; // the copy rule, made at the first row
    };

    Plan& plan(const SourceTable& t)
    {
        auto it = plans_.find(&t);
        if (it != plans_.end())
            return it->second;
        Plan p;
        p.source = &t;
        p.table = QString::fromLatin1(t.name);
        p.link = QString::fromLatin1(t.link);
        const bool given = !sourceLacks(src_, p.table);
        p.taken = given && currentHas(p.table, p.link);
        if (given && !p.taken)
            qCWarning(lcImport) << "not taken:" << p.table << "has no" << p.link;
        p.month = pickedRows(t);
        p.id = QString::fromLatin1(t.newId);
        const bool hasId = !p.id.isEmpty() && currentHas(p.table, p.id);
        if (hasId && *t.documentKey != '\0' && currentHas(p.table, QString::fromLatin1(t.documentKey)))
            p.key = QString::fromLatin1(t.documentKey);
        p.child = childOf(t);
        p.readsId = hasId && (!p.key.isEmpty() || p.child);
        return plans_.emplace(&t, std::move(p)).first->second;
    }

    // The source's rows as new rows whose link column holds link; the id
    // column is left to the database, and the document key gets the new
    // row's id. The rows of a table that hang from these go with each new
    // row.
    void copyEach(Plan& p, OldRows& rows, const Value& link)
    {
        dao::RecordsetPtr rs;
        while (rows.next()) {
            dao::Recordset& row = newRow(rs, p.table, p.link, link);
            const Value newId = p.readsId ? row.value(p.id) : Value();
            copyRule(p, rows, row).copy(rows, row);
            if (!p.key.isEmpty())
                row.setValue(p.key, newId);
            const Value oldId = p.child ? rows.value(p.id) : Value();
            row.Update();
            if (p.child && !oldId.isNull() && !newId.isNull())
                copySubRows(*p.child, oldId, newId);
        }
    }

    // The rows of the sub-table whose link column holds the old parent's id,
    // as new rows linked to the new parent.
    void copySubRows(const SourceTable& sub, const Value& oldParent, const Value& newParent)
    {
        Plan& p = plan(sub);
        if (!p.taken)
            return;
        auto rows = src_.rows(p.table, { { p.link, oldParent } });
        copyEach(p, *rows, newParent);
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
    // itself or leaves out and those of the source whose type is of
    // another kind than the current column's.
    const ColumnCopy& copyRule(Plan& p, const OldRows& source, const dao::Recordset& target)
    {
        if (!p.copy)
            p.copy.emplace(source, target, PassedOver(*p.source) + ColumnsOfAnotherType(src_, db_, p.table));
        return *p.copy;
    }

    OldDatabase& src_;
    dao::Database& db_;
    QHash<QString, QStringList> fields_; // the current tables' columns, by name in lower case
    std::map<const SourceTable*, Plan> plans_;
};

// The tables whose rows a patient taken whole brings besides the patient
// row itself, in the order they are taken: its histories, plans and
// patterns, then its documents. The rows that hang from another table's
// come with them, and the instruction history is taken for every patient.
struct BelongingTables {
    QList<const SourceTable*> records;
    QList<const SourceTable*> documents;
};
const BelongingTables& belongingTables()
{
    static const BelongingTables tables = [] {
        BelongingTables out;
        for (const SourceTable& t : kSourceTables)
            if (t.patient && *t.parent == '\0' && QLatin1String(t.name) != kInsd
                && QLatin1String(t.name) != kInstructions)
                (*t.documentKey != '\0' ? out.documents : out.records) << &t;
        return out;
    }();
    return tables;
}

// Takes one patient whole as a new patient; answers its new pat_id: the
// patient row, then its histories, plans and patterns, then its documents
// (documents that already carry the new pat_id go first), then the gaps of
// its care-level history.
qint64 takeWhole(PatientCopier& c, dao::Database& db, const OldRows& patient, qint64 oldId, qint64 target)
{
    DeletePatientRows(db, target);
    target = c.addPatient(patient, target);
    const BelongingTables& tables = belongingTables();
    for (const SourceTable* t : tables.records)
        c.copyRows(*t, oldId, target);
    c.deleteDocuments(tables.documents, target);
    for (const SourceTable* t : tables.documents)
        c.copyRows(*t, oldId, target);
    c.fillCareLevelGaps(target);
    return target;
}

// The doctor's-instruction history of the target replaced by the source's.
void replaceInstructions(PatientCopier& c, qint64 oldId, qint64 target)
{
    const SourceTable& instructions = sourceTable(kInstructions);
    c.deleteRows(instructions, target);
    c.copyRows(instructions, oldId, target);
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
    // A table of the earliest databases alone, whose rows a later table
    // holds since, is lacked by no source.
    for (const SourceTable& t : kSourceTables) {
        const QString table = QString::fromLatin1(t.name);
        if (t.patient && !t.earliestOnly && table.compare(kInsd, Qt::CaseInsensitive) != 0
            && sourceLacks(source, table))
            out << table;
    }
    return out;
}

QList<MismatchedColumns> MismatchedPatientColumns(OldDatabase& source, dao::Database& db)
{
    QList<const SourceTable*> tables;
    for (const SourceTable& t : kSourceTables)
        if (t.patient && !sourceLacks(source, QString::fromLatin1(t.name)))
            tables << &t;
    return MismatchedSourceColumns(source, db, tables);
}

QString PatientSourceQuestion(
    OldDatabase& source, const QStringList& lacked, const QList<MismatchedColumns>& mismatched)
{
    if (lacked.isEmpty() && mismatched.isEmpty())
        return {};
    QString text;
    if (!lacked.isEmpty()) {
        // A table the source has lacks a column that picks its rows or one
        // every row requires, or holds it as another type: the line names
        // the column.
        QStringList lines;
        bool picking = false;
        bool required = false;
        for (const QString& table : lacked) {
            QString line = QStringLiteral("・") + tableWithContents(table);
            if (source.hasTable(table)) {
                const LackedColumn column = lackedColumn(source, table);
                line += QStringLiteral("：") + column.text;
                (column.picking ? picking : required) = true;
            }
            lines << line;
        }
        if (required)
            text = QStringLiteral("選択されたファイルには次のテーブルがないか、その行を選ぶ列か値が必要な列が"
                                  "欠けているか型が違うため、その内容は取り込まれません。");
        else if (picking)
            text = QStringLiteral("選択されたファイルには次のテーブルがないか、その行を選ぶ列が欠けているか"
                                  "型が違うため、その内容は取り込まれません。");
        else
            text = QStringLiteral(
                "選択されたファイルには次のテーブルがないため、その内容は取り込まれません。");
        text += texts::kCrLf + lines.join(texts::kCrLf);
    }
    if (!mismatched.isEmpty()) {
        // A blank line between the two parts of one question.
        if (!text.isEmpty())
            text += texts::kCrLf + texts::kCrLf;
        text += MismatchedColumnsText(mismatched);
    }
    return text + texts::kCrLf + texts::kGoOn;
}

QString ReimportRefusal(OldDatabase& source)
{
    if (!sourceLacks(source, kInstructions))
        return {};
    // A history whose rows no patient column picks is none; one whose rows
    // cannot be stored is told with the column and why.
    if (source.hasTable(kInstructions)) {
        const LackedColumn column = lackedColumn(source, kInstructions);
        if (!column.picking)
            return QStringLiteral("選択されたファイルの %1は、%2のため、"
                                  "指示書履歴を取り込みなおせません。"
                                  "現在のデータベースは変更していません。")
                .arg(tableWithContents(kInstructions), column.text);
    }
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

QString DuplicatePatientRefusal(OldDatabase& source)
{
    QSet<qint64> seen;
    auto rows = source.rows(kInsd);
    const int col = rows->indexOf(kPatId);
    while (col >= 0 && rows->next()) {
        const Value id = rows->value(col);
        if (id.isNull())
            continue;
        const qint64 patId = id.toInt();
        if (seen.contains(patId))
            return QStringLiteral("選択されたファイルの %1には %2 %3 の利用者が"
                                  "2件以上あります。ファイルが壊れている可能性があるため、取り込めません。"
                                  "現在のデータベースは変更していません。")
                .arg(tableWithContents(kInsd), kPatId)
                .arg(patId);
        seen.insert(patId);
    }
    return {};
}

QString PatientRunRefusal(OldDatabase& source)
{
    QString refusal = MissingForRun(source, kInsd);
    if (refusal.isEmpty())
        refusal = UnreadablePatientSource(source);
    if (refusal.isEmpty())
        refusal = DuplicatePatientRefusal(source);
    return refusal;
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
        // Everything the run takes is read before anything is cleared.
        if (const QString refusal = PatientRunRefusal(source); !refusal.isEmpty())
            return RefusedRun(refusal);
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
                if (whole)
                    target = takeWhole(copier, db, *patient, p.OldPatID, target);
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
