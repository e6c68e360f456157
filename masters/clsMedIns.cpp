/*
 * Turns the rows of m_med_ins_hist into a patient's medical-insurance periods, either all of them
 * or those of one month. Each public init opens a Question, on the caller's connection or without
 * one, and hands it to initAll or initMonth, so that rows, limit and public expenses are read
 * through the same one. Both walk the rows in end order with a cursor that holds the first day not
 * yet covered. The month path first cuts the periods without public expenses, then reads those
 * once for the whole month and lets assignPubExps spread them, splitting periods where needed.
 * Read errors are caught and logged inside the list and show in the returned bool, whereas
 * clsMedIns::InitClass lets them through.
 */
#include "masters/clsMedIns.h"

#include "masters/Log.h"
#include "masters/Question.h"

#include <cmath>
#include <limits>

namespace tvn::masters {

namespace {
// The row's fields of a period, as texts (null as "") and the share.
struct MedInsRow {
    QString insrNo, insrNm, insdNo, insType, selfFlg;
    Value stored; // med_ins_rate as stored
    std::optional<int> rate; // nullopt when the share is no whole number of a 16-bit range
    // nullopt for an open row, which then runs to the end of the list's range.
    std::optional<DateTime> thru;
};

// Whether an exact decimal text carries a fraction: a digit other than 0
// after its point.
bool hasFraction(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return false;
    for (const QChar c : text.sliced(dot + 1)) {
        // "10.00" has no fraction, "7.05" has one.
        if (c.isDigit() && c != u'0')
            return true;
    }
    return false;
}

// The stored share as a whole number of tenths. A fraction is no share at
// all, never rounded into one: 7.5 would otherwise price as 8 and -0.4 as 0.
std::optional<int> shareOf(const Value& v)
{
    std::optional<qint64> whole;
    if (v.isNumber()) {
        const double d = v.toDouble();
        // The bound keeps the conversion to qint64 within its range; NaN and infinities are sorted
        // out before it.
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 1e15)
            whole = qint64(d);
    } else if (const QString* text = v.textIf()) {
        // The digits are checked in the text itself, so a fraction counts whatever precision the
        // parsed amount keeps. "8.0" gives 8.
        if (const std::optional<Currency> amount = Currency::parse(*text); amount && !hasFraction(*text))
            whole = amount->wholePart();
    }
    // Only the 16-bit range is tested here. A share of 12 passes and is judged by initMonth with
    // IsMedInsShare.
    if (!whole || *whole < std::numeric_limits<qint16>::min() || *whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(*whole);
}

MedInsRow readRow(const dao::Recordset& rs)
{
    auto text = [&](const char* name) { return rs.value(QLatin1String(name)).toString(); };
    // As the file holds it: the column's own reading rounds a fraction as
    // Jet would have stored it, and 7.5 would price as 8.
    const Value stored = rs.storedValue(QStringLiteral("med_ins_rate"));
    return { text("med_insr_no"), text("med_insr_nm"), text("med_insd_no"), text("med_ins_type"),
        text("ins_self_flg"), stored, shareOf(stored), rs.value(QStringLiteral("valid_thru")).toDate() };
}

// The patient's high-cost limit (null without a row or a value).
Value highCostLimit(dao::Database& db, qint32 patID)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_insd WHERE pat_id=?"), dao::dbOpenSnapshot, 0, { patID });
    // A negative index means the table has no such column; that gives null, as a missing row does.
    const int col = rs->fieldIndex(QStringLiteral("KougakuRyouyouhi"));
    return rs->Eof() || col < 0 ? Value() : rs->value(col);
}

dao::Database& questionDb(Question& q)
{
    // Thrown so that a database that did not open takes the same catch path in initAll and
    // initMonth as a failed read.
    if (!q.db())
        throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
    return *q.db();
}

// The rows of the patient in end order, open rows last; when `from` and
// `to` are given only those that touch that period.
dao::RecordsetPtr medInsRows(
    dao::Database& db, qint32 patID, const std::optional<std::pair<DateTime, DateTime>>& period)
{
    const QString select = QStringLiteral("SELECT * FROM m_med_ins_hist WHERE pat_id=?");
    // Open rows must come last because initMonth stops at the first row that reaches the month's
    // end; an open row sorted first would hide all the others.
    const QString order = QStringLiteral(" ORDER BY IIF(valid_thru IS NULL, 1, 0), valid_thru");
    if (!period)
        return db.OpenRecordset(select + order, dao::dbOpenSnapshot, 0, { patID });
    // The last day is bound first, against valid_from, and the first day second, against
    // valid_thru. For April a row that ended on 31 March is left out and one that ended on 1 April
    // is taken.
    return db.OpenRecordset(select
            + QStringLiteral(" AND (valid_from IS NULL OR valid_from <= ?) AND (valid_thru IS NULL OR "
                             "valid_thru >= ?)")
            + order,
        dao::dbOpenSnapshot, 0, { patID, period->second.dateOnly(), period->first.dateOnly() });
}

void reportShare(qint32 patID, const MedInsRow& row)
{
    qCWarning(lcMasters) << "the benefit share of the medical insurance of patient" << patID << "insurer"
                         << row.insrNo << "is"
                         << (row.stored.isNull() ? QStringLiteral("null") : row.stored.toString())
                         << (row.rate ? "tenths, outside 0 to 10"
                                      : "(no whole number of tenths); its period has 0");
}
}

