#include "common/Log.h"

namespace tvn {

Q_LOGGING_CATEGORY(lcCommon, "tvn.common")

} // namespace tvn
