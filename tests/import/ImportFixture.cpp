/*
 * Builds and inspects the databases that the patient import tests run on. One part writes numbered
 * old-format source files and opens them, or wraps a source so that reading one chosen table
 * breaks off with a database error. The other part fills the current database with a patient who
 * has rows throughout the patient tables and the tables hanging from them, so that a test can tell
 * what an import removed or kept. The checks go through rowsOf, which turns a query result into
 * plain strings, and the table lists come from the import code itself, so the checks follow its
 * idea of what is cleared.
 */
#include "tests/import/ImportFixture.h"

#include "import/PatientTables.h"
#include "platform/dao/Error.h"
#include "tests/import/PatientSource.h"

namespace tvn::test {

// The tables of the Cleared group without m_insd, which orphans() uses as the list of existing
// patients and so cannot test against itself.
QStringList ClearedPatientTables()
{
    QStringList out;
    for (const QString& t : import::SchemaPatientTables())
        if (import::GroupOfPatientTable(t) == import::PatientTableGroup::Cleared
            && t.compare(QStringLiteral("m_insd"), Qt::CaseInsensitive) != 0)
            out << t;
    return out;
}

namespace {

// Passes every row of the inner cursor through and throws where the end would be reported. A table
// of three rows thus fails on the fourth next(), after its rows were handed out, and an empty
// table fails on the first.
class FailingRows : public import::OldRows {
public:
    FailingRows(std::unique_ptr<import::OldRows> inner, QString table)
        : inner_(std::move(inner))
        , table_(std::move(table))
    {
    }
    bool next() override
    {
        if (inner_->next())
            return true;
        throw dao::Error(dao::errCorrupt, QStringLiteral("テーブル '%1' のページを読めません。").arg(table_));
    }
    int columnCount() const override { return inner_->columnCount(); }
    QString columnName(int i) const override { return inner_->columnName(i); }
    const Value& value(int i) const override { return inner_->value(i); }

private:
    std::unique_ptr<import::OldRows> inner_;
    QString table_;
};

// A value of the column's type for a required column.
Value filler(const db::ColumnSpec& c)
{
    switch (c.type) {
    case dao::dbText:
    case dao::dbMemo:
        return Value(QStringLiteral("1"));
    case dao::dbDate:
        return Value(DateTime::fromDate(QDate(2019, 1, 1)));
    default:
        return Value(1);
    }
}

} // namespace

FailingSource::FailingSource(std::unique_ptr<import::OldDatabase> inner, QString failing)
    : ForwardingSource(std::move(inner))
    , failing_(std::move(failing))
{
}

// Notes each table once, in lower case and in the order of first request, before the inner source
// is asked. Only the failing table, matched without regard to case, gets the throwing cursor.
std::unique_ptr<import::OldRows> FailingSource::rows(
    const QString& table, const QList<import::OldCondition>& where, const QStringList& orderBy)
{
    if (!read.contains(table.toLower()))
        read << table.toLower();
    auto rows = inner_->rows(table, where, orderBy);
    if (table.compare(failing_, Qt::CaseInsensitive) != 0)
        return rows;
    return std::make_unique<FailingRows>(std::move(rows), table);
}

// The ids are fixed (patient 50000, f08 900, svc_use_header 700), so the child rows can name their
// parents directly and a second call on the same database would reuse them.
qint64 ImportTest::addCurrentPatient(const QString& patCd, const QString& hidden)
{
    dao::DatabasePtr db = openCurrent();
    const qint64 id = 50000;
    db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat, insr_no, insd_no) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError, { id, patCd, QStringLiteral("山田太郎"), hidden, "131011", "0000012345" });
    const QList<Value> p { id };
    // Binds the patient id alone, so each statement given to it needs exactly one placeholder. The
    // child tables linked by 900 and 700 have none and are executed directly.
    const auto add = [&](const char* sql) { db->Execute(QString::fromUtf8(sql), dao::dbFailOnError, p); };
    add("INSERT INTO m_med_ins_hist (pat_id, med_insr_no) VALUES (?, '1')");
    add("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat) VALUES (?, '21')");
    add("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no) VALUES (?, 5401)");
    add("INSERT INTO t_svc_result (pat_id, svc_y, svc_m) VALUES (?, 2019, 1)");
    add("INSERT INTO t_weekly_svc_plan (pat_id, svc_y, svc_m) VALUES (?, 2019, 1)");
    add("INSERT INTO t_svc_ptn (pat_id, svc_ptn_nm) VALUES (?, 'x')");
    for (const char* t : { "f04b", "f05", "f06", "f07" })
        db->Execute(QStringLiteral("INSERT INTO %1 (pat_id) VALUES (?)").arg(QLatin1String(t)),
            dao::dbFailOnError, p);
    add("INSERT INTO f08 (ID, key_id, pat_id) VALUES (900, 900, ?)");
    db->Execute(QStringLiteral("INSERT INTO f08sub (F8_ID, t01) VALUES (900, 'current')"));
    add("INSERT INTO m_med_sijisho_hist (pat_id, hist_type) VALUES (?, 3)");
    add("INSERT INTO svc_use_header (svc_use_id, pat_id) VALUES (700, ?)");
    db->Execute(QStringLiteral("INSERT INTO svc_use_contents (svc_con_id, svc_use_id) VALUES (800, 700)"));
    // A row in every other table that holds a patient column.
    for (const db::TableSpec& t : db::currentTables()) {
        // Tables filled above already count a row for the patient and are passed over, which keeps
        // their hand-picked values.
        if (!import::SchemaPatientTables().contains(t.name)
            || rowsOf(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE pat_id = ?").arg(t.name), p)
                != QStringList { "0" })
            continue;
        QStringList key;
        for (const db::IndexSpec& i : t.indexes)
            if (i.primary)
                key << i.fields;
        QStringList names { QStringLiteral("pat_id") };
        QList<Value> values { id };
        // Required and primary key columns need a value for the insert to succeed; autoincrement
        // columns fill themselves, and pat_id is already first in the list.
        for (const db::ColumnSpec& c : t.columns)
            if ((c.required || key.contains(c.name, Qt::CaseInsensitive)) && !c.autoIncrement
                && c.name.compare(QLatin1String("pat_id"), Qt::CaseInsensitive) != 0) {
                names << c.name;
                values << filler(c);
            }
        db->Execute(QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (%3)")
                        .arg(t.name, names.join(QStringLiteral("], [")),
                            QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            dao::dbFailOnError, values);
    }
    // And in every table that hangs from one of them, linked to its row.
    for (const import::DependentTable& d : import::TablesClearedByWholeImport().dependents) {
        // The key of the patient's first row in the parent, as text. The parents must therefore be
        // filled before this loop runs.
        const Value key = rowsOf(QStringLiteral("SELECT [%1] FROM [%2] WHERE %3")
                                     .arg(d.parentKey, d.parent, import::RowsOfPatient(d.parent)),
            p)
                              .value(0);
        if (rowsOf(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [%2] = ?").arg(d.table, d.link), { key })
            == QStringList { "0" })
            db->Execute(QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (?)").arg(d.table, d.link),
                dao::dbFailOnError, { key });
    }
    return id;
}

// One "pat_id|count" string per patient, such as "50000|1"; a patient without rows in the table
// does not appear.
QStringList ImportTest::perPatient(const QString& table)
{
    return rowsOf(
        QStringLiteral("SELECT pat_id, COUNT(*) FROM %1 GROUP BY pat_id ORDER BY pat_id").arg(table));
}

// Names the tables holding rows whose patient or parent row is gone; an empty list means every
// link resolves. A row with a NULL link is not counted, because NOT IN yields NULL for it.
QStringList ImportTest::orphans()
{
    QStringList out;
    for (const QString& t : ClearedPatientTables())
        if (rowsOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id NOT IN (SELECT pat_id FROM m_insd)")
                       .arg(t))
            != QStringList { "0" })
            out << t;
    for (const import::DependentTable& d : import::TablesClearedByWholeImport().dependents)
        if (rowsOf(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [%2] NOT IN (SELECT [%3] FROM [%4])")
                       .arg(d.table, d.link, d.parentKey, d.parent))
            != QStringList { "0" })
            out << d.table;
    return out;
}

QString ImportTest::writeSource(OldForm form, const QList<JetTableData>& tables)
{
    // The counter gives each file its own name, so one test can hold several sources in the same
    // directory. Both forms share the extension, so openSource has to be told the form that was
    // written.
    const QString path = dir.file(QStringLiteral("v4_%1.tvn").arg(++sources_));
    WriteOldFile(form, path, tables);
    return path;
}

std::unique_ptr<import::OldDatabase> ImportTest::openSource(OldForm form, const QString& path)
{
    return form == OldForm::Jet ? import::OpenJetOldDatabase(path) : import::OpenSqliteOldDatabase(path);
}

dao::DatabasePtr ImportTest::openCurrent()
{
    return dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

// One string per row with the fields joined by "|", so a COUNT query gives the single entry "0"
// that the callers compare with.
QStringList ImportTest::rowsOf(const QString& sql, const QList<Value>& params)
{
    dao::DatabasePtr db = openCurrent();
    dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values << rs->value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace tvn::test
