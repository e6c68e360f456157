#pragma once

#include "tests/import/JetWriter.h"

#include <QString>
#include <utility>

namespace tvn::test {

// The two forms in which the tests keep a database of the earlier version:
// a Jet 4 file (read through mdbtools, as the program reads a station's
// file) and a file of the program's own engine with the same tables and
// types (read directly, for most tests).
enum class OldForm { Jet, Sqlite };

// A table of the earlier version: the current table's columns with their
// types (but where the earlier version gave a column another type, which it
// keeps: the instruction history's pat_id is an Integer), less those named
// in `without`, and the extra columns of the earlier version alone.
JetTableData OldTable(
    const QString& name, const QStringList& without = {}, const QList<JetColumn>& extra = {});
// Appends a row given by its columns' names; the other columns are null.
void AddOldRow(JetTableData& t, const QList<std::pair<QString, Value>>& values);

// Writes the tables with their rows in the given form. Throws on failure.
void WriteOldFile(OldForm form, const QString& path, const QList<JetTableData>& tables);

} // namespace tvn::test
