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
// A whole import first clears the current patients with everything that
// belongs to them (also the public-expense periods, results, weekly plans
// and patterns, so that no row is left without its patient); pat_ids are
// never given again.
//
// The run writes in one transaction, each patient in a savepoint: a patient
// that fails is rolled back and marked "× number:description", the others
// go on; a failure outside a patient, or a crash, leaves the current
// database as it was. A table that either database lacks is passed over.
RunEnd ImportPatients(OldDatabase& source, dao::Database& db, bool wholeImport,
    const QList<clsImportPatInfo>& patients, ImportList& list);

// The codes of 疾病・状態等 that the earlier version kept as five flags
// (kijunkokuji2_1_1 .. kijunkokuji2_1_5): the code of each flag whose
// numeric value is greater than 1, blank-separated ("43 92").
QString SippeiJoutaiCdFromFlags(const OldRows& patient);

} // namespace tvn::import
