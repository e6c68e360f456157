#include "svccode/SvcCdOfRecord.h"

#include "platform/types/Value.h"
#include "svccode/modSvcCdConverter.h"

namespace tvn::svccode {

namespace {

using tvn::Currency;
using tvn::Rounding;

// Function statics: the date constants must not depend on the order in which
// the static data of other files is initialised.
const tvn::DateTime& tableDate() // from this day the code tables price the services
{
    static const tvn::DateTime d = tvn::DateTime::fromDate(QDate(2012, 4, 1));
    return d;
}
const tvn::DateTime& terminalCare2009() // terminal care rose from 1200 to 2000 units
{
    static const tvn::DateTime d = tvn::DateTime::fromDate(QDate(2009, 4, 1));
    return d;
}

const QString M = QStringLiteral("M");
const QString T = QStringLiteral("T");
const QString One = QStringLiteral("1");

bool isCertified(const QString& nursStat)
{
    static const QString levels[]
        = { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("21"),
              QStringLiteral("22"), QStringLiteral("23"), QStringLiteral("24"), QStringLiteral("25") };
    for (const QString& l : levels)
        if (nursStat == l)
            return true;
    return false;
}

bool isSupportLevel(const QString& nursStat)
{
    return nursStat == u"12" || nursStat == u"13";
}

// Detail values read as numbers: an empty or non-numeric value reads 0.
int num(const SvcDtl& d, int idx)
{
    return tvn::WholeNumber<int>(tvn::Val(d.at(idx))).value_or(0);
}

Currency units(int n)
{
    return Currency::fromInt(n);
}

// units x num / den, rounded half away from zero to a whole unit (RoundCur).
// The products of whole units with 0.9, 1.25, 1.5 and 0.05 are exact to
// four decimals, so only the final rounding takes effect.
Currency scaled(Currency c, int num, int den)
{
    return c.mulDiv(num, den, Rounding::HalfAwayFromZero).rounded(Rounding::HalfAwayFromZero);
}

void addLine(int& count, const QString& svcType, SvcCdResult& out, int item, Currency pts,
    const QString& calcTerm = {}, const QString& calcLimit = {}, const QString& limitMng = {},
    const QString& cmt = {}, const QString& svcNm = {})
{
    AddSvcCdLine(count, svcType, out, item, pts, calcTerm, calcLimit, limitMng, QString(), cmt, svcNm);
}

// Home-visit nursing before 2012-04-01. Writes the lines from entry `count`
// and sets `base` to the visit's units. False for a time category outside
// 0..4 or a time of day outside 1..4.
bool oldTable13(const tvn::DateTime& svcDate, const QString& nursStat, const QString& svcType,
    const SvcDtl& d, SvcCdResult& out, int& count, Currency& base)
{
    using namespace dtl13;
    const int office = num(d, OfficeKind);
    const int staff = num(d, Staff);
    const int cat = num(d, TimeCategory);
    const int tod = num(d, TimeOfDay);
    if (cat < 0 || cat > 4 || tod < 1 || tod > 4)
        return false;

    int item = 0;
    Currency pts;
    if (office == 1 && staff == 3) {
        // Therapist of a station: one code for short and one for long visits.
        item = cat <= 1 ? 1230 : 1240;
        pts = units(cat <= 1 ? 425 : 830);
    } else {
        static const int station[] = { 285, 425, 830, 1198, 1198 };
        static const int other[] = { 230, 343, 550, 845, 845 };
        static const int offset[] = { 0, 100, 200, 300, 300 };
        item = (office == 1 ? 1000 : 2000) + offset[cat];
        pts = units(office == 1 ? station[cat] : other[cat]);
        if (staff == 1) {
            item += 10;
        } else if (staff == 2) {
            item += 20;
            pts = scaled(pts, 9, 10);
        }
    }

    // Time of day: a is the rate step (1 none, 2 +25 %, 3 +50 %); a visit
    // under 20 minutes always carries at least the 25 % rate.
    int a = 0;
    if (cat != 0) {
        static const int steps[] = { 1, 2, 2, 3 };
        a = steps[tod - 1];
        if (a == 2)
            pts = scaled(pts, 5, 4);
        else if (a == 3)
            pts = scaled(pts, 3, 2);
    } else {
        static const int steps[] = { 1, 1, 1, 2 };
        a = steps[tod - 1];
        pts = a == 1 ? scaled(pts, 5, 4) : scaled(pts, 3, 2);
    }
    item += a;

    const int twoStaff = num(d, TwoStaff);
    if (twoStaff >= 2) {
        if (cat == 0) {
            pts += units(254);
            item += 2;
        } else if (cat == 1) {
            pts += units(254);
            item += 3;
        } else if (twoStaff == 2) {
            pts += units(254);
            item += 6;
        } else {
            pts += units(402);
            item += 3;
        }
    }
    if (cat == 4 && staff != 3) {
        pts += units(300);
        item += 20;
    }
    base = pts;

    if (d.at(AdditionsOnly) != u"2")
        addLine(count, svcType, out, item, pts);
    if (num(d, Emergency) == 2) {
        if (office == 1)
            addLine(count, svcType, out, 3100, units(540), M, One);
        else
            addLine(count, svcType, out, 3200, units(290), M, One);
    }
    if (num(d, SpecialManagement) == 2)
        addLine(count, svcType, out, 4000, units(250), M, One);
    if (num(d, TerminalCare) == 2 && nursStat.startsWith(u'2')) {
        addLine(count, svcType, out, 7000, units(svcDate < terminalCare2009() ? 1200 : 2000), M, One, One,
            svcDate.date().toString(QStringLiteral("yyyyMMdd")));
    }
    return true;
}

// In-home medical management before 2012-04-01: one line by profession.
void oldTable31(const QString& svcType, const SvcDtl& d, SvcCdResult& out, int& count)
{
    const int profession = num(d, 1);
    const int staff = num(d, 2);
    switch (profession) {
    case 1:
    case 5:
        if (staff == 1)
            addLine(count, svcType, out, 1111, units(940), M, One);
        else
            addLine(count, svcType, out, 1112, units(510), M, One);
        break;
    case 2:
        if (num(d, 3) == 1)
            addLine(count, svcType, out, 1121, units(550), T, QStringLiteral("2"));
        else
            addLine(count, svcType, out, 1122, units(650), T, QStringLiteral("2"));
        break;
    case 3:
        addLine(count, svcType, out, 1131, units(530), T, QStringLiteral("2"));
        break;
    case 4:
        addLine(count, svcType, out, 1141, units(500), T, QStringLiteral("4"));
        break;
    case 6:
        if (staff == 2)
            addLine(count, svcType, out, 1262, units(360)); // 400 x 0.9
        else
            addLine(count, svcType, out, 1261, units(400));
        break;
    default:
        break;
    }
}

// Lines from the code tables; false when the converter failed. The faults
// the converter met are added to `faults`.
bool fromTables(const tvn::DateTime& svcDate, bool allowOver30, const QString& pvdNo, const QString& nursStat,
    const QString& svcType, const SvcDtl& d, SvcCdResult& out, int& count, SvcCdFaults& faults)
{
    const clsSvcCdConverter* conv = modSvcCdConverter::GetSvcCdConverter(svcType);
    if (!conv)
        return false;
    SvcCdFaults met;
    conv->GetSvcCdAndUnit(svcDate, allowOver30, pvdNo, nursStat, svcType, d, out, &met);
    const bool failed = AnyStops(met);
    faults.insert(faults.end(), met.begin(), met.end());
    if (failed)
        return false;
    count = out.cnt;
    return true;
}

bool convertRecord(const tvn::DateTime& SvcDate, bool AllowOver30DaysSvc, const QString& PvdNo,
    const QString& NursStat, QString& SvcType, const SvcDtl& aSvcDtl, SvcCdResult& out, SvcCdFaults& faults)
{
    if (!isCertified(NursStat))
        return false;
    const bool tables = SvcDate >= tableDate();
    if (tables)
        modSvcCdConverter::InitSvcCdConverters(modSvcCdConverter::GetFeeRevision(SvcDate));

    int count = 0;
    if (SvcType == u"13") {
        if (isSupportLevel(NursStat))
            SvcType = QStringLiteral("63");
        Currency base;
        if (tables) {
            if (!fromTables(
                    SvcDate, AllowOver30DaysSvc, PvdNo, NursStat, SvcType, aSvcDtl, out, count, faults))
                return false;
            // Without any line the marker has no visit to refer to: 0 units.
            if (count > 0)
                base = out.SvcPts[0];
        } else if (!oldTable13(SvcDate, NursStat, SvcType, aSvcDtl, out, count, base)) {
            return false;
        }
        using namespace dtl13;
        if (num(aSvcDtl, HillyArea) == 2)
            addLine(count, SvcType, out, 8110, scaled(base, 5, 100));
        if (num(aSvcDtl, ProvisionSystem) == 2) {
            if (num(aSvcDtl, OfficeKind) != 3)
                addLine(count, SvcType, out, 6101, units(6), {}, {}, One);
            else
                addLine(count, SvcType, out, 6102, units(50), M, One, One, {},
                    QStringLiteral("訪問看護サービス提供体制加算２"));
        }
    } else if (SvcType == u"31") {
        if (isSupportLevel(NursStat))
            SvcType = QStringLiteral("34");
        if (tables) {
            if (!fromTables(
                    SvcDate, AllowOver30DaysSvc, PvdNo, NursStat, SvcType, aSvcDtl, out, count, faults))
                return false;
        } else {
            oldTable31(SvcType, aSvcDtl, out, count);
        }
    }
    out.cnt = count;
    return true;
}

} // namespace

void AddSvcCdLine(int& count, const QString& svcType, SvcCdResult& out, int item, tvn::Currency pts,
    const QString& calcTerm, const QString& calcLimit, const QString& limitMng, const QString& trFlg,
    const QString& cmt, const QString& svcNm)
{
    out.Put(count, svcType + QStringLiteral("%1").arg(item, 4, 10, QLatin1Char('0')), pts, calcTerm,
        calcLimit, limitMng, trFlg, cmt, svcNm);
    ++count;
}

bool GetSvcCdOfRecord(const tvn::DateTime& SvcDate, bool AllowOver30DaysSvc, const QString& PvdNo,
    const QString& NursStat, QString& SvcType, const SvcDtl& aSvcDtl, SvcCdResult& out, SvcCdFaults* faults)
{
    return CollectSvcCdFaults(faults, [&](SvcCdFaults& met) {
        return convertRecord(SvcDate, AllowOver30DaysSvc, PvdNo, NursStat, SvcType, aSvcDtl, out, met);
    });
}

bool GetSvcCdOfRecord(SvcRecord& rec, SvcCdResult& out, SvcCdFaults* faults)
{
    return GetSvcCdOfRecord(
        rec.SvcDate, rec.AllowOver30DaysSvc, rec.PvdNo, rec.NursStat, rec.SvcType, rec.Dtl, out, faults);
}

} // namespace tvn::svccode
