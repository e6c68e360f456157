/*
 * Holds the single definition of the logging category that Log.h declares.
 */
#include "platform/lzh/Log.h"

namespace tvn::lzh {

Q_LOGGING_CATEGORY(lcLzh, "tvn.lzh")

} // namespace tvn::lzh
