/*
 * Defines the logging category declared in the header, exactly once.
 */
#include "documents/Log.h"

namespace tvn::documents {

Q_LOGGING_CATEGORY(lcDocuments, "tvn.documents")

} // namespace tvn::documents
