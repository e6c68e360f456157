/*
 * Stores a text box's value and formats its shown text once, then.
 */
#include "platform/report/Controls.h"

#include "platform/report/Format.h"

namespace tvn::report {

void TextBox::setValue(const tvn::Value& v)
{
    value = v;
    text = formatValue(v, outputFormat);
}

} // namespace tvn::report
