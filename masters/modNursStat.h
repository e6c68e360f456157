#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tvn::dao {
class Database;
}

namespace tvn::masters {

// Care level of a patient on a day and in a month, from the patient's rows of
// m_nurs_stat_hist. Care-level codes (NursStat) are two-character texts:
// "01" not certified (also a day no row covers), "11" transitional, "12" and
// "13" support levels 1 and 2, "21" to "25" care levels 1 to 5; they compare
// as texts, a code is certified when it is "11" or greater, and the empty
// text is the result of a failed lookup.

// What the day table holds for one day: the values of the row that covers the
// day, or those of a day that no row covers (the defaults below).
struct NursStatDay {
    QString nursStat = QStringLiteral("01"); // the code as stored in the row
    std::optional<DateTime> validFrom;
    std::optional<DateTime> validThru;
    std::optional<DateTime> reportedDate;
    Currency provisionLimit1; // units, read by the leading-number reading
    Currency provisionLimit2;
    std::optional<DateTime> applyDate;
    int applyType = 0;
    // 3 decided; 2 resting on a pending application for a change of level,
    // or the lookup failed; otherwise the number in change_apply of the row.
    int decision = 3;
    int insRate = 0; // benefit rate in percent

    friend bool operator==(const NursStatDay&, const NursStatDay&) = default;
};

// The day table of one month: days[1] to days[daysInMonth].
struct NursStatMonth {
    QDate month; // its first day
    int daysInMonth = 0;
    std::array<NursStatDay, 32> days;
    // Why the patient's rows could not be read ("" when they were). The days
    // then hold the empty code, which is no care level: a price, a limit or
    // a conversion must stop on it rather than go on without the level.
    QString fault;
};

// One row of m_nurs_stat_hist, the columns the walk reads.
struct NursStatHistRow {
    Value nursStat;
    Value validFrom;
    Value validThru;
    Value applyDate;
    Value applyType;
    Value changeApply;
    Value reportedDate;
    Value provisionLimit1;
    Value provisionLimit2;
    Value insRate;
};

// The two walks over the rows (in the order of the question: pending rows
// first, then by start, end and id, each newest first) that fill the day
// table of the month of `month`: the first finds each day's decision state,
// the second its code and values. A decided row ("3") of a certified level
// ("11" or greater) with a valid_from and no end covers every day from its
// start in both walks.
NursStatMonth ResolveNursStatMonth(const QList<NursStatHistRow>& rows, const QDate& month);

// The day table of the patient's month read on the caller's connection (a
// null connection is a failure): a failure gives every day the empty code
// and decision state 2, and the fault says why.
NursStatMonth LoadNursStatMonth(dao::Database* db, qint32 patID, const QDate& month);

// The care-level code of the patient on the day of date; day, when given,
// receives the day's values, and month the day table of the whole month
// (built from one read of the patient's rows). When the rows cannot be read
// every day of the month has the empty code and decision state 2, and the
// month's fault says why.
//
// Each query reads through run, the caller's connection (inside whatever
// transaction it is in), or without it through a read-only session of its own.
QString GetNursStat(
    qint32 patID, const DateTime& date, NursStatDay* day = nullptr, NursStatMonth* month = nullptr);
QString GetNursStat(dao::Database& run, qint32 patID, const DateTime& date, NursStatDay* day = nullptr,
    NursStatMonth* month = nullptr);

// The greatest code of any day of the month ("" when every day failed).
QString GetMaxNursStatOfMonth(qint32 patID, const DateTime& date);
QString GetMaxNursStatOfMonth(dao::Database& run, qint32 patID, const DateTime& date);
// The first certified code of the month with that day's values. When no day
// is certified: the code of the first decided day with a code ("01" as a
// rule, "" when every day failed) and day gets null dates.
// The month queries put the month's fault into fault, when given ("" when
// the rows were read).
QString GetFirstNursStatOfMonth(
    qint32 patID, const DateTime& date, NursStatDay* day = nullptr, QString* fault = nullptr);
QString GetFirstNursStatOfMonth(dao::Database& run, qint32 patID, const DateTime& date,
    NursStatDay* day = nullptr, QString* fault = nullptr);
// The last certified code of the month with that day's values; "01" with
// null dates (and benefit rate 0) when no day is certified.
QString GetLastNursStatOfMonth(
    qint32 patID, const DateTime& date, NursStatDay* day = nullptr, QString* fault = nullptr);
QString GetLastNursStatOfMonth(dao::Database& run, qint32 patID, const DateTime& date,
    NursStatDay* day = nullptr, QString* fault = nullptr);
// The same of a month's day table read already (LoadNursStatMonth).
QString LastNursStatOfMonth(const NursStatMonth& month, NursStatDay* day = nullptr, QString* fault = nullptr);
// The day on which the certified level first changes within the month, or
// nullopt. before and after receive the two codes (before the first certified
// code and after "" when nothing changes); limit receives the monthly limit in
// units (GetLimitPts kind "1" on date) of the first code, or of the later one
// when it is heavier, and is left alone when no day is certified.
std::optional<DateTime> GetNursStatChangeOfMonth(qint32 patID, const DateTime& date, QString& before,
    QString& after, Currency& limit, QString* fault = nullptr);
std::optional<DateTime> GetNursStatChangeOfMonth(dao::Database& run, qint32 patID, const DateTime& date,
    QString& before, QString& after, Currency& limit, QString* fault = nullptr);

} // namespace tvn::masters
