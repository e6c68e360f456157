#pragma once

#include <QLoggingCategory>

namespace tvn::app {

// Failures this layer passes over without a message box are written here
// ("tvn.app"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace tvn::app
