/*
 * Estimates what a patient pays for a month, and lists the service codes of a single day item.
 * CalcBrdnEstimate does the database work: it clears the patient's month in the temporary table,
 * has the day lists converted into it, and reads the lines back for SumBrdnEstimate. That function
 * and SplitUnitsYen are arithmetic on values handed in, apart from the price callback. The order
 * clear, convert, read matters, since the table is the only link between conversion and sum.
 * SvcCdOfDayItem takes a separate path that starts from the one item.
 */
#include "schedule/BrdnEstimate.h"

#include "masters/modNursStat.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleDb.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "svccode/Conv2SvcDtl.h"
#include "svccode/SvcCdLookups.h"
#include "svccode/SvcCdOfRecord.h"
#include "svccode/SvcDtlLines.h"

#include <QDate>

namespace tvn::schedule {

namespace {
using tvn::Currency;

// The counters of one service type or of the whole month.
struct BrdnCounters {
    // A counted line's units are spread over these three without overlap, so their sum is the
    // total.
    Currency within;
    Currency over;
    Currency outside;
};

bool countedType(const QString& type)
{
    return type.startsWith(u'1') || type.startsWith(u'6') || type.startsWith(u'3');
}

// The share that the units of one type add, at price yen per unit.
Currency typeShare(const BrdnCounters& type, Currency price, Currency rate)
{
    // Units outside the limit management still earn the benefit, so they are priced together with
    // those within; only the excess is paid in full.
    const UnitsYen yen = SplitUnitsYen(type.within + type.outside, type.over, price, rate);
    return yen.burdenIns + yen.burdenExcess;
}
}

// With 1005 insured and 50 excess units at 10.21 yen and 90 percent: cost 10261.05 becomes 10261,
// benefit 9234.9 becomes 9234, burdenIns is 1027 and burdenExcess 510. Taking burdenIns as the
// difference keeps benefit and burden adding up to the cost, and leaves the truncated fraction to
// the patient.
UnitsYen SplitUnitsYen(Currency insuredUnits, Currency excessUnits, Currency price, Currency rate)
{
    UnitsYen yen;
    yen.cost = yenTowardZero(insuredUnits.times(price, Rounding::TowardZero));
    yen.benefit
        = yenTowardZero(yen.cost.times(rate, Rounding::TowardZero).mulDiv(1, 100, Rounding::TowardZero));
    yen.burdenIns = yen.cost - yen.benefit;
    yen.burdenExcess = yenTowardZero(excessUnits.times(price, Rounding::TowardZero));
    return yen;
}

BrdnEstimate SumBrdnEstimate(const QList<BrdnLine>& lines, Currency limit, Currency rate,
    const std::function<Currency(const QString& svcType)>& priceOf)
{
    BrdnEstimate e;
    e.limit = limit;
    e.rate = rate;
    // Runs across all types, because they share one limit; the counters of a single type start
    // anew with each type.
    BrdnCounters month;
    BrdnCounters type;
    QString currentType;
    Currency price;
    // Prices the type just finished. Before the first type there is nothing to price, hence the
    // test for an empty code.
    const auto closeType = [&] {
        if (!currentType.isEmpty())
            e.share += typeShare(type, price, rate);
    };
    for (const BrdnLine& line : lines) {
        // Relies on lines grouped by type: a type that came back later would be truncated in two
        // parts, and its share could differ by some yen.
        if (line.svcTypeCd != currentType) {
            closeType();
            type = {};
            currentType = line.svcTypeCd;
            price = priceOf(currentType);
        }
        // Stands after the change of type, so that an uncounted type still closes the one before
        // it. It then adds no units and no share of its own.
        if (!countedType(line.svcTypeCd))
            continue;
        // These units leave month.within alone and so use up none of the limit.
        if (line.svcTypeCd.startsWith(u'3') || line.lmFlg == QLatin1String("1")) {
            type.outside += line.units;
            month.outside += line.units;
            continue;
        }
        // The line that crosses the limit is split: with limit 1000, 900 already within and a line
        // of 250, the excess is 150, so 100 go within and 150 over. Later managed lines then go
        // over in full, and with a limit of 0 this holds from the first line.
        const Currency excess = month.within + line.units - limit;
        if (excess > Currency()) {
            type.within += line.units - excess;
            month.within += line.units - excess;
            type.over += excess;
            month.over += excess;
        } else {
            type.within += line.units;
            month.within += line.units;
        }
    }
    // The last type has no following line to close it.
    closeType();
    e.within = month.within;
    e.over = month.over;
    e.outside = month.outside;
    return e;
}

QString SignedNumText(Currency v)
{
    const QString text = v.toString();
    return text.startsWith(u'-') ? text : u' ' + text;
}

QStringList BrdnEstimateLines(const BrdnEstimate& e)
{
    const QString units = QStringLiteral("単位");
    return {
        QStringLiteral("支給限度額: ") + SignedNumText(e.limit) + units,
        QStringLiteral("限度内単位数: ") + SignedNumText(e.within) + units,
        QStringLiteral("限度額超単位数:") + SignedNumText(e.over) + units,
        QStringLiteral("限度管理対象外単位数: ") + SignedNumText(e.outside) + units,
        QStringLiteral("総単位数: ") + SignedNumText(e.within + e.over + e.outside) + units,
        QStringLiteral("給付率: ") + SignedNumText(e.rate) + QStringLiteral("(%)"),
        QStringLiteral("利用者負担額概算: ") + SignedNumText(e.share) + QStringLiteral("円"),
    };
}

bool CalcBrdnEstimate(const ScheduleMonth& month, const MonthDays& days, BrdnEstimate& out,
    db::DbFaults& dbFaults, svccode::SvcCdFaults* faults)
{
    const QDate first(month.year, month.month, 1);
    // The range is half open, from the first of this month up to but not including the first of
    // the next, so times on the last day belong to it.
    const DateTime from = DateTime::fromDate(first);
    const DateTime next = DateTime::fromDate(first.addMonths(1));
    const svccode::SvcDtlTable dest = svccode::SvcDtlTable::TempP;
    const QString destName = svccode::SvcDtlTableName(dest);
    const QString range = QStringLiteral(" WHERE svc_date>=? AND svc_date<? AND pat_id=?");
    const QList<Value> rangeParams { from, next, month.patId };

    QString before, after;
    Currency limit;
    QString fault;
    masters::GetNursStatChangeOfMonth(month.patId, from, before, after, limit, &fault);
    // Without the care level there is no limit to count against.
    if (!fault.isEmpty()) {
        qCWarning(lcSchedule) << "CalcBrdnEstimate" << fault;
        dbFaults.push_back({ 0, fault, win::vbOKOnly });
        return false;
    }

    {
        // The copy of the day lists is deleted again when it goes out of scope.
        EstimateCopy copy(month, days, dbFaults);
        // Lines of an earlier estimate stay in the table, and the sum below would count them
        // again.
        const bool deleted = detail::guarded("CalcBrdnEstimate", dbFaults, [&](dao::Database& db) {
            db.Execute(QStringLiteral("DELETE FROM ") + destName + range, dao::dbFailOnError, rangeParams);
        });
        if (!deleted)
            return false;
        // Must run while the copy exists, as the copy's flag selects what is converted. The source
        // table follows whether the screen shows results or the plan.
        const QString error = svccode::Conv2SvcDtl(month.patId, from, kFlagEstimateCopy,
            month.results() ? svccode::SvcSourceTable::Results : svccode::SvcSourceTable::MonthlyPlan, false,
            dest, false, faults);
        // Lines that could not be converted would be estimated as none.
        if (!error.isEmpty()) {
            qCWarning(lcSchedule) << "CalcBrdnEstimate: conversion" << error;
            dbFaults.push_back({ 0, error, win::vbOKOnly });
            return false;
        }
    }

    Currency rate = Currency::fromInt(90);
    QList<BrdnLine> lines;
    const bool read = detail::guarded("CalcBrdnEstimate", dbFaults, [&](dao::Database& db) {
        // Takes the newest rate that starts before the next month, so a change in mid-month
        // applies to the whole month; the higher id wins when two start on the same date.
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT ins_rate FROM m_nurs_stat_hist WHERE pat_id=? AND valid_from < ? AND "
                           "ins_rate IS NOT NULL ORDER BY valid_from DESC, id DESC"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { month.patId, next });
        if (!rs->Eof())
            rate = rs->value(0).toCurrency();
        // SumBrdnEstimate depends on this order: the type groups the lines, and lm_flg fixes which
        // come first within a type.
        rs = db.OpenRecordset(QStringLiteral("SELECT svc_pts, svc_type_cd, lm_flg FROM ") + destName + range
                + QStringLiteral(" ORDER BY svc_type_cd, lm_flg"),
            dao::dbOpenSnapshot, dao::dbReadOnly, rangeParams);
        for (; !rs->Eof(); rs->MoveNext())
            lines << BrdnLine { rs->value(1).toString(), rs->value(2).toString(),
                rs->value(0).isNull() ? Currency() : rs->value(0).toCurrency() };
    });
    // A read that broke off may have left part of the lines, which must not be summed.
    if (!read)
        return false;
    // The price lookup runs outside guarded, so its exceptions are caught here. The assignment
    // comes after the sum has returned, so a throw there leaves out as it was.
    try {
        out = SumBrdnEstimate(lines, limit, rate,
            [&](const QString& type) { return svccode::GetUnitPrice(QString(), type, from); });
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "CalcBrdnEstimate" << detail::errorText(e);
        dbFaults.push_back(db::PlainDbFault(e));
        return false;
    }
    return true;
}

