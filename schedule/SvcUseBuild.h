#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tvn::schedule {

// What the voucher dialog hands the builder: the patient and month, the kind
// of voucher, and the header values of its fields.
struct SvcUseBuildInput {
    qint32 patId = 0;
    QDate month; // the first day of the voucher month
    // Empty: a confirmed voucher; "[" one print from results mode; "!" or a
    // pattern letter: a voucher of the schedule's plan copy.
    QString tempFlg;
    // Results mode: the voucher counts the results and replaces nothing;
    // otherwise it counts the plan and replaces the vouchers of the same
    // patient, month and tempFlg.
    bool resultsMode = false;
    QString pvdNo; // the care-plan office (empty when the insured makes the plan)
    QString pvdNm;
    QString managerName;
    std::optional<QDate> createDate;
    std::optional<QDate> reportDate;
    int statLevel = 0; // 11..13, 21..25; 0 when no level is chosen (stored as 1)
    int statLevelNew = 0; // 0 when the level does not change within the month
    std::optional<QDate> statChangedDate;
    qint64 limitPerMonth = 0;
    // Any day of the first and of the last month of the limit period; the
    // first day of each month is stored, in whatever era it falls.
    std::optional<QDate> limitFrom;
    std::optional<QDate> limitTo;
    qint64 pastShortStayDays = 0;
};

// Results of MakeSvcUse besides a voucher id.
constexpr qint32 kSvcUseWriteFailed = -1;
constexpr qint32 kSvcUseNoCareService = -4;

// Writes one voucher (header, limit row, service lines with their day counts)
// from the month's service-code lines: the plan lines of svc_dtl_temp_p count
// as planned, the result lines of svc_dtl_temp_r as done. The later-attached
// additions are left out, and, unless the setting PrintKasan is on, also
// "133100", "133200", "134000" and the lines outside the benefit limit.
// Lines of the same code, office and times make one service line; an
// addition (its name holds "加算") has no times. The day-rate codes
// "133112", "133114", "133116", "133118" count only with a day remark.
//
// Everything is written in one transaction (the replaced vouchers and, for
// a confirmed plan voucher (tempFlg empty), the move of the month's
// "PMRSLT" state to 1 when that row exists go in the same one), so a
// failure leaves the vouchers and the state as they were. A voucher of the
// print copy or of a pattern leaves the state alone.
//
// Runs in a session of its own on the main database (DbSession::Main).
// Returns the new svc_use_id; kSvcUseNoCareService when neither side holds a
// counted line (nothing is written); kSvcUseWriteFailed on a failure, which
// is logged and handed back in fault for the screen to show.
[[nodiscard]] qint32 MakeSvcUse(const SvcUseBuildInput& in, db::DbFault* fault = nullptr);

// The problem words of a voucher result (-1 "限度額を超過しました", -2
// "サービスがありません", -3 "ケアプラン作成者が他事業所または被保険者本人です",
// -4 "介護保険のサービスがありません"; "" otherwise).
QString GetProblemString(qint32 flg);

// The words the dialog shows after a build that made no voucher: a failed
// write is a failure, not an exceeded limit.
QString SvcUseBuildProblemText(qint32 builtId);

} // namespace tvn::schedule
