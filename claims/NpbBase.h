#pragma once

#include "claims/BuildResult.h"
#include "db/DbSession.h"
#include "masters/clsPubExp.h"
#include "masters/modNursStat.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::claims {

class PubExpsOfMonth;
class SvcDtlOfMonth;

// What the public-expense filter reads of a service-code line.
struct SvcDtlDay {
    QDate svcDate;
    QString svcCd;
};

// A pair of m_pub_exp_matrix (long-term care): the public expense may pay
// for the service type.
struct PubExpMatrixRow {
    QString svcTypeCd;
    int pubExpNo = 0;
};

// The public expenses of list that apply to the lines: for each line (its
// service type the first two characters of its code) every public expense
// valid on its day, listed for its type in matrix and of a higher rate than
// the ones met before it in list order for that line. A rate of 0 never
// applies; of two with the same rate only the earlier one does. The result
// holds the same entitlements, in list order.
masters::clsNursPubExpList FilterNursPubExpBySvc(const QList<SvcDtlDay>& lines,
    const masters::clsNursPubExpList& list, const QList<PubExpMatrixRow>& matrix);

// The claim headers (npb_base) of a patient's month at one own office: one
// per form group that has service-code lines (form "1" for the types 11 to
// 17 and 31, form "6" for 63 and 34), with the care-plan maker, the last
// certified care level of the month and up to three public-expense slots;
// every svc_dtl line a slot's public expense covers on its day gets the
// slot's flag. Answers built when at least one header was written and the
// data kept neither group from its header; the problem "00" when neither
// group has lines, else the joined answers of the two groups ("0" for a
// group without lines, "!" and the text for one the data kept from its
// header); a failure when the database refused a read or write. Runs on run,
// the fixing run's claim session (whose run values keep the public-expense
// matrix), inside the caller's transaction when one is open. levels and
// pubExps, when given, are the patient's care-level table and public
// expenses of the month as the fixing run keeps them for the patient-month;
// without them the builder reads its own. handed, when it holds the month's
// svc_dtl rows (the fixing run hands over what its conversion wrote), gives
// the groups' lines instead of a read of svc_dtl, and receives the flags set.
BuildResult Conv2NpbBaseForms(db::DbSession& run, qint32 patId, const QString& pvdNo, const QDate& month,
    const masters::NursStatMonth* levels = nullptr, PubExpsOfMonth* pubExps = nullptr,
    SvcDtlOfMonth* handed = nullptr);

// Writes enter_date and exit_date of the month's header of a short-stay form
// ("2" to "4", or the service type whose form it is) from the day list (31
// characters, "0" a day without use), on the caller's connection. Answers ""
// or which header is missing ("Record not found.", "Record for yyyy/mm not
// found."); a read or write the database refuses is thrown (dao::Error).
QString SetNpbEnterExitDates(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    const QString& formOrType, const QString& dayList);

// The first day of the month used in the day list; nullopt when none is.
std::optional<QDate> GetEnterDate(const QDate& month, const QString& dayList);
// The last day of the unbroken run of used days that begins at the first
// used day; nullopt when none is.
std::optional<QDate> GetExitDate(const QDate& month, const QString& dayList);

} // namespace tvn::claims
