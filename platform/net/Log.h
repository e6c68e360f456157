#pragma once

#include <QLoggingCategory>

namespace tvn::net {

// Failures this layer passes over without a message box are written here
// ("tvn.net"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcNet)

} // namespace tvn::net
