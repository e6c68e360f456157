#pragma once

#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "svccode/SvcCdFault.h"
#include "svccode/SvcCdResult.h"
#include "svccode/SvcDtl.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace tvn::svccode {

// One data row of a code table, read once against its header type so that
// matching compares small numbers instead of splitting and comparing texts
// for every recorded service.
struct SvcCdPreparedRow {
    // The test of one condition column whose cell is not "*": the cell split
    // at single blanks, each alternative as the number of its text among the
    // column's texts (below 64 as a bit of `mask`, from 64 on in `more`).
    struct Cond {
        int col = 0; // 0 for the first condition column
        quint64 mask = 0;
        std::vector<int> more;
        bool accepts(int id) const
        {
            if (id < 0)
                return false;
            if (id < 64)
                return (mask >> id) & 1;
            return std::find(more.begin(), more.end(), id) != more.end();
        }
    };
    bool condsComplete = false; // the row holds every condition cell
    bool cellsComplete = false; // the row holds every cell up to the remark
    std::vector<Cond> conds; // the columns whose cell is not "*", left to right
    QString item; // the item cell as written
    QString item4; // the item formatted as four digits
    QString svcType; // the service-type cell
    QString code; // svcType + item4, the code the row emits for its own type
    QString svcNm;
    QString ptsText;
    std::optional<tvn::Currency> pts; // nullopt for a percentage such as "*+15"
    QString calcTerm, calcLimit, limitMng, cmt;
    bool additionOrReduction = false; // the short name holds "加算" or "減算"
};

// One header type of a code table: which detail index each condition column
// tests, where the trailing columns stand, and the defaults of empty values.
class clsSvcCdConverterHeader {
public:
    // Reads the column layout from a header row: cell 0 is the header type
    // code, cells 4.. the condition columns (a detail index as digits, or
    // "N" for the care level) up to the cell "合成単位数".
    void Init(const QStringList& aHeader);

    const QString& HeaderTypeCd() const { return headerTypeCd_; }

    static constexpr int iColHeaderTypeCd = 0;
    static constexpr int iColSvcTypeCd = 1;
    static constexpr int iColSvcCd = 2;
    static constexpr int iColSvcNm = 3;
    static constexpr int iColSvcDtlStart = 4;
    int iColSvcDtlEnd() const { return iColSvcDtlEnd_; }
    int iColSvcPts() const { return iColSvcPts_; }
    int iColSvcTerm() const { return iColSvcTerm_; }
    int iColSvcCalcLimit() const { return iColSvcCalcLimit_; }
    int iColSvcLimitMng() const { return iColSvcLimitMng_; }
    int iColSvcComment() const { return iColSvcComment_; }
    // The detail index that condition column `col` tests; -1 for the care level.
    int DtlIdxOfColumn(int col) const;

    void SetDefaultValue(int aDtlIdx, const QString& aDefaultValue);
    // The default of the index, or an empty text.
    QString GetDefaultValue(int aDtlIdx) const;

    // Reads a data row of this header type. Each distinct condition text of
    // a column gets a number, so that the row test compares numbers.
    SvcCdPreparedRow Prepare(const QStringList& aData);

    int ColumnCount() const { return int(columns_.size()); }
    // The value of every condition column for one service, as the number of
    // the equal condition text of that column (-1 when no row names it):
    // the care level for "N", else the detail value, or the header type's
    // default for that index when the value is empty. `ids` has
    // ColumnCount() entries.
    void ResolveValues(const QString& aNursStat, const SvcDtl& aSvcDtl, int* ids) const;
    // The row test on values resolved for one service (the service type
    // takes no part): every condition column holds ("*", or the value equals
    // one of the alternatives). A row without all its condition cells does
    // not match and adds a ConditionCellsMissing fault to `faults`.
    bool Matches(const SvcCdPreparedRow& aData, const int* ids, SvcCdFaults& faults) const;

    // Emits the row as entry `cnt` of the result and advances `cnt`, unless
    // the service asks for additions only (index 20 = "2" on types 13/63) and
    // the row is a base code. Returns the fault when the row cannot be
    // emitted (a missing cell, units that are not a number).
    std::optional<SvcCdFault> AddSvcDtlInfo(const tvn::DateTime& aSvcDate, const SvcDtl& aSvcDtl, int& cnt,
        const QString& SvcType, SvcCdResult& out, const SvcCdPreparedRow& aData) const;

private:
    struct Column {
        int dtlIdx = -1;
        QString dflt;
        std::vector<QString> texts; // the distinct condition texts of the column's rows
    };

    QString headerTypeCd_;
    int iColSvcDtlEnd_ = 0;
    int iColSvcPts_ = 0;
    int iColSvcTerm_ = 0;
    int iColSvcCalcLimit_ = 0;
    int iColSvcLimitMng_ = 0;
    int iColSvcComment_ = 0;
    std::vector<Column> columns_; // condition columns iColSvcDtlStart..iColSvcDtlEnd
    QHash<int, QString> defaults_;
};

// The remark of an emitted row: the first "{SvcDate:fmt}" becomes the service
// date formatted with fmt (yyyy, yy, mm, m, dd, d as in the date formats of
// the code tables), then the first "{#n}" becomes detail value n.
QString FillSvcCdComment(const QString& tmpl, const tvn::DateTime& svcDate, const SvcDtl& dtl);

} // namespace tvn::svccode
