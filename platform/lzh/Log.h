#pragma once

#include <QLoggingCategory>

namespace tvn::lzh {

// Failures this layer passes over without a message box are written here
// ("tvn.lzh"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcLzh)

} // namespace tvn::lzh