void clsMedIns::setKougakuRyouyouhi(const Value& v)
{
    // Cleared first, so that a value that cannot be converted leaves null and not the earlier
    // limit.
    limit_.reset();
    if (v.isNumber()) {
        try {
            limit_ = v.toCurrency();
        } catch (const std::exception&) {
        }
    } else if (const QString* text = v.textIf(); text && !text->isEmpty()) {
        limit_ = Currency::parse(*text);
    }
}

void clsMedIns::setFields(qint32 aPatID, const DateTime& aYM, const DateTime& aStartDate,
    const DateTime& aEndDate, const QString& aMedInsrNo, const QString& aMedInsrNm, const QString& aMedInsdNo,
    const QString& aMedInsType, const QString& aMedInsSelfFlg, int aMedInsRate,
    const Value& aKougakuRyouyouhi)
{
    patID_ = aPatID;
    ym_ = aYM;
    start_ = aStartDate;
    end_ = aEndDate;
    MedInsrNo = aMedInsrNo;
    MedInsrNm = aMedInsrNm;
    MedInsdNo = aMedInsdNo;
    MedInsType = aMedInsType;
    MedInsSelfFlg = aMedInsSelfFlg;
    MedInsRate = aMedInsRate;
    setKougakuRyouyouhi(aKougakuRyouyouhi);
    // The old list belonged to the earlier patient and dates. It stays empty until initWith or the
    // list class fills it.
    pubExps_.Clear();
}

void clsMedIns::InitClass(qint32 aPatID, const DateTime& aYM, const DateTime& aStartDate,
    const DateTime& aEndDate, const QString& aMedInsrNo, const QString& aMedInsrNm, const QString& aMedInsdNo,
    const QString& aMedInsType, const QString& aMedInsSelfFlg, int aMedInsRate,
    const Value& aKougakuRyouyouhi)
{
    // Stored before the question is opened, so the fields hold the new data even when the reading
    // throws.
    setFields(aPatID, aYM, aStartDate, aEndDate, aMedInsrNo, aMedInsrNm, aMedInsdNo, aMedInsType,
        aMedInsSelfFlg, aMedInsRate, aKougakuRyouyouhi);
    Question q(nullptr);
    initWith(q, aPatID, aYM, aStartDate, aEndDate, aMedInsrNo, aMedInsrNm, aMedInsdNo, aMedInsType,
        aMedInsSelfFlg, aMedInsRate, aKougakuRyouyouhi);
}

void clsMedIns::initWith(Question& q, qint32 aPatID, const DateTime& aYM, const DateTime& aStartDate,
    const DateTime& aEndDate, const QString& aMedInsrNo, const QString& aMedInsrNm, const QString& aMedInsdNo,
    const QString& aMedInsType, const QString& aMedInsSelfFlg, int aMedInsRate,
    const Value& aKougakuRyouyouhi)
{
    setFields(aPatID, aYM, aStartDate, aEndDate, aMedInsrNo, aMedInsrNm, aMedInsdNo, aMedInsType,
        aMedInsSelfFlg, aMedInsRate, aKougakuRyouyouhi);
    pubExps_.InitClass(q, aPatID, aStartDate, aEndDate);
}

std::shared_ptr<clsMedIns> clsMedIns::copyWithoutPubExps() const
{
    auto c = std::make_shared<clsMedIns>();
    c->setFields(patID_, ym_, start_, end_, MedInsrNo, MedInsrNm, MedInsdNo, MedInsType, MedInsSelfFlg,
        MedInsRate, KougakuRyouyouhi());
    return c;
}

std::shared_ptr<clsMedIns> clsMedIns::Copy() const
{
    auto c = copyWithoutPubExps();
    // Uses the dates as they stand now, so a start or end moved by the setters decides which
    // public expenses the copy gets.
    c->pubExps_.InitClass(patID_, start_, end_);
    return c;
}

MedInsPtr clsMedInsList::MedIns(int aIdx) const
{
    return aIdx >= 0 && aIdx < items_.size() ? items_[aIdx] : nullptr;
}

