#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tvn::db {

// Calls fn with the line number (from 1) and the tab-separated fields of
// every line of a shipped data file's text that is neither a note (beginning
// with "#") nor empty; a line may end in CR LF. Answers the number of lines.
int forEachDataLine(
    const QByteArray& tsv, const std::function<void(int lineNo, const QStringList& fields)>& fn);

// A fault of a shipped data file: throws std::runtime_error with the text
// "<file> line <lineNo>: <what>".
[[noreturn]] void dataFileFault(const char* file, int lineNo, const QString& what);

// The whole number a field holds; a fault naming the column otherwise.
int dataFileNumber(const QString& text, const char* file, int lineNo, const char* column);

// Reads a data file whose first line that is no note must name exactly
// `columns`, and calls fn with every further line that has one field per
// column; any other line is a fault, and so is a file without column names.
void forEachDataRow(const char* file, const QByteArray& tsv, const QStringList& columns,
    const std::function<void(int lineNo, const QStringList& fields)>& fn);

// The rows of one shipped master table as its data file under data/ holds
// them: the column names and each row's texts.
struct ShippedTable {
    QString table;
    QStringList columns;
    QList<QStringList> rows;
};

// Reads a data file's text: lines beginning with "#" are notes, the first
// other line names the columns, every further non-empty line is one row with
// one tab-separated text per column. Throws std::runtime_error naming the
// file's line when a row does not fit.
ShippedTable parseShippedTable(const QString& table, const QByteArray& tsv);

// The one-row masters of the schedule screen that the program ships:
// m_svc_master (data/svc_master.tsv), m_oth_master (data/oth_master.tsv) and
// m_actv_master (data/actv_master.tsv).
const QList<ShippedTable>& shippedScheduleMasters();

// The service-code master m_svc_cd (data/svc_cd.tsv: every code the
// converters and the monthly additions produce, with its name and addition
// flag) and the service-type master m_svc_type_cd (data/svc_type_cd.tsv).
const QList<ShippedTable>& shippedServiceCodeMasters();

} // namespace tvn::db
