/*
 * Loads, checks, saves and deletes the care-level periods of one patient. The periods are rows of
 * m_nurs_stat_hist, while the insurer's name and number and the insured person's number sit once
 * per patient in m_insd. The lines loaded for the list are also what a row is checked against for
 * a duplicate start. Saving does not run that check itself, so a caller has to do so first, with
 * lines that are still current.
 */
#include "masters/CareLevelRows.h"

#include "common/DbHelpers.h"
#include "masters/HistoryRow.h"
#include "masters/NursStatLookups.h"

namespace tvn::masters {

using dao::Database;

namespace {
// An unknown code stays visible in brackets: "7" gives [7], an empty one [].
QString applyTypeText(const Value& v)
{
    const QString s = v.toString();
    if (s == u"1")
        return QStringLiteral("新規");
    if (s == u"2")
        return QStringLiteral("更新");
    if (s == u"3")
        return QStringLiteral("変更");
    return u'[' + s + u']';
}

// Codes 1 and 3 share one label, the same pair SaveCareLevelRow treats as an office; an unknown
// code gives no text.
QString plannerKindText(const QString& planner)
{
    if (planner == u"1" || planner == u"3")
        return QStringLiteral("事業所");
    if (planner == u"2")
        return QStringLiteral("本人");
    return {};
}
} // namespace

QList<CareLevelLine> LoadCareLevelLines(Database& db, qint32 patId)
{
    QList<CareLevelLine> lines;
    // Newest start first; of equal starts, the higher id leads.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE pat_id = ? ORDER BY valid_from DESC, id DESC"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    for (; !rs->Eof(); rs->MoveNext()) {
        CareLevelLine l;
        l.id = qint32(rs->value(QStringLiteral("id")).toInt());
        l.applyType = applyTypeText(rs->value(QStringLiteral("apply_type")));
        l.nursStatName = NursStatCodeToName(rs->value(QStringLiteral("nurs_stat")).toString());
        l.validFrom = StoredDate(rs->value(QStringLiteral("valid_from")));
        l.validThru = StoredDate(rs->value(QStringLiteral("valid_thru")));
        l.plannerKind = plannerKindText(rs->value(QStringLiteral("planner")).toString());
        l.plannerNo = rs->value(QStringLiteral("planner_no")).toString();
        l.plannerNm = rs->value(QStringLiteral("planner_nm")).toString();
        l.insRate = rs->value(QStringLiteral("ins_rate")).toCurrency();
        lines << l;
    }
    return lines;
}

std::optional<StoredCareLevelRow> LoadCareLevelRow(Database& db, qint32 patId, qint32 id)
{
    // The inner join finds nothing for a patient without an m_insd row, even when the period
    // exists. Asking for pat_id as well keeps an id of another patient from being loaded.
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT m_nurs_stat_hist.*, insr_nm, insr_no, insd_no"
                                          " FROM m_insd INNER JOIN m_nurs_stat_hist"
                                          " ON m_insd.pat_id = m_nurs_stat_hist.pat_id"
                                          " WHERE m_nurs_stat_hist.pat_id = ? AND m_nurs_stat_hist.id = ?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId, id });
    if (rs->Eof())
        return std::nullopt;
    StoredCareLevelRow s;
    s.insurer.insr_nm = rs->value(QStringLiteral("insr_nm")).toString();
    s.insurer.insr_no = rs->value(QStringLiteral("insr_no")).toString();
    s.insurer.insd_no = rs->value(QStringLiteral("insd_no")).toString();
    CareLevelRow& r = s.row;
    r.ins_rate = int(rs->value(QStringLiteral("ins_rate")).toInt());
    r.planner = rs->value(QStringLiteral("planner")).toString();
    // A code outside 1 to 3 is loaded as none chosen, and a save then writes it back as empty.
    if (r.planner != u"1" && r.planner != u"2" && r.planner != u"3")
        r.planner.clear();
    r.planner_no = rs->value(QStringLiteral("planner_no")).toString();
    r.planner_nm = rs->value(QStringLiteral("planner_nm")).toString();
    r.nurs_stat = rs->value(QStringLiteral("nurs_stat")).toString();
    r.apply_type = rs->value(QStringLiteral("apply_type")).toString();
    if (r.apply_type != u"1" && r.apply_type != u"2" && r.apply_type != u"3")
        r.apply_type.clear();
    // Numbers below 3 all read as true, but a save writes only 2 or 3: a stored 1 comes back as 2.
    r.changeApply = Val(rs->value(QStringLiteral("change_apply")).toString()) < 3;
    r.valid_from = StoredDate(rs->value(QStringLiteral("valid_from")));
    r.valid_thru = StoredDate(rs->value(QStringLiteral("valid_thru")));
    return s;
}

// State 01 has a limit of 0 without a lookup. For the others the start date picks the limit, or
// today when there is none.
long CareLevelProvisionLimit(const QString& nursStat, const std::optional<QDate>& validFrom)
{
    if (nursStat == u"01")
        return 0;
    return GetLimitPts(
        QStringLiteral("11"), nursStat, validFrom ? DateTime::fromDate(*validFrom) : DateTime::today());
}

