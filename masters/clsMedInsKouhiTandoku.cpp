#include "masters/clsMedInsKouhiTandoku.h"

#include "db/MainDatabase.h"
#include "platform/win/MsgBox.h"

namespace tvn::masters {

namespace {
const QString kNoDatabase = QStringLiteral("データベースが開けません。");
}

clsMedInsKouhiTandoku::clsMedInsKouhiTandoku()
    : db_(db::OpenMainDataBase())
{
}

long clsMedInsKouhiTandoku::count(const QString& sql, qint32 patID)
{
    try {
        if (!db_)
            throw dao::Error(dao::errCannotOpenFile, kNoDatabase);
        auto rs = db_->OpenRecordset(sql, dao::dbOpenSnapshot, 0, { patID });
        return rs->Eof() ? 0 : long(rs->value(0).toInt());
    } catch (const dao::Error& e) {
        win::MsgBox(QString::number(e.number()) + u':' + e.description(), win::vbCritical);
    } catch (const std::exception& e) {
        win::MsgBox(QStringLiteral("0:") + QString::fromLocal8Bit(e.what()), win::vbCritical);
    }
    return 0;
}

qint32 clsMedInsKouhiTandoku::CheckHokenInfoForOnePat(qint32 aPatID)
{
    const long insurance
        = count(QStringLiteral("SELECT COUNT(*) FROM m_med_ins_hist WHERE pat_id=?"), aPatID);
    const long medical = count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_hist INNER JOIN m_pub_exp ON "
                                              "m_pub_exp_hist.pub_exp_no=m_pub_exp.pub_exp_no WHERE "
                                              "m_pub_exp_hist.pat_id=? AND m_pub_exp.ins_type='2'"),
        aPatID);
    return insurance == 0 && medical > 0 ? -1 : 0;
}

void clsMedInsKouhiTandoku::GenerateMedInsKouhiTandokuHistOnePat(qint32 aPatID)
{
    if (!db_)
        throw dao::Error(dao::errCannotOpenFile, kNoDatabase);
    db_->Execute(
        QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                       "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES (?,'', "
                       "'', '', null, null, '3', 10, '1')"),
        dao::dbFailOnError, { aPatID });
}

} // namespace tvn::masters
