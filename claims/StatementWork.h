#pragma once

#include "db/DbSession.h"
#include "db/ReportStat.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::claims {

// What fills the statement print work tables from a claim (patient, own
// office, month; append false empties the tables first) and answers "" or
// what went wrong. The claim output installs it at start; the fixing screen
// sits below it and cannot call it directly.
// The fixing screen's path is no print run: it hands no state recorder.
using StatementWorkFiller = QString (*)(
    qint32 patId, const QString& pvdNo, const QDate& month, bool append, db::ReportStatRecorder* recorder);
void SetStatementWorkFiller(StatementWorkFiller filler);

struct StatementWorkResult {
    db::DbFault fault; // the run could not start or its work could not be kept
    QStringList messages; // what the filler answered other than "", in order
};

// The fixing screen's print path: fills the statement work tables with the
// claims of the month for each patient (in the order given) and each own
// office, emptying them at the first call. Runs under the exclusive holder
// "LockForPrint" in one transaction, so another workstation neither sees
// nor overwrites the tables half filled.
StatementWorkResult PrintStatementsExternal(const QList<qint32>& patIds, const QDate& month);

} // namespace tvn::claims
