#pragma once

#include "platform/dao/Dao.h"

#include <QString>
#include <optional>

namespace tvn::masters {

// The station's own medical public-expense kinds: rows of m_pub_exp with
// ins_type "2", numbers from 10000 on, pub_exp_kouban "99" and one coverage
// row for home-visit nursing under medical insurance (service type "00").
// Kinds numbered below 9000 are standard kinds and are never changed here.
// The lookups of PubExpKinds.h see every change once it is committed.

constexpr int kFirstUserPubExpNo = 10000;
constexpr int kFirstUserPubExpSortOrder = 9999;
constexpr int kStandardPubExpLimit = 9000; // numbers below are standard kinds

inline bool IsStandardPubExp(int pubExpNo)
{
    return pubExpNo < kStandardPubExpLimit;
}

// What the dialog edits.
struct UserPubExpKind {
    int lawNo = 0; // 法別番号
    QString name; // stored as the name and the short name
    int rate = 100; // benefit rate in percent
};

// The number and display order a new kind gets: one above the highest kind
// number still present in any table that holds kind numbers (so that the
// number of a deleted kind is not given again while rows of it remain), at
// least 10000; one above the highest order, at least 9999.
struct UserPubExpNumbers {
    int pubExpNo = 0;
    int sortOrder = 0;
};
UserPubExpNumbers NextUserPubExpNumbers(dao::Database& db);

// The kind as stored; nullopt when there is none. Throws dao::Error.
std::optional<UserPubExpKind> LoadUserPubExpKind(dao::Database& db, int pubExpNo);

// Adds the kind with its coverage row in one transaction and returns its
// number. Throws dao::Error; a number or order beyond 32767 is refused so.
int AddUserPubExpKind(dao::Database& db, const UserPubExpKind& kind);
// Writes the law number, the names and the rate. Throws dao::Error.
void ChangeUserPubExpKind(dao::Database& db, int pubExpNo, const UserPubExpKind& kind);

// How many entitlements use a kind, and how many of them belong to patients
// shown in the lists (hidden_pat "1").
struct PubExpKindUse {
    qint64 total = 0;
    qint64 shown = 0;
};
PubExpKindUse CountPubExpKindUse(dao::Database& db, int pubExpNo);

// Removes the kind, its coverage rows, the entitlements of it and the
// public-expense rows of the earlier patient table (when the file has one)
// in one transaction. Throws dao::Error, leaving everything as it was.
void DeleteUserPubExpKind(dao::Database& db, int pubExpNo);

// The kind list's first column "法別番号 名称" read back: the law number
// before the first blank (0 when there is none) and the name after the
// leading digits, trimmed.
UserPubExpKind ParseKindGridText(const QString& gridText);

// The dialog's check of its three boxes (law number, name, benefit rate):
// the kind, or the refusal's message and box style.
struct KindEntryRefusal {
    QString message;
    int style = 0;
};
struct KindEntryResult {
    std::optional<UserPubExpKind> kind;
    std::optional<KindEntryRefusal> refusal;
};
KindEntryResult CheckUserPubExpKindEntry(
    const QString& lawText, const QString& nameText, const QString& rateText);

// Box 3 of the dialog: 100 minus the leading number of the rate box.
QString BurdenRateText(const QString& rateText);

} // namespace tvn::masters
