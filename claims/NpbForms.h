#pragma once

#include <QDate>
#include <QString>

namespace tvn::claims {

// The claim form (form_id) of a service type: "1" 様式第二 for 11 to 17 and
// 31, "2" for 21, "3" for 22, "4" for 23, "6" 様式第二の二 for 63 and 34;
// "0" for every other type.
QString SvcTypeToFormId(const QString& svcType);

// The record-type id of the lines of a service type's form ("7131", "7141",
// "7151", "7161", "7132"); "" for a type without a form.
QString RecTypeIdOfSvcType(const QString& svcType);

// The first day of the month of a date, and of the month after it.
QDate FirstOfMonth(const QDate& date);
QDate FirstOfNextMonth(const QDate& date);

} // namespace tvn::claims
