/*
 * Passes field formatting to vbFormat() unchanged; TextBox::setValue() gets its text here.
 */
#include "platform/report/Format.h"

#include "platform/types/VbFormat.h"

namespace tvn::report {

QString formatValue(const tvn::Value& value, const QString& format)
{
    return tvn::vbFormat(value, format);
}

} // namespace tvn::report
