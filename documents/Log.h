#pragma once

#include <QLoggingCategory>

namespace tvn::documents {

// Failures this layer passes over without a message box are written here
// ("tvn.documents"), so they can be seen with QT_LOGGING_RULES when someone looks.
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)

} // namespace tvn::documents
