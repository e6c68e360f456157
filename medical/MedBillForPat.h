#pragma once

#include "db/DbSession.h"
#include "masters/clsMedIns.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tvn::medical {

// The patients' medical receipts (訪問看護療養費領収書): per patient, month
// and own office one receipt for each run of days with the same insurance
// period and the same valid public expenses, each with insured lines
// (保険適用負担) and lines outside the insurance (保険外負担). Stored in
// t_med_bill_header (one row a receipt, keyed by mbid) and t_med_bill_detail
// (one row a line).

class clsMedBillForPatDetail;
class clsMedBillForPatHeader;
class clsMedBillForPatHeaderCollection;
using MedBillDetailPtr = std::shared_ptr<clsMedBillForPatDetail>;
using MedBillDetailList = QList<MedBillDetailPtr>;
using MedBillHeaderPtr = std::shared_ptr<clsMedBillForPatHeader>;

// The line lists of a receipt; kBothLists where an operation takes both.
enum MedBillListType { kBothLists = 0, kInsuredLines = 1, kHokengaiLines = 2 };

// What a load or save ended with: `done` says whether a row was loaded
// (stored); `fault` is set when the database failed, and then nothing of the
// work is kept.
struct MedBillOutcome {
    bool done = false;
    db::DbFault fault;
    bool failed() const { return fault.isFault(); }
};

// The consumption tax in percent of a line outside the insurance in a
// receipt period: the rate in force on the period's first day, or on its
// last day when the first is not given, or today when neither is: 5 before
// 2014-04-01, 8 from then, 10 from 2019-10-01.
int MedBillTaxPercent(const QDate& periodFrom, const QDate& periodTo);
// The tax of a line: amount x rate truncated toward zero to whole yen; 0
// when the line is not taxed.
Currency MedBillLineTax(Currency amount, bool taxed, const QDate& periodFrom, const QDate& periodTo);

// The receipt numbers of a run that holds the database for itself (the
// fixing run on its exclusive connection): the highest stored number is read
// once, at the run's first new receipt, and the run counts on from it. A
// save that fails gives its numbers back; a run that rolls back receipts it
// saved empties `next`, so that the number is read again.
struct MedBillNumbering {
    std::optional<double> next; // the next number; read from the table when empty
};

// One receipt line.
class clsMedBillForPatDetail {
public:
    qint32 MBD_LineNo = 0; // 1-based within its list when stored
    bool MBD_Hokengai = false; // outside the insurance
    QString MBD_ItemName;
    Currency MBD_Tanka; // unit price
    Currency MBD_Suuryou; // quantity
    Currency MBD_Kingaku; // amount
    bool MBD_TaxFlg = false; // taxed (lines outside the insurance only)
    Currency MBD_Shouhizei; // the line's consumption tax

    // The owning receipt's key values; -1, -1, today and "" without owner.
    qint32 MBD_MBID() const;
    qint32 MBD_PatID() const;
    DateTime MBD_YM() const;
    QString MBD_PvdNo() const;

    void InitClass(const MedBillHeaderPtr& aHeader) { owner_ = aHeader; }
    // Sets the owner and takes the values of the recordset's current row.
    void InitByRecordset(const MedBillHeaderPtr& aHeader, const dao::Recordset& aRS);
    // Adds the line as a row with the owner's key values. Throws dao::Error.
    void AddNewRecordToDB(dao::Database& aDB) const;

    // The line key: the same name (exact), unit price and insurance side.
    bool CompareByKey(const clsMedBillForPatDetail* aMBD) const;
    void SumUpValues(const clsMedBillForPatDetail& aMBD);
    void ReplaceValues(const clsMedBillForPatDetail& aMBD);
    void SetValues(qint32 aLineNo, bool aHokengai, const QString& aItemName, Currency aTanka,
        Currency aSuuryou, Currency aKingaku, bool aTaxFlg, Currency aShouhizei);
    bool EqualsWithoutSuuryou(const clsMedBillForPatDetail* aMBD) const { return CompareByKey(aMBD); }
    bool Equals(const clsMedBillForPatDetail* aMBD) const;

private:
    std::weak_ptr<clsMedBillForPatHeader> owner_;
};

