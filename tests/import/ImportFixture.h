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

// Every table of the current database that holds rows of a patient.
extern const QStringList kPatientTables;

// A current database (DbTest) and sources of the earlier version beside it.
class ImportTest : public DbTest {
protected:
    // A patient of the current database (pat_id 50000) with a row in every
    // table of a patient; answers its pat_id.
    qint64 addCurrentPatient(const QString& patCd = QStringLiteral("0009"), const QString& hidden = "1");
    // "pat_id|count" of a table's rows, by pat_id.
    QStringList perPatient(const QString& table);
    // The tables with rows whose patient (or, for f08sub, plan) is missing.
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
