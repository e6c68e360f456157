/*
 * Defines the logging category that Log.h declares for this layer.
 */
#include "platform/dao/Log.h"

namespace tvn::dao {

Q_LOGGING_CATEGORY(lcDao, "tvn.dao")

} // namespace tvn::dao
