/*
 * Passes its document name and the landscape flag to the base.
 */
#include "common/acrA4_Base_Yoko.h"

namespace tvn {

acrA4_Base_Yoko::acrA4_Base_Yoko()
    : acrA4_Base(QStringLiteral("acrA4_Base_Yoko"), true)
{
}

} // namespace tvn
