#pragma once

#include "platform/dao/Dao.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::import {

// The tables of the current database that hold rows of a patient, sorted in
// this one place.
//
// Every table of the schema the program creates that has a patient column
// (pat_id) is in one of two groups:
// - cleared by the whole import, whose warning announces that the patient
//   information, results and documents are cleared: the patient row, its
//   histories, results, weekly plans, patterns, documents and instructions,
//   and the plans, states and work rows of a patient (monthly plans, report
//   states, usage vouchers, the print queue);
// - kept on purpose: the claim and bill history, which the warning does not
//   announce (claim statements npb_*, bills t_bill_* and t_med_bill_*, the
//   statements' and bills' print rows r_nib_header and print_work01, the
//   benefit-management sheets present_mng_header, the service lines svc_dtl*).
// A table without a patient column whose rows belong to rows of a cleared
// table (the care plan's problem rows, the usage voucher's lines) goes with
// that table.
enum class PatientTableGroup {
    Cleared,
    Kept,
    Unsorted, // in neither group: a table added to the schema that must be sorted here
};
PatientTableGroup GroupOfPatientTable(const QString& table);

// The tables of the schema with a patient column, as the schema names them.
QStringList SchemaPatientTables();

// A table whose rows belong to the rows of another through a link column.
struct DependentTable {
    QString table;
    QString link; // column of table
    QString parent;
    QString parentKey; // column of parent that link holds
};

// What the whole import clears, in the order it deletes: first the tables
// that hang from others (the deepest first), then the cleared tables with a
// patient column, the patient row last. Besides the schema's tables it
// names the tables of the earliest databases alone (SourceTable's
// earliestOnly), which databases of an earlier schema may hold.
struct ClearedTables {
    QList<DependentTable> dependents;
    QStringList withPatient;
};
const ClearedTables& TablesClearedByWholeImport();

// The condition that picks the rows of a patient (its pat_id bound as the
// one parameter) in a cleared table or a table that hangs from one.
QString RowsOfPatient(const QString& table);

// Deletes every row of the cleared tables (the whole import's clearing), or
// every row of one patient in them. A table the database lacks is passed
// over.
void ClearAllPatients(dao::Database& db);
void DeletePatientRows(dao::Database& db, qint64 patId);

} // namespace tvn::import
