#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::masters {

// One care-level certification (m_nurs_stat_hist) as the patient master's
// fields hold it.
struct CareLevelRow {
    QString nurs_stat; // care-level code, "" when none is chosen
    std::optional<QDate> valid_from;
    std::optional<QDate> valid_thru;
    QString apply_type; // "1" 新規, "2" 更新, "3" 変更, "" none
    bool changeApply = false; // 申請中: change_apply "2", else "3"
    int ins_rate = 0; // percent
    QString planner; // "1" 居宅支援, "2" 被保険者, "3" 予防支援, "" none
    QString planner_no; // stored for "1" and "3" only
    QString planner_nm;

    bool operator==(const CareLevelRow&) const = default;
};

// The insurer columns of the patient row that the care-level fields show and
// that adding or updating a row writes back.
struct PatInsurer {
    QString insr_no;
    QString insr_nm;
    QString insd_no;

    bool operator==(const PatInsurer&) const = default;
};

// One line of the care-level grid (newest start first).
struct CareLevelLine {
    qint32 id = -1;
    QString applyType; // "新規", "更新", "変更", else the stored value in brackets
    QString nursStatName;
    std::optional<QDate> validFrom;
    std::optional<QDate> validThru;
    QString plannerKind; // "事業所", "本人" or ""
    QString plannerNo;
    QString plannerNm;
    Currency insRate;
};

QList<CareLevelLine> LoadCareLevelLines(dao::Database& db, qint32 patId);

// The row of the patient with its insurer columns; nullopt when not found.
struct StoredCareLevelRow {
    CareLevelRow row;
    PatInsurer insurer;
};
std::optional<StoredCareLevelRow> LoadCareLevelRow(dao::Database& db, qint32 patId, qint32 id);

// The monthly limit in units a row of the level stores: the table in force
// on the row's start (validFrom; without one, on today) for every level but
// 非該当, which stores 0.
long CareLevelProvisionLimit(const QString& nursStat, const std::optional<QDate>& validFrom);

// The end a certification beginning on start gets by default: the last day
// of the month 11 months on when it starts on a 1st, else 12 months on.
QDate DefaultCareLevelEnd(const QDate& start);
// The period of a renewal after a certification ending on lastEnd: the next
// day to one year later less a day.
std::pair<QDate, QDate> RenewalCareLevelPeriod(const QDate& lastEnd);

// The checks before adding (isAdd) or updating the row selectedId, in
// order; the first failure gives its message, title and field.
enum class CareLevelField { None, ValidFrom, ValidThru, NursStat, ApplyType };
struct CareLevelCheck {
    bool ok = true;
    QString prompt;
    QString title;
    CareLevelField focus = CareLevelField::None;
};
CareLevelCheck CheckCareLevelRow(
    const CareLevelRow& r, bool isAdd, const QList<CareLevelLine>& lines, qint32 selectedId);

// Adds the row (isAdd, or when the row selectedId is gone) or updates it, and
// writes the insurer columns into the patient row, in one transaction.
// Answers the row's id. Throws dao::Error.
qint32 SaveCareLevelRow(dao::Database& db, qint32 patId, const CareLevelRow& r, const PatInsurer& insurer,
    bool isAdd, qint32 selectedId);
void DeleteCareLevelRow(dao::Database& db, qint32 patId, qint32 id);

} // namespace tvn::masters
