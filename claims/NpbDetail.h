#pragma once

#include "claims/NpbStatement.h"

#include <QString>
#include <optional>

namespace tvn::claims {

// The rules of the line dialog "介護給付費明細情報編集画面", without a window.

// Units after the discount: p x r / 100 taken half up to a whole number when
// r is not 0 (0 and 100 both mean no discount), else p.
qint64 DiscountedPts(qint64 pts, qint64 rate);

// The total of a line from units per time p, times n and discount r: the
// new total, or nullopt when it is not recomputed (n or p 0 or less). When
// the product leaves the field's range *overflow is set and nullopt given.
std::optional<qint64> RecalcTotal(qint64 pts, qint64 times, qint64 rate, bool* overflow);

// What a code search gives: nothing at all for a type without converter
// (not 13, 63, 31, 34); the converter's or the master's name and units; or
// notFound.
struct CodeSearch {
    enum Result { Ignored, Found, NotFound };
    Result result = Ignored;
    QString name;
    qint64 pts = 0;
};
// Reads m_svc_cd when the converter does not know the code; a database
// failure answers Ignored (the fields stay as they were).
CodeSearch SearchSvcCd(const QString& code);

// The check of 追加: "" when the line may be added, else the message.
QString CheckNewLine(const NpbNewLine& line);

// The explanation text of the dialog.
QString DetailExplanation();

} // namespace tvn::claims
