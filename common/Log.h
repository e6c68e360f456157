#pragma once

#include <QLoggingCategory>

namespace tvn {

// Failures this layer passes over without a message box are written here
// ("tvn.common"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcCommon)

} // namespace tvn