bool clsMedInsList::GetStateForTerm(const DateTime& dTarget, const DateTime& dStart, const DateTime& dEnd)
{
    // minmax puts the two days in order, so swapped arguments give the same answer; both ends
    // count as inside.
    const auto [low, high] = std::minmax(dStart, dEnd);
    return low <= dTarget && dTarget <= high;
}

bool clsMedInsList::InitClassWithAllMedIns(qint32 aPatID)
{
    Question q(nullptr);
    return initAll(q, aPatID);
}

bool clsMedInsList::InitClassWithAllMedIns(dao::Database& run, qint32 aPatID)
{
    Question q(&run);
    return initAll(q, aPatID);
}

bool clsMedInsList::initAll(Question& q, qint32 aPatID)
{
    patID_ = aPatID;
    ym_ = DateTime::today();
    listStart_ = DateTime::fromDate(QDate(1989, 1, 1));
    listEnd_ = DateTime::fromDate(QDate(2999, 12, 31));
    items_.clear();
    refusedShares_.clear();
    bool sound = true;
    try {
        dao::Database& db = questionDb(q);
        const Value limit = highCostLimit(db, aPatID);
        // A period starts the day after the previous row's end; valid_from is not used. A row
        // ending on 2001-03-31 followed by an open one gives 1989-01-01 to 2001-03-31 and
        // 2001-04-01 to 2999-12-31. A gap between two rows therefore falls to the later period.
        DateTime cursor = listStart_;
        for (auto rs = medInsRows(db, aPatID, std::nullopt); !rs->Eof(); rs->MoveNext()) {
            const MedInsRow row = readRow(*rs);
            // An unusable share does not stop the loop. A whole number outside 0 to 10 is not
            // reported on this path.
            if (!row.rate) {
                reportShare(aPatID, row);
                sound = false;
            }
            const DateTime end = row.thru && *row.thru < listEnd_ ? *row.thru : listEnd_;
            auto period = std::make_shared<clsMedIns>();
            period->initWith(q, aPatID, listStart_, cursor, end, row.insrNo, row.insrNm, row.insdNo,
                row.insType, row.selfFlg, row.rate.value_or(0), limit);
            // Appended only after its public expenses were read, so an exception leaves just
            // complete periods in the list.
            items_ << period;
            cursor = end.addDays(1);
        }
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "the medical-insurance periods of patient" << aPatID
                             << "could not be read:" << e.what();
        sound = false;
    }
    return sound;
}

bool clsMedInsList::InitClass(qint32 aPatID, const DateTime& aYM, db::DbFault* failure)
{
    Question q(nullptr);
    return initMonth(q, aPatID, aYM, failure);
}

bool clsMedInsList::InitClass(dao::Database& run, qint32 aPatID, const DateTime& aYM, db::DbFault* failure)
{
    Question q(&run);
    return initMonth(q, aPatID, aYM, failure);
}

