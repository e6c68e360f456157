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

QString screenName(Screen screen)
{
    switch (screen) {
    case Screen::PvdMaster:
        return QStringLiteral("frmPvdMaster");
    case Screen::InsrMaster:
        return QStringLiteral("frmInsrMaster");
    case Screen::PatMaster:
        return QStringLiteral("frmPatMaster");
    case Screen::SelectPat:
        return QStringLiteral("frmSelectPat");
    case Screen::PvdList:
        return QStringLiteral("frmPvdList");
    case Screen::SelectPat4CP:
        return QStringLiteral("frmSelectPat4CP");
    case Screen::FixResult:
        return QStringLiteral("frmFixResult");
    case Screen::SelectReportPat:
        return QStringLiteral("frmSelectReportPat");
    case Screen::SelectPat4Report:
        return QStringLiteral("frmSelectPat4Report");
    case Screen::TavennaV3Import:
        return QStringLiteral("frmTavennaV3Import");
    }
    return {};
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
