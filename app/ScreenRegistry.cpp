#include "app/ScreenRegistry.h"

#include "platform/types/Seams.h"

#include <map>

namespace tvn::app {

namespace {
std::map<Screen, ScreenOpener>& openers()
{
    static std::map<Screen, ScreenOpener> map;
    return map;
}
const SeamReset resetOpeners([] { openers().clear(); });
}

void ScreenRegistry::add(Screen screen, ScreenOpener opener)
{
    if (opener)
        openers()[screen] = std::move(opener);
    else
        openers().erase(screen);
}

void ScreenRegistry::remove(Screen screen)
{
    openers().erase(screen);
}

bool ScreenRegistry::has(Screen screen)
{
    return openers().count(screen) != 0;
}

QWidget* ScreenRegistry::open(Screen screen, const ScreenRequest& request)
{
    const auto it = openers().find(screen);
    if (it == openers().end())
        return nullptr;
    // A copy: the opener may replace registrations while it runs.
    const ScreenOpener opener = it->second;
    return opener(request);
}

void ScreenRegistry::clear()
{
    openers().clear();
}

} // namespace tvn::app
