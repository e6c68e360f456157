/*
 * Stores one service-code entry across eight parallel arrays that share one length after each
 * call; cnt is left to the caller.
 */
#include "svccode/SvcCdResult.h"

namespace tvn::svccode {

void SvcCdResult::Put(int at, const QString& svcCd, tvn::Currency pts, const QString& calcTerm,
    const QString& calcLimit, const QString& limitMng, const QString& trFlg, const QString& cmt,
    const QString& svcNm)
{
    // at must not be negative: -1 would give size 0 and put the writes below out of bounds.
    const auto n = std::size_t(at) + 1;
    SvcCd.resize(n);
    SvcPts.resize(n);
    CalcTerm.resize(n);
    CalcLimit.resize(n);
    LimitMng.resize(n);
    TrFlg.resize(n);
    Cmt.resize(n);
    sSvcNm.resize(n);
    SvcCd[at] = svcCd;
    SvcPts[at] = pts;
    CalcTerm[at] = calcTerm;
    CalcLimit[at] = calcLimit;
    LimitMng[at] = limitMng;
    TrFlg[at] = trFlg;
    Cmt[at] = cmt;
    sSvcNm[at] = svcNm;
}

} // namespace tvn::svccode
