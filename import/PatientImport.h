#pragma once

#include "import/MasterImport.h"
#include "import/PatientMapping.h"

namespace tvn::import {

// The patient run of the import screen (利用者マスタ), for the patients the
// mapping dialog chose, in its order. A patient taken whole (every patient
// of a whole import; a patient on 【新規追加】 in the re-import mode) becomes
// a new patient with a new pat_id: its m_insd row (kijunkokuji2_1_cd built
// from the earlier version's flags), its public-expense, medical-insurance,
// care-level and public-expense-period histories, the results and weekly
// plans of March 2015, its patterns, its five documents (each with a new id
// as key_id, the care plan's problem rows linked to their new plan) and its
// doctor's-instruction history; gaps in its care-level history are filled
// from the patient row. A patient mapped to a current patient ("帳票") gets
// only that patient's instruction history replaced by the source's.
//
// Before it changes anything the run reads every table of the source that
// it takes through to its end (UnreadablePatientSource); a table it cannot
// read refuses the run, naming the table and the cause. A whole import then
// clears the current patients with everything that belongs to them
// (PatientTables.h: not their claim and bill history); pat_ids are never
// given again.
//
// The run writes in one transaction, each patient in a savepoint: a patient
// that fails (the database refuses a row, or a value is one the current
// database does not store: SetSourceValue) is rolled back and marked "× "
// with the cause, the others go on. A whole import that takes no patient at
// all rolls its clearing back (NothingTaken). A source that cannot be read
// part-way (SourceFailure) ends the run (SourceFailed): like a failure
// outside a patient, or a crash, it leaves the current database as it was.
// A table that either database lacks is passed over (the screen asks first
// whether to go on without what the source lacks: PatientSourceQuestion),
// but for the instruction history of a patient mapped to a current one: a
// source without it refuses the re-import before anything is deleted
// (ReimportRefusal; for such a source the mapping dialog offers only
// 【新規追加】).
RunEnd ImportPatients(OldDatabase& source, dao::Database& db, bool wholeImport,
    const QList<clsImportPatInfo>& patients, ImportList& list);

// The tables of PatientSourceTables() that the source lacks, or whose
// column that picks the rows (a patient's, the month's, or the care plan's
// for its problem rows) it lacks or holds as another type or a narrower
// number (UnsoundPickingColumn), or in which a column the current table
// requires of every row cannot be filled (UnfillableRequiredColumn): the
// run takes nothing of them, so that no patient is refused for such a
// table's rows after the whole import has cleared the station. In
// the order of PatientSourceTables(); m_insd (without which the run is
// refused) and m_insd_pub_exp (the earliest databases' public expenses,
// which m_pub_exp_hist holds since) are never listed.
QStringList LackedPatientTables(OldDatabase& source);
// The tables of PatientSourceTables() that the source has (not those
// LackedPatientTables lists) whose columns do not agree with the current
// tables' (MismatchedSourceColumns).
QList<MismatchedColumns> MismatchedPatientColumns(OldDatabase& source, dao::Database& db);
// The one question asked before the mapping dialog ("" when there is
// nothing to ask): the tables the source lacks, each named with what it
// holds ("f05（訪問看護の情報提供書）") and, when the source has the table,
// the column that cannot pick its rows or the required column that cannot
// be filled, with why, that they will not be taken; then
// the tables whose columns do not agree (MismatchedColumnsText), and
// whether to go on.
QString PatientSourceQuestion(
    OldDatabase& source, const QStringList& lacked, const QList<MismatchedColumns>& mismatched);
// The refusal of the instruction re-import of patients mapped to current
// ones from a source without the instruction history, "" when it has it:
// their instructions would be deleted with none to replace them. A history
// whose patient column is missing or unsound is told as none; one whose
// column every row requires is missing or of another type is told with
// that column and why, as the question before the mapping dialog names it.
QString ReimportRefusal(OldDatabase& source);

// Reads every table of the source that the patient run takes through to its
// end (each once for the opening); "" when all could be read, else the
// message that refuses the run, naming the table and the cause.
QString UnreadablePatientSource(OldDatabase& source);
// The refusal of a source whose m_insd holds one pat_id twice, naming it:
// it is the table's key, and each patient's rows are picked by it; "" when
// every pat_id is held once.
QString DuplicatePatientRefusal(OldDatabase& source);
// What refuses the patient run before anything is asked or changed ("" for
// nothing): the source's m_insd or its pat_id missing or unsound
// (MissingForRun), a table the run takes that cannot be read whole
// (UnreadablePatientSource), or a pat_id held twice.
QString PatientRunRefusal(OldDatabase& source);

// The codes of 疾病・状態等 that the earlier version kept as five flags
// (kijunkokuji2_1_1 .. kijunkokuji2_1_5): the code of each flag whose
// numeric value is greater than 1, blank-separated ("43 92").
QString SippeiJoutaiCdFromFlags(const OldRows& patient);

} // namespace tvn::import
