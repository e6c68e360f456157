/*
 * Defines the logging category that the claims code writes to.
 */
#include "claims/Log.h"

namespace tvn::claims {

// No level is given, so debug output is on unless rules disable it.
Q_LOGGING_CATEGORY(lcClaims, "tvn.claims")

} // namespace tvn::claims
