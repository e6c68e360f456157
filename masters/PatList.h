#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::masters {

// The patient chooser's search: what the search area holds.
struct PatSearch {
    QString id {}; // start of the patient code (or of the insured number)
    QString furigana {}; // start of the reading
    // The birth-date fields, western (0) and era (1); the first that holds a
    // date is searched.
    std::optional<QDate> birth[2] {};
    bool includeHidden = false; // chkAll: hidden patients too
    bool byInsdNo = false; // the setting SearchByInsdNo
};

// A statement with its bound parameters.
struct BoundSql {
    QString sql;
    QList<Value> params;
};

// The search statement: prefix matches on the code (and insured number),
// the reading, one birth date and the listed flag, ordered by the reading.
// Typed texts are bound parameters whose wildcard characters match
// themselves.
BoundSql PatSearchSql(const PatSearch& search);

// The LIKE pattern that matches every text beginning with typed: the
// engine's wildcard characters of typed ("*", "?", "#", "[") stand for
// themselves, then "*".
QString LikePrefixPattern(const QString& typed);

// One patient of the chooser's list.
struct PatListRow {
    qint32 patId = 0;
    QString patCd, patNm, patKnm;
    QString sex; // "男", "女" or ""
    std::optional<QDate> birthday;
    QString zipCode, address, tel;
    bool listed = false; // hidden_pat "1"
};

// The patients the search finds, in the statement's order.
QList<PatListRow> SearchPatients(dao::Database& db, const PatSearch& search);

// A click on the list's header of column `clicked` (from 1) sorts by it:
// when the column is the one the memory names, column 1 ascending and any
// other descending, and the memory is forgotten (-1); otherwise column 1
// descending and any other ascending, and the memory names the column.
struct PatListSortStep {
    bool descending = false;
    int memory = -1;
};
PatListSortStep NextPatListSort(int clicked, int memory);

// "男" for a sex code reading 1, "女" for 2, "" otherwise.
QString PatSexName(const Value& patSex);

// Switches a patient between listed ("1") and hidden ("2"; also from null or
// any other value), exactly once. The new state (true: listed); nullopt when
// there is no such patient.
std::optional<bool> TogglePatListed(dao::Database& db, qint32 patId);

// Whether the patient row exists.
bool PatientExists(dao::Database& db, qint32 patId);
// Deletes the patient's row of m_insd alone; the patient's histories,
// schedules, claims and documents stay. The numbering of new patients goes
// on after the highest number ever given, so the number is never given
// again. True when a row was deleted.
[[nodiscard]] bool DeletePatientRow(dao::Database& db, qint32 patId);

// Empties w_print_queue and queues, in order, the patient of every key text
// that is a number whose whole value is not 0 (the others are passed over).
// One transaction: on failure the former queue stays. Returns the number
// queued.
int FillPatPrintQueue(dao::Database& db, const QStringList& keyTexts);

// The care-level row that started last on or before today (among rows of
// the same start the one that ends first, an open end first): its level
// code and dates. Without one, an empty code and null dates.
struct CurrentCareLevel {
    QString nursStat;
    Value validFrom;
    Value validThru;
};
CurrentCareLevel CurrentCareLevelOf(dao::Database& db, qint32 patId, const QDate& today);

// Age in whole years on today; nullopt without a birthday.
std::optional<int> AgeOn(const std::optional<QDate>& birthday, const QDate& today);

// The mark of the patient list's "その他" column for the end of the current
// care level: "×" when it lies before today, "*" before the day two months
// and one day ahead, "" otherwise or without an end.
QString CareLevelEndMark(const std::optional<QDate>& validThru, const QDate& today);

} // namespace tvn::masters
