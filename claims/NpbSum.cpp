#include "claims/NpbSum.h"

#include "claims/Log.h"
#include "claims/NpbBase.h"
#include "claims/NpbForms.h"
#include "claims/PubExpsOfMonth.h"
#include "claims/SvcDtlOfMonth.h"
#include "db/DbSession.h"
#include "masters/clsPubExp.h"
#include "svccode/SvcCdLookups.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>

namespace tvn::claims {

namespace {

// Codes whose day is counted only through the comment the conversion left on
// the row: the daily-prorated 定期巡回 codes.
bool isDailyProrated(const QString& code)
{
    static const QSet<QString> codes { QStringLiteral("133112"), QStringLiteral("133114"),
        QStringLiteral("133116"), QStringLiteral("133118") };
    return codes.contains(code);
}

// Additions and monthly items of the types 13 and 63: they count no service
// day.
bool countsNoDay(const QString& code)
{
    static const QSet<QString> codes = [] {
        QSet<QString> out;
        for (const char* c : { "138000", "138001", "138002", "138100", "138101", "138102", "138110", "138111",
                 "138112", "133100", "133200", "134000", "134001", "134002", "134003", "134004", "134005",
                 "134010", "134100", "134111", "134112", "136101", "136102", "137000", "638000", "638100",
                 "638110", "633100", "633200", "634000", "634001", "634002", "634003", "634005", "634010",
                 "634111", "634112", "636101" })
            out.insert(QString::fromLatin1(c));
        return out;
    }();
    return codes.contains(code);
}

// The form of a service type's totals; a type without one keeps the form
// of the type before it.
QString formOfType(const QString& type, const QString& previous)
{
    if (type.startsWith(u'1') || type == u"31")
        return QStringLiteral("1");
    if (type == u"21")
        return QStringLiteral("2");
    if (type == u"22")
        return QStringLiteral("3");
    if (type == u"23")
        return QStringLiteral("4");
    if (type == u"63" || type == u"34")
        return QStringLiteral("6");
    return previous;
}

// The office's area class as a number: the class of the month's fee period,
// read as a 16-bit integer.
int areaClassOf(dao::Database& db, const QString& pvdNo, const QDate& month)
{
    // The two columns read of the office's row, which has many.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT area_type, area_type_old FROM m_pvd WHERE pvd_no=?"),
        dao::dbOpenSnapshot, 0, { pvdNo });
    if (rs->Eof())
        throw DataProblem(QStringLiteral("事業所（%1）の情報が見つかりません。").arg(pvdNo));
    const bool old = month < QDate(2012, 4, 1);
    const QString text
        = rs->value(old ? QStringLiteral("area_type_old") : QStringLiteral("area_type")).toString().trimmed();
    if (text.isEmpty())
        throw DataProblem((old ? QStringLiteral("平成24年3月以前の") : QString())
            + QStringLiteral("地域区分が正しく設定されていません。"));
    const std::optional<Currency> number = Currency::parse(text);
    if (!number)
        throw DataProblem(
            QStringLiteral("事業所（%1）の地域区分「%2」が数値ではありません。").arg(pvdNo, text));
    const std::int64_t whole = number->rounded(Rounding::HalfEven).wholePart();
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        throw DataProblem(QStringLiteral("事業所（%1）の地域区分「%2」が範囲外です。").arg(pvdNo, text));
    return int(whole);
}

// The patient's benefit rate; 0 without a patient row. An empty rate reads
// 0 as the public-assistance check reads it: that check lets it through only
// for a patient of public assistance alone, whose rate is 0.
int insRateOf(dao::Database& db, qint32 patId)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT ins_rate FROM m_insd WHERE pat_id=?"), dao::dbOpenSnapshot, 0, { patId });
    if (rs->Eof())
        return 0;
    const Value rate = rs->value(0);
    return rate.isNull() ? 0 : int(rate.toInt());
}

// The public-expense pubSlots of a claim header.
struct SumHeader {
    std::array<Value, 3> rates;
    std::array<Value, 3> pubExpNos;
};

int slotNumber(const Value& v, const QString& what, int k)
{
    if (v.isNull())
        throw DataProblem(QStringLiteral("請求明細書の公費%1の%2が設定されていません。").arg(k).arg(what));
    return int(v.toInt());
}

// The units of one service type of the claim's lines (npb_dtl), read in one
// pass over its rows: within the benefit-limit management (every form),
// outside it (the type's form), and under each public-expense slot (the
// form asked for, or every form).
struct TypeUnits {
    Currency within;
    Currency outside;
    std::array<Currency, 3> pub;
};

