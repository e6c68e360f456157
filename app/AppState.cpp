#include "app/AppState.h"

#include <cstdio>
#include <cstdlib>

namespace tvn::app {

QString UpdateStatusText;

namespace {
    std::function<void()> g_ender;
}

void EndProgram()
{
    if (g_ender) {
        g_ender();
        return;
    }
    // Nothing of the program is left half-written by ending here: the
    // database keeps its journal and the settings file is replaced by rename.
    std::fflush(nullptr);
    std::_Exit(0);
}

void setProgramEnderForTests(std::function<void()> ender) { g_ender = std::move(ender); }

} // namespace tvn::app
