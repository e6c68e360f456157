#pragma once

#include <QLoggingCategory>

namespace tvn::svccode {

// Failures this layer passes over without a message box are written here
// ("tvn.svccode"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcSvcCode)

} // namespace tvn::svccode
