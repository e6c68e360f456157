/*
 * Defines the log category and turns a caught exception into log text, recognising a database
 * error by its dynamic type.
 */
#include "db/Log.h"

#include "platform/dao/Error.h"

namespace tvn::db {

Q_LOGGING_CATEGORY(lcDb, "tvn.db")

QString failureText(const std::exception& e)
{
    if (const auto* dbError = dynamic_cast<const dao::Error*>(&e))
        return QString::number(dbError->number()) + QStringLiteral(": ") + dbError->description();
    return QString::fromUtf8(e.what());
}

} // namespace tvn::db
