#pragma once

#include "platform/types/Value.h"

#include <QDate>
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

} // namespace tvn::masters
