#include "app/Log.h"

namespace tvn::app {

Q_LOGGING_CATEGORY(lcApp, "tvn.app")

} // namespace tvn::app
