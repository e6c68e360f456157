/*
 * Runs a page design and turns each way it can fail into -1 with a message.
 */
#include "db/PageDesignRun.h"

#include "db/DbSession.h"

namespace tvn::db {

int RunPageDesign(const std::function<PageDesignOutcome()>& run, const QString& failure, QString* fault)
{
    try {
        const PageDesignOutcome outcome = run();
        // A recorded fault fails the run even when ok is true.
        if (outcome.ok && outcome.fault.isEmpty())
            return outcome.pages;
        if (fault)
            *fault = outcome.fault.isEmpty() ? failure : outcome.fault;
    } catch (const std::exception& e) {
        if (fault)
            *fault = DbFaultOf(e).message;
    }
    return -1;
}

} // namespace tvn::db
