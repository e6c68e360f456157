/*
 * Keeps the code table of one service type and finds the rows that a recorded service matches.
 * Each header type owns a slice of one number buffer: the values of a service are resolved into it
 * once, and rows are then tested on those numbers alone. When no row test can fault, the matching
 * row numbers are remembered by buffer content; otherwise the rows are tested one after another
 * for each service. Whatever changes the table has to drop what was remembered.
 */
#include "svccode/clsSvcCdConverter.h"

#include "platform/types/Value.h"

#include <stdexcept>

namespace tvn::svccode {

void clsSvcCdConverter::Init(const QString& aSvcTypeCd)
{
    svcTypeCd_ = aSvcTypeCd;
    forgetMatches();
    headers_.clear();
    valueOffset_.clear();
    valueCount_ = 0;
    rows_.clear();
}

void clsSvcCdConverter::SetHeader(const QStringList& vHeader)
{
    forgetMatches();
    clsSvcCdConverterHeader h;
    h.Init(vHeader);
    // The check stands before the header type is stored, so a duplicate leaves headers_,
    // valueOffset_ and valueCount_ as they were.
    for (const auto& other : headers_)
        if (other.HeaderTypeCd() == h.HeaderTypeCd())
            throw std::invalid_argument("duplicate header type " + h.HeaderTypeCd().toStdString());
    headers_.push_back(std::move(h));
    // The slice starts where the previous one ends: header types with 3 and 5 condition columns
    // start at 0 and 3, and valueCount_ becomes 8.
    valueOffset_.push_back(valueCount_);
    valueCount_ += headers_.back().ColumnCount();
    // Rows added before their header type was set belong to it from now on.
    const int hi = int(headers_.size()) - 1;
    // A row has to be prepared by the stored header type, not by a copy, because Prepare numbers
    // the condition texts inside that object and ResolveValues later looks them up there.
    for (Row_& r : rows_) {
        if (r.header < 0 && r.cells.value(0) == headers_[hi].HeaderTypeCd()) {
            r.header = hi;
            r.prepared = headers_[hi].Prepare(r.cells);
        }
    }
}

void clsSvcCdConverter::Add(const QStringList& vData)
{
    forgetMatches();
    Row_ r { vData, -1, {} };
    const QString code = vData.value(0);
    for (std::size_t h = 0; h < headers_.size(); ++h) {
        if (headers_[h].HeaderTypeCd() == code) {
            r.header = int(h);
            r.prepared = headers_[h].Prepare(vData);
            break;
        }
    }
    rows_.push_back(std::move(r));
}

void clsSvcCdConverter::SetDefaultValue(const QString& aHeaderType, int aDtlIdx, const QString& aDefaultValue)
{
    forgetMatches();
    for (auto& h : headers_) {
        if (h.HeaderTypeCd() == aHeaderType) {
            h.SetDefaultValue(aDtlIdx, aDefaultValue);
            return;
        }
    }
}

void clsSvcCdConverter::forgetMatches()
{
    matched_.clear();
    complete_.reset();
}

const clsSvcCdConverterHeader* clsSvcCdConverter::GetHeaderOfRow(int i) const
{
    const int h = rows_[i].header;
    return h >= 0 ? &headers_[h] : nullptr;
}

bool clsSvcCdConverter::GetSvcCdAndUnit(const tvn::DateTime& SvcDate, bool /*AllowOver30DaysSvc*/,
    const QString& /*PvdNo*/, const QString& NursStat, const QString& SvcType, const SvcDtl& aSvcDtl,
    SvcCdResult& out, SvcCdFaults* faults) const
{
    return CollectSvcCdFaults(
        faults, [&](SvcCdFaults& met) { return Match(SvcDate, NursStat, SvcType, aSvcDtl, out, met); });
}

bool clsSvcCdConverter::Match(const tvn::DateTime& SvcDate, const QString& NursStat, const QString& SvcType,
    const SvcDtl& aSvcDtl, SvcCdResult& out, SvcCdFaults& faults) const
{
    // The values every header type's columns test, read once per service.
    constexpr int kLocal = 64;
    // Up to 64 values fit on the stack, which spares an allocation per service; wider tables use
    // the heap vector.
    int local[kLocal];
    std::vector<int> heap;
    int* ids = local;
    if (valueCount_ > kLocal) {
        heap.resize(std::size_t(valueCount_));
        ids = heap.data();
    }
    for (std::size_t h = 0; h < headers_.size(); ++h)
        headers_[h].ResolveValues(NursStat, aSvcDtl, ids + valueOffset_[h]);

    // Worked out at the first match after a change of the table, since forgetMatches() resets it.
    // One row without a header type or with missing condition cells sends the whole table to
    // matchEach, which can report the fault.
    if (!complete_) {
        complete_ = true;
        for (const Row_& r : rows_)
            if (r.header < 0 || !r.prepared.condsComplete)
                complete_ = false;
    }
    if (!*complete_)
        return matchEach(SvcDate, SvcType, aSvcDtl, ids, out, faults);

    // Every row can be tested without a fault: the rows that match are
    // found once for each combination of values, then emitted in order.
    const std::string key(reinterpret_cast<const char*>(ids), std::size_t(valueCount_) * sizeof(int));
    // The key is the raw bytes of the resolved numbers. Values that no row names all resolve to -1
    // and so share an entry, which is right because accepts() refuses -1 whatever the text was.
    auto it = matched_.find(key);
    if (it == matched_.end()) {
        std::vector<int> found;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const Row_& r = rows_[i];
            const int* values = ids + valueOffset_[r.header];
            bool holds = true;
            for (const SvcCdPreparedRow::Cond& cond : r.prepared.conds)
                if (!cond.accepts(values[cond.col])) {
                    holds = false;
                    break;
                }
            if (holds)
                found.push_back(int(i));
        }
        // Bounds the memory: at 4096 combinations everything is dropped and collected anew.
        if (matched_.size() >= 4096)
            matched_.clear();
        it = matched_.emplace(key, std::move(found)).first;
    }
    int count = 0;
    // Emission runs for every service, even on a remembered match, because the date, the remark
    // and the additions-only request depend on more than the key. A fault returns before out.cnt
    // is set, though earlier entries of out may already be overwritten.
    for (int i : it->second) {
        const Row_& r = rows_[std::size_t(i)];
        if (auto fault
            = headers_[r.header].AddSvcDtlInfo(SvcDate, aSvcDtl, count, SvcType, out, r.prepared)) {
            faults.push_back(std::move(*fault));
            return false;
        }
    }
    out.cnt = count;
    return count > 0;
}

