#pragma once

#include "platform/types/Currency.h"

#include <QString>
#include <vector>

namespace tvn::svccode {

// The service codes that one recorded service yields: parallel arrays indexed
// from 0, one entry per code, in the order emitted, and their count.
struct SvcCdResult {
    std::vector<QString> SvcCd; // six characters: service type + four-digit item
    std::vector<tvn::Currency> SvcPts; // units (whole numbers, negative for reductions)
    std::vector<QString> CalcTerm; // calculation unit: "", "D" per day, "M" per month, "T" count per month
    std::vector<QString> CalcLimit; // count limit: "" or a count ("1", "2")
    std::vector<QString> LimitMng; // "" inside the benefit-limit management, "1" outside
    std::vector<QString> TrFlg; // treatment flag, always "" from the conversion
    std::vector<QString> Cmt; // the filled remark
    std::vector<QString> sSvcNm; // the short name
    int cnt = 0;

    // Writes entry `at`: every array is first resized to at + 1 entries, so
    // entries 0..at-1 stay and any entry beyond is dropped.
    void Put(int at, const QString& svcCd, tvn::Currency pts, const QString& calcTerm,
        const QString& calcLimit, const QString& limitMng, const QString& trFlg, const QString& cmt,
        const QString& svcNm);
};

} // namespace tvn::svccode
