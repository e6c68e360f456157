/*
 * Defines the logging category that filter rules address as "tvn.report".
 */
#include "platform/report/Log.h"

namespace tvn::report {

Q_LOGGING_CATEGORY(lcReport, "tvn.report")

} // namespace tvn::report
