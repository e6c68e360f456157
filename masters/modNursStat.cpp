#include "masters/modNursStat.h"

#include "masters/Log.h"
#include "masters/NursStatLookups.h"
#include "masters/Question.h"
#include "platform/types/Value.h"

#include <cmath>
#include <vector>

namespace tvn::masters {

namespace {
const QString kCode01 = QStringLiteral("01");

std::optional<DateTime> dateOf(const Value& v)
{
    return v.isDate() ? v.toDate() : std::nullopt;
}

int wholeNumberOf(const Value& v)
{
    return WholeNumber<int>(std::round(Val(v.toString()))).value_or(0);
}

// The code read as a number, written with at least two digits ("1" is "01").
QString numericCodeOf(const Value& v)
{
    const long long n = WholeNumber<long long>(std::round(Val(v.toString()))).value_or(0);
    const QString digits
        = QStringLiteral("%1").arg(n < 0 ? 0 - qulonglong(n) : qulonglong(n), 2, 10, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// A row as both walks read it, worked out once.
struct Row {
    bool undated = false; // a level other than "01" without any date: passed over
    bool pendingNotChange = false; // pending ("2") and not a change of level: passed over in the first walk
    std::optional<DateTime> start; // valid_from when it is a date, else apply_date
    std::optional<DateTime> end;
    QString numericCode; // the code read as a number, at least two digits ("1" is "01")
    int state = 0; // change_apply read as a number
    bool openDecided = false; // a decided ("3") certified level with a start and no end
    NursStatDay values; // what the second walk writes for a covered day

    explicit Row(const NursStatHistRow& r)
    {
        const QString code = r.nursStat.toString();
        undated = code != kCode01 && r.validFrom.isNull() && r.applyDate.isNull();
        pendingNotChange = r.changeApply.toString() == u"2" && r.applyType.toString() != u"3";
        start = r.validFrom.isDate() ? dateOf(r.validFrom) : dateOf(r.applyDate);
        end = dateOf(r.validThru);
        numericCode = numericCodeOf(r.nursStat);
        state = wholeNumberOf(r.changeApply);
        // An application-only row (no valid_from) or a row without a
        // certified level is no open certification.
        openDecided = !end && r.changeApply.toString() == u"3" && r.validFrom.isDate()
            && code >= QStringLiteral("11");
        values.nursStat = code;
        values.validFrom = dateOf(r.validFrom);
        values.validThru = end;
        values.reportedDate = dateOf(r.reportedDate);
        values.provisionLimit1 = ValCur(r.provisionLimit1.toString());
        values.provisionLimit2 = ValCur(r.provisionLimit2.toString());
        values.applyDate = dateOf(r.applyDate);
        values.applyType = wholeNumberOf(r.applyType);
        values.insRate = wholeNumberOf(r.insRate);
    }

    // How a row of the code "01" covers: from its start (or always) up to its end (or always).
    bool coversAsNone(const DateTime& day) const
    {
        return (!start || *start <= day) && (!end || day <= *end);
    }
};

NursStatMonth emptyMonth(const QDate& month)
{
    NursStatMonth m;
    m.month = QDate(month.year(), month.month(), 1);
    m.daysInMonth = m.month.daysInMonth();
    return m;
}

NursStatMonth failedMonth(const QDate& month)
{
    NursStatMonth m = emptyMonth(month);
    for (NursStatDay& d : m.days) {
        d.nursStat.clear();
        d.decision = 2;
    }
    return m;
}

enum class Match { Covers, Next, Stop };

// One walk over the days of the month from the last down, with one cursor
// carried from day to day: a day is resolved by the first row at or after the
// cursor that covers it, and the cursor stays there for the next day. A row
// that does not cover moves the cursor on; passing the last row puts it back
// on the first and leaves the day without a row, and so does Stop (the
// cursor staying on that row).
template <typename MatchRow, typename TakeRow>
void walkDays(const std::vector<Row>& rows, const NursStatMonth& m, MatchRow match, TakeRow take)
{
    const DateTime first = DateTime::fromDate(m.month);
    std::size_t cursor = 0;
    for (int d = m.daysInMonth; d >= 1; --d) {
        const DateTime day = first.addDays(d - 1);
        for (;;) {
            if (cursor >= rows.size()) {
                cursor = 0;
                break;
            }
            const Match found = match(rows[cursor], day);
            if (found == Match::Next) {
                ++cursor;
                continue;
            }
            if (found == Match::Covers)
                take(d, rows[cursor]);
            break;
        }
    }
}

// The decision state of every day: the first walk.
void decide(const std::vector<Row>& rows, NursStatMonth& m)
{
    bool decidedSeen = false;
    walkDays(
        rows, m,
        [](const Row& r, const DateTime& day) {
            if (r.pendingNotChange || r.undated)
                return Match::Next;
            if (r.numericCode == kCode01)
                return r.coversAsNone(day) ? Match::Covers : Match::Next;
            if (!r.start || *r.start > day)
                return Match::Next;
            // Started and ended before the day: the search for this day stops on this row.
            return r.end && day > *r.end ? Match::Stop : Match::Covers;
        },
        [&](int d, const Row& r) {
            const int state = decidedSeen || r.numericCode == kCode01 ? 3 : r.state;
            m.days[d].decision = state;
            decidedSeen = state == 3;
        });
}

// The code and values of every day: the second walk.
void fill(const std::vector<Row>& rows, NursStatMonth& m)
{
    walkDays(
        rows, m,
        [](const Row& r, const DateTime& day) {
            if (r.undated)
                return Match::Next;
            if (r.values.nursStat == kCode01)
                return r.coversAsNone(day) ? Match::Covers : Match::Next;
            // A decided certification without an end is open, as the first walk reads it.
            const bool covers = r.start && *r.start <= day && (r.end ? day <= *r.end : r.openDecided);
            return covers ? Match::Covers : Match::Next;
        },
        [&](int d, const Row& r) {
            const int decision = m.days[d].decision;
            m.days[d] = r.values;
            m.days[d].decision = decision;
        });
}

// Reads the patient's rows once and builds the day table of the month.
NursStatMonth loadMonth(dao::Database* run, qint32 patID, const DateTime& date)
{
    Question q(run);
    return LoadNursStatMonth(q.db(), patID, date.date());
}

bool certified(const QString& code)
{
    return code >= QStringLiteral("11");
}

// A day's values with the dates taken away: what the month queries give
// when no day qualifies.
NursStatDay nullDates(NursStatDay d)
{
    d.validFrom.reset();
    d.validThru.reset();
    d.reportedDate.reset();
    d.insRate = 0;
    return d;
}
}

NursStatMonth LoadNursStatMonth(dao::Database* db, qint32 patID, const QDate& month)
{
    try {
        if (!db)
            throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE pat_id=? ORDER "
                                                   "BY change_apply , valid_from DESC , valid_thru DESC , "
                                                   "id DESC"),
            dao::dbOpenSnapshot, 0, { patID });
        const int cols[] = { rs->fieldIndex(QStringLiteral("nurs_stat")),
            rs->fieldIndex(QStringLiteral("valid_from")), rs->fieldIndex(QStringLiteral("valid_thru")),
            rs->fieldIndex(QStringLiteral("apply_date")), rs->fieldIndex(QStringLiteral("apply_type")),
            rs->fieldIndex(QStringLiteral("change_apply")), rs->fieldIndex(QStringLiteral("reported_date")),
            rs->fieldIndex(QStringLiteral("provision_limit1")),
            rs->fieldIndex(QStringLiteral("provision_limit2")), rs->fieldIndex(QStringLiteral("ins_rate")) };
        auto at = [&](int i) { return cols[i] < 0 ? Value() : rs->value(cols[i]); };
        QList<NursStatHistRow> rows;
        for (; !rs->Eof(); rs->MoveNext())
            rows << NursStatHistRow { at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9) };
        return ResolveNursStatMonth(rows, month);
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "GetNursStat: reading the care levels of patient" << patID
                             << "failed:" << e.what();
        NursStatMonth failed = failedMonth(month);
        const auto* daoError = dynamic_cast<const dao::Error*>(&e);
        failed.fault = QStringLiteral("要介護度の履歴が読み込めませんでした。")
            + (daoError ? daoError->description() : QString::fromUtf8(e.what()));
        return failed;
    }
}

