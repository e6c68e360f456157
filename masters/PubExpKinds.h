#pragma once

#include "db/DbSession.h"
#include "platform/types/Currency.h"

#include <QString>

namespace tvn::masters {

// The public-expense kinds (m_pub_exp) and the service types each pays for
// (m_pub_exp_matrix), read into memory at a lookup and answered from there
// while the file stays as it was (db::KeptRows: a kind changed here or on
// another PC, or another or a restored file, is read again at the next
// lookup). A lookup given run, the caller's connection, reads through it,
// inside whatever transaction the run is in; one given none opens a read-only
// session of its own. The lookups take the insurance kind (1 long-term care,
// 2 medical) and the kind number; a pair the table does not hold answers the
// default (0, "" or false). When the kinds cannot be read the lookups throw
// dao::Error: a failure is no kind.

// Brings the kinds held up to date through run, so that a run meets a kind
// that cannot be read before its first lookup. Throws dao::Error.
void LoadPubExpTable(dao::Database& run);

Currency GetPubExpRate(int insType, int pubExpNo); // benefit rate in percent
Currency GetPubExpRate(dao::Database& run, int insType, int pubExpNo);
int GetPubExpLawNo(int insType, int pubExpNo); // leading number of law_no, 0 when none
int GetPubExpLawNo(dao::Database& run, int insType, int pubExpNo);
QString GetPubExpName(int insType, int pubExpNo);
QString GetPubExpName(dao::Database& run, int insType, int pubExpNo);
// Whether the kind pays for the service type, taken as the whole number its
// leading digits form ("XX" is 0, "150" is outside 0 to 99 and gives false).
bool IsPubExpSvcType(int insType, int pubExpNo, const QString& svcTypeCd);
bool IsPubExpSvcType(dao::Database& run, int insType, int pubExpNo, const QString& svcTypeCd);

// "pub" followed by n: the stem of the public-expense columns of the claim
// tables ("pub1", "pub2", "pub3").
QString PubFieldName(qint32 n);

// The check the patient master runs for a patient under livelihood protection
// (生保): false, after a warning, when the patient has a long-term-care
// entitlement of another kind than 1201 open at both ends ("生保以外の公費が設定
// されています") or no entitlement of kind 1201 at all ("生保の公費が設定されてい
// ません", exclamation icon, added to faults); true otherwise. A failure adds
// "公費の書き換えでエラーが発生しました" and the error's description (critical
// icon) to faults and answers false. Shows nothing. Only the checking mode
// exists: rewrite is accepted for the caller's sake and changes nothing.
bool FixSeihoPubExp(qint32 patID, bool rewrite, db::DbFaults& faults);

} // namespace tvn::masters
