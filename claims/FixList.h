#pragma once

#include "db/DbSession.h"
#include "masters/PatList.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::claims {

// The fixing screen "実績確定" as plain functions: its month fields, the list
// of patients' months from their report states, and the deletion of a
// month's fixed history.

// Month fields -----------------------------------------------------------------

// The screen's month is shown as an era name (平成, 令和), an era year and a
// month; it is kept between 2002-01 (平成14年1月) and 2099-12.
inline constexpr int kFirstFixYear = 2002;
inline constexpr int kLastFixYear = 2099;

struct FixMonthFields {
    QString eraName;
    int eraYear = 0;
    int month = 0;
    friend bool operator==(const FixMonthFields&, const FixMonthFields&) = default;
};

// The first day of the month, kept within the range.
QDate ClampFixMonth(const QDate& month);
// The month the screen opens with: that of the day ten days before today,
// 平成14年1月 when that day lies before 2002-01-01.
QDate InitialFixMonth(const QDate& today);
// The fields of a month (its first day's era).
FixMonthFields FixMonthFieldsOf(const QDate& month);
// The first day of the month that an era year and month name, in any era
// (平成31年5月 is 令和1年5月); kept within the range. nullopt for an unknown
// era or a month outside 1..12.
std::optional<QDate> FixMonthFromFields(const QString& eraName, int eraYear, int month);
// A spin of the month field (direction +1/-1): 12 goes on to January of the
// next year and 1 back to December of the previous one; at the ends of the
// range the month stays. A spin of the year field moves a whole year.
QDate StepFixMonth(const QDate& month, int direction);
QDate StepFixYear(const QDate& month, int direction);

// The insurers of the filter's drop-down, in stored order.
struct InsurerChoice {
    QString insrNo, insrNm;
};
// Throws dao::Error.
QList<InsurerChoice> ReadInsurerChoices(dao::Database& db);

// The list ------------------------------------------------------------------------

struct FixListFilter {
    QDate month; // the chosen month (any day)
    bool unfixedOnly = true; // earlier months too, fixed months left out
    QString insrNo, patCd, furigana, insdNo; // prefixes as typed
    bool byInsdNo = false; // the setting SearchByInsdNo: the code matches insured numbers too
};

// One patient's month of the list.
struct FixListRow {
    qint32 patId = 0;
    bool fixed = false; // a report state of the month is 1 or more
    QString patCd, insdNo, patNm, patKnm, insrNm;
    QDate month; // first day
};

// The statement of the list with its bound parameters: the months with
// report states "RESULT", "MedRSLT" or "SvcUse" of listed patients, up to
// the chosen month (only the chosen month unless unfixedOnly), ordered by
// reading and month. Typed prefixes match themselves, wildcards included.
masters::BoundSql FixListSql(const FixListFilter& filter);
// The rows of the list: FixListSql's rows, fixed ones left out when
// unfixedOnly. Throws dao::Error.
QList<FixListRow> ReadFixList(dao::Database& db, const FixListFilter& filter);

// Months as the list shows them ("平成31年02月", "令和7年04月") and read back (any
// era; nullopt for a text that is no month).
QString FixListMonthText(const QDate& month);
std::optional<QDate> ReadFixListMonth(const QString& text);

// The question before one row's history is deleted:
// "山田さん (0123456789) の 平成31年2月 の履歴を削除しますか？".
QString DeleteHistoryQuestion(const QString& patNm, const QString& insdNo, const QDate& month);

// Deleting history ------------------------------------------------------------------

// Deletes the fixed history of a patient's month in one transaction: every
// report state of the month, the long-term-care claim data (npb_base,
// npb_dtl, npb_sp_tr, npb_em_tr, npb_sum, npb_nah) and the medical receipts
// (t_med_bill_detail, t_med_bill_header; a table the database does not have
// is passed over). Service-code lines, results and medical statements stay.
// On a fault nothing of the month is deleted.
db::DbFault DeleteFixedHistory(dao::Database& db, qint32 patId, const QDate& month);

struct HistoryTarget {
    qint32 patId = 0;
    QDate month;
};
// Deletes the targets' histories in order, each in its own transaction,
// stopping at the first fault. Answers how many were deleted (the first
// ones) and the fault that stopped it.
struct HistoryDeletion {
    int deleted = 0;
    db::DbFault fault;
};
HistoryDeletion DeleteFixedHistories(dao::Database& db, const QList<HistoryTarget>& targets);

} // namespace tvn::claims
