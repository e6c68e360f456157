/*
 * Finds the patient months that have printed reports, tells which of them are fixed, and deletes
 * the stored records of chosen ones. The month helpers keep the selection on a first day within
 * the allowed years. ReadFixList runs the statement FixListSql builds from the same filter, and
 * completes the filtering itself. DeleteFixedHistories passes its targets one by one to
 * DeleteFixedHistory, which reports errors as a fault instead of throwing.
 */
#include "claims/FixList.h"

#include "claims/NpbForms.h"
#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/types/VbFormat.h"

namespace tvn::claims {

namespace {

const QDate kFirstMonth(kFirstFixYear, 1, 1);
// The first day of December, so the whole last year can be chosen.
const QDate kLastMonth(kLastFixYear, 12, 1);

QDate clampMonth(const QDate& month)
{
    const QDate first = FirstOfMonth(month);
    if (first < kFirstMonth)
        return kFirstMonth;
    if (first > kLastMonth)
        return kLastMonth;
    return first;
}

QString listText(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QDate ClampFixMonth(const QDate& month)
{
    return clampMonth(month);
}

QDate InitialFixMonth(const QDate& today)
{
    // Through the 10th the previous month is proposed: 10 April less ten days is 31 March, while
    // 11 April gives 1 April.
    const QDate day = today.addDays(-10);
    if (day < kFirstMonth)
        return kFirstMonth;
    return clampMonth(day);
}

FixMonthFields FixMonthFieldsOf(const QDate& month)
{
    const QDate first = FirstOfMonth(month);
    // The month's first day decides the era: April 2019 is 平成 31, May 2019 is 令和 1. Without a
    // matching era the name is empty.
    const Era* era = eraOf(first);
    return { era ? era->name : QString(), eraYear(first), first.month() };
}

std::optional<QDate> FixMonthFromFields(const QString& eraName, int eraYear, int month)
{
    const Era* era = findEra(eraName);
    if (!era || month < 1 || month > 12)
        return std::nullopt;
    // A year below 1 counts as year 1, whereas an unknown era or a month outside 1 to 12 gives no
    // date at all.
    const std::optional<QDate> d = fromEra(*era, std::max(eraYear, 1), month, 1);
    if (!d)
        return std::nullopt;
    return clampMonth(*d);
}

QDate StepFixMonth(const QDate& month, int direction)
{
    // A direction of 0 steps back like a negative one. At either end of the range the month stays
    // where it is.
    return clampMonth(FirstOfMonth(month).addMonths(direction > 0 ? 1 : -1));
}

QDate StepFixYear(const QDate& month, int direction)
{
    // A step beyond the range lands on its end, not on the same month: from March of the last year
    // forward gives December of that year.
    return clampMonth(FirstOfMonth(month).addYears(direction > 0 ? 1 : -1));
}

QList<InsurerChoice> ReadInsurerChoices(dao::Database& db)
{
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT insr_no, insr_nm FROM m_insr"), dao::dbOpenForwardOnly, dao::dbReadOnly);
    QList<InsurerChoice> out;
    for (; !rs->Eof(); rs->MoveNext())
        out.push_back({ listText(rs->valueRef(0)), listText(rs->valueRef(1)) });
    return out;
}

// Placeholders and parameters are matched by position, so each condition must append its text and
// its value together, in the same order. An empty filter field adds no condition.
masters::BoundSql FixListSql(const FixListFilter& filter)
{
    const QDate first = FirstOfMonth(filter.month);
    const QDate last = FirstOfNextMonth(filter.month).addDays(-1);
    masters::BoundSql b;
    // The grouping gives one row per patient and month, with the highest reported_stat among the
    // three report types.
    b.sql
        = QStringLiteral("SELECT m.pat_id, MAX(r.reported_stat) AS rep_stat, m.pat_cd, m.insd_no, m.pat_nm, "
                         "m.pat_knm, m.insr_nm, r.ym AS oldest_date "
                         "FROM m_insd AS m INNER JOIN t_report_printed AS r ON (m.pat_id = r.pat_id) "
                         "WHERE r.ym<? AND r.report_type IN ('RESULT','MedRSLT','SvcUse')");
    // For April 2025 the bounds are from 2025-04-01 to before 2025-04-30, which a ym kept as the
    // month's first day meets.
    b.params << DateValue(last);
    // With unfixedOnly the lower bound is left out, so earlier months still unfixed are listed
    // too.
    if (!filter.unfixedOnly) {
        b.sql += QStringLiteral(" AND r.ym>=?");
        b.params << DateValue(first);
    }
    b.sql += QStringLiteral(" AND (m.hidden_pat='1')");
    if (!filter.insrNo.isEmpty()) {
        b.sql += QStringLiteral(" AND (m.insr_no LIKE ?)");
        b.params << masters::LikePrefixPattern(filter.insrNo);
    }
    if (!filter.patCd.isEmpty()) {
        const QString pattern = masters::LikePrefixPattern(filter.patCd);
        if (filter.byInsdNo) {
            // One typed code is looked for in both numbers, hence the pattern is bound twice.
            b.sql += QStringLiteral(" AND ((m.pat_cd LIKE ?) OR (m.insd_no LIKE ?))");
            b.params << pattern << pattern;
        } else {
            b.sql += QStringLiteral(" AND (m.pat_cd LIKE ?)");
            b.params << pattern;
        }
    }
    if (!filter.furigana.isEmpty()) {
        b.sql += QStringLiteral(" AND (m.pat_knm LIKE ?)");
        b.params << masters::LikePrefixPattern(filter.furigana);
    }
    if (!filter.insdNo.isEmpty()) {
        b.sql += QStringLiteral(" AND (m.insd_no LIKE ?)");
        b.params << masters::LikePrefixPattern(filter.insdNo);
    }
    // The month after the reading keeps a patient's months in order.
    b.sql += QStringLiteral(" GROUP BY m.pat_id, m.pat_cd, m.insd_no, m.pat_nm, m.pat_knm, m.insr_nm, r.ym"
                            " ORDER BY m.pat_knm, r.ym, m.pat_id");
    return b;
}

QList<FixListRow> ReadFixList(dao::Database& db, const FixListFilter& filter)
{
    const masters::BoundSql q = FixListSql(filter);
    dao::RecordsetPtr rs = db.OpenRecordset(q.sql, dao::dbOpenForwardOnly, dao::dbReadOnly, q.params);
    QList<FixListRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        FixListRow r;
        const Value& stat = rs->valueRef(1);
        // One report at 1 or more makes the month fixed: 0 and 1 give 1. A null or non-numeric
        // status counts as unfixed.
        r.fixed = !stat.isNull() && listText(stat).toInt() >= 1;
        // Dropped after the read because the test concerns the group's maximum. A WHERE on
        // reported_stat would remove the 1 of a month holding 0 and 1, and so list it as unfixed.
        if (r.fixed && filter.unfixedOnly)
            continue;
        r.patId = qint32(rs->valueRef(0).toInt());
        r.patCd = listText(rs->valueRef(2));
        r.insdNo = listText(rs->valueRef(3));
        r.patNm = listText(rs->valueRef(4));
        r.patKnm = listText(rs->valueRef(5));
        r.insrNm = listText(rs->valueRef(6));
        const std::optional<QDate> ym = DbValueToDate(rs->valueRef(7));
        // A ym that cannot be read as a date falls back to the month of the filter.
        r.month = FirstOfMonth(ym && ym->isValid() ? *ym : filter.month);
        rows.push_back(std::move(r));
    }
    return rows;
}

// The era by its name (平成31年02月), as the fixing's progress names it.
QString FixListMonthText(const QDate& month)
{
    return FormatWareki(month, QStringLiteral("ggge年mm月"));
}

std::optional<QDate> ReadFixListMonth(const QString& text)
{
    const std::optional<DateTime> d = vbDateFromText(QString(text + QStringLiteral("01日")));
    if (!d)
        return std::nullopt;
    return d->date();
}

QString DeleteHistoryQuestion(const QString& patNm, const QString& insdNo, const QDate& month)
{
    return patNm + QStringLiteral("さん (") + insdNo + QStringLiteral(") の ")
        + FormatWareki(month, QStringLiteral("gggee年m月")) + QStringLiteral(" の履歴を削除しますか？");
}

db::DbFault DeleteFixedHistory(dao::Database& db, qint32 patId, const QDate& month)
{
    // Every statement below takes the patient first and the month second, so this one list serves
    // them all. The month is reduced to its first day because the match is by equality.
    const QList<Value> key { patId, DateValue(FirstOfMonth(month)) };
    const QString cond = QStringLiteral(" WHERE pat_id=? AND ym=?");
    try {
        // The deletes belong to one transaction, and commit comes after the last of them: an
        // exception on the way skips it.
        dao::Transaction tx(db, "claims/DeleteFixedHistory");
        db.Execute(QStringLiteral("DELETE FROM t_report_printed") + cond, dao::dbFailOnError, key);
        // A table name cannot be bound as a parameter, so it is joined in from this fixed list.
        for (const char* table : { "npb_base", "npb_dtl", "npb_sp_tr", "npb_em_tr", "npb_sum" })
            db.Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table) + cond, dao::dbFailOnError, key);
        // Apart from the others because its month column is svc_ym, which the shared condition
        // does not name.
        db.Execute(
            QStringLiteral("DELETE FROM npb_nah WHERE pat_id=? AND svc_ym=?"), dao::dbFailOnError, key);
        // The medical receipts join the schema with their own screens; a
        // database without them has nothing of theirs to delete.
        const bool header = db.TableDefs().contains(QStringLiteral("t_med_bill_header"));
        // The details go before their headers: they are found by the mbid of the header rows, and
        // with those gone the subquery would match nothing. The condition stands inside the
        // subquery, so the bracket closes after it.
        if (header && db.TableDefs().contains(QStringLiteral("t_med_bill_detail")))
            db.Execute(QStringLiteral("DELETE FROM t_med_bill_detail WHERE mbid IN (SELECT mbid FROM "
                                      "t_med_bill_header")
                    + cond + u')',
                dao::dbFailOnError, key);
        if (header)
            db.Execute(QStringLiteral("DELETE FROM t_med_bill_header") + cond, dao::dbFailOnError, key);
        tx.commit();
    } catch (const std::exception& e) {
        db::DbFault fault = db::DbFaultOf(e);
        fault.message = QStringLiteral("処理中にエラーが発生しました\r\n") + fault.message;
        return fault;
    }
    return {};
}

HistoryDeletion DeleteFixedHistories(dao::Database& db, const QList<HistoryTarget>& targets)
{
    HistoryDeletion result;
    for (const HistoryTarget& t : targets) {
        result.fault = DeleteFixedHistory(db, t.patId, t.month);
        // Ends at the first fault. Each target has its own transaction, so earlier deletions stay:
        // if the third of five fails, two are counted and the last two are not tried.
        if (result.fault.isFault())
            break;
        ++result.deleted;
    }
    return result;
}

} // namespace tvn::claims
