/*
 * Holds the single definition of the logging category that Log.h declares.
 */
#include "schedule/Log.h"

namespace tvn::schedule {

Q_LOGGING_CATEGORY(lcSchedule, "tvn.schedule")

} // namespace tvn::schedule
