#pragma once

#include "common/NumberInput.h"
#include "db/DbSession.h"
#include "db/RowStamp.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::claims {

// The extra lines of a patient's long-term-care bill for one office and
// month (利用者向け請求書): items paid in full (t_bill_cover_all, grid lines 1
// to 3, with the rows -1 消費税, -2 医療費控除対象額 and -3 the care-management
// office), and other charges (t_bill_for_pat, lines 1 to 5). Edited by the
// patient-bill editor "利用者向け請求詳細編集画面"; read by the bill print.

inline const QString kBillCoverAll = QStringLiteral("t_bill_cover_all");
inline const QString kBillForPat = QStringLiteral("t_bill_for_pat");
inline constexpr int kCoverAllLines = 3;
inline constexpr int kForPatLines = 5;

struct BillKey {
    qint32 patId = 0;
    QString pvdNo;
    QDate month; // any day of the month
};

// One grid line: saved when both the item and the amount are given.
struct BillLine {
    QString item;
    std::optional<Currency> amount;
    friend bool operator==(const BillLine&, const BillLine&) = default;
};

// What the editor edits.
struct PatientBill {
    QList<BillLine> coverAll = QList<BillLine>(kCoverAllLines); // line r at index r-1
    QList<BillLine> forPat = QList<BillLine>(kForPatLines);
    std::optional<Currency> tax; // うち消費税; empty saves as 0
    std::optional<Currency> deduction; // うち医療費控除対象額; empty saves as 0
    QString careOffice; // 居宅介護支援事業所名, possibly empty
    friend bool operator==(const PatientBill&, const PatientBill&) = default;
};

// What the editor shows besides the bill.
struct BillScreenData {
    enum class Outcome { Loaded, NoPatient, NoOffice };
    Outcome outcome = Outcome::Loaded;
    QString patNm, insdNo, pvdNm;
    // The care-management offices (m_pvd with svc43_flg '2', by name), the
    // stored office name first when the bill has one; the entry to select
    // (-1 none): the stored name, else the patient's planner office.
    QStringList careOffices;
    int careOfficeIndex = -1;
    // The patient's share of the month's long-term-care claim at the office:
    // patient, special-treatment and public-expense shares of npb_sum.
    Currency ltcShare;
    // Every item name saved in either table (any patient), for the drop-downs.
    QStringList coverAllItems, forPatItems;
    PatientBill bill;
    // The stored rows of both tables, checked again when saving.
    db::RowStamp stamp;
};

// The distinct item names of a table's lines (line_no above 0), in the order
// read. Throws dao::Error.
QStringList GetBillItemNames(dao::Database& db, const QString& table);

// Reads the editor's data. A patient or office missing is an outcome; the
// care-office list is read as far as it goes (its faults are dropped); a
// failure of the item-name lists is added to notes and leaves the list
// empty. Any other failure throws dao::Error.
BillScreenData LoadPatientBill(dao::Database& db, const BillKey& key, db::DbFaults& notes);

// The sum of the lines' whole amounts (小計).
Currency BillSubtotal(const QList<BillLine>& lines);
// 合計額: both 小計 and the long-term-care share, as a whole number.
Currency BillTotal(const PatientBill& bill, Currency ltcShare);

// What the amount boxes of the bill hold (利用料, うち消費税, うち医療費控除対象額).
NumberBox BillAmountBox();

// An amount of the bill that its box cannot hold: where it stands and what
// the user is told.
struct BillInputFault {
    enum class Field { CoverAll, ForPat, Tax, Deduction };
    Field field = Field::CoverAll;
    int line = 0; // the grid line of a 利用料
    QString message;
};
// The first such amount: the 全額自己負担分 lines, the その他 lines, then the
// two amounts below them.
std::optional<BillInputFault> CheckBillInput(const PatientBill& bill);

// Replaces the stored lines of both tables by the bill's, in one
// transaction: nothing is written (Changed) when the stored rows are no
// longer those of loaded, and nothing changes on a fault (an amount that
// CheckBillInput refuses is one). On success savedStamp is the stamp of the
// rows now stored.
struct BillSave {
    db::StampCheck check = db::StampCheck::Saved;
    db::DbFault fault;
    db::RowStamp savedStamp;
};
BillSave SavePatientBill(
    dao::Database& db, const BillKey& key, const PatientBill& bill, const db::RowStamp& loaded);

// The stamp of the key's stored rows in both tables.
db::RowStamp ReadBillStamp(dao::Database& db, const BillKey& key);

} // namespace tvn::claims