TypeUnits unitsOfType(dao::Database& db, const QList<Value>& claim, const QString& formId,
    const QString& form, const QString& type)
{
    // Each sum adds the same rows in the same order as a query of its own
    // would (the same claim index), so the totals are the same to the last
    // digit; a sum over no row is NULL, read as 0.
    QString pubSum = QStringLiteral("SUM(pub%1_pts)");
    QList<Value> params { form };
    if (!formId.isEmpty()) {
        pubSum = QStringLiteral("SUM(IIf(form_id=?, pub%1_pts, NULL))");
        params << formId << formId << formId;
    }
    params << claim << type;
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT SUM(IIf(lm_flg IS NULL OR lm_flg<>'1', svc_pts, NULL)), "
                                          "SUM(IIf(form_id=? AND lm_flg='1', svc_pts, NULL)), ")
                + pubSum.arg(1) + QStringLiteral(", ") + pubSum.arg(2) + QStringLiteral(", ") + pubSum.arg(3)
                + QStringLiteral(" FROM npb_dtl WHERE pat_id=? AND pvd_no=? AND ym=? AND svc_type_cd=?"),
            dao::dbOpenSnapshot, 0, params);
    TypeUnits units;
    if (rs->Eof())
        return units;
    units.within = rs->value(0).toCurrency();
    units.outside = rs->value(1).toCurrency();
    for (int k = 0; k < 3; ++k)
        units.pub[size_t(k)] = rs->value(2 + k).toCurrency();
    return units;
}

// The service days of a type's svc_dtl rows as a day list ("1" on each
// counted day). A daily-prorated row counts its day through the comment the
// conversion left on it, which is emptied once the day is counted.
QString serviceDayList(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& first, const QString& type)
{
    QString days(31, u'0');
    auto rs = db.OpenRecordset(QStringLiteral("SELECT svc_date, svc_cd, comment FROM svc_dtl WHERE pat_id=? "
                                              "AND pvd_no=? AND svc_date>=? AND svc_date<? AND svc_type_cd=? "
                                              "ORDER BY svc_date, svc_cd"),
        dao::dbOpenDynaset, 0, { patId, pvdNo, DateValue(first), DateValue(first.addMonths(1)), type });
    for (; !rs->Eof(); rs->MoveNext()) {
        const std::optional<DateTime> date = rs->value(0).toDate();
        if (!date)
            continue;
        const int day = date->date().day();
        const QString code = rs->value(1).toString();
        if (isDailyProrated(code)) {
            if (rs->value(2).toString().isEmpty() || days.at(day - 1) != u'0')
                continue;
            days[day - 1] = u'1';
            rs->Edit();
            rs->setValue(2, Value());
            rs->Update();
        } else if (!countsNoDay(code)) {
            days[day - 1] = u'1';
        }
    }
    return days;
}

// The same from the handed svc_dtl rows of the month (each has its day):
// a remark emptied is written by row id and emptied in the handed row.
QString serviceDayList(dao::Database& db, SvcDtlOfMonth& handed, const QString& pvdNo, const QString& type)
{
    QString days(31, u'0');
    for (SvcDtlOfMonth::Row* r : handed.dayRows(pvdNo, type)) {
        const int day = r->svcDate.date().day();
        if (isDailyProrated(r->svcCd)) {
            if (r->comment.isEmpty() || days.at(day - 1) != u'0')
                continue;
            days[day - 1] = u'1';
            db.Execute(QStringLiteral("UPDATE svc_dtl SET comment=? WHERE rowid=?"), dao::dbFailOnError,
                { Value(), r->rowid });
            r->comment.clear();
        } else if (!countsNoDay(r->svcCd)) {
            days[day - 1] = u'1';
        }
    }
    return days;
}

// The header's slot columns, by slot.
const QString kSlotRates[]
    = { QStringLiteral("pub1_rate"), QStringLiteral("pub2_rate"), QStringLiteral("pub3_rate") };
const QString kSlotPubExpNos[]
    = { QStringLiteral("pub1_type_cd"), QStringLiteral("pub2_type_cd"), QStringLiteral("pub3_type_cd") };

// The INSERT of a type's totals, made once: each type binds its values.
const QString& insertSumText()
{
    static const QString text = [] {
        QString columns
            = QStringLiteral("pat_id, pvd_no, ym, svc_type_cd, form_id, svc_days, plan_pts, "
                             "wi_lm_pts, wo_lm_pts, ins_pts, ins_unit_price, ins_claim, pat_share, "
                             "ss_plan_days, ss_days, ins_d_pts, ins_d_claim, ins_d_share");
        for (int k = 0; k < 3; ++k)
            columns += QStringLiteral(", pub%1_pts, pub%1_claim, pub%1_share").arg(k + 1);
        QString marks = QStringLiteral("?");
        for (int i = 1; i < 27; ++i)
            marks += QStringLiteral(", ?");
        return QStringLiteral("INSERT INTO npb_sum (%1) VALUES (%2)").arg(columns, marks);
    }();
    return text;
}

