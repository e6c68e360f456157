/*
 * Holds the single definition of the logging category declared in the header.
 */
#include "masters/Log.h"

namespace tvn::masters {

Q_LOGGING_CATEGORY(lcMasters, "tvn.masters")

} // namespace tvn::masters
