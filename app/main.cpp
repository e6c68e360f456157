/*
 * Installs the program's services and screens before loading the main menu; when Load returns
 * false, the process ends with code 0.
 */
#include "app/ProgramUi.h"
#include "app/frmMainMenu.h"
#include "platform/win/WindowsHabitsUi.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tvn::win::installWindowsHabits(&app);
    tvn::app::InstallProgramServices();
    tvn::app::RegisterScreens();

    tvn::app::frmMainMenu menu;
    if (!menu.Load())
        return 0;
    menu.show();
    return app.exec();
}
