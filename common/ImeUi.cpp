/*
 * Turns the open flag into the matching input-method mode and applies it.
 */
#include "common/ImeUi.h"

#include "platform/controls/InputMethod.h"

namespace tvn {

int SetIMEOpen(QWidget* window, bool open)
{
    controls::setImeMode(window, open ? controls::ImeMode::Open : controls::ImeMode::Closed);
    return 0;
}

} // namespace tvn
