#pragma once

#include "masters/PatList.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::schedule {

// The schedule's patient chooser as plain functions: the patient search, the
// month it opens (in era years through 令和, never before 平成30年4月), the
// checks before the schedule screen opens, and the report of the hidden
// batch that confirms every listed patient's month.

// Search ------------------------------------------------------------------------

// The search, its statement and its rows are the patient list's
// (masters/PatList.h): one query for both choosers.
using masters::PatListRow;
using masters::PatSearch;
using masters::SearchPatients;

// A heading click of the result list: the order to sort in, and the column
// remembered for the next click (-1 after a second click on the same one).
struct SortStep {
    bool descending = false;
    int nextLastColumn = -1;
};
SortStep NextSort(int lastColumn, int column);

// Month ---------------------------------------------------------------------------

// The month the chooser opens, as a Western year and month; shown as an era
// year after the era's name.
struct ChooserYm {
    int year = 0;
    int month = 0;
    friend bool operator==(const ChooserYm&, const ChooserYm&) = default;
};
inline constexpr ChooserYm kFirstChooserYm { 2018, 4 }; // 平成30年4月
inline constexpr ChooserYm kLastChooserYm { 2099, 12 };

// Today's month, kept within the range.
ChooserYm InitialChooserYm(const QDate& today);
// The era name and era year of the month's first day ("令和", 6).
QString ChooserEraName(const ChooserYm& ym);
int ChooserEraYear(const ChooserYm& ym);
// A year and month typed in the era shown; kept within the range.
ChooserYm ChooserYmFromEra(const QString& eraName, int eraYear, int month);
// A step of the month spinner (wraps into the next or previous year) or of
// the year spinner; kept within the range.
ChooserYm StepChooserMonth(const ChooserYm& ym, int direction);
ChooserYm StepChooserYear(const ChooserYm& ym, int direction);
ChooserYm ClampChooserYm(const ChooserYm& ym);

// Checks before the schedule screen opens ---------------------------------------------

// The care level on the last day of the month: Valid when a certification
// covers the day with a decided level; otherwise the warning below is due.
enum class CareLevelCheck { Valid, NotCovered };
CareLevelCheck HasValidCareLevel(qint32 patId, const ChooserYm& ym);
QString CareLevelWarning();

// The end of the patient's last medical-insurance period when it ends
// before the month's last day; nullopt without periods or when the last one
// is open-ended or lasts through the month.
std::optional<QDate> MedInsEndsBefore(qint32 patId, const ChooserYm& ym);
QString MedInsEndQuestion(const QDate& end);

// The batch -------------------------------------------------------------------------

enum class BatchOutcome { Confirmed, Skipped, Failed };
struct BatchReport {
    QStringList confirmed;
    QStringList skipped; // not opened: refused by a check or declined
    QStringList failed; // opened, but the confirm did not save

    void add(const QString& name, BatchOutcome outcome);
    // "一括登録が終わりました。" with the counts and the names passed over.
    QString text() const;
};

} // namespace tvn::schedule
