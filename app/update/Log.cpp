/*
 * Defines the log category that the update code writes to.
 */
#include "app/update/Log.h"

namespace tvn::app {

Q_LOGGING_CATEGORY(lcUpdate, "tvn.app.update")

} // namespace tvn::app
