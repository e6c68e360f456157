/*
 * Keeps one database connection in global variables for several users, tracked by the names in
 * SvcCdDBHolders. OpenSvcCdDB opens it when it is not usable and registers the holder;
 * CloseSvcCdDB strikes the name out and closes once no names remain.
 */
#include "db/SvcCdConnection.h"

#include "db/MainDatabase.h"

namespace tvn::db {

dao::DatabasePtr SvcCdDB;
bool SvcCdDBOpened = false;
QString SvcCdDBHolders;
dao::RecordsetPtr RsSvcCd;
dao::RecordsetPtr RsPvd, RsInsd, RsNursStatHist, RsSvcResult, RsSvcDtl, RsNpbBase, RsNpbDtl, RsNpbSum;

namespace {
// The tabs keep "Conv2MedResult" from being found inside "Conv2MedResultWithMedHist".
QString framed(const QString& holder)
{
    return u'\t' + holder + u'\t';
}

bool connectionOpen()
{
    try {
        return SvcCdDB && SvcCdDB->isOpen() && !SvcCdDB->Name().isEmpty();
    } catch (const dao::Error&) {
        return false;
    }
}
}

int OpenSvcCdDB(const QString& holder)
{
    if (!connectionOpen()) {
        try {
            SvcCdDB = OpenMainDataBase(DbFilePath, !holder.isEmpty(), false);
            if (SvcCdDB)
                RsSvcCd = SvcCdDB->OpenRecordset(QStringLiteral("m_svc_cd"), dao::dbOpenTable);
        } catch (const dao::Error&) {
            RsSvcCd.reset();
            if (SvcCdDB)
                SvcCdDB->Close();
            SvcCdDB.reset();
        }
        if (!SvcCdDB || !RsSvcCd) {
            RsSvcCd.reset();
            SvcCdDB.reset();
            return -1;
        }
        SvcCdDBOpened = true;
    }
    // A name is registered once however often it opens, so a single close ends its use.
    if (!holder.isEmpty() && !SvcCdDBHolders.contains(framed(holder)))
        SvcCdDBHolders += framed(holder);
    return 0;
}

void CloseSvcCdDB(const QString& holder)
{
    if (!holder.isEmpty()) {
        const qsizetype at = SvcCdDBHolders.indexOf(framed(holder));
        if (at >= 0)
            SvcCdDBHolders.remove(at, framed(holder).size());
    }
    // An anonymous close therefore does nothing while a named holder remains.
    if (!SvcCdDBHolders.isEmpty())
        return;
    SvcCdDBOpened = false;
    // The recordsets are let go before the database they were opened on.
    for (dao::RecordsetPtr* rs : { &RsSvcCd, &RsPvd, &RsInsd, &RsNursStatHist, &RsSvcResult, &RsSvcDtl,
             &RsNpbDtl, &RsNpbSum, &RsNpbBase })
        rs->reset();
    if (SvcCdDB) {
        try {
            SvcCdDB->Close();
        } catch (const dao::Error&) {
        }
        SvcCdDB.reset();
    }
}

// The caller does not own the pointer; it is null once the connection is closed.
dao::Database* ConvDb()
{
    return SvcCdDB.get();
}
dao::Recordset* ConvRsInsd()
{
    return RsInsd.get();
}
dao::Recordset* ConvRsSvcResult()
{
    return RsSvcResult.get();
}

} // namespace tvn::db
