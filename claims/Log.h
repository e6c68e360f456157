#pragma once

#include <QLoggingCategory>

namespace tvn::claims {

// Failures this layer passes over without a message box are written here
// ("tvn.claims"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcClaims)

} // namespace tvn::claims
