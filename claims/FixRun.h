#pragma once

#include "claims/BuildResult.h"
#include "db/DbSession.h"
#include "masters/modNursStat.h"
#include "platform/types/Value.h"
#include "svccode/SvcDtlLines.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tvn::masters {
class clsNursPubExpList;
}

namespace tvn::claims {

class PubExpsOfMonth;
class SvcDtlOfMonth;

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
// into progress; a problem of the data of one patient or office never stops
// the run. Each patient's month is fixed whole or not at all: when the
// database refuses a read or write for it, its month is rolled back to what
// it was, the progress window says so and the run goes on with the next
// patient; when the database has rolled back the run's transaction itself
// (a disk or network error, a full disk), the run stops there and the months
// not yet committed are rolled back with it (as after a kill). Holds the
// claim connection exclusively under "CalCResult" for the whole run. Answers
// no fault when every month went through (fixed, or kept from fixing by its
// data); else the fault: the database could not be opened, the own offices
// could not be read, the run stopped, or months were rolled back.
db::DbFault CalCResult(const std::vector<FixTarget>& targets, FixProgress& progress);

// Empties the patient's month (svc_dtl and the claim tables of every
// office), sets the report states "MedRSLT", "MedINSD" and "RESULT" that
// exist to 0 and converts the confirmed results into svc_dtl lines. Answers
// built, the problem ("事業所の情報が見つかりません", "利用者情報が見つかりません",
// "要介護状態が決定していません", the conversion's message) or the failure of
// the database (for the caller to roll back what was written). Works on db,
// the fixing run's connection, inside its transaction. levels receives the
// patient's care-level table of the month as read for the conversion, which
// the claim builders of the month reuse (it is read once per patient-month:
// the run writes no care level). added, when given, receives the lines the
// conversion wrote with their row ids (svccode::AddedSvcDtlLines), for the
// claim builders of the month; the caller makes sure of the row ids' terms.
BuildResult MakeSvcDtlTable(db::DbSession& run, qint32 patId, const QDate& month,
    masters::NursStatMonth& levels, svccode::AddedSvcDtlLines* added = nullptr);

// Builds the long-term-care claim data of the patient's month at one own
// office: headers, lines, special treatment, totals ("RESULT" to 1 when all
// were built), then the care-plan-support claim ("SvcUse" to 1 when written,
// its row deleted when there is none). Answers built when the claim was
// built, else the problem (or "[サービス実績なし]"), or the failure of the
// database (for the caller to roll back what was written). pvdNo is one of
// the own offices the run read at its start from the file it holds for
// itself: it is not looked up again. Works on run, the
// fixing run's claim session, inside its transaction; levels is the
// patient's care-level table of the month that MakeSvcDtlTable read, and
// pubExps the month's public expenses the run keeps for all its offices;
// handed, when it holds them, the month's svc_dtl rows as the conversion
// wrote them, which the headers, lines and totals then take instead of
// reading svc_dtl (and change as they write it).
BuildResult MakeSvcRecord(db::DbSession& run, qint32 patId, const QString& pvdNo, const QDate& month,
    const masters::NursStatMonth& levels, PubExpsOfMonth& pubExps, SvcDtlOfMonth* handed = nullptr);

// The public-assistance checks of a patient (insured number and benefit
// rate of m_insd, the month's long-term-care public expenses): "" or the
// message why the month cannot be totalled, a rate above 100 % among them.
QString CheckSeihoAndRate(
    const tvn::Value& insdNo, const tvn::Value& insRate, const masters::clsNursPubExpList* pubExps);

// Deletes the patient's care-plan-support claim of the month on db, the
// fixing run's connection. Throws dao::Error when the database refuses.
void DeleteNpbNah(dao::Database& db, qint32 patId, const QDate& month);

} // namespace tvn::claims
