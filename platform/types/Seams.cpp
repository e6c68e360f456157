#include "platform/types/Seams.h"

#include <vector>

namespace tvn {

namespace {
// A function, not a namespace-scope vector: the registrations run while
// the statics of other files are set up, in no set order.
std::vector<void (*)()>& resets()
{
    static std::vector<void (*)()> list;
    return list;
}
}

SeamReset::SeamReset(void (*reset)())
{
    resets().push_back(reset);
}

void resetSeamsForTests()
{
    for (void (*reset)() : resets())
        reset();
}

} // namespace tvn
