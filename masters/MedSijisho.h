#pragma once

#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tvn::masters {

// The doctor's instruction periods of a patient (m_med_sijisho_hist) as the
// history editor holds them: four lists, one per kind, in which additions
// and deletions are collected and written only on saving. A list stays in
// date order; periods of one kind never share a day.

enum SijishoKind {
    kSijisho = 0, // 指示書
    kTokubetsuSijisho = 1, // 特別指示書
    kSeishinSijisho = 2, // 精神科指示書
    kSeishinTokubetsuSijisho = 3, // 精神科特別指示書
};
constexpr int kSijishoKinds = 4;

// One row of a list.
struct SijishoRow {
    qint64 shId = -1; // -1 for a row added since loading
    // "" as loaded, "ADD", "DELETE", then "*ADDED*" or "*DELETED*" once written.
    QString mark;
    QDate validFrom;
    QDate validThru; // inclusive
    bool hidden = false; // deleted rows are hidden and take part only in the save

    bool operator==(const SijishoRow&) const = default;
};

enum class SijishoRefusal {
    None,
    Period, // "期間を正しく入力してください。"
    Overlap, // "期間の重なりがあります。"
};

class SijishoHistory {
public:
    // Replaces the lists with the patient's stored rows, ordered by start and
    // end. Throws dao::Error (the lists then hold what was read).
    void Load(dao::Database& db, qint32 patID);

    const QList<SijishoRow>& rows(int kind) const { return lists_[kind]; }
    int visibleCount(int kind) const;
    // Any addition or deletion since loading or the last save.
    bool changed() const { return changed_; }

    // Adds the period in date order. Refused when a date is missing, the start
    // is after the end, or it shares a day with a visible row. insertedAt gets
    // the new row's index.
    SijishoRefusal Add(
        int kind, std::optional<QDate> from, std::optional<QDate> thru, int* insertedAt = nullptr);
    // Hides the row and marks it for deletion.
    void Delete(int kind, int index);
    // Replaces the row by the period: the checks of Add without the row
    // itself, then its deletion and the addition.
    SijishoRefusal Update(
        int kind, int index, std::optional<QDate> from, std::optional<QDate> thru, int* insertedAt = nullptr);

    // Writes the deletions and additions in one transaction; on success the
    // rows carry their new marks and numbers and changed() is false. Throws
    // dao::Error, leaving the table and the lists as they were.
    void Save(dao::Database& db, qint32 patID);

private:
    SijishoRefusal check(
        int kind, const std::optional<QDate>& from, const std::optional<QDate>& thru, int excluded) const;
    std::array<QList<SijishoRow>, kSijishoKinds> lists_;
    bool changed_ = false;
};

// The end a period button gives for a start: the buttons "&1" to "&6" of the
// instruction panels (months 1 to 6) give GetPeriodEndDate; "2週間" of the
// special panels gives the 14th day (start + 13 days).
QDate SijishoTwoWeeksEnd(const QDate& start);

// A list's date as shown: the short era form "H23/01/01".
QString SijishoDateText(const QDate& d);

} // namespace tvn::masters
