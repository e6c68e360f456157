/*
 * Defines the logging category the import code shares.
 */
#include "import/Log.h"

namespace tvn::import {

// Without a level argument, debug messages start enabled.
Q_LOGGING_CATEGORY(lcImport, "tvn.import")

} // namespace tvn::import
