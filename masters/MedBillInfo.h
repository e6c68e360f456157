#pragma once

#include "masters/PatRecord.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tvn::masters {

// The rules of the medical-billing information dialog, which edits a
// patient's MedStatementInfo.

// A period button of an instruction or special period. With a start the end
// is computed from it; with only an end the start is computed back from it;
// with neither nothing changes. Answers whether a date was set.
// Months: the end is GetPeriodEndDate(start, months); the start is end -
// months + 1 day.
bool FillMonthsPeriod(std::optional<QDate>& start, std::optional<QDate>& end, int months);
// Two weeks: the end is the 14th day (start + 13 days); the start is end - 13 days.
bool FillTwoWeeksPeriod(std::optional<QDate>& start, std::optional<QDate>& end);

// Whether one of the four special-period dates of a frame (0 指示書,
// 1 精神科指示書) holds a date.
bool HasSpecialPeriod(const MedStatementInfo& s, int frame);

// The check of "設定(&A)": the instruction period of frame 指示書 (both
// dates or neither, start not after end), then its first and second special
// period (the same). The psychiatric periods are not checked. Answers the
// message of the first failure, "" when everything passes.
QString CheckMedBillPeriods(const MedStatementInfo& s);

} // namespace tvn::masters
