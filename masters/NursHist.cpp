/*
 * Loads a patient's care-level history in one fixed order, derives from it what the two panels
 * show and propose, and writes their entries back. That order carries most of the logic: panel
 * selection, the search for the current certification and the copy to the patient row each take
 * the first fitting row. CheckNursStatEntry is not called by RegisterNursStat, so the caller has
 * to ask it first. The current day is passed in, so one action can use the same day throughout.
 */
#include "masters/NursHist.h"

#include "common/DbHelpers.h"
#include "masters/NursStatLookups.h"
#include "platform/types/Value.h"

#include <cmath>

namespace tvn::masters {

namespace {
const QString kSelectHist = QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE pat_id = ?");
// Pending "2" sorts before decided "3", and newer starts come first within each. LoadNursHist and
// copyFirstRowToPatient share this order, so both mean the same row by the first one.
const QString kHistOrder
    = QStringLiteral(" ORDER BY change_apply, valid_from DESC, valid_thru DESC, id DESC");
const QString kNotCertified = QStringLiteral("非該当");

int histNumber(const Value& v)
{
    // The value is rounded before conversion; null and a number that WholeNumber does not return
    // become 0, which stands for none.
    return v.isNull() ? 0 : WholeNumber<int>(std::round(Val(v.toString()))).value_or(0);
}

NursHistRow histRowOf(const dao::Recordset& rs)
{
    NursHistRow r;
    r.id = rs.value(QStringLiteral("id")).toInt();
    r.nursStat = rs.value(QStringLiteral("nurs_stat")).toString();
    r.validFrom = DbValueToDate(rs.value(QStringLiteral("valid_from")));
    r.validThru = DbValueToDate(rs.value(QStringLiteral("valid_thru")));
    r.applyDate = DbValueToDate(rs.value(QStringLiteral("apply_date")));
    r.fixedDate = DbValueToDate(rs.value(QStringLiteral("fixed_date")));
    r.reportedDate = DbValueToDate(rs.value(QStringLiteral("reported_date")));
    r.brokenOffDate = DbValueToDate(rs.value(QStringLiteral("broken_off_date")));
    r.applyType = histNumber(rs.value(QStringLiteral("apply_type")));
    r.changeApply = rs.value(QStringLiteral("change_apply")).toString();
    r.brokenOffReason = histNumber(rs.value(QStringLiteral("broken_off_reason")));
    // A null limit stays empty, which keeps it apart from a stored limit of 0.
    if (const Value limit = rs.value(QStringLiteral("provision_limit1")); !limit.isNull())
        r.provisionLimit1 = limit.toInt();
    return r;
}

// A row that belongs to the next panel: pending, or starting after today.
bool inNextPanel(const NursHistRow& r, const QDate& today)
{
    // A decided row without a start is not counted here and so falls to the current panel.
    return r.pending() || (r.validFrom && *r.validFrom > today);
}

// The current certification: decided and started on or before today.
bool isCurrentCertification(const NursHistRow& r, const QDate& today)
{
    return r.decided() && r.validFrom && *r.validFrom <= today;
}

// The last day of the sixth month after the month of the day before start.
QDate proposedEnd(const QDate& start)
{
    const QDate before = start.addDays(-1);
    // Going through the first of the month avoids trouble with months of different length. A start
    // of 2024-04-01 gives 2024-03-31, then 2024-03-01, 2024-10-01 and finally 2024-09-30; a start
    // of 2024-04-15 ends on 2024-10-31.
    return QDate(before.year(), before.month(), 1).addMonths(7).addDays(-1);
}

// Sets only the columns both panels share. change_apply and apply_type are left to the caller,
// because the panels treat them differently.
void writeEntry(dao::Recordset& rs, const NursStatEntry& e)
{
    rs.setValue(QStringLiteral("nurs_stat"), NursStatNameToCode(e.level));
    rs.setValue(QStringLiteral("valid_from"), DateToDbValue(e.validFrom));
    rs.setValue(QStringLiteral("valid_thru"), DateToDbValue(e.validThru));
    rs.setValue(QStringLiteral("apply_date"), DateToDbValue(e.applyDate));
    rs.setValue(QStringLiteral("provision_limit1"), CurToDbValue(Currency::fromInt(e.limit)));
    rs.setValue(QStringLiteral("reported_date"), DateToDbValue(e.reportedDate));
}

// The patient row takes the care level of the first history row when that
// is decided, and its decision state and application kind in any case.
// False when the patient has no row.
bool copyFirstRowToPatient(dao::Database& db, qint32 patID)
{
    auto pat = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_insd WHERE pat_id = ?"), dao::dbOpenDynaset, 0, { patID });
    if (pat->Eof())
        return false;
    // Read within the caller's transaction and after its writes, so the row just registered can
    // already be the first one.
    auto first = db.OpenRecordset(kSelectHist + kHistOrder, dao::dbOpenSnapshot, 0, { patID });
    if (first->Eof())
        return true;
    pat->Edit();
    const QString columns[] = { QStringLiteral("nurs_stat"), QStringLiteral("valid_from"),
        QStringLiteral("valid_thru"), QStringLiteral("provision_limit1") };
    // While the first row is pending, the patient keeps the level, period and limit held so far,
    // and only the state and application kind below change.
    if (first->value(QStringLiteral("change_apply")).toString() == u"3")
        for (const QString& c : columns)
            pat->setValue(c, first->value(c));
    pat->setValue(QStringLiteral("change_apply"), first->value(QStringLiteral("change_apply")));
    pat->setValue(QStringLiteral("apply_type"), first->value(QStringLiteral("apply_type")));
    pat->Update();
    return true;
}
} // namespace

QList<NursHistRow> LoadNursHist(dao::Database& db, qint32 patID)
{
    QList<NursHistRow> rows;
    auto rs = db.OpenRecordset(kSelectHist + kHistOrder, dao::dbOpenSnapshot, 0, { patID });
    for (; !rs->Eof(); rs->MoveNext())
        rows << histRowOf(*rs);
    return rows;
}

NursHistPanelRows PanelRowsOf(const QList<NursHistRow>& rows, const QDate& today)
{
    NursHistPanelRows out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const NursHistRow& r = rows[i];
        // The walk ends at the first row outside the next panel. With a pending, a future and a
        // started row, the pending one is shown as next, the future one is passed over and the
        // started one is current.
        if (!inNextPanel(r, today)) {
            out.current = r;
            // A row ending today, or without an end, still leaves the panel enabled.
            out.currentEnabled = !(r.validThru && *r.validThru < today);
            break;
        }
        if (i == 0)
            out.next = r;
    }
    return out;
}

