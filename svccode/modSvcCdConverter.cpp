/*
 * Keeps one shared set of four code converters and answers name and unit lookups from it.
 * InitSvcCdConverters takes the period that GetFeeRevision gives for a date, while the lookups
 * take no date and use whichever set is in place. They pick the converter by the first two
 * characters of the code.
 */
#include "svccode/modSvcCdConverter.h"

#include "svccode/SvcCdTables.h"

#include <memory>

namespace tvn::svccode::modSvcCdConverter {

namespace {

struct ConverterSet {
    std::unique_ptr<clsSvcCdConverter> c13, c63, c31, c34;
    int feeRevision = 0;
};

ConverterSet& set()
{
    static ConverterSet s;
    return s;
}

std::unique_ptr<clsSvcCdConverter> build(
    void (*fill)(clsSvcCdConverter&), const QString& headerType, std::initializer_list<int> defaultIdx)
{
    auto c = std::make_unique<clsSvcCdConverter>();
    fill(*c);
    for (int idx : defaultIdx)
        c->SetDefaultValue(headerType, idx, QStringLiteral("1"));
    return c;
}

} // namespace

int GetFeeRevision(const tvn::DateTime& svcDate)
{
    // Function statics: the date constants must not depend on the order in
    // which the static data of other files is initialised.
    static const tvn::DateTime kRevision2 = tvn::DateTime::fromDate(QDate(2012, 4, 1));
    static const tvn::DateTime kRevision3 = tvn::DateTime::fromDate(QDate(2014, 4, 1));
    // The earlier bound is tested first because a date in 2010 lies below both.
    if (svcDate < kRevision2)
        return 1;
    if (svcDate < kRevision3)
        return 2;
    return 3;
}

void InitSvcCdConverters(int feeRevision)
{
    ConverterSet& s = set();
    // The period alone is not enough: with no set built, a call with the stored 0 would match and
    // build nothing.
    if (feeRevision == s.feeRevision && s.c13)
        return;
    // Build the whole set before replacing anything, so that a fault leaves
    // the previous set in place.
    auto c13 = build(&FillSvcCdTable13, QStringLiteral("1"), { 11, 12, 13, 14, 15, 16 });
    auto c63 = build(&FillSvcCdTable63, QStringLiteral("6301"), { 11, 12, 13, 14, 15, 16 });
    auto c31 = build(&FillSvcCdTable31, QStringLiteral("3100"), { 3 });
    auto c34 = build(&FillSvcCdTable34, QStringLiteral("3400"), { 3 });
    // The old converters are destroyed here, so a pointer taken from GetSvcCdConverter before a
    // rebuild must not be used after it.
    s.feeRevision = feeRevision;
    s.c13 = std::move(c13);
    s.c63 = std::move(c63);
    s.c31 = std::move(c31);
    s.c34 = std::move(c34);
}

const clsSvcCdConverter* GetSvcCdConverter(const QString& svcType)
{
    ConverterSet& s = set();
    if (svcType == u"13")
        return s.c13.get();
    if (svcType == u"63")
        return s.c63.get();
    if (svcType == u"31")
        return s.c31.get();
    if (svcType == u"34")
        return s.c34.get();
    return nullptr;
}

QString GetSvcNmByCd(const QString& svcCd)
{
    // Before any InitSvcCdConverters call the stored period is 0, so a later call with 1 to 3
    // builds the set again.
    if (!set().c13)
        InitSvcCdConverters(set().feeRevision);
    // A code shorter than two characters matches no type and comes back unchanged.
    const clsSvcCdConverter* c = GetSvcCdConverter(svcCd.left(2));
    return c ? c->GetH2404SvcNm(svcCd) : svcCd;
}

QString GetSvcPtsByCd(const QString& svcCd)
{
    if (!set().c13)
        InitSvcCdConverters(set().feeRevision);
    const clsSvcCdConverter* c = GetSvcCdConverter(svcCd.left(2));
    return c ? c->GetSvcPts(svcCd) : QStringLiteral("0");
}

bool IsDouitsuTatemonoGensan(const QString& svcCd)
{
    return svcCd == u"134111" || svcCd == u"134112" || svcCd == u"634111" || svcCd == u"634112";
}

void ReleaseSvcCdConverters()
{
    set() = ConverterSet {};
}

} // namespace tvn::svccode::modSvcCdConverter
