#pragma once

#include "db/ReportStat.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tvn::claimout {

// The hub's search, its list, its own offices, its print queue
// (w_print_queue) and its month and bill date, as plain functions.

// The month of the hub ------------------------------------------------------

inline const QDate kFirstHubMonth(2002, 1, 1);
inline const QDate kLastHubMonth(2099, 12, 1);

// The month the hub opens with: that of the day ten days before today, not
// before January 2002.
QDate InitialHubMonth(const QDate& today);
// The first day of the month of an era year ("令和", 6, 4), or nullopt when
// the era is unknown or the year or month does not exist. Any era through
// 令和; a year past an era's end goes on counting (平成32年 is 2020).
std::optional<QDate> HubMonthFromEra(const QString& eraName, int eraYear, int month);
// One step of the month (direction +1 or -1), over the end of the year,
// kept within kFirstHubMonth..kLastHubMonth.
QDate StepHubMonth(const QDate& month, int direction);

// The bill date the date box starts with: in CSV mode the first day of the
// month after the day ten days before today; otherwise today.
QDate DefaultBillDate(bool csvMode, const QDate& today);

// Search --------------------------------------------------------------------

struct HubSearch {
    int reportType = 0;
    bool csvMode = false;
    QDate month; // any day of the month searched
    bool notYet = true; // chkNotYet: earlier months too, finished ones left out
    QString insrNo; // insurer number, matched whole
    QString patCd; // start of the patient code (or of the insured number)
    QString kana; // start of the reading
    QString insdNo; // start of the insured number
    bool byInsdNo = false; // the setting SearchByInsdNo
};

// One row of the list.
struct HubListRow {
    qint32 patId = 0;
    QString stateText; // column 2
    QString patCd, insdNo, patNm, patKnm, insrNm;
    QDate ym; // first day of the month
};

// The patients' months of the search in list order (month, reading,
// patient), with their state texts; finished months are left out when
// notYet holds. Typed texts and the months are bound parameters. Throws
// dao::Error.
QList<HubListRow> SearchHub(dao::Database& db, const HubSearch& search);

// Whether the patient bill (41) or medical receipt (42) of the month is
// printed: its highest state is 3 or more. Throws dao::Error.
bool IsPatientBillPrinted(dao::Database& db, int reportType, qint32 patId, const QDate& month);

// Own offices ---------------------------------------------------------------

struct OwnOffice {
    QString no; // pvd_no
    QString name; // pvd_nm
};
// The own offices in the order read; only those doing care management when
// careManagementOnly. Throws dao::Error.
QList<OwnOffice> LoadOwnOffices(dao::Database& db, bool careManagementOnly);

// The print queue -----------------------------------------------------------

// A marked row of the list as the queue takes it.
struct QueueRow {
    qint32 patId = 0;
    QDate ym; // invalid: the month of the hub's boxes
    int kubun = -1; // column 10: 0 新規, 1 修正, 2 取消; -1 empty
};

inline const QString kNothingMarked = QStringLiteral("選択マークがついていません");

// Empties the queue when clearOnly; otherwise adds a row for each marked
// row with the office (rows already queued stay), and, when reportKey is
// not empty, moves that key's state of each row's month to 2 (a row is
// created when missing), into recorder, the print run's. All rows or none. Answers "" when a row was
// written or the queue was emptied, kNothingMarked when there was no row,
// or the error's description. afterRow is called after each row written
// (the kill tests stop it there).
QString WritePrintQueue(dao::Database& db, bool clearOnly, const QList<QueueRow>& rows, const QString& office,
    const QString& reportKey, db::ReportStatRecorder* recorder, const QDate& boxMonth,
    const std::function<void()>& afterRow = {});

} // namespace tvn::claimout