qint64 EntryLimit(const QString& level, const std::optional<QDate>& validFrom, const QDate& today)
{
    if (level.isEmpty())
        return 0;
    return GetLimitPts(
        QStringLiteral("11"), NursStatNameToCode(level), DateTime::fromDate(validFrom.value_or(today)));
}

NursStatEntry ProposeNextDates(const NursStatEntry& next, const QList<NursHistRow>& rows, const QDate& today)
{
    NursStatEntry out = next;
    if (next.level.isEmpty())
        return out;
    std::optional<QDate> start;
    // With a start already entered, start stays empty here and the entry is returned unchanged.
    if (next.applyType == kApplyNew || next.applyType == kApplyChange) {
        if (!next.validFrom)
            start = next.applyDate;
    } else {
        // Rows come newest first within their state, so the search stops at the first fit. An end
        // of 2024-03-31 proposes 2024-04-01 as start and 2024-09-30 as end.
        for (const NursHistRow& r : rows)
            if (r.validFrom && *r.validFrom <= today && r.validThru) {
                start = r.validThru->addDays(1);
                break;
            }
    }
    if (!start)
        return out;
    if (!out.validFrom)
        out.validFrom = start;
    if (!out.validThru)
        out.validThru = proposedEnd(*start);
    return out;
}

EntryCheck CheckNursStatEntry(const NursStatEntry& e, NursPanel panel)
{
    // This level needs no dates in either panel, so it is let through before the tests for missing
    // fields.
    if (e.level == kNotCertified)
        return EntryCheck::Passed;
    // The next panel may hold a bare application: an application date with no level and no period
    // yet.
    if (panel == NursPanel::Next && e.level.isEmpty() && !e.validFrom && !e.validThru && e.applyDate)
        return EntryCheck::Passed;
    if (e.level.isEmpty() || !e.validFrom || !e.validThru)
        return EntryCheck::Incomplete;
    // The comparison is strict, so a period that starts and ends on the same day is refused.
    return *e.validFrom < *e.validThru ? EntryCheck::Passed : EntryCheck::StartNotBeforeEnd;
}

