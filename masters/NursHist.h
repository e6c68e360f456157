#pragma once

#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::masters {

// The care-level certification history of one patient (m_nurs_stat_hist) as
// the history screen shows and edits it: the rows in the screen's order, the
// rows its two panels show, the checks and the writes of its buttons.

// Suspension reasons (broken_off_reason).
enum NursStopReason { kStopNotRenewed = 1, kStopNotCertified = 2, kStopDeath = 3 };
// Application kinds (apply_type).
enum NursApplyType { kApplyNew = 1, kApplyRenewal = 2, kApplyChange = 3 };

// One history row.
struct NursHistRow {
    qint64 id = 0;
    QString nursStat;
    std::optional<QDate> validFrom;
    std::optional<QDate> validThru;
    std::optional<QDate> applyDate;
    std::optional<QDate> fixedDate;
    std::optional<QDate> reportedDate;
    std::optional<QDate> brokenOffDate;
    int applyType = 0; // NursApplyType, 0 when none
    QString changeApply; // "2" pending, "3" decided
    int brokenOffReason = 0; // NursStopReason, 0 when none
    std::optional<qint64> provisionLimit1; // units

    bool pending() const { return changeApply == u"2"; }
    bool decided() const { return changeApply == u"3"; }
    friend bool operator==(const NursHistRow&, const NursHistRow&) = default;
};

// The patient's rows: pending rows first, then by start, end and id, each
// newest first (a row without a date comes after those with one).
QList<NursHistRow> LoadNursHist(dao::Database& db, qint32 patID);

// The rows the two panels show, found by walking the rows in their order: a
// row belongs to the next panel when it is pending or starts after today,
// otherwise to the current panel. The first row is always shown in its
// panel; after it the first row of the current panel is shown there.
struct NursHistPanelRows {
    std::optional<NursHistRow> current;
    std::optional<NursHistRow> next;
    // False when the row shown in the current panel ended before today.
    bool currentEnabled = true;
};
NursHistPanelRows PanelRowsOf(const QList<NursHistRow>& rows, const QDate& today);

// What a panel holds.
enum class NursPanel { Current = 0, Next = 1 };
struct NursStatEntry {
    QString level; // the level's name as the list shows it, "" for the empty entry
    std::optional<QDate> validFrom;
    std::optional<QDate> validThru;
    std::optional<QDate> reportedDate;
    std::optional<QDate> applyDate;
    qint64 limit = 0; // units
    int applyType = 0; // next panel: the chosen NursApplyType, 0 when none
    bool applying = false; // next panel: "申請中"
};

// The limit a panel shows for a level: the monthly limit of the level on
// the panel's start, or today while the start is empty; 0 for the empty
// entry.
qint64 EntryLimit(const QString& level, const std::optional<QDate>& validFrom, const QDate& today);

// The dates the next panel proposes once a level is chosen. For a new or
// changed certification the start is the application date; otherwise (a
// renewal or no kind) the day after the end of the first row that started
// on or before today and has an end. Only empty fields receive a proposal;
// the end proposed is the last day of the sixth month after the month of
// the day before the start. An empty level proposes nothing.
NursStatEntry ProposeNextDates(const NursStatEntry& next, const QList<NursHistRow>& rows, const QDate& today);

// Whether a panel may be registered.
enum class EntryCheck {
    Passed,
    Incomplete, // a level, start or end is missing
    StartNotBeforeEnd,
};
EntryCheck CheckNursStatEntry(const NursStatEntry& e, NursPanel panel);

enum class NursRegResult {
    Written,
    OlderThanCurrent, // next panel: its start lies before the current certification's
    NoApplyType, // next panel: no application kind chosen
    NoPatient, // the patient has no m_insd row
};

// Registers a panel in one transaction: the current panel edits the current
// certification (the first decided row that started on or before today) or
// adds one; the next panel deletes every row in front of the current one
// (pending, future and undated rows) and adds its own. Then the patient row
// takes the care level of the first row when that is decided, and its
// decision state and application kind in any case. Anything but Written
// leaves the database as it was; a database error is thrown (dao::Error)
// after the transaction is rolled back.
[[nodiscard]] NursRegResult RegisterNursStat(
    dao::Database& db, qint32 patID, NursPanel panel, const NursStatEntry& e, const QDate& today);

// Records a suspension from date for reason (NursStopReason) in one
// transaction: every pending, undated or future row goes, and a decided
// "01" row starting on date is added. Throws dao::Error, nothing written.
void SuspendNursStat(dao::Database& db, qint32 patID, const QDate& date, int reason, const QDate& today);

// Deletes the patient's row with this id; false when there is none.
[[nodiscard]] bool DeleteNursHistRow(dao::Database& db, qint32 patID, qint64 id);

} // namespace tvn::masters