bool clsSvcCdConverter::matchEach(const tvn::DateTime& SvcDate, const QString& SvcType, const SvcDtl& aSvcDtl,
    const int* ids, SvcCdResult& out, SvcCdFaults& faults) const
{
    int count = 0;
    for (const Row_& r : rows_) {
        if (r.header < 0) {
            faults.push_back({ SvcCdFault::Kind::RowWithoutHeaderType, {} });
            return false;
        }
        const clsSvcCdConverterHeader& h = headers_[r.header];
        // A row with missing condition cells adds its fault here and is passed over, and the loop
        // goes on; a row that matches but cannot be emitted ends the call.
        if (!h.Matches(r.prepared, ids + valueOffset_[r.header], faults))
            continue;
        if (auto fault = h.AddSvcDtlInfo(SvcDate, aSvcDtl, count, SvcType, out, r.prepared)) {
            faults.push_back(std::move(*fault));
            return false;
        }
    }
    out.cnt = count;
    return count > 0;
}

const clsSvcCdConverter::Row_* clsSvcCdConverter::FindByCode(const QString& aSvcCd) const
{
    // "131111" is looked up as "1111". The item cell is compared as written, not in its four-digit
    // form, so an item written "12" is not found by a code ending in "0012".
    const QString item = aSvcCd.right(4);
    for (const Row_& r : rows_) {
        if (r.header < 0)
            continue;
        if (r.cells.value(clsSvcCdConverterHeader::iColSvcCd) == item)
            return &r;
    }
    return nullptr;
}

QString clsSvcCdConverter::GetSvcPts(const QString& aSvcCd) const
{
    // The units column is taken from the header type of the row found, since its position differs
    // with the number of condition columns.
    const Row_* r = FindByCode(aSvcCd);
    return r ? r->cells.value(headers_[r->header].iColSvcPts()) : QStringLiteral("0");
}

QString clsSvcCdConverter::GetH2404SvcNm(const QString& aSvcCd) const
{
    const Row_* r = FindByCode(aSvcCd);
    return r ? r->cells.value(clsSvcCdConverterHeader::iColSvcNm) : aSvcCd;
}

bool clsSvcCdConverter::IsGendoKanriTaishougai(const QString& aSvcCd) const
{
    const Row_* r = FindByCode(aSvcCd);
    return r && tvn::Val(r->cells.value(headers_[r->header].iColSvcLimitMng())) != 0;
}

} // namespace tvn::svccode