NursRegResult RegisterNursStat(
    dao::Database& db, qint32 patID, NursPanel panel, const NursStatEntry& e, const QDate& today)
{
    // The early returns below leave this transaction uncommitted, which undoes whatever was
    // written before them.
    dao::Transaction t(db, "masters/RegisterNursStat");
    const QList<NursHistRow> rows = LoadNursHist(db, patID);
    std::optional<NursHistRow> current;
    QList<qint64> inFront;
    // Collects the rows in front of the current certification. If there is none, the loop runs to
    // the end and every row of the patient counts as in front.
    for (const NursHistRow& r : rows) {
        if (isCurrentCertification(r, today)) {
            current = r;
            break;
        }
        inFront << r.id;
    }

    if (panel == NursPanel::Current) {
        // Without a current certification the id is null, which equals no stored id, so the
        // recordset is empty and a row is added.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE id = ?"),
            dao::dbOpenDynaset, 0, { current ? Value(current->id) : Value() });
        if (rs->Eof()) {
            rs->AddNew();
            rs->setValue(QStringLiteral("pat_id"), patID);
        } else {
            rs->Edit();
        }
        writeEntry(*rs, e);
        // The current panel has no choice of state, so it is derived: both dates, or the
        // not-certified level, make the row decided; anything else makes it pending.
        const bool decided = (e.validFrom && e.validThru) || e.level == kNotCertified;
        rs->setValue(QStringLiteral("change_apply"), decided ? QStringLiteral("3") : QStringLiteral("2"));
        rs->Update();
    } else {
        // These deletions run before the two refusals below and are undone when one of them
        // returns.
        for (qint64 id : std::as_const(inFront))
            db.Execute(
                QStringLiteral("DELETE FROM m_nurs_stat_hist WHERE id = ?"), dao::dbFailOnError, { id });
        // Equal starts pass; only a start before the current certification's is refused. If either
        // start is missing, nothing is compared.
        if (current && current->validFrom && e.validFrom && *current->validFrom > *e.validFrom)
            return NursRegResult::OlderThanCurrent;
        if (e.applyType < kApplyNew || e.applyType > kApplyChange)
            return NursRegResult::NoApplyType;
        auto rs = db.OpenRecordset(QStringLiteral("m_nurs_stat_hist"), dao::dbOpenDynaset, dao::dbAppendOnly);
        rs->AddNew();
        rs->setValue(QStringLiteral("pat_id"), patID);
        writeEntry(*rs, e);
        // Here the state follows the applying flag, not the dates as in the current panel.
        rs->setValue(QStringLiteral("change_apply"), e.applying ? QStringLiteral("2") : QStringLiteral("3"));
        rs->setValue(QStringLiteral("apply_type"), QString::number(e.applyType));
        rs->Update();
    }

    // This must come before the commit, so that history and patient row change together and a
    // missing patient also undoes the history write.
    if (!copyFirstRowToPatient(db, patID))
        return NursRegResult::NoPatient;
    t.commit();
    return NursRegResult::Written;
}

void SuspendNursStat(dao::Database& db, qint32 patID, const QDate& date, int reason, const QDate& today)
{
    dao::Transaction t(db, "masters/SuspendNursStat");
    // LoadNursHist returns a finished list, so deleting inside the loop does not disturb a
    // recordset being read. Decided rows that started by today are kept.
    for (const NursHistRow& r : LoadNursHist(db, patID))
        if (r.pending() || !r.validFrom || *r.validFrom > today)
            db.Execute(
                QStringLiteral("DELETE FROM m_nurs_stat_hist WHERE id = ?"), dao::dbFailOnError, { r.id });
    // The row is stored as decided with no end and no application kind. The date goes in both as
    // start and as the day of breaking off.
    db.Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, apply_type, change_apply, nurs_stat, "
                              "valid_from, broken_off_date, broken_off_reason) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError,
        { patID, Value(), QStringLiteral("3"), QStringLiteral("01"), DateToDbValue(date), DateToDbValue(date),
            QString::number(reason) });
    t.commit();
}

bool DeleteNursHistRow(dao::Database& db, qint32 patID, qint64 id)
{
    // The patient in the condition keeps another patient's row from being deleted by its id. The
    // affected count belongs to the last statement, so it has to be read directly afterwards.
    db.Execute(QStringLiteral("DELETE FROM m_nurs_stat_hist WHERE pat_id = ? AND id = ?"), dao::dbFailOnError,
        { patID, id });
    return db.RecordsAffected() > 0;
}

} // namespace tvn::masters
