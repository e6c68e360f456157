#pragma once

#include "platform/types/DateTime.h"

#include <QString>
#include <QStringList>

namespace tvn::masters {

// The monthly benefit limit in units (区分支給限度基準額) of a care level on a
// date, for kind "1" (only the first character of kind counts; callers pass
// "1" or "11"): the table before 2014-04-01 or the one from that day on; 0
// for any other kind and for a code outside the table ("01", "").
long GetLimitPts(const QString& kind, const QString& nursStat, const DateTime& date);

// The position of a level in the limit tables and print forms. The code is
// read by the leading-number reading and rounded to a whole number. Mode 6:
// "11" 0, "12" 1, "13" 2, "21" 3 ... "25" 7. Mode 3: "1" 0, "11" to "13" 1,
// "21" and "22" 2, "23" to "25" 3. Any other code or mode: -1.
int NursStatToLevelIndex(const QString& code, int mode);

// "非該当" "01", "経過的要介護" and the older "要支援" "11", "要支援１" "12",
// "要支援２" "13", "要介護１" to "要介護５" "21" to "25"; the name is first made
// full-width, so "要介護3" gives "23". Any other name gives "".
QString NursStatNameToCode(const QString& name);
// The name of an exact code ("01" "非該当" ... "25" "要介護５"); "" otherwise.
QString NursStatCodeToName(const QString& code);
// The names of the nine codes in code order, "非該当" to "要介護５": the lists
// of the care-level boxes.
const QStringList& NursStatNames();

// Whether the patient is a public-assistance-only patient: the insured number
// (m_insd.insd_no) begins with "H" or "h". Read in an anonymous claim
// session (DbSession::Claim); false when the patient has no row or no
// number. A failure is no answer (it decides who pays): throws dao::Error.
bool IsSeihoTandoku(qint32 patID);

} // namespace tvn::masters