BuildResult buildTotals(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    const QString& formId, PubExpsOfMonth* monthPubExps, SvcDtlOfMonth* handed)
{
    const QDate first = FirstOfMonth(month);
    const Value ym = DateValue(first);
    const int areaClass = areaClassOf(db, pvdNo, first);
    const int insRate = insRateOf(db, patId);
    std::optional<PubExpsOfMonth> ownPubExps;
    const masters::clsNursPubExpList& pubExps
        = (monthPubExps ? *monthPubExps : ownPubExps.emplace(patId, first)).get(db);

    const QList<Value> claim { patId, pvdNo, ym };
    const QString claimWhere = QStringLiteral("pat_id=? AND pvd_no=? AND ym=?");
    QList<Value> claimOfForm = claim;
    QString formWhere;
    if (!formId.isEmpty()) {
        formWhere = QStringLiteral(" AND form_id=?");
        claimOfForm << formId;
    }

    QHash<QString, SumHeader> headers;
    {
        // The columns read of the header, which has many; the unique key
        // gives one header a form.
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT form_id, pub1_rate, pub2_rate, pub3_rate, pub1_type_cd, "
                           "pub2_type_cd, pub3_type_cd FROM npb_base WHERE ")
                + claimWhere + formWhere,
            dao::dbOpenSnapshot, 0, claimOfForm);
        for (; !rs->Eof(); rs->MoveNext()) {
            SumHeader h;
            for (int k = 0; k < 3; ++k) {
                h.rates[k] = rs->value(kSlotRates[k]);
                h.pubExpNos[k] = rs->value(kSlotPubExpNos[k]);
            }
            headers.insert(rs->value(QStringLiteral("form_id")).toString(), h);
        }
    }
    QStringList types;
    for (auto rs = db.OpenRecordset(QStringLiteral("SELECT svc_type_cd FROM npb_dtl WHERE ") + claimWhere
                 + QStringLiteral(" AND svc_type_cd NOT LIKE '9*'") + formWhere
                 + QStringLiteral(" GROUP BY svc_type_cd ORDER BY svc_type_cd"),
             dao::dbOpenSnapshot, 0, claimOfForm);
         !rs->Eof(); rs->MoveNext())
        types << rs->value(0).toString();
    db.Execute(QStringLiteral("DELETE FROM npb_sum WHERE ") + claimWhere, dao::dbFailOnError, claim);
    if (headers.isEmpty() || types.isEmpty())
        return {};

    // The class limits of the newest voucher first.
    QList<QPair<QString, Value>> limits;
    for (auto rs = db.OpenRecordset(
             QStringLiteral(
                 "SELECT D.svc_type_cd, D.class_limit_pts FROM svc_use_dtl_1 AS D INNER JOIN "
                 "svc_use_header AS H ON D.svc_use_id=H.svc_use_id WHERE H.pat_id=? AND D.pvd_cd=? "
                 "AND H.svc_use_date=? AND D.sum_line>=2 AND (D.special_addition IS NULL OR "
                 "D.special_addition='') ORDER BY H.svc_use_id DESC"),
             dao::dbOpenSnapshot, 0, { patId, pvdNo, ym });
         !rs->Eof(); rs->MoveNext())
        limits.append({ rs->value(0).toString(), rs->value(1) });

    Currency fullRateUnits;
    bool fixedShareApplied = false;
    QString form;
    for (const QString& type : types) {
        form = formOfType(type, form);
        if (!formId.isEmpty() && form != formId)
            continue;
        const auto header = headers.constFind(form);

        QString dayList;
        int days = 0;
        if (type == u"17") {
            days = first.daysInMonth();
        } else {
            dayList = handed && handed->held(first) ? serviceDayList(db, *handed, pvdNo, type)
                                                    : serviceDayList(db, patId, pvdNo, first, type);
            days = int(dayList.count(u'1'));
        }

        SumMoneyIn in;
        in.insRate = insRate;
        in.startRate = insRate;
        for (const auto& [limitType, limit] : limits)
            if (limitType == type) {
                in.classLimit = limit.toCurrency();
                break;
            }
        const TypeUnits units = unitsOfType(db, claim, formId, form, type);
        in.withinUnits = units.within;
        in.outsideUnits = units.outside;
        in.unitPrice = svccode::GetUnitPriceByArea(areaClass, type, DateTime::fromDate(first));
        std::array<int, 3> pubExpNos {};
        for (int k = 0; k < 3; ++k) {
            in.pubSlots[k].units = units.pub[size_t(k)];
            if (header != headers.constEnd()) {
                in.pubSlots[k].rate = slotNumber(header->rates[k], QStringLiteral("給付率"), k + 1);
                pubExpNos[k] = slotNumber(header->pubExpNos[k], QStringLiteral("公費番号"), k + 1);
            }
        }
        in.fullRateUnits = fullRateUnits;
        in.fixedShareApplied = fixedShareApplied;
        if (!fixedShareApplied)
            in.fixedShare = GetPubExpPatShare(pubExpNos[0], &pubExps);
        const SumMoneyOut out = SumMoneyOfType(in);
        fullRateUnits = out.fullRateUnits;
        fixedShareApplied = out.fixedShareApplied;

        if (form != u"1" && form != u"6" && header != headers.constEnd()) {
            db.Execute(QStringLiteral("UPDATE npb_base SET plan_days=NULL, pvd_days=? WHERE ") + claimWhere
                    + QStringLiteral(" AND form_id=?"),
                dao::dbFailOnError, QList<Value> { days } + claim + QList<Value> { form });
            // The dates are the header's own business; a header it cannot
            // find leaves them as they were. A refused write is the totals'
            // failure.
            const QString r = SetNpbEnterExitDates(db, patId, pvdNo, first, form, dayList);
            if (!r.isEmpty())
                qCWarning(lcClaims) << "Conv2NpbSum: enter/exit dates of" << patId << pvdNo << form << r;
        }

        QList<Value> values { patId, pvdNo, ym, type, form, days, out.planUnits, in.withinUnits,
            in.outsideUnits, out.insUnits, in.unitPrice, out.insClaim, out.patShare, Value(), days,
            Currency(), Currency(), Currency() };
        for (int k = 0; k < 3; ++k)
            values << out.pubSlots[k].units << out.pubSlots[k].claim << out.pubSlots[k].share;
        db.Execute(insertSumText(), dao::dbFailOnError, values);
    }
    return {};
}

} // namespace

