#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::masters {

// The public-expense entitlements of one patient (m_pub_exp_hist) as the
// patient's public-expense screen lists, checks and writes them, and the
// kinds it offers.

// A kind that pays for at least one service type.
struct PubExpKindItem {
    int pubExpNo = 0;
    int insType = 0; // 1 long-term care, 2 medical
    QString lawNo;
    QString name;
    int rate = 0; // benefit rate in percent

    bool medical() const { return insType == 2; }
    // "法別番号 名称", the first column of the kind list.
    QString gridText() const { return lawNo + u' ' + name; }
    // "[医] 法別番号:名称" or "[介] ...", the entry of the kind box.
    QString boxText() const;
};

// The kinds that cover at least one service type (m_pub_exp_matrix), medical
// kinds first, each insurance kind in its display order; kinds of another
// insurance kind than 1 or 2 are left out. Throws dao::Error.
QList<PubExpKindItem> LoadPubExpKindItems(dao::Database& db);

// One stored entitlement with its kind.
struct PubExpHistRow {
    qint64 rowid = 0;
    int pubExpNo = 0;
    bool medical = false; // the kind's ins_type is "2"
    QString kindName;
    std::optional<QDate> validFrom; // none: open at the start
    std::optional<QDate> validThru; // none: open at the end
    QString payerNo; // 負担者番号 pub_f_no
    QString recipientNo; // 受給者番号 pub_j_no
    std::optional<Currency> patShare;
    int kindRate = 0; // the kind's rate, not the row's own
};

// The patient's entitlements. sortColumn 2, 3 or 4 (kind number, insurance,
// name) orders by kind first; any other, by start: open starts first, then
// the latest start first, the latest end first. Throws dao::Error.
QList<PubExpHistRow> LoadPubExpHist(dao::Database& db, qint32 patID, int sortColumn);

// What the entry panel holds.
struct PubExpHistEntry {
    int pubExpNo = 0; // 0: no kind chosen
    std::optional<QDate> validFrom;
    std::optional<QDate> validThru;
    QString payerNo;
    QString recipientNo;
    std::optional<Currency> patShare;
    // The rate box: the benefit rate for a long-term-care kind, the patient's
    // burden rate (100 minus the benefit rate) for a medical kind; none
    // takes the kind's rate.
    std::optional<int> rateBox;
};

// The rate box's value for a kind: its rate, or 100 minus it for a medical kind.
int RateShownForKind(bool medical, int kindRate);
// The benefit rate stored with an entitlement.
int RateToStore(bool medical, const std::optional<int>& rateBox, int kindRate);

// A refusal of the entry check: the message and the box's buttons and icon
// (platform/win/MsgBox.h constants).
struct PubExpHistRefusal {
    QString message;
    int style = 0;
};

// The entry check before adding (currentRowid ignored, every row of the kind
// counts) or updating (the row currentRowid is skipped). A missing start or
// end is open on that side, so two entitlements of one kind never share a
// day. rows are the patient's entitlements.
std::optional<PubExpHistRefusal> CheckPubExpHistEntry(
    const PubExpHistEntry& entry, const QList<PubExpHistRow>& rows, bool adding, qint64 currentRowid);

// Writes the entry: over the row currentRowid when updating and it still
// exists, as a new row of the patient otherwise. Returns the row's rowid.
// Throws dao::Error (a second entitlement of the kind with the same start or
// end is refused by the table's unique keys), and then writes nothing.
qint64 SavePubExpHist(dao::Database& db, qint32 patID, const PubExpHistEntry& entry, bool medical,
    int kindRate, bool updating, qint64 currentRowid);

// Throws dao::Error.
void DeletePubExpHist(dao::Database& db, qint64 rowid);

} // namespace tvn::masters
