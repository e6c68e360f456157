#pragma once

#include "db/DbSession.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tvn::masters {
class clsNursPubExpList;
}

namespace tvn::claims {

// One ticked row of the fixing list: the patient's month to fix.
struct FixTarget {
    int row = 0; // the list row, handed back to FixProgress::fixed
    qint32 patId = 0;
    QDate month; // any day of the month
    QString patNm; // as the list shows them, for the progress text
    QString patCd;
};

// Where the run reports: the progress window and the list.
class FixProgress {
public:
    virtual ~FixProgress() = default;
    // Appends text to the progress window (line breaks as given).
    virtual void write(const QString& text) = 0;
    // The row's month was fixed at an office: the list shows "済" and
    // scrolls the row into view.
    virtual void fixed(int row) = 0;
};

// Fixes each target's month (実績確定・集計): converts its recorded services
// into service-code lines, then builds for each own office the long-term-care
// claim data and the medical statements, writing progress and every problem
// into progress; a problem of one patient or office never stops the run.
// Each patient's month is fixed in one transaction: a failure that leaves
// the database unusable for it (or a kill) leaves its old month. Holds the
// claim connection exclusively under "CalCResult" for the whole run. Answers
// the fault that stopped the run before its first patient (the database
// could not be opened, the own offices could not be read); no fault when the
// run went through.
db::DbFault CalCResult(const std::vector<FixTarget>& targets, FixProgress& progress);

// Empties the patient's month (svc_dtl and the claim tables of every
// office), sets the report states "MedRSLT", "MedINSD" and "RESULT" that
// exist to 0 and converts the confirmed results into svc_dtl lines. Answers
// "" or the problem ("事業所の情報が見つかりません", "利用者情報が見つかりません",
// "要介護状態が決定していません", the conversion's message, an error).
QString MakeSvcDtlTable(qint32 patId, const QDate& month);

// Builds the long-term-care claim data of the patient's month at one own
// office: headers, lines, special treatment, totals ("RESULT" to 1 when all
// were built), then the care-plan-support claim ("SvcUse" to 1 when written,
// its row deleted when there is none). Answers "" when the claim was built,
// else the problem or "[サービス実績なし]".
QString MakeSvcRecord(qint32 patId, const QString& pvdNo, const QDate& month);

// The public-assistance checks of a patient (insured number and benefit
// rate of m_insd, the month's long-term-care public expenses): "" or the
// message why the month cannot be totalled.
QString CheckSeihoAndRate(
    const tvn::Value& insdNo, const tvn::Value& insRate, const masters::clsNursPubExpList* pubExps);

// Deletes the patient's care-plan-support claim of the month.
void DeleteNpbNah(qint32 patId, const QDate& month);

} // namespace tvn::claims
