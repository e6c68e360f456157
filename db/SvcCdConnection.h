#pragma once

#include "platform/dao/Dao.h"

#include <QString>

namespace tvn::db {

// The connection that the claim work shares: a run registers under a holder
// name for its length, lookups use it anonymously. It is open while a holder
// is registered (or between an anonymous open and close), and it is opened
// exclusively when a named holder opens it, so that a fixing or print run
// keeps other users out of the database file.
//
// Holder names in use: "MakeSvcDtlTable", "MakeSvcRecord", "Conv2SvcDtl",
// "Conv2NpbSpTr", "ConvNPB2R_NIB", "ConvNPB2R_Nah", "CreateMedBillForPat",
// "CalCResult", "LockForPrint", "Conv2MedResult", "Conv2MedResultWithMedHist".

extern dao::DatabasePtr SvcCdDB;
extern bool SvcCdDBOpened;
// Registered holders in order, each framed by tab characters.
extern QString SvcCdDBHolders;
// Table recordset of m_svc_cd, opened with the connection.
extern dao::RecordsetPtr RsSvcCd;
// Recordsets that the conversion and claim builders open on SvcCdDB and keep
// for their run; released here when the connection closes.
extern dao::RecordsetPtr RsPvd, RsInsd, RsNursStatHist, RsSvcResult, RsSvcDtl, RsNpbBase, RsNpbDtl, RsNpbSum;

// 0 when the connection is open on return, -1 when it could not be opened
// (the opening has told the user why; the holder is then not registered).
int OpenSvcCdDB(const QString& holder);
// Ends the holder's use; closes the connection when no holder is left.
void CloseSvcCdDB(const QString& holder);

dao::Database* ConvDb();
dao::Recordset* ConvRsInsd();
dao::Recordset* ConvRsSvcResult();

} // namespace tvn::db
