#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tvn::claimout {

// The patients' bills and receipts (利用者向け請求書) as plain functions: the
// choices of the options dialog and their settings, the run options the
// page design reads, the paged row lists of one patient and the data they
// are built from.

// The options dialog's choices --------------------------------------------

// What the dialog shows and the settings file keeps: the kind (0 請求書, 1
// 領収書, 2 請求書・領収書, -1 none selected), 合計・小計を印刷する, 医療費控除対象枠を印刷する and
// 請求なし対象者も印刷する.
struct InsdBillChoice {
    int kind = 0;
    bool sums = true;
    bool deduction = false;
    bool printAll = false;
    friend bool operator==(const InsdBillChoice&, const InsdBillChoice&) = default;
};

inline const QString kInsdBillTypeKey = QStringLiteral("InsdBillType");
inline const QString kIryouhikoujoKey = QStringLiteral("Iryouhikoujo");
inline const QString kPrintAllKey = QStringLiteral("InsdBillPrintAllTaishousha");

// The choices kept in the settings file at iniPath: InsdBillType is the kind
// plus 4 when sums print (a missing or empty key: bill with sums; a value
// that is no number counts as 0), the two check boxes are on when their
// value is above 0.
InsdBillChoice LoadInsdBillChoice(const QString& iniPath);
// Writes the three keys as the older program did, as text with a leading
// blank (" 5" for 領収書 with sums, " 1" or " 0"). False when a write failed.
[[nodiscard]] bool SaveInsdBillChoice(const QString& iniPath, const InsdBillChoice& choice);
// The text written for a number (" 5", " 0").
QString IniNumberText(int value);

// The run options --------------------------------------------------------

inline constexpr int kInsdBillNone = 0; // nothing chosen yet
inline constexpr int kInsdBillBill = 1;
inline constexpr int kInsdBillReceipt = 2;
inline constexpr int kInsdBillBoth = 3;
inline constexpr int kInsdBillClosed = -1; // the dialog was closed

// What one run prints, set by the dialog and read by the page design.
struct InsdBillOptions {
    int printKind = kInsdBillNone; // 1 bill, 2 receipt, 3 both, -1 closed
    bool printSums = false; // totals and subtotals on a patient's first page
    bool printDeduction = false; // the receipt box (領収額, tax, deduction, care office)
    bool skipNoCharge = true; // patients whose total is 0 get no page
    std::optional<QDate> billDate; // empty prints a blank date line
    std::optional<QDate> receiptDate;
    bool prints() const { return printKind >= kInsdBillBill && printKind <= kInsdBillBoth; }
};

// The options of 印刷 for the choices and the dates.
InsdBillOptions InsdBillOptionsOf(
    const InsdBillChoice& choice, std::optional<QDate> billDate, std::optional<QDate> receiptDate);
// The options of 閉じる and of the window's close box: nothing prints.
InsdBillOptions ClosedInsdBillOptions();

// The row lists ----------------------------------------------------------

// A list of rows printed RowsInPage to a page, with a current row.
class clsInsdBillRowCollection {
public:
    void Init(int iRowsInPage);
    void AddItem(const QString& sSName, const Value& vTaniSuu, const Value& vKaisuu, const Value& vRiyouryou);
    int RowsInPage() const { return rowsInPage_; }
    int Count() const { return int(rows_.size()); }
    bool Eof() const { return index_ >= Count(); }
    bool MoveFirst();
    bool MoveNext();
    bool IsFirstRowInPage() const;
    bool IsFirstRow() const;
    // 1-based page of the current row; -1 at the end.
    int GetPageNo() const;
    // Pages the list needs; 0 for an empty list.
    int GetTotalPageCount() const;
    QString SName() const;
    Value TaniSuu() const;
    Value Kaisuu() const;
    Value Riyouryou() const;
    // The sum of the whole list's amounts (null counting 0).
    Currency Syoukei() const;

private:
    // One printed row: its text, units, count and amount (null prints empty).
    struct clsInsdBillRow {
        QString SNameText;
        Value TaniSuuVar;
        Value KaisuuVar;
        Value RiyouryouVar;
    };

    int rowsInPage_ = 1;
    std::vector<clsInsdBillRow> rows_;
    int index_ = 0;
};

// The four lists of a patient's page: services, the office's own lines
// (t_bill_cover_all), public-expense shares and other charges
// (t_bill_for_pat), with their rows per page.
inline constexpr std::array<int, 4> kInsdBillRowsInPage { 10, 3, 3, 5 };

// A patient's bill: the lists, the subtotals and the total (empty when 0),
// and the values of the receipt box (empty when the total is 0).
struct InsdBillPatient {
    std::array<clsInsdBillRowCollection, 4> lists;
    std::array<std::optional<Currency>, 4> syoukei;
    std::optional<Currency> goukei;
    std::optional<Currency> shouhizei; // line -1
    std::optional<Currency> iryouhikoujo; // line -2
    std::optional<QString> kyotakujigyousho; // line -3
    // The patient's pages: the most any list needs (0 when every list is
    // empty; such a patient still prints one page when it prints).
    int PageCount() const;
};

// Builds the lists of patient after patient on one connection for a print
// run: each patient's month at an office from the claim totals (npb_sum with
// the type names), the claim lines (npb_dtl with the code names: the short
// converter names from 2012-04, the master's names before; each short name
// looked up once in the run), the claim headers' public-expense slots and
// the bill editor's lines. Every key reaches SQL as a bound parameter.
// read() throws dao::Error.
class InsdBillReader {
public:
    explicit InsdBillReader(dao::Database& db)
        : db_(db)
    {
    }
    InsdBillPatient read(qint32 patId, const QString& pvdNo, const QDate& ym);

private:
    QString shortName(const QString& svcCd);

    dao::Database& db_;
    QHash<QString, QString> shortNames_;
};

// One row of the print queue with the office and patient it names.
struct InsdBillQueueRow {
    qint64 id = 0; // the queue row, one patient's group
    qint32 patId = 0;
    QString pvdNo;
    QDate ym; // first day of the month
    QString patNm;
    QString pvdNm, pvdAddress, pvdTel, managerNm;
    std::array<QString, 5> bank; // bank, branch, account type, number, holder
};

// The queued rows in the order they were queued. Throws dao::Error.
QList<InsdBillQueueRow> ReadInsdBillQueue(dao::Database& db);

// Texts of the page -----------------------------------------------------

// The date line "令和 6 年 12 月 14 日"; a blank line in today's era
// ("令和    年    月    日") when there is no date.
QString InsdBillDateText(const std::optional<QDate>& date, const QDate& today);
// The receipt date at the bottom of a receipt: "領収年月日　　" and the date,
// or "領収年月日  " and the blank line.
QString InsdBillReceiptDateText(const std::optional<QDate>& date, const QDate& today);
// The era of the service month ("令和", "平成").
QString InsdBillMonthEra(const QDate& ym);
// "2/3" when the patient has more than one page; "" otherwise.
QString InsdBillPageMark(int pageNo, int pageCount);
// An amount as "#,##0"; "" for none.
QString InsdBillAmountText(const std::optional<Currency>& amount);
// The receipt box's amounts: "1,234 円", "-1,234 円", "" for 0 or none.
QString InsdBillYenText(const std::optional<Currency>& amount);

} // namespace tvn::claimout
