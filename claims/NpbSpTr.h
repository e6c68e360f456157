#pragma once

#include <QDate>
#include <QString>

namespace tvn::claims {

// The special treatment (npb_sp_tr, rec_no 99) of a patient's month at one
// own office, from the results of service type 23: the units per treatment
// kind, in all and under each used public-expense slot, and a remark line
// per item used. Answers "" when written or when there is nothing to write,
// "npbBase テーブルにデータがありません" when the claim has no form-4 header,
// else the error. Holds the claim connection under "Conv2NpbSpTr".
QString Conv2NpbSpTr(qint32 patId, const QString& pvdNo, const QDate& month);

} // namespace tvn::claims