NursStatMonth ResolveNursStatMonth(const QList<NursStatHistRow>& rows, const QDate& month)
{
    NursStatMonth m = emptyMonth(month);
    if (rows.isEmpty())
        return m;
    const std::vector<Row> prepared(rows.begin(), rows.end());
    decide(prepared, m);
    fill(prepared, m);
    return m;
}

QString LastNursStatOfMonth(const NursStatMonth& m, NursStatDay* day, QString* fault)
{
    if (fault)
        *fault = m.fault;
    for (int d = m.daysInMonth; d >= 1; --d) {
        if (certified(m.days[d].nursStat)) {
            if (day)
                *day = m.days[d];
            return m.days[d].nursStat;
        }
    }
    if (day)
        *day = nullDates(NursStatDay());
    return kCode01;
}

namespace {

QString nursStat(
    dao::Database* run, qint32 patID, const DateTime& date, NursStatDay* day, NursStatMonth* month)
{
    NursStatMonth m = loadMonth(run, patID, date);
    const NursStatDay& d = m.days[std::size_t(date.day())];
    if (day)
        *day = d;
    const QString code = d.nursStat;
    if (month)
        *month = std::move(m);
    return code;
}

QString maxNursStatOfMonth(dao::Database* run, qint32 patID, const DateTime& date)
{
    const NursStatMonth m = loadMonth(run, patID, date);
    QString max;
    for (int d = 1; d <= m.daysInMonth; ++d)
        if (m.days[d].nursStat > max)
            max = m.days[d].nursStat;
    return max;
}

QString firstNursStatOfMonth(
    dao::Database* run, qint32 patID, const DateTime& date, NursStatDay* day, QString* fault)
{
    const NursStatMonth m = loadMonth(run, patID, date);
    if (fault)
        *fault = m.fault;
    QString fallback;
    for (int d = 1; d <= m.daysInMonth; ++d) {
        const NursStatDay& x = m.days[d];
        if (fallback.isEmpty() && !x.nursStat.isEmpty() && x.decision == 3)
            fallback = x.nursStat;
        if (certified(x.nursStat)) {
            if (day)
                *day = x;
            return x.nursStat;
        }
    }
    if (day)
        *day = nullDates(NursStatDay());
    return fallback;
}

QString lastNursStatOfMonth(
    dao::Database* run, qint32 patID, const DateTime& date, NursStatDay* day, QString* fault)
{
    return LastNursStatOfMonth(loadMonth(run, patID, date), day, fault);
}

std::optional<DateTime> nursStatChangeOfMonth(dao::Database* run, qint32 patID, const DateTime& date,
    QString& before, QString& after, Currency& limit, QString* fault)
{
    const NursStatMonth m = loadMonth(run, patID, date);
    if (fault)
        *fault = m.fault;
    QString first;
    for (int d = 1; d <= m.daysInMonth; ++d) {
        const QString& code = m.days[d].nursStat;
        if (code.isEmpty() || code == kCode01)
            continue;
        if (first.isEmpty()) {
            first = code;
            limit = Currency::fromInt(GetLimitPts(QStringLiteral("1"), first, date));
            continue;
        }
        if (code == first)
            continue;
        before = first;
        after = code;
        if (code > first)
            limit = Currency::fromInt(GetLimitPts(QStringLiteral("1"), code, date));
        return DateTime::fromDate(m.month.addDays(d - 1));
    }
    before = first;
    after.clear();
    return std::nullopt;
}

} // namespace

