/*
 * Loads a patient's public-expense entitlements from m_pub_exp_hist and turns each into an object
 * with one flag per day number. The list overloads end in the one taking a Question, which reads
 * the overlapping rows, clips each to the asked period and passes it to the entitlement's
 * InitClass with the same question, so one question serves the whole load. The entitlement then
 * fetches the names of its kind and flags its days. The lists per insurance kind fix the type and
 * leave the work to an inner clsPubExpList.
 */
#include "masters/clsPubExp.h"

#include "masters/Log.h"
#include "masters/Question.h"

namespace tvn::masters {

bool clsPubExp::PubExpFlag(const DateTime& aHiduke) const
{
    // The day number is itself the index, which is why the bitset has 32 places for the days 1 to
    // 31.
    return flags_[aHiduke.day()];
}

void clsPubExp::setPubExpFlag(const DateTime& aHiduke, bool on)
{
    flags_[aHiduke.day()] = on;
}

void clsPubExp::setPubExpPatShareNullable(const Value& share)
{
    // Cleared first, so that a value that yields no amount leaves null and never the share set
    // before.
    patShare_.reset();
    switch (share.kind()) {
    case Value::Kind::Text:
        patShare_ = Currency::parse(*share.textIf());
        break;
    case Value::Kind::Int:
    case Value::Kind::Double:
    case Value::Kind::Currency:
        try {
            patShare_ = share.toCurrency();
        } catch (const std::exception&) {
            // Out of the currency range: no share.
        }
        break;
    default:
        break;
    }
}

void clsPubExp::setKind(const PubExpKindFields& kind)
{
    PubExpNo = kind.pubExpNo;
    PubExpKouban = kind.kouban;
    PubExpLawNo = kind.lawNo;
    PubExpNm = kind.name;
    PubExpSNm = kind.shortName;
}

// Day by day from the start, as far as the end or until every day number is
// flagged (at most about two months of days).
void clsPubExp::setFlags()
{
    // A period from 30 January to 2 February sets the flags 30, 31, 1 and 2. A start after the end
    // sets none.
    for (DateTime d = start_; d <= end_ && flags_.count() < 31; d = d.addDays(1))
        flags_.set(d.day());
}

void clsPubExp::InitClass(qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate, int aPubExpNo,
    const QString& aFutanshaNo, const QString& aJukyuushaNo, const Value& aPatShare, Currency aRate)
{
    Question q(nullptr);
    InitClass(q, aPatID, aStartDate, aEndDate, aPubExpNo, aFutanshaNo, aJukyuushaNo, aPatShare, aRate);
}

void clsPubExp::InitClass(Question& q, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate,
    int aPubExpNo, const QString& aFutanshaNo, const QString& aJukyuushaNo, const Value& aPatShare,
    Currency aRate)
{
    patID_ = aPatID;
    start_ = aStartDate;
    end_ = aEndDate;
    PubExpNo = aPubExpNo;
    setPubExpFutanshaNo(aFutanshaNo);
    setPubExpJukyuushaNo(aJukyuushaNo);
    setPubExpPatShareNullable(aPatShare);
    // A tie goes to the even neighbour: 66.5 gives 66 and 67.5 gives 68.
    PubExpRate = int(aRate.rounded(Rounding::HalfEven).wholePart());
    // Cleared before the kind is read, so that an object used again does not keep the days of its
    // former period when the reading throws.
    flags_.reset();
    // A kind that cannot be read throws: an entitlement flagged on no day
    // would drop the public expense from the claim without a word.
    if (const auto kind = q.kind(aPubExpNo))
        setKind(*kind);
    setFlags();
}

std::shared_ptr<clsPubExp> clsPubExp::Copy() const
{
    Question q(nullptr);
    return Copy(q);
}

std::shared_ptr<clsPubExp> clsPubExp::Copy(Question& q) const
{
    auto copy = std::make_shared<clsPubExp>();
    // The share travels as a nullable value, so a missing share stays missing instead of becoming
    // 0.
    copy->InitClass(q, patID_, start_, end_, PubExpNo, futanshaNo_, jukyuushaNo_, PubExpPatShareNullable(),
        Currency::fromInt(PubExpRate));
    return copy;
}

void clsPubExpList::InitClass(
    int aInsType, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate)
{
    Question q(nullptr);
    InitClass(q, aInsType, aPatID, aStartDate, aEndDate);
}

void clsPubExpList::InitClass(
    dao::Database& run, int aInsType, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate)
{
    Question q(&run);
    InitClass(q, aInsType, aPatID, aStartDate, aEndDate);
}

void clsPubExpList::InitClass(
    Question& q, int aInsType, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate)
{
    patID_ = aPatID;
    start_ = aStartDate;
    end_ = aEndDate;
    if (!q.db())
        throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
    // Two periods overlap when neither ends before the other begins; a null bound counts as open.
    // The IIF key puts the open-ended rows after the dated ones of the same sort_order.
    auto rs = q.db()->OpenRecordset(
        QStringLiteral(
            "SELECT h.*, m.rate AS perate FROM m_pub_exp_hist h INNER JOIN m_pub_exp m ON "
            "h.pub_exp_no=m.pub_exp_no WHERE h.pat_id=? AND m.ins_type=? AND (h.valid_thru IS NULL "
            "OR h.valid_thru >= ?) AND (h.valid_from IS NULL OR h.valid_from <= ?) ORDER BY "
            "m.sort_order, IIF(h.valid_thru IS NULL, 1, 0), h.valid_thru"),
        dao::dbOpenSnapshot, 0,
        { aPatID, QString::number(aInsType).trimmed(), aStartDate.dateOnly(), aEndDate.dateOnly() });
    // Emptied only once the query has opened: a query that throws leaves the former items in
    // place.
    Clear();
    for (; !rs->Eof(); rs->MoveNext()) {
        // Asked for 1 to 30 June, a row valid from 10 June with no end becomes 10 to 30 June.
        DateTime start = aStartDate;
        if (const auto from = rs->value(QStringLiteral("valid_from")).toDate(); from && *from > aStartDate)
            start = *from;
        DateTime end = aEndDate;
        if (const auto thru = rs->value(QStringLiteral("valid_thru")).toDate(); thru && *thru < aEndDate)
            end = *thru;
        if (start > aEndDate || end < aStartDate)
            continue;
        auto e = std::make_shared<clsPubExp>();
        e->InitClass(q, aPatID, start, end, int(rs->value(QStringLiteral("pub_exp_no")).toInt()),
            rs->value(QStringLiteral("pub_f_no")).toString(),
            rs->value(QStringLiteral("pub_j_no")).toString(), rs->value(QStringLiteral("pat_share")),
            rs->value(QStringLiteral("perate")).toCurrency());
        AddItem(e);
    }
}

PubExpPtr clsPubExpList::PubExp(int Index) const
{
    return Index >= 0 && Index < items_.size() ? items_[Index] : nullptr;
}

namespace detail {
void PubExpListOfKind::InitClass(qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate)
{
    Question q(nullptr);
    InitClass(q, aPatID, aStartDate, aEndDate);
}

void PubExpListOfKind::InitClass(
    dao::Database& run, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate)
{
    Question q(&run);
    InitClass(q, aPatID, aStartDate, aEndDate);
}

void PubExpListOfKind::InitClass(
    Question& q, qint32 aPatID, const DateTime& aStartDate, const DateTime& aEndDate)
{
    patID_ = aPatID;
    start_ = aStartDate;
    end_ = aEndDate;
    // The new inner list replaces the old one before anything is read, so a load that cannot open
    // the database leaves this list empty.
    list_ = std::make_unique<clsPubExpList>();
    list_->InitClass(q, insType_, aPatID, aStartDate, aEndDate);
}

void PubExpListOfKind::Clear()
{
    if (list_)
        list_->Clear();
    else
        list_ = std::make_unique<clsPubExpList>();
}

void PubExpListOfKind::AddItem(PubExpPtr aPubExp)
{
    if (!list_)
        list_ = std::make_unique<clsPubExpList>();
    list_->AddItem(std::move(aPubExp));
}
}

} // namespace tvn::masters
