#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QList>
#include <QString>
#include <bitset>
#include <memory>
#include <optional>

namespace tvn::masters {

struct PubExpKindFields;
class Question;

// One public-expense entitlement (公費) of a patient restricted to a period,
// with one validity flag per day of the month (1 to 31). Only the day number
// counts: built for a longer period, the flag of day d is set when day d of
// any month of the period lies inside it, so callers build entitlements month
// by month when they need a real day test.
class clsPubExp {
public:
    int PubExpRate = 0; // benefit rate of the kind in percent
    int PubExpNo = 0;
    QString PubExpKouban;
    QString PubExpLawNo; // 法別番号
    QString PubExpNm;
    QString PubExpSNm; // short name, printed on the medical statement

    // The flag of the day of the month of aHiduke (year and month ignored).
    bool PubExpFlag(const DateTime& aHiduke) const;
    void setPubExpFlag(const DateTime& aHiduke, bool on);

    QString PubExpFutanshaNo() const { return futanshaNo_; } // payer number 負担者番号
    void setPubExpFutanshaNo(const QString& no) { futanshaNo_ = no; }
    QString PubExpJukyuushaNo() const { return jukyuushaNo_; } // recipient number 受給者番号
    void setPubExpJukyuushaNo(const QString& no) { jukyuushaNo_ = no; }

    // The patient's share: 0 when none is set.
    Currency PubExpPatShareNZ() const { return patShare_.value_or(Currency()); }
    // The share as stored: null or an amount.
    Value PubExpPatShareNullable() const { return patShare_ ? Value(*patShare_) : Value(); }
    // Null or an empty text gives null; a numeric text or a number becomes
    // the amount; anything else (other text, a date, a yes/no value) null.
    void setPubExpPatShareNullable(const Value& share);
    bool PubExpPatShareFlag() const { return patShare_.has_value(); }

    // Stores the arguments (the rate as a whole number of percent), reads the
    // kind's names from m_pub_exp (PubExpRate always comes from aRate), then
    // sets the flag of every day from aStartDate to aEndDate. When the kind
    // cannot be read it throws dao::Error (no day flagged).
    // The kind is read in a question of its own, or in the caller's.
    void InitClass(qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate, int aPubExpNo,
        const QString& aFutanshaNo, const QString& aJukyuushaNo, const Value& aPatShare, Currency aRate);
    void InitClass(Question& q, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate,
        int aPubExpNo, const QString& aFutanshaNo, const QString& aJukyuushaNo, const Value& aPatShare,
        Currency aRate);

    // A new entitlement built by InitClass from this one's patient, period,
    // kind, numbers, share and rate: the kind is read again and the flags are
    // those of the period (flags changed since are not carried over).
    std::shared_ptr<clsPubExp> Copy() const;
    std::shared_ptr<clsPubExp> Copy(Question& q) const;

    DateTime StartDate() const { return start_; }
    DateTime EndDate() const { return end_; }

private:
    void setFlags();
    void setKind(const PubExpKindFields& kind);

    std::bitset<32> flags_;
    QString futanshaNo_;
    QString jukyuushaNo_;
    std::optional<Currency> patShare_;
    qint32 patID_ = 0;
    DateTime start_;
    DateTime end_;
};

using PubExpPtr = std::shared_ptr<clsPubExp>;

// The public-expense entitlements of one insurance kind (1 long-term care, 2
// medical) of a patient that overlap a period, each clipped to it, in the
// order of the kinds' display order, then dated before open-ended, then by end
// date. A list holds the entitlements themselves: one may sit in more than
// one list.
class clsPubExpList {
public:
    // Reads through run (the caller's connection), through the caller's
    // question, or through a read-only session of its own. Throws dao::Error
    // when the database cannot be opened or read.
    void InitClass(int aInsType, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate);
    void InitClass(dao::Database& run, int aInsType, qint32 aPatID, const DateTime& aStartDate,
        const DateTime& aEndDate);
    void InitClass(
        Question& q, int aInsType, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate);
    // The entitlement at Index (from 0); null when out of range.
    PubExpPtr PubExp(int Index) const;
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    void AddItem(PubExpPtr aPubExp) { items_.append(std::move(aPubExp)); }

private:
    qint32 patID_ = 0;
    DateTime start_;
    DateTime end_;
    QList<PubExpPtr> items_;
};

namespace detail {
// What the two insurance-kind lists share: an inner list made by InitClass
// (or by the first Clear or AddItem).
class PubExpListOfKind {
public:
    // As clsPubExpList::InitClass.
    void InitClass(qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate);
    void InitClass(dao::Database& run, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate);
    void InitClass(Question& q, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate);
    int Count() const { return list_ ? list_->Count() : 0; }
    void Clear();
    void AddItem(PubExpPtr aPubExp);

protected:
    explicit PubExpListOfKind(int insType)
        : insType_(insType)
    {
    }
    PubExpPtr item(int Index) const { return list_ ? list_->PubExp(Index) : nullptr; }

private:
    int insType_;
    qint32 patID_ = 0;
    DateTime start_;
    DateTime end_;
    std::unique_ptr<clsPubExpList> list_;
};
}

// The long-term-care entitlements of a patient (insurance kind 1).
class clsNursPubExpList : public detail::PubExpListOfKind {
public:
    clsNursPubExpList()
        : PubExpListOfKind(1)
    {
    }
    PubExpPtr PubExp(int Index) const { return item(Index); }
};

// The medical entitlements of a patient (insurance kind 2).
class clsMedPubExpList : public detail::PubExpListOfKind {
public:
    clsMedPubExpList()
        : PubExpListOfKind(2)
    {
    }
    PubExpPtr MedPubExp(int Index) const { return item(Index); }
};

} // namespace tvn::masters
