#pragma once

#include "platform/dao/Dao.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::db {

struct ShippedTable;

// The schema version of a database made by this program.
inline const QString kCurrentSchemaVersion = QStringLiteral("5.00.07");

struct ColumnSpec {
    QString name;
    int type = dao::dbText; // dao::DataType
    int size = 0; // characters, for text
    bool required = false;
    bool allowZeroLength = true;
    bool autoIncrement = false;
    QString defaultValue;
};

struct IndexSpec {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableSpec {
    QString name;
    QList<ColumnSpec> columns;
    QList<IndexSpec> indexes;
};

// The schema files write names as u"" literals: s(u"名前").
namespace schemaText {
inline QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}
} // namespace schemaText

// Column builders, so that a table reads as a list of its columns.
ColumnSpec Text(const QString& name, int size);
ColumnSpec Memo(const QString& name);
ColumnSpec Byte(const QString& name);
ColumnSpec Integer(const QString& name);
ColumnSpec Long(const QString& name);
ColumnSpec AutoNumber(const QString& name);
ColumnSpec Cur(const QString& name);
ColumnSpec Dbl(const QString& name);
ColumnSpec Date(const QString& name);
ColumnSpec YesNo(const QString& name);
ColumnSpec withDefault(ColumnSpec c, const QString& value);
ColumnSpec required(ColumnSpec c);
IndexSpec PrimaryKey(const QStringList& fields);
IndexSpec UniqueIndex(const QString& name, const QStringList& fields);
IndexSpec PlainIndex(const QString& name, const QStringList& fields);

// Every table of a database at the current version, one list per subsystem
// joined in order. A subsystem adds its tables to its own list.
QList<TableSpec> currentTables();
QList<TableSpec> foundationTables();
QList<TableSpec> masterTables();
QList<TableSpec> scheduleTables();
QList<TableSpec> serviceCodeTables();
QList<TableSpec> medicalTables();
QList<TableSpec> claimTables();
QList<TableSpec> claimOutputTables();
QList<TableSpec> documentTables();
QList<TableSpec> voucherTables();

// The public-expense kinds (and their service types) that a database of the
// current version holds from the start: the rows of the shipped data file
// data/pub_exp.tsv (ShippedPubExp.h).
void seedPublicExpenseKinds(dao::Database& db);

// The one-row masters of the schedule screen (m_svc_master, m_oth_master,
// m_actv_master) as the shipped data files hold them (ShippedMasters.h).
void seedScheduleMasters(dao::Database& db);

// The service-code master m_svc_cd and the service-type master m_svc_type_cd
// as the shipped data files hold them (ShippedMasters.h).
void seedServiceCodeMasters(dao::Database& db);

// Adds the rows of a shipped data file to its table. The file's column names
// reach the statement only when the table's spec in `tables` has them;
// otherwise std::runtime_error.
void insertShippedRows(dao::Database& db, const QList<TableSpec>& tables, const ShippedTable& shipped);

// Creates the views of the current version that the file lacks (q_npb_base:
// the claim bases with their forms' totals). Throws dao::Error.
void createViews(dao::Database& db);

// The field of a column as the catalogue takes it.
dao::Field fieldOf(const ColumnSpec& c);

// Creates the tables on an empty database through the catalogue.
void createTables(dao::Database& db, const QList<TableSpec>& tables);

// A new installation's database: every table, the version row, the one row of
// m_user_fac_type and the shipped master rows. Refuses an existing file.
void createNewDatabase(const QString& path);
// The template empty.tvn: the same, plus the master tables that the upgrade
// of old databases copies from it.
void createTemplateDatabase(const QString& path);

} // namespace tvn::db
