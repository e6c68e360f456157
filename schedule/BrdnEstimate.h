#pragma once

#include "db/DbSession.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "schedule/ScheduleItem.h"
#include "svccode/SvcCdFault.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tvn::schedule {

// One service-code line of the month as the burden estimate reads it.
struct BrdnLine {
    QString svcTypeCd;
    QString lmFlg; // "1": outside the benefit-limit management
    tvn::Currency units;
};

// The burden estimate of a patient's month: units within the monthly
// benefit limit, over it and outside the limit management, and the
// patient's share in yen.
struct BrdnEstimate {
    tvn::Currency limit; // monthly benefit limit in units (0: no certified level)
    tvn::Currency within;
    tvn::Currency over;
    tvn::Currency outside;
    tvn::Currency rate = tvn::Currency::fromInt(90); // benefit rate in percent
    tvn::Currency share; // yen

    // False when no service type had units: the estimate then says
    // "計算できません".
    bool computable() const { return !within.isZero() || !over.isZero() || !outside.isZero(); }
};

// The yen of a month's units of one service type at price yen per unit and
// rate percent benefit, each step truncated toward zero to whole yen: cost =
// insured units x price, benefit = cost x rate / 100, burdenIns = cost -
// benefit, burdenExcess = excess units x price (paid in full by the user).
struct UnitsYen {
    tvn::Currency cost;
    tvn::Currency benefit;
    tvn::Currency burdenIns;
    tvn::Currency burdenExcess;
};
UnitsYen SplitUnitsYen(
    tvn::Currency insuredUnits, tvn::Currency excessUnits, tvn::Currency price, tvn::Currency rate);

// Sums lines ordered by svc_type_cd, then lm_flg. Only types beginning
// with "1", "6" or "3" count: type "3x" and lm_flg "1" units are outside
// management; the others fill the limit in order and the rest is over it.
// Per type, at priceOf(type) yen per unit, each step truncated toward zero
// to whole yen: cost = (within + outside) x price, benefit = cost x rate /
// 100, and the share grows by cost - benefit + over x price.
BrdnEstimate SumBrdnEstimate(const QList<BrdnLine>& lines, tvn::Currency limit, tvn::Currency rate,
    const std::function<tvn::Currency(const QString& svcType)>& priceOf);

// The seven lines of the estimate's box, in order: 支給限度額, 限度内単位数,
// 限度額超単位数, 限度管理対象外単位数, 総単位数, 給付率, 利用者負担額概算.
QStringList BrdnEstimateLines(const BrdnEstimate& e);

// A number as the estimate shows it: a blank in place of the sign when it
// is not negative, no decimals when it is whole (" 90", "-3", " 10.5").
QString SignedNumText(tvn::Currency v);

// The estimate of the month the schedule screen shows: the day lists are
// stored as a copy marked "$", converted into the patient-month's lines of
// svc_dtl_temp_p (which stay afterwards) and the copy deleted again; then
// the lines are summed with the limit of the month's care level
// (GetNursStatChangeOfMonth), the latest benefit rate of the care-level
// history (90 when none) and the unit price of the station's own office.
// Nothing is shown here: what the steps meet goes to dbFaults (the database
// errors, the care level's and the conversion's failures, each its text in
// a plain box, in the order met) and the code-table faults to `faults`; the
// screen shows dbFaults first. False after a failure of a read of the
// estimate itself, of the care level or of the conversion: no estimate is
// made without them.
bool CalcBrdnEstimate(const ScheduleMonth& month, const MonthDays& days, BrdnEstimate& out,
    db::DbFaults& dbFaults, svccode::SvcCdFaults* faults);

// What the right-click list of one day item shows.
struct DayItemCodes {
    int icon = 0; // win::vbInformation for the "no code" message, else 0
    QString title; // "サービスコード" ("" after a failure)
    QString text;
    svccode::SvcCdFaults faults;
};

// The service codes of a day item of the patient on date: a header line with
// provider, stored type and care level, then for each code "code:name /
// units/remark"; medical home nursing ("00") lists its thirty raw values.
// A failed read of the masters gives its description (no icon, no title).
DayItemCodes SvcCdOfDayItem(qint32 patId, const tvn::DateTime& date, const ScheduleItem& item);

} // namespace tvn::schedule
