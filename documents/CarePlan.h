#pragma once

#include "documents/DocumentRow.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::documents {

// One problem/solution line of a care plan (a row of f08sub).
struct CarePlanLine {
    qint32 id = 0; // f08sub.ID; 0 for a line not stored yet
    qint32 planId = 0; // F8_ID, the plan's f08.ID
    std::optional<QDate> date; // d00, 年月日
    QString problem; // t00, 問題点・解決策
    QString evaluation; // t01, 評価
};

// A line's date as the plan's list shows it: "ggg ee 年 mm 月 dd 日"
// ("令和 02 年 06 月 03 日"); "" for none.
QString PlanLineDateText(const std::optional<QDate>& date);
// The date of such a text, in whichever era it is written (also the
// Western calendar); nullopt for an empty text or one that is no date.
std::optional<QDate> PlanLineDate(const QString& text);

// The lines of the plan whose f08.ID is planId, by date (lines without one
// first) and ID. Throws dao::Error.
QList<CarePlanLine> LoadCarePlanLines(dao::Database& db, qint32 planId);

// What saving a plan does to its lines: the stored lines that were edited,
// the new lines, the stored lines deleted (by ID).
struct CarePlanLineChanges {
    QList<CarePlanLine> changed;
    QList<CarePlanLine> added;
    QList<qint32> deleted;
};

// Writes the plan's row (key_id key of f08) and its line changes in one
// transaction: all of it or nothing. A plan row that is gone refuses the
// whole save (3167) before any line is written; an edited or deleted line
// whose row is gone is passed over. Answers the IDs the added lines got, in their order.
// Throws dao::Error.
QList<qint32> SaveCarePlan(
    dao::Database& db, qint32 key, const DocumentValues& values, const CarePlanLineChanges& lines);

// One version of a patient's plan in the plan history: the newest key of
// the plans of one plan date.
struct PlanVersion {
    qint32 key = 0;
    std::optional<QDate> date; // d01
};

// The patient's plans, one per plan date (the highest key_id of that date),
// newest date first. Throws dao::Error.
QList<PlanVersion> LoadPlanHistory(dao::Database& db, qint32 patId);

} // namespace tvn::documents