bool clsMedInsList::initMonth(Question& q, qint32 aPatID, const DateTime& aYM, db::DbFault* failure)
{
    // Emptied first, so that a fault left from an earlier call is not taken for one of this call.
    if (failure)
        *failure = {};
    patID_ = aPatID;
    ym_ = aYM;
    const QDate first(aYM.year(), aYM.month(), 1);
    listStart_ = DateTime::fromDate(first);
    // The day of aYM plays no part. For April, 29 days after the 1st give the 30th.
    listEnd_ = DateTime::fromDate(first.addDays(first.daysInMonth() - 1));
    items_.clear();
    refusedShares_.clear();
    bool sound = true;
    // Declared outside the try block because the fallback at the end still needs the periods cut
    // before an exception.
    QList<MedInsPtr> cut;
    try {
        dao::Database& db = questionDb(q);
        const Value limit = highCostLimit(db, aPatID);
        DateTime cursor = listStart_;
        for (auto rs = medInsRows(db, aPatID, std::pair { listStart_, listEnd_ }); !rs->Eof();
             rs->MoveNext()) {
            const MedInsRow row = readRow(*rs);
            // A share that is no whole number or lies outside its domain
            // cannot price the month: the period is still made (with 0, or
            // the stored share kept as it is) and the caller is told.
            if (!row.rate || !IsMedInsShare(*row.rate)) {
                reportShare(aPatID, row);
                if (!refusedShares_.contains(row.stored))
                    refusedShares_ << row.stored;
                sound = false;
            }
            const int rate = row.rate.value_or(0);
            const bool reachesMonthEnd = !row.thru || *row.thru >= listEnd_;
            const DateTime end = reachesMonthEnd ? listEnd_ : *row.thru;
            const MedInsPtr previous = cut.isEmpty() ? nullptr : cut.last();
            // Rows alike in these four fields form one period: it takes the later row's insured
            // number and end, and keeps its start. Rows ending on the 10th and the 20th become 1
            // to 20. The insurer's name is not compared, and the first row's name stays. An
            // unusable share is compared as 0.
            if (previous && previous->MedInsrNo == row.insrNo && previous->MedInsType == row.insType
                && previous->MedInsSelfFlg == row.selfFlg && previous->MedInsRate == rate) {
                previous->MedInsdNo = row.insdNo;
                previous->setEndDate(end);
            } else {
                // The month's public expenses are given to the periods below.
                auto period = std::make_shared<clsMedIns>();
                period->setFields(aPatID, aYM, cursor, end, row.insrNo, row.insrNm, row.insdNo, row.insType,
                    row.selfFlg, rate, limit);
                cut << period;
            }
            // The month is covered now; the cursor for a further row would lie in the next month.
            // When no row reaches the end, the days after the last one belong to no period.
            if (reachesMonthEnd)
                break;
            cursor = end.addDays(1);
        }
        // The month's public expenses, given to the periods that hold them.
        clsMedPubExpList month;
        month.InitClass(q, aPatID, listStart_, listEnd_);
        // The list is filled in one step, so an exception before this leaves it empty for the
        // fallback below.
        items_ = assignPubExps(q, cut, month);
        return sound;
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "the medical insurance of patient" << aPatID
                             << "could not be read:" << e.what();
        if (failure)
            *failure = db::DbFaultOf(e);
        sound = false;
    }
    // What was cut so far, each period with the public expenses of its own dates.
    try {
        // The first failure ends the loop, and the periods after it are not tried. An exception
        // here does not touch `failure`, which already holds the reason for the first one.
        for (const MedInsPtr& p : std::as_const(cut)) {
            p->pubExps_.Clear();
            p->pubExps_.InitClass(q, aPatID, p->start_, p->end_);
        }
    } catch (const std::exception&) {
        // Those that could not be read keep an empty list.
    }
    items_ = cut;
    return sound;
}

QList<MedInsPtr> clsMedInsList::assignPubExps(
    Question& q, const QList<MedInsPtr>& cut, const clsMedPubExpList& month) const
{
    QList<PubExpPtr> entitlements;
    for (int i = 0; i < month.Count(); ++i)
        entitlements << month.MedPubExp(i);
    auto flaggedOn = [&](const DateTime& day) {
        QList<PubExpPtr> on;
        for (const PubExpPtr& e : entitlements)
            if (e->PubExpFlag(day))
                on << e;
        return on;
    };
    // Each piece gets its own copies of the entitlements, so pieces of the same month do not share
    // the list's objects.
    auto pieceOf = [&q](const MedInsPtr& period, const QList<PubExpPtr>& pubExps) {
        MedInsPtr piece = period->copyWithoutPubExps();
        for (const PubExpPtr& e : pubExps)
            piece->pubExps_.AddItem(e->Copy(q));
        return piece;
    };

    QList<MedInsPtr> result;
    for (const MedInsPtr& period : cut) {
        QList<PubExpPtr> held;
        // An entitlement counts as held when it is valid on at least one day of the period. The
        // break at the first such day keeps it from being added twice.
        for (const PubExpPtr& e : entitlements)
            for (DateTime d = period->start_; d <= period->end_; d = d.addDays(1))
                if (e->PubExpFlag(d)) {
                    held << e;
                    break;
                }
        // With two or fewer the period stays whole, even when one of them covers only some of its
        // days.
        if (held.size() <= 2) {
            result << pieceOf(period, held);
            continue;
        }
        // Three or more: a new piece on the period's first day and on every
        // day on which one of them begins.
        MedInsPtr piece;
        // Example: a period from the 1st to the 30th with A and B valid throughout and C from the
        // 16th gives 1 to 15 with A and B, and 16 to 30 with all three. An entitlement that ends
        // makes no cut; it is just absent from the next piece.
        for (DateTime d = period->start_; d <= period->end_; d = d.addDays(1)) {
            // True on the first day, so a piece exists before any later day has to close one.
            bool begins = d == period->start_;
            for (qsizetype i = 0; !begins && i < entitlements.size(); ++i)
                begins = entitlements[i]->PubExpFlag(d) && !entitlements[i]->PubExpFlag(d.addDays(-1));
            if (!begins)
                continue;
            // The previous piece ends the day before the new one starts. The last piece is never
            // closed here and keeps the period's end from the copy.
            if (piece)
                piece->end_ = d.addDays(-1);
            piece = pieceOf(period, flaggedOn(d));
            piece->start_ = d;
            result << piece;
        }
    }
    return result;
}

} // namespace tvn::masters
