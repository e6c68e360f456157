#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tvn::documents {

// What the chooser hands to the preparation of a month's document row.
struct PrepareRequest {
    // The chooser's batch functions: the information document and the
    // report are made only for a patient who has one of the chosen month.
    bool bDontCreateNewOne = false;
    int type = 0; // DocumentType; any other number makes nothing
    // "1" or "2" forces the report's and the care plan's form_type (the
    // report's reload of its results); anything else is not given.
    QString formType;
    qint32 patId = -1;
    QString pvdNo; // the chosen own office
    QDate month; // any day of the document month
    QString batchRecipient; // written into f05.t14 when not empty
};

struct PrepareResult {
    qint32 key = -1; // ID (= key_id) of the new row; -1 when none was made
    db::DbFault fault; // why the database refused (the row is then not made)
};

// Adds a new row of the month's document for the patient: a copy of the
// patient's latest document of that kind, refreshed from the office, the
// patient and the month's results. The row and, for a care plan, its
// problem rows are written in one transaction: all or nothing. A type
// outside 1 to 5, and a batch patient without a document of the month
// (information document, report), give -1 without a fault.
PrepareResult MakeData(dao::Database& db, const PrepareRequest& request);

// The day marks of a medical statement (f94, one base-62 digit a day) as
// the report's medical marks, character by character; a character the
// table does not know (also "0") gives "0".
QString fncConvMedDayMarks(const QString& marks);

// The heaviest care-level code of any day of the month of `month`, read on
// db ("" when the patient has no day of the month with a code). Throws
// dao::Error when the care levels cannot be read.
QString MaxNursStatOfMonth(dao::Database& db, qint32 patId, const QDate& month);

// The care-level code of the patient on the day, read on db ("01" when no
// row covers the day). Throws dao::Error when the care levels cannot be read.
QString NursStatOfDay(dao::Database& db, qint32 patId, const QDate& day);

// The care-level option code of the documents: 1 + the level index in mode
// 6 ("11" 1, "12" 2, "13" 3, "21" 4 ... "25" 8), 0 for any other code.
int CareLevelOptionCode(const QString& nursStat);

// The care level of the guidance document (its own codes): "11" to "13" 1
// (要支援), "21" to "25" 2 to 6 (要介護１ to ５); nullopt for "01" and any
// other text.
std::optional<int> GuidanceCareLevelCode(const QString& nursStat);

} // namespace tvn::documents
