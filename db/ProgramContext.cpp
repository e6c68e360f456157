#include "db/ProgramContext.h"

#include "platform/types/Seams.h"

#include <cstdio>
#include <cstdlib>

namespace tvn::db {

namespace {
// A test starts without an ender: the program's would end the test's
// process, which ctest could take for a passed test.
const SeamReset resetContext([] {
    programContext() = ProgramContext();
    programContext().ender = nullptr;
});
}

void LeaveProcess()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

ProgramContext& programContext()
{
    static ProgramContext context;
    return context;
}

void EndProgram()
{
    ProgramContext& c = programContext();
    ++c.endRequests;
    if (c.ender)
        c.ender();
}

} // namespace tvn::db
