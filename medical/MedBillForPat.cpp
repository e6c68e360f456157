/*
 * Keeps a patient's receipts of one month at one office in memory, computes their amounts and
 * stores them. The collection loads the month or, when it has none, holds the 保険外 lines of the
 * latest earlier month; SetInsInfo then cuts the month into receipts wherever the insurance period
 * or the valid public expenses change. Figures of a day go to the receipt whose period contains
 * it, and CalcKingaku has to run after the lines change. Lines point back to their receipt weakly
 * and take their keys from it when written. Database exceptions come back as faults in the
 * outcome.
 */
#include "medical/MedBillForPat.h"

#include "masters/clsPubExp.h"
#include "platform/types/Value.h"

#include <algorithm>
#include <tuple>

namespace tvn::medical {

namespace {

DateTime dateOf(const Value& v)
{
    // Null and unreadable dates both become the empty date DateTime().
    return v.isNull() ? DateTime() : v.toDate().value_or(DateTime());
}

Value dateValue(const DateTime& d)
{
    return Value(d);
}

// Burden in tenths as the receipt shows it: "" for 0, else "3割".
QString burdenText(Currency burden)
{
    return burden.isZero() ? QString() : burden.toString() + QStringLiteral("割");
}

// The public expenses of the period on day d: one "1" or "0" each, the
// burden in tenths left by the highest rate of the valid ones, and the
// patient share of the last valid one that has a share. Without public
// expenses the flags are "" and burden and share stay as passed in.
QString pubExpState(const masters::clsMedIns* period, const DateTime& d, Currency& burden, Value& share)
{
    // Leaves burden and share untouched; the caller sets them beforehand to values that have no
    // effect.
    if (!period || period->MedPubExpList().Count() == 0)
        return {};
    const masters::clsMedPubExpList& list = period->MedPubExpList();
    QString flags;
    // Stays 0 when no public expense is valid on the day, which gives a burden of 10, the full
    // cost.
    int best = 0;
    Value taken;
    for (int i = 0; i < list.Count(); ++i) {
        const masters::PubExpPtr pub = list.MedPubExp(i);
        if (pub && pub->PubExpFlag(d)) {
            flags += u'1';
            best = std::max(best, pub->PubExpRate);
            if (!pub->PubExpPatShareNullable().isNull())
                taken = pub->PubExpPatShareNullable();
        } else {
            flags += u'0';
        }
    }
    // A highest rate of 90 leaves a burden of 1, a rate of 97 leaves 0.3 and a rate of 100 leaves
    // 0.
    burden = Currency::fromInt(100 - best).mulDiv(1, 10, Rounding::HalfAwayFromZero);
    share = taken;
    return flags;
}

// A stored line counts when it names something or carries an amount.
const QString kLinesSql = QStringLiteral(
    "SELECT * FROM t_med_bill_detail WHERE mbid=? AND ((item_name <> '') OR (tanka<>0) OR (suuryou<>0) "
    "OR (kingaku<>0) OR (shouhizei<>0)) ORDER BY hokengai, line_no");

// The highest receipt number; one that is no number counts as 0.
const QString kHighestBillNoSql = QStringLiteral("SELECT MAX(VAL(bill_no)) FROM t_med_bill_header");

// The leading blank lets it follow a table name directly. Callers bind patient, month and office
// in this order.
const QString kMonthCondition = QStringLiteral(" WHERE pat_id=? AND ym=? AND pvd_no=?");

} // namespace

int MedBillTaxPercent(const QDate& periodFrom, const QDate& periodTo)
{
    // One day decides the rate for the whole receipt: a period from 20 September to 10 October
    // 2019 is taxed at 8 percent throughout. The end counts only without a valid start, and today
    // only without either.
    const QDate day = periodFrom.isValid() ? periodFrom
        : periodTo.isValid()               ? periodTo
                                           : DateTime::today().date();
    if (day < QDate(2014, 4, 1))
        return 5;
    if (day < QDate(2019, 10, 1))
        return 8;
    return 10;
}

Currency MedBillLineTax(Currency amount, bool taxed, const QDate& periodFrom, const QDate& periodTo)
{
    if (!taxed)
        return {};
    // Cut toward zero, so fractions of a yen are dropped: 1,055 yen at 10 percent is 105.5 and
    // gives 105; -1,055 gives -105.
    return yenTowardZero(amount.mulDiv(MedBillTaxPercent(periodFrom, periodTo), 100, Rounding::TowardZero));
}

// ---- line ------------------------------------------------------------------

qint32 clsMedBillForPatDetail::MBD_MBID() const
{
    // The receipt owns its lines, so a strong pointer back would keep both alive for good. The id
    // is looked up on each call, so a line sees the id its receipt receives during a save.
    const auto owner = owner_.lock();
    return owner ? owner->MBH_MBID : -1;
}

qint32 clsMedBillForPatDetail::MBD_PatID() const
{
    const auto owner = owner_.lock();
    return owner ? owner->MBH_PatID : -1;
}

DateTime clsMedBillForPatDetail::MBD_YM() const
{
    const auto owner = owner_.lock();
    // A line without a receipt reports today, not the empty date.
    return owner ? owner->MBH_YM : DateTime::today();
}

QString clsMedBillForPatDetail::MBD_PvdNo() const
{
    const auto owner = owner_.lock();
    return owner ? owner->MBH_PvdNo : QString();
}

void clsMedBillForPatDetail::InitByRecordset(const MedBillHeaderPtr& aHeader, const dao::Recordset& aRS)
{
    // Attached even when there is no row; the other members then keep their values. The caller
    // moves the recordset on.
    owner_ = aHeader;
    if (aRS.Eof() || aRS.Bof())
        return;
    MBD_LineNo = qint32(aRS.value(QStringLiteral("line_no")).toInt());
    MBD_Hokengai = aRS.value(QStringLiteral("hokengai")).toBool();
    MBD_ItemName = aRS.value(QStringLiteral("item_name")).toString();
    MBD_Tanka = aRS.value(QStringLiteral("tanka")).toCurrency();
    MBD_Suuryou = aRS.value(QStringLiteral("suuryou")).toCurrency();
    MBD_Kingaku = aRS.value(QStringLiteral("kingaku")).toCurrency();
    MBD_TaxFlg = aRS.value(QStringLiteral("taxflg")).toBool();
    MBD_Shouhizei = aRS.value(QStringLiteral("shouhizei")).toCurrency();
}

// The keys come from the owner, so the receipt has to be attached and its header written first;
// without an owner the row would carry the id -1.
void clsMedBillForPatDetail::AddNewRecordToDB(dao::Database& aDB) const
{
    aDB.Execute(QStringLiteral("INSERT INTO t_med_bill_detail (mbid, pat_id, ym, pvd_no, line_no, hokengai, "
                               "item_name, tanka, suuryou, kingaku, taxflg, shouhizei) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError,
        { MBD_MBID(), MBD_PatID(), dateValue(MBD_YM()), MBD_PvdNo(), MBD_LineNo, MBD_Hokengai, MBD_ItemName,
            MBD_Tanka, MBD_Suuryou, MBD_Kingaku, MBD_TaxFlg, MBD_Shouhizei });
}

// The identity used for summing, replacing and removing: the same item at another unit price is a
// separate line. Null matches nothing.
bool clsMedBillForPatDetail::CompareByKey(const clsMedBillForPatDetail* aMBD) const
{
    return aMBD && aMBD->MBD_ItemName == MBD_ItemName && aMBD->MBD_Tanka == MBD_Tanka
        && aMBD->MBD_Hokengai == MBD_Hokengai;
}

// The unit price needs no change because lines that are summed share it as part of their key. Tax
// is not added up.
void clsMedBillForPatDetail::SumUpValues(const clsMedBillForPatDetail& aMBD)
{
    MBD_Suuryou += aMBD.MBD_Suuryou;
    MBD_Kingaku += aMBD.MBD_Kingaku;
}

// Name, tax flag and tax stay as they are.
void clsMedBillForPatDetail::ReplaceValues(const clsMedBillForPatDetail& aMBD)
{
    MBD_Tanka = aMBD.MBD_Tanka;
    MBD_Suuryou = aMBD.MBD_Suuryou;
    MBD_Kingaku = aMBD.MBD_Kingaku;
}

// Sets every value but the owner, so a line can be refilled while it stays attached to its
// receipt.
void clsMedBillForPatDetail::SetValues(qint32 aLineNo, bool aHokengai, const QString& aItemName,
    Currency aTanka, Currency aSuuryou, Currency aKingaku, bool aTaxFlg, Currency aShouhizei)
{
    MBD_LineNo = aLineNo;
    MBD_Hokengai = aHokengai;
    MBD_ItemName = aItemName;
    MBD_Tanka = aTanka;
    MBD_Suuryou = aSuuryou;
    MBD_Kingaku = aKingaku;
    MBD_TaxFlg = aTaxFlg;
    MBD_Shouhizei = aShouhizei;
}

bool clsMedBillForPatDetail::Equals(const clsMedBillForPatDetail* aMBD) const
{
    // Amount and tax are not compared; lines that differ only there count as equal.
    return CompareByKey(aMBD) && aMBD->MBD_Suuryou == MBD_Suuryou;
}

// ---- receipt ---------------------------------------------------------------

void clsMedBillForPatHeader::setMBH_JikoFutan(const Value& aValue)
{
    std::optional<Currency> cap;
    // Both kinds occur: writeHeader stores the cap as text, while SetInsInfo passes a share value.
    // Null or a text that is no number means no cap.
    if (aValue.isNumber())
        cap = aValue.toCurrency();
    else if (const QString* text = aValue.textIf())
        cap = Currency::parse(*text);
    // Kept apart from the amount, because a cap of 0 is a real cap and makes the insured share 0.
    capSet_ = cap.has_value();
    cap_ = cap.value_or(Currency());
}

MedBillDetailPtr clsMedBillForPatHeader::AddNewDetail(int aListType)
{
    auto line = std::make_shared<clsMedBillForPatDetail>();
    // shared_from_this needs the receipt to be held by a shared_ptr, as GetNewHeader makes it.
    line->InitClass(shared_from_this());
    // Flag and list are set from the same argument, so that the line returns to the same list
    // after it is stored and loaded.
    line->MBD_Hokengai = aListType == kHokengaiLines;
    ItemCollection(aListType).append(line);
    return line;
}

MedBillDetailPtr clsMedBillForPatHeader::Items(int aListType, int aIndex) const
{
    const MedBillDetailList& list = aListType == kHokengaiLines ? hokengai_ : insured_;
    return aIndex >= 0 && aIndex < list.size() ? list[aIndex] : nullptr;
}

// Returns the receipt's own list, so changes to it change the receipt. Every type but
// kHokengaiLines, kBothLists included, means the insured list.
MedBillDetailList& clsMedBillForPatHeader::ItemCollection(int aListType)
{
    return aListType == kHokengaiLines ? hokengai_ : insured_;
}

void clsMedBillForPatHeader::ClearDetails(int aListType)
{
    // Each test excludes the other list only, so kBothLists clears both.
    if (aListType != kHokengaiLines)
        insured_.clear();
    if (aListType != kInsuredLines)
        hokengai_.clear();
}

int clsMedBillForPatHeader::DetailCount(int aListType) const
{
    int n = 0;
    if (aListType != kHokengaiLines)
        n += int(insured_.size());
    if (aListType != kInsuredLines)
        n += int(hokengai_.size());
    return n;
}

MedBillOutcome clsMedBillForPatHeader::LoadFromDB(dao::Database& aDB, qint32 aMBID)
{
    try {
        auto rs = aDB.OpenRecordset(QStringLiteral("SELECT h.* FROM t_med_bill_header h WHERE mbid=?"),
            dao::dbOpenSnapshot, 0, { aMBID });
        return LoadFromRecordset(aDB, *rs);
    } catch (const std::exception& e) {
        saved_ = false;
        return { false, db::DbFaultOf(e) };
    }
}

MedBillOutcome clsMedBillForPatHeader::LoadFromRecordset(dao::Database& aDB, const dao::Recordset& aRS)
{
    // Stays false until header and lines have both been read; a receipt loaded in part does not
    // pass for a stored one.
    saved_ = false;
    ClearDetails(kBothLists);
    // No row is not a fault: the outcome comes back empty.
    if (aRS.Eof() || aRS.Bof())
        return {};
    try {
        MBH_MBID = qint32(aRS.value(QStringLiteral("mbid")).toInt());
        // The row's own key values: a receipt loaded on its own (by its id)
        // has no collection to take them from, and its lines carry them.
        MBH_PatID = qint32(aRS.value(QStringLiteral("pat_id")).toInt());
        MBH_YM = dateOf(aRS.value(QStringLiteral("ym")));
        MBH_PvdNo = aRS.value(QStringLiteral("pvd_no")).toString();
        MBH_BillNo = aRS.value(QStringLiteral("bill_no")).toString();
        MBH_PatNo = aRS.value(QStringLiteral("pat_no")).toString();
        MBH_PatNm = aRS.value(QStringLiteral("pat_nm")).toString();
        MBH_SeikyuuFrom = dateOf(aRS.value(QStringLiteral("seikyuufrom")));
        MBH_SeikyuuTo = dateOf(aRS.value(QStringLiteral("seikyuuto")));
        MBH_IssueDate = aRS.value(QStringLiteral("issue_date"));
        MBH_Futan = aRS.value(QStringLiteral("futan")).toString();
        MBH_Honnin = aRS.value(QStringLiteral("honnin")).toString();
        MBH_Kubun = aRS.value(QStringLiteral("kubun")).toString();
        MBH_SvcDaysList = aRS.value(QStringLiteral("svc_days_list")).toString();
        MBH_Bikou = aRS.value(QStringLiteral("bikou")).toString();
        MBH_Kingaku11 = aRS.value(QStringLiteral("kingaku11")).toCurrency();
        MBH_Kingaku12 = aRS.value(QStringLiteral("kingaku12")).toCurrency();
        MBH_Kingaku22 = aRS.value(QStringLiteral("kingaku22")).toCurrency();
        MBH_Kingakukei = aRS.value(QStringLiteral("kingakukei")).toCurrency();
        MBH_KubunHikitugiMode = qint32(aRS.value(QStringLiteral("kubunhikitugimode")).toInt());
        setMBH_JikoFutan(aRS.value(QStringLiteral("jikofutan")));
        // The column is looked up first, so a recordset without it gives an empty value instead of
        // failing the load.
        MBH_MeisaishoID = aRS.fieldIndex(QStringLiteral("meisaishoid")) >= 0
            ? aRS.value(QStringLiteral("meisaishoid"))
            : Value();
    } catch (const std::exception& e) {
        return { false, db::DbFaultOf(e) };
    }
    // Has to follow the header, since the lines are selected by the MBH_MBID just read.
    MedBillOutcome lines = loadLines(aDB);
    if (lines.failed())
        return lines;
    saved_ = true;
    return { true, {} };
}

MedBillOutcome clsMedBillForPatHeader::loadLines(dao::Database& aDB)
{
    try {
        auto rs = aDB.OpenRecordset(kLinesSql, dao::dbOpenForwardOnly, 0, { MBH_MBID });
        const MedBillHeaderPtr self = shared_from_this();
        // The stored flag decides the list, and the query's order by line_no keeps each list as it
        // was saved.
        for (; !rs->Eof(); rs->MoveNext()) {
            auto line = std::make_shared<clsMedBillForPatDetail>();
            line->InitByRecordset(self, *rs);
            (line->MBD_Hokengai ? hokengai_ : insured_).append(line);
        }
        return { true, {} };
    } catch (const std::exception& e) {
        // A receipt read without its lines would be stored without them.
        ClearDetails(kBothLists);
        return { false, db::DbFaultOf(e) };
    }
}

MedBillOutcome clsMedBillForPatHeader::SaveToDB(dao::Database& aDB)
{
    return save(aDB, nullptr);
}

// nextBillNo is a counter shared by several saves; with a null pointer writeHeader looks up the
// number itself. Existing lines are not matched one by one but deleted and written again.
MedBillOutcome clsMedBillForPatHeader::save(dao::Database& aDB, std::optional<double>* nextBillNo)
{
    // What a failed save must give back: it writes nothing, so the object
    // keeps describing what is stored.
    const qint32 mbid = MBH_MBID;
    const QString billNo = MBH_BillNo, patNo = MBH_PatNo, patNm = MBH_PatNm;
    const Value issueDate = MBH_IssueDate;
    const bool saved = saved_;
    const std::optional<double> next = nextBillNo ? *nextBillNo : std::nullopt;
    // Gathered insured list first, then 保険外; the restore in the catch block walks the lists in the
    // same order.
    QList<qint32> lineNos;
    for (const MedBillDetailList* list : { &insured_, &hokengai_ })
        for (const MedBillDetailPtr& line : *list)
            lineNos << line->MBD_LineNo;
    try {
        // Can run inside a wider transaction: SaveMedBillAsShown and the collection's SaveToDB
        // both open one around it.
        dao::Transaction step(aDB, "medical/SaveMedBillHeader");
        saved_ = true;
        aDB.Execute(
            QStringLiteral("DELETE FROM t_med_bill_detail WHERE mbid=?"), dao::dbFailOnError, { MBH_MBID });
        if (DetailCount(kBothLists) == 0) {
            // A receipt left without lines is no receipt: its stored row
            // goes with its lines rather than keep the amounts of lines it
            // no longer has.
            aDB.Execute(QStringLiteral("DELETE FROM t_med_bill_header WHERE mbid=?"), dao::dbFailOnError,
                { MBH_MBID });
        } else {
            // Before the lines, because a new header receives here the id that they store.
            writeHeader(aDB, nextBillNo);
            for (const MedBillDetailList* list : { &insured_, &hokengai_ }) {
                qint32 n = 0;
                for (const MedBillDetailPtr& line : *list) {
                    // Lines can arrive without an owner, such as those built from a statement, and
                    // would otherwise be stored under the id -1.
                    line->InitClass(shared_from_this());
                    // Each list counts from 1 on its own; a stored line is told apart by hokengai
                    // together with its number.
                    line->MBD_LineNo = ++n;
                    line->AddNewRecordToDB(aDB);
                }
            }
        }
        step.commit();
        return { true, {} };
    } catch (const std::exception& e) {
        MBH_MBID = mbid;
        MBH_BillNo = billNo;
        MBH_PatNo = patNo;
        MBH_PatNm = patNm;
        MBH_IssueDate = issueDate;
        saved_ = saved;
        // The counter goes back too, so the number of the failed receipt is used by the next one.
        if (nextBillNo)
            *nextBillNo = next;
        int i = 0;
        for (const MedBillDetailList* list : { &insured_, &hokengai_ })
            for (const MedBillDetailPtr& line : *list)
                line->MBD_LineNo = lineNos.value(i++);
        return { false, db::DbFaultOf(e) };
    }
}

void clsMedBillForPatHeader::writeHeader(dao::Database& aDB, std::optional<double>* nextBillNo)
{
    // Whether this id is stored decides between edit and insert. The collection deletes its
    // month's rows beforehand, so its receipts are inserted.
    auto rs = aDB.OpenRecordset(QStringLiteral("SELECT mbh.* FROM t_med_bill_header mbh WHERE mbid=?"),
        dao::dbOpenDynaset, 0, { MBH_MBID });
    if (!rs->Eof()) {
        rs->Edit();
    } else {
        {
            // Patient number and name are taken from the master only when the row is created; a
            // later edit stores what the receipt holds. If the patient is not found, the present
            // values stay.
            auto pat = aDB.OpenRecordset(QStringLiteral("SELECT pat_cd, pat_nm FROM m_insd WHERE pat_id=?"),
                dao::dbOpenForwardOnly, 0, { MBH_PatID });
            if (!pat->Eof()) {
                MBH_PatNo = pat->value(0).toString();
                MBH_PatNm = pat->value(1).toString();
            }
        }
        std::optional<double> local;
        // Refers to the caller's counter when there is one, so the increment below reaches the
        // next receipt.
        std::optional<double>& next = nextBillNo ? *nextBillNo : local;
        // The query runs only while the counter is empty. With 41 as the highest, the first
        // receipt queries and gets 42 and the second takes 43 from the counter.
        if (!next) {
            auto max = aDB.OpenRecordset(kHighestBillNoSql, dao::dbOpenForwardOnly);
            const Value highest = max->Eof() ? Value() : max->value(0);
            next = highest.isNull() ? 1.0 : highest.toDouble() + 1;
        }
        MBH_BillNo = numberText(*next);
        *next += 1;
        // A new row starts without an issue date; SaveMedBillAsShown sets the shown date again
        // afterwards.
        MBH_IssueDate = Value();
        rs->AddNew();
        rs->setValue(QStringLiteral("pat_id"), MBH_PatID);
        rs->setValue(QStringLiteral("ym"), dateValue(MBH_YM));
        rs->setValue(QStringLiteral("pvd_no"), MBH_PvdNo);
        // The new id is read between AddNew and Update and kept on the receipt, where the lines
        // find it.
        MBH_MBID = qint32(rs->value(QStringLiteral("mbid")).toInt());
    }
    rs->setValue(QStringLiteral("bill_no"), MBH_BillNo);
    rs->setValue(QStringLiteral("pat_no"), MBH_PatNo);
    rs->setValue(QStringLiteral("pat_nm"), MBH_PatNm);
    rs->setValue(QStringLiteral("seikyuufrom"), dateValue(MBH_SeikyuuFrom));
    rs->setValue(QStringLiteral("seikyuuto"), dateValue(MBH_SeikyuuTo));
    rs->setValue(QStringLiteral("issue_date"), MBH_IssueDate);
    rs->setValue(QStringLiteral("futan"), MBH_Futan);
    rs->setValue(QStringLiteral("honnin"), MBH_Honnin);
    rs->setValue(QStringLiteral("kubun"), MBH_Kubun);
    rs->setValue(QStringLiteral("svc_days_list"), MBH_SvcDaysList);
    rs->setValue(QStringLiteral("bikou"), MBH_Bikou);
    rs->setValue(QStringLiteral("kingaku11"), MBH_Kingaku11);
    rs->setValue(QStringLiteral("kingaku12"), MBH_Kingaku12);
    rs->setValue(QStringLiteral("kingaku22"), MBH_Kingaku22);
    rs->setValue(QStringLiteral("kingakukei"), MBH_Kingakukei);
    rs->setValue(QStringLiteral("kubunhikitugimode"), MBH_KubunHikitugiMode);
    // The cap is stored as its number's text; null without a cap.
    rs->setValue(QStringLiteral("jikofutan"), capSet_ ? Value(cap_.toString()) : Value());
    // The statement of the receipt's period, so that the statement editor
    // finds the receipt of its own period.
    rs->setValue(QStringLiteral("meisaishoid"), MBH_MeisaishoID);
    // Edited and new rows both reach the table only with this call.
    rs->Update();
}

void clsMedBillForPatHeader::InitClass(const clsMedBillForPatHeaderCollection& aOwner)
{
    MBH_PatID = aOwner.PatID();
    MBH_YM = aOwner.YM();
    MBH_PvdNo = aOwner.PvdNo();
    ClearDetails(kBothLists);
    // One character for each possible day of a month, "0" until SetSvcDaysListFlag marks it.
    MBH_SvcDaysList = QString(31, u'0');
}

Currency clsMedBillForPatHeader::kyuufuritu() const
{
    // Without insurance the benefit is 0, which makes the fallback burden in CalcKingaku 10.
    if (!ins_)
        return {};
    // The insurance rate is in tenths, the public rates in percent, so 7 becomes 70 before they
    // are compared. A rate above 9 counts as 0.
    int percent = ins_->MedInsRate <= 9 ? ins_->MedInsRate * 10 : 0;
    const masters::clsMedPubExpList& list = ins_->MedPubExpList();
    for (int i = 0; i < list.Count(); ++i) {
        const masters::PubExpPtr pub = list.MedPubExp(i);
        // Public expenses that pay everything are left out, so that a burden remains for the cap
        // to limit. Insurance 7 with valid rates of 80 and 100 gives 8. Validity is judged on the
        // first day of the period.
        if (pub && pub->PubExpFlag(MBH_SeikyuuFrom) && pub->PubExpRate < 100 && pub->PubExpRate > percent)
            percent = pub->PubExpRate;
    }
    return Currency::fromInt(percent).mulDiv(1, 10, Rounding::HalfAwayFromZero);
}

// Recomputes only the parts asked for; the others keep their last amounts and still enter the
// total. It reads the burden from the text MBH_Futan, so that has to be set before.
void clsMedBillForPatHeader::CalcKingaku(int eDLT)
{
    Currency rate = ValCur(MBH_Futan);
    const Currency fallback = Currency::fromInt(10) - kyuufuritu();
    const bool insured = eDLT == kBothLists || eDLT == kInsuredLines;
    const bool outside = eDLT == kBothLists || eDLT == kHokengaiLines;
    if (insured)
        MBH_Kingaku11 = Currency();
    if (outside) {
        MBH_Kingaku12 = Currency();
        MBH_Kingaku22 = Currency();
    }
    MBH_Kingakukei = Currency();
    if (outside)
        for (const MedBillDetailPtr& line : hokengai_) {
            MBH_Kingaku12 += line->MBD_Kingaku;
            // The tax of an unflagged line is ignored, even when one is stored on it.
            if (line->MBD_TaxFlg)
                MBH_Kingaku22 += line->MBD_Shouhizei;
        }
    if (insured) {
        for (const MedBillDetailPtr& line : insured_)
            MBH_Kingaku11 += line->MBD_Kingaku;
        // An empty or zero burden normally means the patient pays nothing. With a cap, the patient
        // pays up to that amount, so the share is worked out from the benefit rate: insurance 7
        // gives a burden of 3.
        if (capSet_ && rate.isZero())
            rate = fallback;
        // The burden is applied to the sum, not line by line: 12,340 yen at 3 gives 37,020 and,
        // divided by 10, 3,702.
        MBH_Kingaku11
            = MBH_Kingaku11.times(rate, Rounding::HalfAwayFromZero).mulDiv(1, 10, Rounding::HalfAwayFromZero);
        // Applied before the final rounding, so the cap goes through that rounding as well: 3,702
        // with a cap of 2,000 continues as 2,000.
        if (capSet_ && cap_ < MBH_Kingaku11)
            MBH_Kingaku11 = cap_;
        MBH_Kingaku11 = tensAddHalfTowardZero(MBH_Kingaku11);
    }
    CalcTotal();
}

void clsMedBillForPatHeader::CalcTotal()
{
    MBH_Kingakukei = MBH_Kingaku11 + MBH_Kingaku12 + MBH_Kingaku22;
}

// Starts the receipt at aDate and returns the last day for which the same insurance and public
// expenses hold; the caller goes on with the next day. Burden, 区分 and cap are those of the first
// day. The end is not limited to the month here; CreateMedBillsOfMonth does that afterwards.
DateTime clsMedBillForPatHeader::SetInsInfo(const masters::MedInsPtr& aMedIns, const DateTime& aDate)
{
    ins_ = aMedIns;
    MBH_SeikyuuFrom = aDate;
    MBH_SeikyuuTo = aDate;
    if (!aMedIns)
        return aDate;
    Currency futan = Currency::fromInt(10 - aMedIns->MedInsRate);
    const DateTime end = aMedIns->EndDate();
    QString first;
    // The day after the period, so that without any change the receipt runs to the period's end.
    DateTime stop = end.addDays(1);
    for (DateTime d = aDate; d <= end; d = d.addDays(1)) {
        // 10 is the neutral start: without public expenses the minimum below leaves the
        // insurance's burden in place.
        Currency burden = Currency::fromInt(10);
        Value share;
        const QString flags = pubExpState(aMedIns.get(), d, burden, share);
        if (d == aDate) {
            first = flags;
            // Insurance rate 7 gives 3; a valid public expense of 90 percent gives 1, and the
            // receipt shows "1割".
            futan = std::min(futan, burden);
            MBH_Futan = burdenText(futan);
            MBH_Honnin = GetHonninKubun(aMedIns->MedInsSelfFlg);
            MBH_Kubun = GetKubunStr(*aMedIns, aDate);
            setMBH_JikoFutan(share);
        } else if (flags != first) {
            stop = d;
            break;
        }
    }
    MBH_SeikyuuTo = std::min(stop.addDays(-1), end);
    return MBH_SeikyuuTo;
}

MedBillDetailPtr clsMedBillForPatHeader::GetDetailByKey(const clsMedBillForPatDetail& aMBD)
{
    // Looks only in the insured list and, when nothing matches, adds the new line there.
    for (const MedBillDetailPtr& line : insured_)
        if (line->CompareByKey(&aMBD))
            return line;
    auto line = std::make_shared<clsMedBillForPatDetail>();
    line->InitClass(shared_from_this());
    // Quantity and amount start at 0, so that SumUpDetail can add to a new line just as to an
    // existing one.
    line->SetValues(0, aMBD.MBD_Hokengai, aMBD.MBD_ItemName, aMBD.MBD_Tanka, {}, {}, false, {});
    insured_.append(line);
    return line;
}

// Calling it for each visit builds one line for each item and price: 5,000 x 1 passed twice leaves
// quantity 2 and amount 10,000. Passing the same visit again counts it again.
MedBillDetailPtr clsMedBillForPatHeader::SumUpDetail(const clsMedBillForPatDetail& aMBD)
{
    MedBillDetailPtr line = GetDetailByKey(aMBD);
    line->SumUpValues(aMBD);
    return line;
}

// Sets the figures instead of adding them, so a repeated call leaves the same result.
MedBillDetailPtr clsMedBillForPatHeader::ReplaceDetail(const clsMedBillForPatDetail& aMBD)
{
    MedBillDetailPtr line = GetDetailByKey(aMBD);
    line->ReplaceValues(aMBD);
    return line;
}

void clsMedBillForPatHeader::RemoveDetail(const clsMedBillForPatDetail& aMBD)
{
    // Removes every insured line with the key, whatever its quantity; 保険外 lines stay.
    insured_.removeIf([&](const MedBillDetailPtr& line) { return line->CompareByKey(&aMBD); });
}

void clsMedBillForPatHeader::SetSvcDaysListFlag(const DateTime& aDate, const QString& sFlag)
{
    // A stored text may be shorter than a month; padding it keeps the index below within the text.
    if (MBH_SvcDaysList.size() <= 30)
        MBH_SvcDaysList = MBH_SvcDaysList.leftJustified(31, u'0');
    const int day = aDate.day();
    // Day 5 is the character at index 4. Only the first character of the flag is used, and an
    // empty flag leaves the day as it was.
    if (!sFlag.isEmpty() && day <= MBH_SvcDaysList.size())
        MBH_SvcDaysList[day - 1] = sFlag[0];
}

QString clsMedBillForPatHeader::GetHonninKubun(const QString& code)
{
    // Read as a number, so "01" and "1" mean the same; a text that is no number gives "".
    switch (WholeNumber<int>(Val(code)).value_or(0)) {
    case 1:
        return QStringLiteral("本人");
    case 2:
        return QStringLiteral("家族");
    case 3:
        return QStringLiteral("六歳");
    case 4:
        return QStringLiteral("高齢一");
    case 5:
        return QStringLiteral("高齢7");
    default:
        return {};
    }
}

QString clsMedBillForPatHeader::GetKubunStr(const masters::clsMedIns& aMedIns, const DateTime& aDate)
{
    QString s;
    // An unknown kind adds nothing, and the result then consists of the public expenses alone.
    switch (WholeNumber<int>(Val(aMedIns.MedInsType)).value_or(0)) {
    case 1:
        s = QStringLiteral("社保 ");
        break;
    case 2:
        s = QStringLiteral("国保 ");
        break;
    case 3:
        s = QStringLiteral("公費 ");
        break;
    case 4:
        s = QStringLiteral("後期 ");
        break;
    case 10:
        s = QStringLiteral("退職 ");
        break;
    default:
        break;
    }
    const masters::clsMedPubExpList& list = aMedIns.MedPubExpList();
    for (int i = 0; i < list.Count(); ++i) {
        const masters::PubExpPtr pub = list.MedPubExp(i);
        // Only those valid on the day are named: kind 2 with a valid "生保" gives "国保 生保". Unlike
        // MedStatementKubun, this sets no limit on the length.
        if (pub && pub->PubExpFlag(aDate))
            s += pub->PubExpSNm + u' ';
    }
    return s.trimmed();
}

// ---- the receipts of a month ---------------------------------------------

const MedBillDetailList& clsMedBillForPatHeaderCollection::GetHokengaiDetails()
{
    // With receipts present, the first one's lines replace the held ones, even by an empty list.
    // Otherwise the lines set aside by holdEarlierHokengaiLines are returned.
    if (!headers_.isEmpty())
        heldAside_ = headers_.first()->ItemCollection(kHokengaiLines);
    return heldAside_;
}

void clsMedBillForPatHeaderCollection::InitClass(qint32 aPatID, const DateTime& aYM, const QString& aPvdNo)
{
    // These three keys are copied into each receipt that GetNewHeader makes, so they have to be
    // set before loading or SetInsInfo.
    patID_ = aPatID;
    ym_ = aYM;
    pvdNo_ = aPvdNo;
    headers_.clear();
}

void clsMedBillForPatHeaderCollection::Add(const MedBillHeaderPtr& aHeader)
{
    // Keeps null out of the list; the loops over headers_ rely on that and do not test.
    if (aHeader)
        headers_.append(aHeader);
}

// The new receipt is not yet in the collection; the caller appends it once it is filled.
MedBillHeaderPtr clsMedBillForPatHeaderCollection::GetNewHeader() const
{
    auto header = std::make_shared<clsMedBillForPatHeader>();
    header->InitClass(*this);
    return header;
}

MedBillHeaderPtr clsMedBillForPatHeaderCollection::Items(int aIndex) const
{
    return aIndex >= 0 && aIndex < headers_.size() ? headers_[aIndex] : nullptr;
}

MedBillOutcome clsMedBillForPatHeaderCollection::LoadFromDB(dao::Database& aDB)
{
    try {
        auto rs = aDB.OpenRecordset(QStringLiteral("SELECT * FROM t_med_bill_header") + kMonthCondition
                + QStringLiteral(" ORDER BY mbid"),
            dao::dbOpenSnapshot, 0, { patID_, dateValue(ym_), pvdNo_ });
        // An empty month is prepared for SetInsInfo, which places the lines held here on the first
        // new receipt.
        if (rs->Eof())
            return holdEarlierHokengaiLines(aDB);
        // Collected aside, so a receipt that fails to load leaves the collection as it was.
        QList<MedBillHeaderPtr> loaded;
        for (; !rs->Eof(); rs->MoveNext()) {
            MedBillHeaderPtr header = GetNewHeader();
            const MedBillOutcome one = header->LoadFromRecordset(aDB, *rs);
            if (one.failed())
                return one;
            loaded.append(header);
        }
        // Appends to what is there; InitClass is what empties the collection between months.
        headers_ += loaded;
        return { true, {} };
    } catch (const std::exception& e) {
        return { false, db::DbFaultOf(e) };
    }
}

// Has no try block of its own: LoadFromDB calls it inside one, which turns an exception into a
// fault.
MedBillOutcome clsMedBillForPatHeaderCollection::holdEarlierHokengaiLines(dao::Database& aDB)
{
    heldAside_.clear();
    auto rs = aDB.OpenRecordset(
        QStringLiteral(
            "SELECT MAX(ym) AS latestym FROM t_med_bill_header WHERE pat_id=? AND ym<? AND pvd_no=?"),
        dao::dbOpenForwardOnly, 0, { patID_, dateValue(ym_), pvdNo_ });
    const Value latest = rs->Eof() ? Value() : rs->value(0);
    if (latest.isNull())
        return {};
    clsMedBillForPatHeaderCollection earlier;
    earlier.InitClass(patID_, dateOf(latest), pvdNo_);
    // The month was just found to have receipts, so this load takes the ordinary path and does not
    // search further back.
    const MedBillOutcome loaded = earlier.LoadFromDB(aDB);
    if (loaded.failed())
        return loaded;
    if (earlier.Count() > 0) {
        // Only the first receipt is read, because RestoreHokengaiDetails puts these lines on the
        // first one. The held pointers keep the lines alive after the temporary collection is
        // gone.
        const MedBillDetailList& lines = earlier.FirstHeader()->ItemCollection(kHokengaiLines);
        if (!lines.isEmpty())
            heldAside_ = lines;
    }
    return {};
}

// Replaces the whole stored month: its rows are deleted and each receipt with lines is inserted
// with a new id and number. Saving a collection without receipts therefore removes the month's
// rows and reports nothing done.
MedBillOutcome clsMedBillForPatHeaderCollection::SaveToDB(dao::Database& aDB, MedBillNumbering* aNumbering)
{
    const QList<Value> month { patID_, dateValue(ym_), pvdNo_ };
    const std::optional<double> startNo = aNumbering ? aNumbering->next : std::nullopt;
    try {
        dao::Transaction step(aDB, "medical/SaveMedBills");
        // The lines go first, since the subquery finds them through the headers deleted next.
        aDB.Execute(QStringLiteral("DELETE FROM t_med_bill_detail WHERE mbid IN (SELECT mbid FROM "
                                   "t_med_bill_header")
                + kMonthCondition + QStringLiteral(")"),
            dao::dbFailOnError, month);
        aDB.Execute(
            QStringLiteral("DELETE FROM t_med_bill_header") + kMonthCondition, dao::dbFailOnError, month);
        std::optional<double> own;
        // With aNumbering the counter outlives this call, and the caller's next collection
        // continues the numbers without another query.
        std::optional<double>& nextBillNo = aNumbering ? aNumbering->next : own;
        bool any = false;
        // The receipts saved so far are given back when a later one fails.
        QList<std::tuple<qint32, QString, QString, QString, Value, bool>> before;
        for (const MedBillHeaderPtr& header : headers_)
            before.append({ header->MBH_MBID, header->MBH_BillNo, header->MBH_PatNo, header->MBH_PatNm,
                header->MBH_IssueDate, header->saved_ });
        for (const MedBillHeaderPtr& header : headers_) {
            const MedBillOutcome one = header->save(aDB, &nextBillNo);
            if (one.failed()) {
                // A failed save restores its own receipt only. The earlier ones succeeded and
                // carry ids and numbers that disappear with this transaction, so all of them are
                // set back.
                for (int i = 0; i < headers_.size(); ++i) {
                    clsMedBillForPatHeader& h = *headers_[i];
                    std::tie(h.MBH_MBID, h.MBH_BillNo, h.MBH_PatNo, h.MBH_PatNm, h.MBH_IssueDate, h.saved_)
                        = before[i];
                }
                nextBillNo = startNo;
                return one;
            }
            any = any || one.done;
        }
        step.commit();
        return { any, {} };
    } catch (const std::exception& e) {
        // The caller's counter must not keep numbers that were never stored.
        if (aNumbering)
            aNumbering->next = startNo;
        return { false, db::DbFaultOf(e) };
    }
}

void clsMedBillForPatHeaderCollection::SetInsInfo(const masters::clsMedInsList& aMedInsList)
{
    periods_.clear();
    for (int i = 0; i < aMedInsList.Count(); ++i)
        periods_.append(aMedInsList.MedIns(i));
    // Must be taken before the clear, because it reads the first receipt.
    const MedBillDetailList held = GetHokengaiDetails();
    headers_.clear();
    const QDate month = ym_.date();
    DateTime d = DateTime::fromDate(QDate(month.year(), month.month(), 1));
    while (d.year() == month.year() && d.month() == month.month()) {
        masters::MedInsPtr period;
        // Where periods overlap, the first in the list wins. Both ends belong to a period.
        for (const masters::MedInsPtr& p : periods_)
            if (p && p->StartDate() <= d && d <= p->EndDate()) {
                period = p;
                break;
            }
        // The first day without a period ends the walk, so days after a gap get no receipt.
        if (!period)
            break;
        MedBillHeaderPtr header = GetNewHeader();
        // Continues after the last day the receipt covers: if it ends on 10 March, the next one
        // starts on 11 March.
        d = header->SetInsInfo(period, d);
        headers_.append(header);
        d = d.addDays(1);
    }
    // At least one receipt exists afterwards, so the held lines have a place to go; this one
    // carries no insurance.
    if (headers_.isEmpty())
        headers_.append(GetNewHeader());
    RestoreHokengaiDetails(held);
}

void clsMedBillForPatHeaderCollection::RestoreHokengaiDetails(const MedBillDetailList&)
{
    // The collection's own list is the one restored; callers pass it.
    if (headers_.isEmpty())
        return;
    const MedBillHeaderPtr first = headers_.first();
    for (const MedBillDetailPtr& held : heldAside_) {
        // Copied instead of shared, because the held line may belong to a receipt of another
        // month. The copy gets its line number when saved.
        MedBillDetailPtr copy = first->AddNewDetail(kHokengaiLines);
        copy->SetValues(0, true, held->MBD_ItemName, held->MBD_Tanka, held->MBD_Suuryou, held->MBD_Kingaku,
            held->MBD_TaxFlg, held->MBD_Shouhizei);
    }
}

MedBillHeaderPtr clsMedBillForPatHeaderCollection::Header(const DateTime& aDate) const
{
    // Both ends count. A day outside every receipt gives null, and the methods below that take a
    // day then change nothing.
    for (const MedBillHeaderPtr& header : headers_)
        if (header->MBH_SeikyuuFrom <= aDate && aDate <= header->MBH_SeikyuuTo)
            return header;
    return nullptr;
}

MedBillHeaderPtr clsMedBillForPatHeaderCollection::SearchHeaderByMeisaishoID(const Value& aMeisaishoID) const
{
    // A single receipt is returned whatever id is asked for, even null; ids are compared only when
    // there are several.
    if (headers_.size() == 1)
        return headers_.first();
    if (headers_.size() < 2 || aMeisaishoID.isNull())
        return nullptr;
    MedBillHeaderPtr found;
    for (const MedBillHeaderPtr& header : headers_)
        if (!header->MBH_MeisaishoID.isNull() && header->MBH_MeisaishoID.toInt() == aMeisaishoID.toInt())
            found = header;
    return found;
}

void clsMedBillForPatHeaderCollection::SumUpToDetail(
    const DateTime& aDate, const clsMedBillForPatDetail& aDetail)
{
    if (const MedBillHeaderPtr header = Header(aDate))
        header->SumUpDetail(aDetail);
}

void clsMedBillForPatHeaderCollection::ReplaceDetail(
    const DateTime& aDate, const clsMedBillForPatDetail& aDetail)
{
    if (const MedBillHeaderPtr header = Header(aDate))
        header->ReplaceDetail(aDetail);
}

void clsMedBillForPatHeaderCollection::RemoveDetail(const DateTime&, const clsMedBillForPatDetail& aDetail)
{
    // The date is not used: the line is removed from all receipts of the month.
    for (const MedBillHeaderPtr& header : headers_)
        header->RemoveDetail(aDetail);
}

void clsMedBillForPatHeaderCollection::SetSvcDayListFlag(const DateTime& aDate, const QString& sFlag)
{
    if (const MedBillHeaderPtr header = Header(aDate))
        header->SetSvcDaysListFlag(aDate, sFlag);
}

} // namespace tvn::medical
