/*
 * Finds patients who have medical public expenses but no medical-insurance row, and gives such a
 * patient an insurance row for public expense alone. Both steps use the session the constructor
 * opens. The check collects its errors in the caller's list, while the insertion throws them.
 */
#include "masters/clsMedInsKouhiTandoku.h"

#include "masters/Log.h"
#include "platform/win/MsgBox.h"

namespace tvn::masters {

clsMedInsKouhiTandoku::clsMedInsKouhiTandoku()
    : session_(db::DbSession::Main())
{
    // A failed opening is only logged here; each use tests the session again and reports the
    // stored fault.
    if (!session_.ok())
        qCWarning(lcMasters) << "clsMedInsKouhiTandoku: opening the database failed:"
                             << session_.fault().message;
}

long clsMedInsKouhiTandoku::count(const QString& sql, qint32 patID, db::DbFaults& faults)
{
    try {
        // Thrown inside the try block so that it is recorded like a failed query.
        if (!session_.ok())
            throw dao::Error(session_.fault().number, session_.fault().message);
        auto rs = session_.db().OpenRecordset(sql, dao::dbOpenSnapshot, 0, { patID });
        return rs->Eof() ? 0 : long(rs->value(0).toInt());
    } catch (const dao::Error& e) {
        faults.push_back(
            { e.number(), QString::number(e.number()) + u':' + e.description(), win::vbCritical });
    } catch (const std::exception& e) {
        faults.push_back({ 0, QStringLiteral("0:") + QString::fromLocal8Bit(e.what()), win::vbCritical });
    }
    // A failed count is 0 as well, so the check's result holds only when nothing was added to
    // faults.
    return 0;
}

qint32 clsMedInsKouhiTandoku::CheckHokenInfoForOnePat(qint32 aPatID, db::DbFaults& faults)
{
    const long insurance
        = count(QStringLiteral("SELECT COUNT(*) FROM m_med_ins_hist WHERE pat_id=?"), aPatID, faults);
    const long medical = count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_hist INNER JOIN m_pub_exp ON "
                                              "m_pub_exp_hist.pub_exp_no=m_pub_exp.pub_exp_no WHERE "
                                              "m_pub_exp_hist.pat_id=? AND m_pub_exp.ins_type='2'"),
        aPatID, faults);
    return insurance == 0 && medical > 0 ? -1 : 0;
}

void clsMedInsKouhiTandoku::GenerateMedInsKouhiTandokuHistOnePat(qint32 aPatID)
{
    if (!session_.ok())
        throw dao::Error(session_.fault().number, session_.fault().message);
    // Both dates are null, so the row touches every month. It does not look for existing rows
    // itself; the check belongs before it.
    session_.db().Execute(
        QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                       "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES (?,'', "
                       "'', '', null, null, '3', 10, '1')"),
        dao::dbFailOnError, { aPatID });
}

} // namespace tvn::masters