QString GetNursStat(qint32 patID, const DateTime& date, NursStatDay* day, NursStatMonth* month)
{
    return nursStat(nullptr, patID, date, day, month);
}

QString GetNursStat(
    dao::Database& run, qint32 patID, const DateTime& date, NursStatDay* day, NursStatMonth* month)
{
    return nursStat(&run, patID, date, day, month);
}

QString GetMaxNursStatOfMonth(qint32 patID, const DateTime& date)
{
    return maxNursStatOfMonth(nullptr, patID, date);
}

QString GetMaxNursStatOfMonth(dao::Database& run, qint32 patID, const DateTime& date)
{
    return maxNursStatOfMonth(&run, patID, date);
}

QString GetFirstNursStatOfMonth(qint32 patID, const DateTime& date, NursStatDay* day, QString* fault)
{
    return firstNursStatOfMonth(nullptr, patID, date, day, fault);
}

QString GetFirstNursStatOfMonth(
    dao::Database& run, qint32 patID, const DateTime& date, NursStatDay* day, QString* fault)
{
    return firstNursStatOfMonth(&run, patID, date, day, fault);
}

QString GetLastNursStatOfMonth(qint32 patID, const DateTime& date, NursStatDay* day, QString* fault)
{
    return lastNursStatOfMonth(nullptr, patID, date, day, fault);
}

QString GetLastNursStatOfMonth(
    dao::Database& run, qint32 patID, const DateTime& date, NursStatDay* day, QString* fault)
{
    return lastNursStatOfMonth(&run, patID, date, day, fault);
}

std::optional<DateTime> GetNursStatChangeOfMonth(
    qint32 patID, const DateTime& date, QString& before, QString& after, Currency& limit, QString* fault)
{
    return nursStatChangeOfMonth(nullptr, patID, date, before, after, limit, fault);
}

std::optional<DateTime> GetNursStatChangeOfMonth(dao::Database& run, qint32 patID, const DateTime& date,
    QString& before, QString& after, Currency& limit, QString* fault)
{
    return nursStatChangeOfMonth(&run, patID, date, before, after, limit, fault);
}

} // namespace tvn::masters
