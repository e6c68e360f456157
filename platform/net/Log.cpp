/*
 * Holds the one definition of lcNet that users of its declaration link against.
 */
#include "platform/net/Log.h"

namespace tvn::net {

Q_LOGGING_CATEGORY(lcNet, "tvn.net")

} // namespace tvn::net
