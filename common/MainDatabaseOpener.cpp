#include "common/MainDatabaseOpener.h"

#include "common/Log.h"

namespace tvn {

namespace {
// Not a test seam: installed once at load time, never reset.
MainDatabaseOpener& installedOpener()
{
    static MainDatabaseOpener opener = nullptr;
    return opener;
}
} // namespace

void setMainDatabaseOpener(MainDatabaseOpener opener)
{
    installedOpener() = opener;
}

dao::DatabasePtr OpenMainDatabaseForScreens()
{
    if (!installedOpener()) {
        qCWarning(lcCommon) << "no routine to open the main database is installed";
        return nullptr;
    }
    return installedOpener()();
}

} // namespace tvn
