/*
 * Keeps two maps for the whole process, keyed by screen: how to open it, and an optional test of
 * which requests it takes. Adding and removing treat both maps together, so a test never stays
 * behind without its opener, and a screen with an opener but no test takes every request. Opening
 * does not consult the test, so a caller that cares asks has with the request first.
 */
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
std::map<Screen, ScreenOffer>& offers()
{
    static std::map<Screen, ScreenOffer> map;
    return map;
}
const SeamReset resetOpeners([] {
    openers().clear();
    offers().clear();
});
}

void ScreenRegistry::add(Screen screen, ScreenOpener opener, ScreenOffer offer)
{
    // Goes first, so that replacing an opener without giving an offer does not leave the previous
    // offer filtering requests for the new one.
    offers().erase(screen);
    if (opener) {
        openers()[screen] = std::move(opener);
        if (offer)
            offers()[screen] = std::move(offer);
    } else {
        openers().erase(screen);
    }
}

void ScreenRegistry::remove(Screen screen)
{
    openers().erase(screen);
    offers().erase(screen);
}

bool ScreenRegistry::has(Screen screen)
{
    return openers().count(screen) != 0;
}

bool ScreenRegistry::has(Screen screen, const ScreenRequest& request)
{
    if (!has(screen))
        return false;
    const auto it = offers().find(screen);
    return it == offers().end() || it->second(request);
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
    offers().clear();
}

} // namespace tvn::app
