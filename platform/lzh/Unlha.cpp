/*
 * Reports the archiver's version as a constant.
 */
#include "platform/lzh/Unlha.h"

namespace tvn::lzh {

int GetUnlhaVersion()
{
    // Version 1.00, times 100.
    return 100;
}

} // namespace tvn::lzh
