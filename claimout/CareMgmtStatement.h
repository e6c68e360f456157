#pragma once

#include "claimout/PrintRun.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace tvn::claimout {

// The care-management statement (様式第七, 居宅介護支援介護給付費明細書):
// the care-management claim of each marked patient's month (npb_nah) with
// the names of the masters is copied into the print work rows form_07,
// which the statement's page prints five patients a page.

inline const QString kNahNoPatient = QStringLiteral("利用者情報が見つかりません");
inline const QString kNahNoOffice = QStringLiteral("事業所情報が見つかりません");
inline const QString kNahNoClaim = QStringLiteral("実績情報が見つかりません");

// ConvNPB2R_Nah: the form_07 row of the patient's claim of the office and
// month, written on the run's connection together with the month's "SvcUse"
// state 2 (one savepoint: both or neither). keep -1 keeps the rows already
// in form_07, any other value empties it first. Answers "" when the row was
// written; kNahNoPatient, kNahNoOffice or kNahNoClaim when the data lack it
// (nothing written); "!" and the failure when a read or write failed
// (nothing of the call stays, the state unmoved).
QString ConvNPB2R_Nah(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, int keep);

// The print run's build of report type 12: under the print lock, in one
// transaction, each row's claim of each own office doing care management
// is converted (the first call empties form_07). A row is done when any of
// its offices gave a row; moved holds the "SvcUse" row of each done row.
// An answer beginning with "!" ends the run as Failed, with nothing of it
// kept (kPrintFailed and the failure). afterRow is called after each
// conversion, inside the run's transaction (the kill tests stop it there).
PrintRunResult BuildCareMgmtStatements(const QList<PrintRunRow>& rows,
    const std::function<void(int)>& onRowDone = {}, const std::function<void()>& afterRow = {});

} // namespace tvn::claimout
