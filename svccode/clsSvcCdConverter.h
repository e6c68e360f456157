#pragma once

#include "platform/types/DateTime.h"
#include "svccode/SvcCdFault.h"
#include "svccode/SvcCdResult.h"
#include "svccode/SvcDtl.h"
#include "svccode/clsSvcCdConverterHeader.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tvn::svccode {

// The code table of one service type and the matcher over it. Filled once
// (Init, SetHeader and Add in table order, then SetDefaultValue) and read
// afterwards. Every call walks the rows in table order; a recorded service
// yields every row whose conditions all hold, so one visit gives its base
// code and each of its additions and reductions at once.
class clsSvcCdConverter {
public:
    // Sets the service type and empties the table.
    void Init(const QString& aSvcTypeCd);
    const QString& SvcTypeCd() const { return svcTypeCd_; }

    // Adds a header type; throws std::invalid_argument when a header type
    // with the same code is already set.
    void SetHeader(const QStringList& vHeader);
    // Appends a row (header type code, service type, item, short name,
    // condition cells, units, calculation unit, count limit, limit
    // management, remark template). No check here.
    void Add(const QStringList& vData);
    // Gives the header type aHeaderType the default for an empty detail
    // value at aDtlIdx; nothing when no header type has that code.
    void SetDefaultValue(const QString& aHeaderType, int aDtlIdx, const QString& aDefaultValue);

    // Every code the service yields, in table order, written to `out` from
    // entry 0 with out.cnt set to their number. True when at least one code
    // was emitted. AllowOver30DaysSvc and PvdNo take no part. SvcType is the
    // service type put in front of the items (the converter's own type).
    // A row without a header type ends the call with False and out.cnt
    // unchanged; so does a row that cannot be emitted. Each fault met is
    // added to `faults` (AnyStops tells those failures apart from a service
    // that matches nothing; the caller shows the messages); without
    // `faults` they are logged. Nothing is shown here.
    bool GetSvcCdAndUnit(const tvn::DateTime& SvcDate, bool AllowOver30DaysSvc, const QString& PvdNo,
        const QString& NursStat, const QString& SvcType, const SvcDtl& aSvcDtl, SvcCdResult& out,
        SvcCdFaults* faults = nullptr) const;

    // Lookups by code: the first row in table order whose item equals the
    // last four characters of the code answers; the type digits are not
    // compared.
    // The units cell as written ("574", "-97", "*+15"); "0" when no row has the code.
    QString GetSvcPts(const QString& aSvcCd) const;
    // The short name; the code itself when no row has it.
    QString GetH2404SvcNm(const QString& aSvcCd) const;
    // True when the code lies outside the benefit-limit management (its
    // limit-management cell reads non-zero); False when empty or unknown.
    bool IsGendoKanriTaishougai(const QString& aSvcCd) const;

    // The table as filled.
    int RowCount() const { return int(rows_.size()); }
    const QStringList& Row(int i) const { return rows_[i].cells; }
    // The header type of row i (the first one set with the code in cell 0), or nullptr.
    const clsSvcCdConverterHeader* GetHeaderOfRow(int i) const;
    int HeaderCount() const { return int(headers_.size()); }
    const clsSvcCdConverterHeader& Header(int i) const { return headers_[i]; }

private:
    struct Row_ {
        QStringList cells;
        int header = -1; // index in headers_, -1 while no header type has the row's code
        SvcCdPreparedRow prepared;
    };
    const Row_* FindByCode(const QString& aSvcCd) const;
    bool Match(const tvn::DateTime& SvcDate, const QString& NursStat, const QString& SvcType,
        const SvcDtl& aSvcDtl, SvcCdResult& out, SvcCdFaults& faults) const;

    // Match row by row, emitting each row that holds as it is met.
    bool matchEach(const tvn::DateTime& SvcDate, const QString& SvcType, const SvcDtl& aSvcDtl,
        const int* ids, SvcCdResult& out, SvcCdFaults& faults) const;
    void forgetMatches();

    // The rows that match, by the values resolved for a service: the rows
    // a service matches depend on those values alone, and the services of a
    // month repeat a few combinations. Only for a table whose every row has
    // its header type and condition cells (complete_), which no row test can
    // fault on. Built-in tables only: nothing read from the database is kept.
    mutable std::unordered_map<std::string, std::vector<int>> matched_;
    mutable std::optional<bool> complete_;

    QString svcTypeCd_;
    std::vector<clsSvcCdConverterHeader> headers_;
    std::vector<int> valueOffset_; // where each header type's resolved values start in one buffer
    int valueCount_ = 0;
    std::vector<Row_> rows_;
};

} // namespace tvn::svccode
