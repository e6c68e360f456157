#pragma once

#include "platform/types/Currency.h"

#include <QDate>
#include <QString>

namespace tvn::masters {
class clsNursPubExpList;
}

namespace tvn::claims {

// The claim totals (npb_sum) of a patient's month at one own office, one row
// per service type of the claim's lines (types beginning with "9" none):
// service days, units within and outside the benefit-limit management, the
// units charged to the insurance, the unit price, the insurance claim, each
// public-expense slot's claim and share and the patient's own share. Every
// yen amount truncates toward zero. formId "" totals every form. Answers ""
// when done (also with nothing to total), "地域区分が正しく設定されていません。"
// (preceded by "平成24年3月以前の" for a month before 2012-04) when the office
// has no area class, else the error. Runs on the claim connection, inside
// the caller's transaction when one is open.
QString Conv2NpbSum(qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId = {});

// The fixed monthly share of the patient under the public expense of that
// number: that of the list's first entry with the number; 0 without a list
// or such an entry.
tvn::Currency GetPubExpPatShare(int pubExpNo, const masters::clsNursPubExpList* list);

} // namespace tvn::claims
