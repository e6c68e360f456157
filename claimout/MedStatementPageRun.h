#pragma once

#include "claimout/ReportStates.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tvn {
class acrA4_Base;
}

namespace tvn::claimout {

// The print of the medical statements a run of the hub gathered.
struct MedStatementPrintResult {
    int pages = 0; // pages appended; -1 when the print failed (fault says why)
    QString fault;
    // Statements of months before April 2016, which this print does not lay
    // out: one "name month" text each.
    QStringList tooOld;
    // The states of the statements laid out, moved to 2.
    QList<ReportStatKey> moved;
};

// Lays out the statements of ids (print_work01 ids) into the container, one
// page each, and moves "MedRSLT" of every patient-month laid out to 2, all
// states together: when they cannot be written the pages are taken out again
// and the print fails, so that no statement passes as printed without its
// state.
MedStatementPrintResult PrintMedStatements(const QStringList& ids, acrA4_Base& container);

// The message naming the statements that were not printed for their month;
// "" when there is none.
QString TooOldStatementsMessage(const QStringList& tooOld);

} // namespace tvn::claimout
