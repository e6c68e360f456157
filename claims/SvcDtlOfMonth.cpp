#include "claims/SvcDtlOfMonth.h"

#include "svccode/modAtodukeKasan.h"

#include <algorithm>

namespace tvn::claims {

namespace {

using svccode::CompareAsColumn;

// svc_pts as the table gives it back: the units go in as a floating-point
// number and are read back from it. Whole units (as a rule every line's)
// below 2^53 come back as they went: such a number is exact as a double.
Currency storedUnits(const Currency& units)
{
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    if (units.raw() % Currency::Scale == 0 && units.wholePart() > -kExact && units.wholePart() < kExact)
        return units;
    return Currency::fromDouble(units.toDouble());
}

// A text column's value equal to a bound text (both not empty: an empty
// text is stored as null, which equals nothing).
bool equalAsColumn(const QString& stored, const QString& bound)
{
    return !stored.isEmpty() && !bound.isEmpty() && (stored == bound || CompareAsColumn(stored, bound) == 0);
}

bool isType(const SvcDtlOfMonth::Row& r, const QStringList& types)
{
    for (const QString& t : types)
        if (equalAsColumn(r.svcTypeCd, t))
            return true;
    return false;
}

// ORDER BY svc_cd, svc_pts, svc_date.
bool byCodeUnitsDate(const SvcDtlOfMonth::Row* a, const SvcDtlOfMonth::Row* b)
{
    if (const int c = CompareAsColumn(a->svcCd, b->svcCd); c != 0)
        return c < 0;
    if (a->svcPts != b->svcPts)
        return a->svcPts < b->svcPts;
    return a->svcDate < b->svcDate;
}

} // namespace

SvcDtlOfMonth::SvcDtlOfMonth(const QDate& month, svccode::AddedSvcDtlLines&& added)
    : held_(added.complete && added.rowids.size() == added.lines.size())
    , first_(month.year(), month.month(), 1)
{
    if (!held_)
        return;
    const DateTime first = DateTime::fromDate(first_);
    const DateTime next = DateTime::fromDate(first_.addMonths(1));
    std::vector<std::size_t> order(added.lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return added.rowids[a] < added.rowids[b]; });
    rows_.reserve(order.size());
    for (std::size_t i : order) {
        svccode::SvcDtlLine& l = added.lines[i];
        // A line outside the month is in no builder's selection.
        if (l.svcDate < first || !(l.svcDate < next))
            continue;
        Row r;
        r.rowid = added.rowids[i];
        r.svcDate = l.svcDate;
        r.pvdNo = std::move(l.pvdNo);
        r.svcTypeCd = std::move(l.svcTypeCd);
        r.svcCd = std::move(l.svcCd);
        r.svcPts = storedUnits(l.svcPts);
        r.comment = std::move(l.comment);
        r.lmFlg = std::move(l.lmFlg);
        rows_.push_back(std::move(r));
    }
}

bool SvcDtlOfMonth::held(const QDate& month) const
{
    return held_ && month.year() == first_.year() && month.month() == first_.month();
}

std::vector<SvcDtlOfMonth::Row*> SvcDtlOfMonth::ofOffice(const QString& pvdNo)
{
    std::vector<Row*> out;
    for (Row& r : rows_)
        if (equalAsColumn(r.pvdNo, pvdNo))
            out.push_back(&r);
    return out;
}

std::vector<SvcDtlOfMonth::Row*> SvcDtlOfMonth::headerRows(const QStringList& types, const QString& pvdNo)
{
    std::vector<Row*> out = ofOffice(pvdNo);
    out.erase(
        std::remove_if(out.begin(), out.end(), [&](const Row* r) { return !isType(*r, types); }), out.end());
    std::stable_sort(out.begin(), out.end(), byCodeUnitsDate);
    return out;
}

std::vector<SvcDtlOfMonth::Row*> SvcDtlOfMonth::claimRows(const QString& pvdNo)
{
    std::vector<Row*> out = ofOffice(pvdNo);
    std::stable_sort(out.begin(), out.end(), [](const Row* a, const Row* b) {
        if (const int c = CompareAsColumn(a->svcTypeCd, b->svcTypeCd); c != 0)
            return c < 0;
        return byCodeUnitsDate(a, b);
    });
    return out;
}

std::vector<SvcDtlOfMonth::Row*> SvcDtlOfMonth::dayRows(const QString& pvdNo, const QString& type)
{
    std::vector<Row*> out = ofOffice(pvdNo);
    out.erase(std::remove_if(
                  out.begin(), out.end(), [&](const Row* r) { return !equalAsColumn(r->svcTypeCd, type); }),
        out.end());
    std::stable_sort(out.begin(), out.end(), [](const Row* a, const Row* b) {
        if (a->svcDate != b->svcDate)
            return a->svcDate < b->svcDate;
        return CompareAsColumn(a->svcCd, b->svcCd) < 0;
    });
    return out;
}

} // namespace tvn::claims
