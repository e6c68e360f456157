/*
 * Holds the single definition of the category the header only declares.
 */
#include "platform/win/Log.h"

namespace tvn::win {

Q_LOGGING_CATEGORY(lcWin, "tvn.win")

} // namespace tvn::win
