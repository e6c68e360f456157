/*
 * Keeps a patient's instruction periods in four lists, edits them in memory and writes the
 * collected changes in one go. Load fills the lists, Add, Delete and Update change rows and their
 * marks, and Save turns the marks into statements. Rows are hidden rather than removed, because
 * Save needs their numbers to delete the stored records. Callers address rows by list index, which
 * an insertion shifts.
 */
#include "masters/MedSijisho.h"

#include "common/Wareki.h"
#include "platform/types/DateTime.h"

namespace tvn::masters {

namespace {
const QString kAdd = QStringLiteral("ADD");
const QString kDelete = QStringLiteral("DELETE");
const QString kAdded = QStringLiteral("*ADDED*");
const QString kDeleted = QStringLiteral("*DELETED*");

QDate sijishoDate(const Value& v)
{
    // A null, or a value that yields no date, becomes an invalid QDate.
    const std::optional<DateTime> d = v.isNull() ? std::nullopt : v.toDate();
    return d ? d->date() : QDate();
}
} // namespace

void SijishoHistory::Load(dao::Database& db, qint32 patID)
{
    for (auto& list : lists_)
        list.clear();
    changed_ = false;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_med_sijisho_hist WHERE pat_id = ? ORDER BY "
                                              "hist_type, valid_from, valid_thru"),
        dao::dbOpenSnapshot, 0, { patID });
    for (; !rs->Eof(); rs->MoveNext()) {
        const qint64 kind = rs->value(QStringLiteral("hist_type")).toInt();
        // The kind indexes lists_, so a value outside 0 to 3 must not get through. Such rows are
        // not shown and stay untouched in the table, since Save writes marked rows only.
        if (kind < 0 || kind >= kSijishoKinds)
            continue;
        lists_[kind] << SijishoRow { rs->value(QStringLiteral("sh_id")).toInt(), QString(),
            sijishoDate(rs->value(QStringLiteral("valid_from"))),
            sijishoDate(rs->value(QStringLiteral("valid_thru"))) };
    }
}

int SijishoHistory::visibleCount(int kind) const
{
    return int(std::count_if(
        lists_[kind].cbegin(), lists_[kind].cend(), [](const SijishoRow& r) { return !r.hidden; }));
}

SijishoRefusal SijishoHistory::check(
    int kind, const std::optional<QDate>& from, const std::optional<QDate>& thru, int excluded) const
{
    // Both dates are tested before they are dereferenced. Equal dates pass as a period of one day.
    if (!from || !thru || *from > *thru)
        return SijishoRefusal::Period;
    const QList<SijishoRow>& list = lists_[kind];
    for (int i = 0; i < list.size(); ++i) {
        const SijishoRow& r = list[i];
        // Hidden rows do not block, so a deleted period can be entered again before saving. Add
        // passes -1 as excluded, which matches no index.
        if (r.hidden || i == excluded)
            continue;
        // Both ends are inclusive. Against a row from 1 to 14 January, a period starting on the
        // 14th overlaps and one starting on the 15th does not.
        if (!(*thru < r.validFrom || *from > r.validThru))
            return SijishoRefusal::Overlap;
    }
    return SijishoRefusal::None;
}

SijishoRefusal SijishoHistory::Add(
    int kind, std::optional<QDate> from, std::optional<QDate> thru, int* insertedAt)
{
    if (const SijishoRefusal r = check(kind, from, thru, -1); r != SijishoRefusal::None)
        return r;
    QList<SijishoRow>& list = lists_[kind];
    qsizetype at = list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The check has already ruled out shared days, so the first visible row ending on or after
        // the new start lies wholly behind the new period. Without such a row the period goes to
        // the end.
        if (!list[i].hidden && list[i].validThru >= *from) {
            at = i;
            break;
        }
    }
    list.insert(at, SijishoRow { -1, kAdd, *from, *thru });
    changed_ = true;
    if (insertedAt)
        *insertedAt = int(at);
    return SijishoRefusal::None;
}

void SijishoHistory::Delete(int kind, int index)
{
    QList<SijishoRow>& list = lists_[kind];
    // Testing hidden keeps a row already marked "*DELETED*" from being marked for deletion a
    // second time.
    if (index < 0 || index >= list.size() || list[index].hidden)
        return;
    list[index].hidden = true;
    // On a row added but not yet saved this replaces "ADD", so Save inserts nothing for it and
    // runs its delete with sh_id -1.
    list[index].mark = kDelete;
    changed_ = true;
}

SijishoRefusal SijishoHistory::Update(
    int kind, int index, std::optional<QDate> from, std::optional<QDate> thru, int* insertedAt)
{
    // Checking before the deletion leaves the list unchanged on a refusal. Excluding the row's own
    // index lets the new period overlap the old one.
    if (const SijishoRefusal r = check(kind, from, thru, index); r != SijishoRefusal::None)
        return r;
    Delete(kind, index);
    return Add(kind, from, thru, insertedAt);
}

void SijishoHistory::Save(dao::Database& db, qint32 patID)
{
    // The rows' new numbers, applied once everything is written.
    std::array<QList<std::pair<int, qint64>>, kSijishoKinds> added;
    // Results are gathered apart from the lists, so an exception before the commit leaves the
    // marks in place and Save can be called again.
    std::array<QList<int>, kSijishoKinds> deleted;
    {
        dao::Transaction t(db, "masters/SijishoHistory::Save");
        // The condition matches nothing; the recordset serves only to append rows.
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT * FROM m_med_sijisho_hist WHERE 1=0"), dao::dbOpenDynaset);
        for (int kind = 0; kind < kSijishoKinds; ++kind) {
            const QList<SijishoRow>& list = lists_[kind];
            for (int i = 0; i < list.size(); ++i) {
                const SijishoRow& r = list[i];
                const QString mark = r.mark.toUpper();
                if (mark == kDelete) {
                    db.Execute(QStringLiteral("DELETE FROM m_med_sijisho_hist WHERE sh_id = ?"),
                        dao::dbFailOnError, { r.shId });
                    deleted[kind] << i;
                } else if (mark == kAdd && !r.hidden) {
                    rs->AddNew();
                    rs->setValue(QStringLiteral("pat_id"), patID);
                    rs->setValue(QStringLiteral("hist_type"), kind);
                    rs->setValue(QStringLiteral("valid_from"), DateTime::fromDate(r.validFrom));
                    rs->setValue(QStringLiteral("valid_thru"), DateTime::fromDate(r.validThru));
                    rs->Update();
                    // After Update the new record is not the current one, so the bookmark moves
                    // there before the number given by the database is read.
                    rs->setBookmark(rs->lastModified());
                    added[kind] << std::pair { i, rs->value(QStringLiteral("sh_id")).toInt() };
                }
            }
        }
        t.commit();
    }
    for (int kind = 0; kind < kSijishoKinds; ++kind) {
        // Save neither inserts nor removes list rows, so the collected indexes still fit. The new
        // marks differ from "ADD" and "DELETE", which makes a later Save pass over these rows.
        for (const int i : deleted[kind])
            lists_[kind][i].mark = kDeleted;
        for (const auto& [i, id] : added[kind]) {
            lists_[kind][i].shId = id;
            lists_[kind][i].mark = kAdded;
        }
    }
    changed_ = false;
}

QDate SijishoTwoWeeksEnd(const QDate& start)
{
    return start.addDays(13);
}

QString SijishoDateText(const QDate& d)
{
    return FormatWareki(d, QStringLiteral("gee/mm/dd"));
}

} // namespace tvn::masters
