#pragma once

#include "import/ImportRun.h"
#include "import/OldDatabase.h"
#include "tests/import/OldSource.h"
#include "tests/support/DbTest.h"

#include <QStringList>
#include <utility>

namespace tvn::test {

// A table of the earlier version: the current table's columns with their
// types, less those named in `without`, and the extra columns of the
// earlier version alone.
JetTableData OldTable(
    const QString& name, const QStringList& without = {}, const QList<JetColumn>& extra = {});
// Appends a row given by its columns' names; the other columns are null.
void AddOldRow(JetTableData& t, const QList<std::pair<QString, Value>>& values);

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
    QString text(int row, int column) const override { return rows[row][column]; }
    int rowCount() const override { return int(rows.size()); }
    void showRow(int row) override { shown << row; }
    void redraw() override { }

    QStringList states;
    QString progress;
    QList<QStringList> rows;
    QList<int> shown;
};

// A current database (DbTest) and sources of the earlier version beside it.
class ImportTest : public DbTest {
protected:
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
