#pragma once

#include "import/OldDatabase.h"
#include "platform/dao/Dao.h"

#include <QList>
#include <QString>

namespace tvn::import {

// One patient chosen in the mapping dialog (clsImportPatInfo).
struct clsImportPatInfo {
    qint64 OldPatID = 0; // pat_id in the earlier version's database
    qint64 NewPatID = -1; // pat_id of the current patient it goes to; -1 for "【新規追加】"
    bool ImportBasicInfo = true; // taken over whole as a new patient (NewPatID is -1)
};

// A patient of either database as the dialog lists it.
struct PatientEntry {
    qint64 patId = -1;
    QString label;
};

inline const QString kNewPatientLabel = QStringLiteral("【新規追加】");

// The patient's label (MakePatLabel): "※" when hidden_pat is "2", then
// "[", pat_cd, "] ", pat_nm, " (", insr_no, "/", insd_no, ")".
QString MakePatLabel(const tvn::Value& hiddenPat, const tvn::Value& patCd, const tvn::Value& patNm,
    const tvn::Value& insrNo, const tvn::Value& insdNo);

// The patients of the earlier version in the order pat_cd, pat_knm, pat_nm,
// hidden_pat, pat_id. Throws when they cannot be read: a list cut short
// would leave patients out of a whole import without a word.
QList<PatientEntry> LoadSourcePatients(OldDatabase& source);
// The targets: entry 0 is "【新規追加】" (pat_id -1); in the re-import mode
// the current patients follow in the same order. patientsPresent gets
// whether the current database holds a patient. Throws when they cannot be
// read: whether patients are present decides the whole import's warning.
QList<PatientEntry> LoadTargetPatients(dao::Database& db, bool wholeImport, bool* patientsPresent);
// The entry preselected for a source patient: the first from entry 1 on
// whose label equals the source's exactly ("※" included), else 0.
int PreselectedTarget(const QList<PatientEntry>& targets, const QString& sourceLabel);
// Whether a source patient's row starts ticked. Where the patients can
// only be added beside the current ones (a re-import whose source can give
// a current patient nothing: only 【新規追加】 is offered), a row whose label
// equals a current patient's, by the rule of PreselectedTarget, starts
// unticked: the patient is already here, and taking it would add it a
// second time. currentPatients is the list LoadTargetPatients gives in the
// re-import mode. Every other row starts ticked.
bool StartsTicked(
    bool onlyAddedBeside, const QList<PatientEntry>& currentPatients, const QString& sourceLabel);
// The warning asked before the patients are taken ("" for none): existing
// counts the rows mapped to a current patient, added those on entry 0.
QString ImportWarning(bool wholeImport, bool patientsPresent, int existing, int added);

} // namespace tvn::import