// One receipt.
class clsMedBillForPatHeader : public std::enable_shared_from_this<clsMedBillForPatHeader> {
public:
    qint32 MBH_MBID = 0; // 0 until stored
    qint32 MBH_PatID = 0;
    DateTime MBH_YM; // first day of the month
    QString MBH_PvdNo;
    QString MBH_BillNo;
    QString MBH_PatNo;
    QString MBH_PatNm;
    DateTime MBH_SeikyuuFrom; // the zero date (DateTime()) when not set
    DateTime MBH_SeikyuuTo;
    Value MBH_IssueDate; // a date or null
    QString MBH_Futan; // 負担割合: burden in tenths + "割", "" for none
    QString MBH_Honnin;
    QString MBH_Kubun;
    QString MBH_SvcDaysList; // 31 day codes, "0" no visit
    QString MBH_Bikou;
    Currency MBH_Kingaku11; // patient share of the insured lines
    Currency MBH_Kingaku12; // total of the lines outside the insurance
    Currency MBH_Kingaku22; // their consumption tax
    Currency MBH_Kingakukei; // total
    qint32 MBH_KubunHikitugiMode = 0;
    Value MBH_MeisaishoID; // statement id or null

    static int GetDetailListTypeByHokengaiFlg(bool aHokengai)
    {
        return aHokengai ? kHokengaiLines : kInsuredLines;
    }

    bool MBH_JikoFutanFlg() const { return capSet_; }
    void setMBH_JikoFutanFlg(bool on) { capSet_ = on; }
    // The self-pay cap: null without the flag, else the amount.
    Value MBH_JikoFutan() const { return capSet_ ? Value(cap_) : Value(); }
    // Null clears the cap; a number or a numeric text sets it; anything else
    // clears it.
    void setMBH_JikoFutan(const Value& aValue);

    MedBillDetailPtr AddNewDetail(int aListType);
    // Line aIndex (from 0) of list 1 or 2; null out of range.
    MedBillDetailPtr Items(int aListType, int aIndex) const;
    MedBillDetailList& ItemCollection(int aListType);
    void ClearDetails(int aListType);
    int DetailCount(int aListType) const;
    bool IsSaved() const { return saved_; }

    // Loads receipt aMBID with its lines; done false when there is no such row.
    MedBillOutcome LoadFromDB(dao::Database& aDB, qint32 aMBID);
    // Loads the receipt of the recordset's current row with its lines.
    MedBillOutcome LoadFromRecordset(dao::Database& aDB, const dao::Recordset& aRS);
    // Stores the receipt and its lines in one step: its row is updated when
    // it still exists, else added with a new mbid, the next receipt number,
    // the patient's code and name and no issue date. A receipt without lines
    // is not written (its stored lines are removed). On a failure nothing of
    // it is written and the object is as before.
    MedBillOutcome SaveToDB(dao::Database& aDB);

    // A new receipt of the collection's patient, month and office, with no
    // lines and no visit day.
    void InitClass(const clsMedBillForPatHeaderCollection& aOwner);

    // Recomputes the amounts: kBothLists all, kInsuredLines the patient share,
    // kHokengaiLines the total outside the insurance and its tax; the total
    // always.
    void CalcKingaku(int eDLT);
    void CalcTotal();
    // Fills the burden texts, the cap and the period of a receipt that starts
    // on aDate in the insurance period: the period runs to the day before
    // the set of valid public expenses changes, within the insurance period.
    // Returns the period's last day.
    DateTime SetInsInfo(const masters::MedInsPtr& aMedIns, const DateTime& aDate);

    // The insured line with aMBD's key, appended (empty) when missing.
    MedBillDetailPtr GetDetailByKey(const clsMedBillForPatDetail& aMBD);
    MedBillDetailPtr SumUpDetail(const clsMedBillForPatDetail& aMBD);
    MedBillDetailPtr ReplaceDetail(const clsMedBillForPatDetail& aMBD);
    // Removes every insured line with aMBD's key.
    void RemoveDetail(const clsMedBillForPatDetail& aMBD);
    // Sets the day code of aDate's day, padding a short list with "0" first.
    void SetSvcDaysListFlag(const DateTime& aDate, const QString& sFlag);

