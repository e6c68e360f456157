#pragma once

#include "db/DbSession.h"
#include "masters/clsMedIns.h"
#include "medical/HoumonKangoIryouH2604.h"
#include "medical/MedBillForPat.h"
#include "medical/MedMeisai.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <array>

namespace tvn::medical {

// One recorded medical home-nursing visit (t_svc_result, service type "00"):
// its day and its detail texts dtl01 to dtl25 (dtl[0] is dtl01).
struct MedVisitRow {
    QDate planDate;
    std::array<QString, 25> dtl;
    // The text of detail column n (1 to 25); "" outside.
    QString GetMedResultDtl(int n) const { return n >= 1 && n <= 25 ? dtl[size_t(n - 1)] : QString(); }
};

// Reads the patient's medical visits at the office from the Sunday on or
// before the first of the month to the month's last day, in date order and,
// within a date, in the order the rows were stored.
db::DbFault ReadMedVisitRows(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, QList<MedVisitRow>& out);

// What the statement builder hands the day evaluation of one insurance
// period and gets back from it.
struct MedEvalContext {
    QDate month; // any day of the month
    masters::MedInsPtr period; // its dates, insurance type and public expenses
    // The patient's home lies in a special area: the receipt lines of the
    // base fees take the raised prices.
    bool specialArea = false;
    // Whether the patient has special-instruction periods (特別指示書,
    // 精神科特別指示書), and those periods, ends included.
    bool hasSpecialInstructions = false;
    QList<QPair<QDate, QDate>> specialInstructionPeriods;
    // The month's receipts; lines and day codes are booked into the receipt
    // whose period holds the day. May be null.
    clsMedBillForPatHeaderCollection* receipts = nullptr;
    // The statement's special notes 1 to 10 (entry 6 collects the days of
    // same-building visits, joined by ",") and the information-provision
    // destinations of kinds 1 to 3; the first destination of the month stays.
    std::array<QString, 11> specialNotes;
    std::array<QString, 3> destinations;

    // Results, set afresh by each evaluation: the quantities earned inside
    // the period (and per public expense), the visit days on which each
    // public expense was valid, the day marks (31 day codes, "0" no mark),
    // the visit days and whether the month has visits of the station.
    MedFeeCounts counts;
    QList<int> pubExpVisitDays;
    QString dayMarks;
    int visitDays = 0;
    bool hasStationVisits = false;
    // The problems found in the visit details, lines joined by CR LF;
    // appended to.
    QString problems;
};

// Fee error of a day inside a public-expense-only period without a valid
// public expense.
inline constexpr int kMedNoPubExpError = 60000;

// Evaluates the month's visits for the context's insurance period: which
// fee items each day earns under the weekly and monthly limits, the day
// marks, the visit days and the receipt lines. A day inside a period of
// public expense alone without a valid public expense stops it with fault
// 60000; problems in the visit details are collected, not raised.
db::DbFault CountMedFeeItems(const QList<MedVisitRow>& rows, MedEvalContext& ctx);

// Passes the row's detail values into the day's flags.
void ReadMedResultDetail(clsHoumonKangoIryouH2604& flags, const MedVisitRow& row);
// The base-fee item of a type by the day's staff type, number of patients
// in the building and time category; -1 for a pair without a fee item.
int GetKihonRyouyouhiIndex(int type, clsHoumonKangoIryouH2604& flags);
// The multiple-staff item of a kind; -1 for a kind without one.
int GetFukusuumeiIndex(const QString& kind, bool psychiatric);
// Whether the date lies in one of the periods (ends included, both set).
bool IsTokubetuSijishoDay(const QDate& date, const QList<QPair<QDate, QDate>>& periods);
// Merges a mark into the day's code when the date lies in the period and
// passes the result to the day's receipt.
void MergeMedCalendarMark(QString& dayMarks, const QDate& date, const QString& markCode,
    const masters::clsMedIns& period, clsMedBillForPatHeaderCollection* receipts);

} // namespace tvn::medical
