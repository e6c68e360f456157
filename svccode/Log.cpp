/*
 * Defines the logging category under which this layer writes its warnings.
 */
#include "svccode/Log.h"

namespace tvn::svccode {

Q_LOGGING_CATEGORY(lcSvcCode, "tvn.svccode")

} // namespace tvn::svccode
