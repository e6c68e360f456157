#pragma once

#include "import/ImportRun.h"
#include "import/OldDatabase.h"
#include "tests/import/OldSource.h"
#include "tests/support/DbTest.h"

#include <QStringList>
#include <utility>

namespace tvn::test {

// The result list and status bar as the runs fill them.
class RecordingList : public import::ImportList {
public:
    void setState(const QString& text) override { states << text; }
    void setProgress(const QString& text) override { progress = text; }
    int addRow(const QStringList& texts) override
    {
        rows << texts;
        return int(rows.size()) - 1;
    }
    void setText(int row, int column, const QString& text) override { rows[row][column] = text; }
    void showRow(int row) override { shown << row; }
    void redraw() override { }

    QStringList states;
    QString progress;
    QList<QStringList> rows;
    QList<int> shown;
};

// The tables a whole import clears that hold a patient column, but the
// patient row (m_insd) itself.
QStringList ClearedPatientTables();

// A source that reads as the inner source does: the base of the sources
// whose reading fails somewhere.
class ForwardingSource : public import::OldDatabase {
public:
    explicit ForwardingSource(std::unique_ptr<import::OldDatabase> inner)
        : inner_(std::move(inner))
    {
    }
    QStringList tables() override { return inner_->tables(); }
    QStringList columns(const QString& table) override { return inner_->columns(table); }
    int columnType(const QString& table, const QString& column) override
    {
        return inner_->columnType(table, column);
    }
    std::unique_ptr<import::OldRows> rows(
        const QString& table, const QList<import::OldCondition>& where, const QStringList& orderBy) override
    {
        return inner_->rows(table, where, orderBy);
    }

protected:
    std::unique_ptr<import::OldDatabase> inner_;
};

// A source whose reading fails: every read of the table throws where it
// would have ended, after its last row (a page that cannot be read at the
// end of the table). The other tables read as the inner source gives them.
class FailingSource : public ForwardingSource {
public:
    FailingSource(std::unique_ptr<import::OldDatabase> inner, QString failing);
    std::unique_ptr<import::OldRows> rows(
        const QString& table, const QList<import::OldCondition>& where, const QStringList& orderBy) override;
    // The tables asked for, in lower case, in the order first asked.
    QStringList read;

private:
    QString failing_;
};

// A current database (DbTest) and sources of the earlier version beside it.
class ImportTest : public DbTest {
protected:
    // A patient of the current database (pat_id 50000) with a row in every
    // table of the schema that holds a patient column, and in every table
    // that hangs from one of them (its care plan ID 900 with a problem row,
    // its usage voucher svc_use_id 700 with its lines); answers its pat_id.
    qint64 addCurrentPatient(const QString& patCd = QStringLiteral("0009"), const QString& hidden = "1");
    // "pat_id|count" of a table's rows, by pat_id.
    QStringList perPatient(const QString& table);
    // The tables a whole import clears with rows whose patient is missing
    // (or, for a table that hangs from another, whose row there is missing).
    QStringList orphans();

    // Writes the tables into a new source file of the form; answers its path.
    QString writeSource(OldForm form, const QList<JetTableData>& tables);
    std::unique_ptr<import::OldDatabase> openSource(OldForm form, const QString& path);
    dao::DatabasePtr openCurrent();
    // The rows of a query on the current database, each as its values'
    // texts joined by "|".
    QStringList rowsOf(const QString& sql, const QList<Value>& params = {});

private:
    int sources_ = 0;
};

} // namespace tvn::test
