#pragma once

#include "claimout/CsvClaim.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>

namespace tvn::claimout {

// The benefit-management work set (CsvMode::Benefit, data kind "821") of a
// care-management office: the sheets of the queued patients (w_print_queue
// rows of the office) as lines "8221", then one summary line "8211" that
// counts the sheets by prefecture type, service class and creation kind.

inline const QString kNoDataSheets = QStringLiteral("!NoData present_mng_header");

// The sheet counts: row 0 pref_type 1 and class 1, row 1 pref_type 1 and
// class 2, row 2 any other pref_type and class 1, row 3 other and class 2;
// column: creation kind 1, 2, 3.
using SheetCounts = std::array<std::array<qint32, 3>, 4>;

struct BenefitCsvBuild {
    CsvBuild build;
    // The sheets (svc_use_id) whose lines the set holds, in the order written.
    QList<qint32> sheets;
    SheetCounts counts {};
};

// The lines of the set of pvdNo on the run's connection: processMonth is the
// claim date whose year and month the summary and the header carry, today
// the creation date of the sheets' lines. A queue without rows of the office
// gives kNoDataQueue; a queue whose patients have no sheet of the office
// and month gives kNoDataSheets (a set of no sheet is not written out). A
// creation kind other than 1, 2, 3 stops the set. Writes the four files
// under the work folder.
BenefitCsvBuild basFncMakeCSVG1(
    dao::Database& db, const QString& pvdNo, const QDate& processMonth, const QDate& today);

} // namespace tvn::claimout