SlotCharge ChargePubSlot(std::optional<Currency> amount, Currency claim, Currency share, Currency& left)
{
    if (amount) {
        if (*amount < share) {
            share = *amount;
            claim = Currency();
        } else {
            claim = *amount - share;
        }
    }
    // Neither the public expense nor the patient under it is charged more
    // than the share still left.
    SlotCharge out;
    out.claim = std::max(Currency(), std::min(claim, left));
    out.share = std::max(Currency(), std::min(share, left - out.claim));
    left -= out.claim + out.share;
    return out;
}

SumMoneyOut SumMoneyOfType(const SumMoneyIn& in)
{
    SumMoneyOut out;
    out.planUnits = in.classLimit;
    if (in.classLimit.isZero()) {
        out.insUnits = in.withinUnits + in.outsideUnits;
        out.planUnits = in.withinUnits;
    } else {
        out.insUnits = std::min(in.classLimit, in.withinUnits) + in.outsideUnits;
    }
    const Currency units = out.insUnits;
    out.cost = yenTowardZero(units.times(in.unitPrice, Rounding::TowardZero));
    out.insClaim = yenTowardZero(out.cost.mulDiv(in.insRate, 100, Rounding::TowardZero));
    Currency left = out.cost - out.insClaim;
    Currency fullRate = in.fullRateUnits;
    bool applied = in.fixedShareApplied;
    int covered = in.startRate;
    for (int k = 0; k < 3; ++k) {
        SumSlotOut& slot = out.pubSlots[k];
        const int rate = in.pubSlots[k].rate;
        slot.units = in.pubSlots[k].units;
        if (units > Currency() && slot.units > units)
            slot.units = units;
        if (rate == 100)
            fullRate += slot.units;
        Currency fixedShare;
        if (!applied) {
            fixedShare = in.fixedShare;
            applied = true;
        }
        std::optional<Currency> amount;
        if (!(slot.units.isZero() || rate == 0 || covered > 99)) {
            amount = rate == 100 && (units == slot.units || units == fullRate)
                ? left
                : yenTowardZero(yenTowardZero(slot.units.times(in.unitPrice, Rounding::TowardZero))
                                    .mulDiv(rate - covered, 100, Rounding::TowardZero));
            if (rate < 100)
                covered = rate;
        }
        const SlotCharge charged = ChargePubSlot(amount, Currency(), fixedShare, left);
        slot.claim = charged.claim;
        slot.share = charged.share;
    }
    out.patShare = left;
    out.fullRateUnits = fullRate;
    out.fixedShareApplied = applied;
    return out;
}

BuildResult Conv2NpbSum(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    const QString& formId, PubExpsOfMonth* pubExps, SvcDtlOfMonth* handed)
{
    return Building([&] { return buildTotals(db, patId, pvdNo, month, formId, pubExps, handed); });
}

Currency GetPubExpPatShare(int pubExpNo, const masters::clsNursPubExpList* list)
{
    if (!list)
        return {};
    for (int i = 0; i < list->Count(); ++i) {
        const masters::PubExpPtr p = list->PubExp(i);
        if (p && p->PubExpNo == pubExpNo)
            return p->PubExpPatShareNZ();
    }
    return {};
}

} // namespace tvn::claims
