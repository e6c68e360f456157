#pragma once

#include "platform/types/Value.h"

#include <QString>

namespace tvn::report {

// The text a field shows for its value: VB's Format (tvn::vbFormat) with the
// field's output format ("#,##0", "yyyy/mm/dd", the era tokens
// "gggee年mm月dd日" ...); without one the value's own text. Null shows as the
// empty text (or a number format's fourth section).
QString formatValue(const tvn::Value& value, const QString& format);

} // namespace tvn::report