namespace {
DayItemCodes svcCdOfDayItem(qint32 patId, const DateTime& date, const ScheduleItem& item)
{
    DayItemCodes out;
    out.title = QStringLiteral("サービスコード");
    const QString crlf = QStringLiteral("\r\n");
    const QString care = masters::GetNursStat(patId, date);
    const QString provider = item.sub[kSubPvdNo];
    const QString type = GetSvcTypeCd(item.text, item.sub[1]);
    out.text = QStringLiteral("事業所番号=") + provider + QStringLiteral(", SvcType=") + type
        + QStringLiteral(",要介護度=") + care + crlf;

    // Breaks the line after each tenth value.
    if (type == QLatin1String("00")) {
        // Medical home nursing has no long-term-care codes: the raw values.
        for (int k = 1; k <= ScheduleItem::SubItemCount; ++k)
            out.text
                += QStringLiteral("#%1=").arg(k) + item.sub[k] + (k % 10 == 0 ? crlf : QStringLiteral(" "));
        return out;
    }

    svccode::SvcRecord rec;
    rec.SvcDate = date;
    rec.AllowOver30DaysSvc = true;
    rec.PvdNo = provider;
    rec.NursStat = care;
    rec.SvcType = type;
    // Slots without a detail number are left out of the record.
    for (int k = 1; k <= ScheduleItem::SubItemCount; ++k)
        if (const int n = SubItemToDtlNo(k); n > 0)
            rec.Dtl.set(n, item.sub[k]);
    svccode::SvcCdResult codes;
    // The message replaces the header text built above, while faults gathered so far stay in out.
    if (!svccode::GetSvcCdOfRecord(rec, codes, &out.faults)) {
        out.icon = win::vbInformation;
        out.text = QStringLiteral("非該当等の理由により、該当するサービスコードが存在しませんでした");
        return out;
    }
    for (int i = 0; i < codes.cnt; ++i) {
        // The name that came with the code wins; the lookup serves only codes without one.
        const QString name = codes.sSvcNm[i].isEmpty() ? svccode::GetSvcNm(codes.SvcCd[i]) : codes.sSvcNm[i];
        out.text += crlf + codes.SvcCd[i] + u':' + name + QStringLiteral(" / ") + codes.SvcPts[i].toString()
            + u'/' + codes.Cmt[i] + crlf;
    }
    return out;
}

}

DayItemCodes SvcCdOfDayItem(qint32 patId, const DateTime& date, const ScheduleItem& item)
{
    try {
        return svcCdOfDayItem(patId, date, item);
    } catch (const std::exception& e) {
        // A failed read of the masters: its description in a plain box.
        qCWarning(lcSchedule) << "SvcCdOfDayItem" << detail::errorText(e);
        // A fresh result, so no half-built text or title is shown with the error.
        DayItemCodes out;
        out.text = detail::errorText(e);
        return out;
    }
}

} // namespace tvn::schedule