    static QString GetHonninKubun(const QString& code);
    static QString GetKubunStr(const masters::clsMedIns& aMedIns, const DateTime& aDate);

private:
    friend class clsMedBillForPatHeaderCollection;
    // The next receipt number of a collection save, kept so that the
    // receipts of one save count on without reading the table again.
    MedBillOutcome save(dao::Database& aDB, std::optional<double>* nextBillNo);
    void writeHeader(dao::Database& aDB, std::optional<double>* nextBillNo);
    MedBillOutcome loadLines(dao::Database& aDB);
    // The benefit rate in tenths with the public expenses valid on the first
    // day; 0 without an insurance period.
    Currency kyuufuritu() const;

    MedBillDetailList insured_;
    MedBillDetailList hokengai_;
    bool saved_ = false;
    bool capSet_ = false;
    Currency cap_;
    masters::MedInsPtr ins_;
};

// The receipts of one patient, month and office.
class clsMedBillForPatHeaderCollection {
public:
    qint32 PatID() const { return patID_; }
    DateTime YM() const { return ym_; }
    QString PvdNo() const { return pvdNo_; }
    MedBillHeaderPtr FirstHeader() const { return headers_.isEmpty() ? nullptr : headers_.first(); }

    // The lines outside the insurance of the first receipt become the list
    // held aside (when there is a receipt); returns the list held aside.
    const MedBillDetailList& GetHokengaiDetails();
    void InitClass(qint32 aPatID, const DateTime& aYM, const QString& aPvdNo);
    int Count() const { return int(headers_.size()); }
    void Add(const MedBillHeaderPtr& aHeader);
    MedBillHeaderPtr GetNewHeader() const;
    QList<MedBillHeaderPtr>& ItemCollection() { return headers_; }
    MedBillHeaderPtr Items(int aIndex) const;

    // Loads the month's receipts in mbid order; done false when there are
    // none, and then the lines outside the insurance of the first receipt of
    // the latest earlier month are held aside.
    MedBillOutcome LoadFromDB(dao::Database& aDB);
    // Replaces the month's stored receipts by these, in one step: each
    // receipt with lines gets a new row (new mbid, consecutive receipt
    // numbers, no issue date). done false when there is no receipt. On a
    // failure the stored receipts stay as they were. A run that holds the
    // database for itself passes its numbering; without one the numbers
    // count on from the highest stored one.
    MedBillOutcome SaveToDB(dao::Database& aDB, MedBillNumbering* aNumbering = nullptr);

    // Rebuilds the receipts from the month's insurance periods, keeping the
    // lines outside the insurance of the first receipt (or those held aside).
    void SetInsInfo(const masters::clsMedInsList& aMedInsList);
    // Puts a copy of every held-aside line on the first receipt.
    void RestoreHokengaiDetails(const MedBillDetailList& aHokengaiDetails);
    // The first receipt whose period holds aDate; null when none.
    MedBillHeaderPtr Header(const DateTime& aDate) const;
    MedBillHeaderPtr SearchHeaderByMeisaishoID(const Value& aMeisaishoID) const;
    void SumUpToDetail(const DateTime& aDate, const clsMedBillForPatDetail& aDetail);
    void ReplaceDetail(const DateTime& aDate, const clsMedBillForPatDetail& aDetail);
    // Removes the item from every receipt, whatever the day.
    void RemoveDetail(const DateTime& aDate, const clsMedBillForPatDetail& aDetail);
    void SetSvcDayListFlag(const DateTime& aDate, const QString& sFlag);

private:
    MedBillOutcome holdEarlierHokengaiLines(dao::Database& aDB);

    qint32 patID_ = 0;
    DateTime ym_;
    QString pvdNo_;
    QList<MedBillHeaderPtr> headers_;
    QList<masters::MedInsPtr> periods_;
    MedBillDetailList heldAside_;
};

} // namespace tvn::medical