// Twelve whole months, plus the rest of the starting month when the start is not its first day:
// 2024-04-01 ends on 2025-03-31, 2024-04-15 on 2025-04-30.
QDate DefaultCareLevelEnd(const QDate& start)
{
    const QDate month = QDate(start.year(), start.month(), 1).addMonths(start.day() == 1 ? 11 : 12);
    return QDate(month.year(), month.month(), month.daysInMonth());
}

// One year to the day, not stretched to a month's end: after 2025-04-14 comes 2025-04-15 to
// 2026-04-14.
std::pair<QDate, QDate> RenewalCareLevelPeriod(const QDate& lastEnd)
{
    const QDate start = lastEnd.addDays(1);
    return { start, start.addYears(1).addDays(-1) };
}

// Answers with the first rule broken. Both dates are tested for presence before anything
// dereferences them, so those tests must stay first.
CareLevelCheck CheckCareLevelRow(
    const CareLevelRow& r, bool isAdd, const QList<CareLevelLine>& lines, qint32 selectedId)
{
    const auto refuse = [](const char16_t* prompt, const char16_t* title, CareLevelField focus) {
        return CareLevelCheck { false, QString::fromUtf16(prompt), QString::fromUtf16(title), focus };
    };
    if (!r.valid_from)
        return refuse(u"開始日を設定してください。", u"認定期間不正", CareLevelField::ValidFrom);
    if (!r.valid_thru)
        return refuse(u"終了日を設定してください。", u"認定期間不正", CareLevelField::ValidThru);
    if (*r.valid_from > *r.valid_thru)
        return refuse(u"有効期間開始日が終了日より後の日付になっています。", u"認定期間不正",
            CareLevelField::ValidFrom);
    if (r.nurs_stat.isEmpty())
        return refuse(
            u"要介護状態区分を選択してください。", u"要介護状態区分未選択", CareLevelField::NursStat);
    if (r.apply_type.isEmpty())
        return refuse(u"申請区分を選択してください。", u"申請区分未選択", CareLevelField::ApplyType);
    // Only an equal start is a duplicate: periods may overlap otherwise.
    for (const CareLevelLine& l : lines) {
        // A row being edited would otherwise clash with its own stored start.
        if (!isAdd && l.id == selectedId)
            continue;
        if (l.validFrom && *l.validFrom == *r.valid_from)
            return refuse(u"有効期間が重複しています。", u"有効期間重複", CareLevelField::None);
    }
    return {};
}

qint32 SaveCareLevelRow(Database& db, qint32 patId, const CareLevelRow& r, const PatInsurer& insurer,
    bool isAdd, qint32 selectedId)
{
    // Spans the period and the insurer fields, so that neither is committed without the other.
    dao::Transaction t(db, "masters/SaveCareLevelRow");
    const bool office = r.planner == u"1" || r.planner == u"3";
    const qint32 id = WriteHistoryRow(
        db, QStringLiteral("m_nurs_stat_hist"), patId, selectedId, isAdd, [&](dao::Recordset& rs) {
            rs.setValue(QStringLiteral("ins_rate"), r.ins_rate);
            rs.setValue(QStringLiteral("planner"), StrToDbValue(r.planner));
            // For any other planner the number and name are blanked, even if the row still carries
            // them.
            rs.setValue(QStringLiteral("planner_no"), office ? r.planner_no : QString());
            rs.setValue(QStringLiteral("planner_nm"), office ? r.planner_nm : QString());
            rs.setValue(QStringLiteral("nurs_stat"), r.nurs_stat);
            rs.setValue(QStringLiteral("valid_from"), DateOrNull(r.valid_from));
            rs.setValue(QStringLiteral("valid_thru"), DateOrNull(r.valid_thru));
            rs.setValue(QStringLiteral("apply_type"), r.apply_type);
            rs.setValue(QStringLiteral("change_apply"), r.changeApply ? "2" : "3");
            // Worked out at each save from the state and start being written, not taken from the
            // caller.
            rs.setValue(QStringLiteral("provision_limit1"),
                qint64(CareLevelProvisionLimit(r.nurs_stat, r.valid_from)));
        });
    // These fields belong to the patient, so saving even an old period replaces them for every
    // period.
    db.Execute(QStringLiteral("UPDATE m_insd SET insr_no = ?, insr_nm = ?, insd_no = ? WHERE pat_id = ?"),
        dao::dbFailOnError, { insurer.insr_no, insurer.insr_nm, insurer.insd_no, patId });
    t.commit();
    return id;
}

// Leaves m_insd alone; an id that is not this patient's deletes nothing.
void DeleteCareLevelRow(Database& db, qint32 patId, qint32 id)
{
    db.Execute(QStringLiteral("DELETE FROM m_nurs_stat_hist WHERE pat_id = ? AND id = ?"), dao::dbFailOnError,
        { patId, id });
}

} // namespace tvn::masters
