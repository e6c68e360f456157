#pragma once

#include "claims/BuildResult.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace tvn::masters {
class clsNursPubExpList;
}

namespace tvn::claims {

class PubExpsOfMonth;
class SvcDtlOfMonth;

// The claim totals (npb_sum) of a patient's month at one own office, one row
// per service type of the claim's lines (types beginning with "9" none):
// service days, units within and outside the benefit-limit management, the
// units charged to the insurance, the unit price, the insurance claim, each
// public-expense slot's claim and share and the patient's own share. Every
// yen amount truncates toward zero. formId "" totals every form. Answers
// built when done (also with nothing to total); the problem
// "地域区分が正しく設定されていません。" (preceded by "平成24年3月以前の" for a
// month before 2012-04) when the office has no area class, and likewise when
// the area class is no number or a header's public-expense slot has no rate
// or number; a failure when the database refused a read or write (the rows
// written so far stay, for the caller to roll back). Runs on db, the
// fixing run's connection, inside the caller's transaction when one is open.
// pubExps: the patient-month's public expenses as the fixing run keeps them;
// without it the totals read the list themselves.
// handed, when it holds the month's svc_dtl rows (the fixing run hands over
// what its conversion wrote), gives the service days instead of a read of
// svc_dtl, and receives the remarks emptied.
BuildResult Conv2NpbSum(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    const QString& formId = {}, PubExpsOfMonth* pubExps = nullptr, SvcDtlOfMonth* handed = nullptr);

// The fixed monthly share of the patient under the public expense of that
// number: that of the list's first entry with the number; 0 without a list
// or such an entry.
tvn::Currency GetPubExpPatShare(int pubExpNo, const masters::clsNursPubExpList* list);

// One public-expense slot of a claim header as the totals of a service type
// see it: the units of the type's lines the slot covers and its rate.
struct SumSlotIn {
    tvn::Currency units; // Zk, the sum of the lines' slot units
    int rate = 0; // Rk in percent; 0 for a slot without a public expense
};

// What the money of one service type is worked out from.
struct SumMoneyIn {
    int insRate = 0; // R, the patient's benefit rate in percent
    tvn::Currency unitPrice; // P, yen per unit
    tvn::Currency classLimit; // L from the usage voucher; 0 without one
    tvn::Currency withinUnits; // W, units within the benefit-limit management
    tvn::Currency outsideUnits; // O, units outside it
    std::array<SumSlotIn, 3> pubSlots;
    tvn::Currency fullRateUnits; // H, slot units at rate 100 summed over the claim so far
    tvn::Currency fixedShare; // F, the patient's fixed monthly share under slot 1's public expense
    bool fixedShareApplied = false; // F was charged on an earlier service type of the claim
    int startRate = 0; // Q at the start: the rate already covered (R)
};

struct SumSlotOut {
    tvn::Currency units; // Zk, cut to the insured units
    tvn::Currency claim; // Ck, the claim to the public expense
    tvn::Currency share; // Sk, the patient's share under the slot
};

struct SumMoneyOut {
    tvn::Currency planUnits; // L as written (W when the voucher gives none)
    tvn::Currency insUnits; // U, units charged to the insurance
    tvn::Currency cost; // T = Fix(U x P)
    tvn::Currency insClaim; // C = Fix(T x R / 100)
    std::array<SumSlotOut, 3> pubSlots;
    tvn::Currency patShare; // S, what is left for the patient
    tvn::Currency fullRateUnits; // H after this type
    bool fixedShareApplied = false; // F charged by now
};

// What one public-expense slot takes of the cost of a service type.
struct SlotCharge {
    tvn::Currency claim; // the claim to the public expense
    tvn::Currency share; // the patient's share under the slot
};

// Charges one public-expense slot against what is left of the cost of a
// service type; left loses what the slot takes. Of the amount the slot's rate
// pays (nullopt when it pays nothing by its rate) the patient's share under
// the slot is taken first and the claim is the rest; then neither the claim
// nor the share is more than is left, nor below 0. claim is the slot's claim
// when it has no amount.
SlotCharge ChargePubSlot(
    std::optional<tvn::Currency> amount, tvn::Currency claim, tvn::Currency share, tvn::Currency& left);

// The money of one service type of a claim: the insured units within the
// class limit, the cost, the insurance claim, then slot by slot each public
// expense's claim and the patient's share under it, taking what the rates
// above the one already covered pay. A slot at rate 100 that covers every
// insured unit (or all units at rate 100 so far) takes the whole share left.
// The fixed share F goes to the first slot the claim meets and is charged at
// most up to the share still left, so the patient's share never falls below
// 0. Every yen amount truncates toward zero.
SumMoneyOut SumMoneyOfType(const SumMoneyIn& in);

} // namespace tvn::claims
