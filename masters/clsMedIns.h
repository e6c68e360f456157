#pragma once

#include "db/DbSession.h"
#include "masters/clsPubExp.h"

#include <QList>
#include <QString>
#include <memory>

namespace tvn::masters {

// One medical-insurance period of a patient: the insurance data of a row of
// m_med_ins_hist, its first and last day, the patient's high-cost care limit
// and the medical public expenses that belong to the period.
class clsMedIns {
public:
    QString MedInsrNo; // insurer number
    QString MedInsrNm;
    QString MedInsdNo; // insured number 記号・番号
    QString MedInsType; // "1" 社保, "2" 国保, "3" 公費単独, "4" 後期, "10" 退職者
    QString MedInsSelfFlg; // "1" 本人, "2" 家族, "3" 6歳, "4" 高齢一, "5" 高齢7
    int MedInsRate = 0; // benefit share in tenths (10, 9, 8, 7)

    // A new period built by InitClass from this one's data and dates: its
    // public-expense list is read again for its dates, not copied.
    std::shared_ptr<clsMedIns> Copy() const;
    DateTime StartDate() const { return start_; }
    void setStartDate(const DateTime& d) { start_ = d; } // the public expenses are not read again
    DateTime EndDate() const { return end_; }
    void setEndDate(const DateTime& d) { end_ = d; }

    // Stores the arguments and reads the period's medical public expenses for
    // its dates. Throws dao::Error when they cannot be read.
    void InitClass(qint32 aPatID, const DateTime& aYM, const DateTime& aStartDate, const DateTime& aEndDate,
        const QString& aMedInsrNo, const QString& aMedInsrNm, const QString& aMedInsdNo,
        const QString& aMedInsType, const QString& aMedInsSelfFlg, int aMedInsRate,
        const Value& aKougakuRyouyouhi);

    // The period's public expenses (the list itself).
    clsMedPubExpList& MedPubExpList() { return pubExps_; }
    const clsMedPubExpList& MedPubExpList() const { return pubExps_; }

    // The high-cost medical care limit: null or an amount. Null or an empty
    // text sets null; anything that is no amount sets null too.
    Value KougakuRyouyouhi() const { return limit_ ? Value(*limit_) : Value(); }
    void setKougakuRyouyouhi(const Value& v);

private:
    friend class clsMedInsList;
    // InitClass within the caller's question.
    void initWith(Question& q, qint32 aPatID, const DateTime& aYM, const DateTime& aStartDate,
        const DateTime& aEndDate, const QString& aMedInsrNo, const QString& aMedInsrNm,
        const QString& aMedInsdNo, const QString& aMedInsType, const QString& aMedInsSelfFlg, int aMedInsRate,
        const Value& aKougakuRyouyouhi);
    // InitClass without reading the public expenses.
    void setFields(qint32 aPatID, const DateTime& aYM, const DateTime& aStartDate, const DateTime& aEndDate,
        const QString& aMedInsrNo, const QString& aMedInsrNm, const QString& aMedInsdNo,
        const QString& aMedInsType, const QString& aMedInsSelfFlg, int aMedInsRate,
        const Value& aKougakuRyouyouhi);
    // Everything but the public expenses, which the caller fills.
    std::shared_ptr<clsMedIns> copyWithoutPubExps() const;

    qint32 patID_ = 0;
    DateTime start_;
    DateTime end_;
    DateTime ym_;
    std::optional<Currency> limit_;
    clsMedPubExpList pubExps_;
};

using MedInsPtr = std::shared_ptr<clsMedIns>;

// Whether a benefit share in tenths lies in its domain, 0 to 10 (10 for
// public expense alone). A share outside it makes no money: it is refused
// where it is typed, and a month priced with a stored one is refused.
constexpr bool IsMedInsShare(int tenths)
{
    return tenths >= 0 && tenths <= 10;
}

// The medical-insurance periods of a patient: those of one month, which the
// medical statement is priced with, or all of them from 1989 on.
class clsMedInsList {
public:
    int Count() const { return int(items_.size()); }
    // Period aIdx (from 0, in date order); null when out of range.
    MedInsPtr MedIns(int aIdx) const;

    // Every period of the patient from 1989-01-01 to 2999-12-31, one per row
    // in end order, each with the public expenses of its own dates. False
    // when a row's benefit share is no whole number (that period then has 0
    // and the rest are still made) or the rows could not be read (the list
    // keeps the periods made before).
    // Each reads through run (the caller's connection) or, without it,
    // through a read-only session of its own.
    bool InitClassWithAllMedIns(qint32 aPatID);
    bool InitClassWithAllMedIns(dao::Database& run, qint32 aPatID);
    // The periods of the month of aYM, which the month is priced with: the
    // month cut at the ends of the rows that touch it (consecutive rows of
    // the same insurer, kind, class and share form one period), each with the
    // month's medical public expenses that are valid on one of its days; a
    // period that holds three or more is cut again on each day one of them
    // begins. False as above (a fraction such as 7.5 too: it is no share,
    // never rounded into one), and also when a row's share lies outside 0
    // to 10 tenths (IsMedInsShare; its period keeps the stored share): such
    // a month cannot be priced, and this is the one place its shares are
    // checked; RefusedShares names them. When the public expenses cannot be
    // read the periods keep those of their own dates. `failure`, when given,
    // tells the two apart: it receives why the rows could not be read, and
    // stays empty when only a share is wrong.
    bool InitClass(qint32 aPatID, const DateTime& aYM, db::DbFault* failure = nullptr);
    bool InitClass(dao::Database& run, qint32 aPatID, const DateTime& aYM, db::DbFault* failure = nullptr);

    // The stored shares (med_ins_rate as it stands, null too) of the month's
    // rows that cannot price it, each once, in the order of the rows; empty
    // after the other inits and when every share is sound.
    const QList<Value>& RefusedShares() const { return refusedShares_; }

    // Whether dTarget lies between dStart and dEnd inclusive, in either order.
    static bool GetStateForTerm(const DateTime& dTarget, const DateTime& dStart, const DateTime& dEnd);

private:
    bool initAll(Question& q, qint32 aPatID);
    bool initMonth(Question& q, qint32 aPatID, const DateTime& aYM, db::DbFault* failure);
    QList<MedInsPtr> assignPubExps(
        Question& q, const QList<MedInsPtr>& cut, const clsMedPubExpList& month) const;

    qint32 patID_ = 0;
    DateTime ym_;
    DateTime listStart_;
    DateTime listEnd_;
    QList<MedInsPtr> items_;
    QList<Value> refusedShares_;
};

} // namespace tvn::masters
