#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QDate>
#include <functional>
#include <optional>

namespace tvn::masters {

// A date column as a date field takes it: the day of a date value, nothing
// for null and anything else.
inline std::optional<QDate> StoredDate(const Value& v)
{
    const auto d = v.isDate() ? v.toDate() : std::nullopt;
    return d ? std::optional<QDate>(d->date()) : std::nullopt;
}

// A date field's value as it is stored: the day, or null.
inline Value DateOrNull(const std::optional<QDate>& d)
{
    return d ? Value(DateTime::fromDate(*d)) : Value();
}

// Writes one row of a patient's history table (column id the counter,
// pat_id the patient): a new row when isAdd or when the row id of the patient
// is gone, else that row; fill sets the columns. Answers the row's id.
// Throws dao::Error.
qint32 WriteHistoryRow(dao::Database& db, const QString& table, qint32 patId, qint32 id, bool isAdd,
    const std::function<void(dao::Recordset&)>& fill);

} // namespace tvn::masters
