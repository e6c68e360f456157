#include "app/ProgramUi.h"

#include "app/MenuFormUi.h"
#include "app/PicturesUi.h"
#include "app/ScreenRegistry.h"
#include "app/frmMainMenu.h"
#include "app/frmOtherMenu.h"
#include "app/frmSplash.h"
#include "common/WindowUi.h"
#include "common/frmDialog.h"
#include "db/Backup.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/frmSetting.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/SystemPrinter.h"
#include "platform/win/FileDialogUi.h"
#include "platform/win/MsgBoxUi.h"

#include <QApplication>
#include <signal.h>

namespace tvn::app {

namespace {
// Nothing to do: the write that raised the signal fails with EFBIG.
void onFileSizeLimit(int) { }
}

void InstallProgramServices()
{
    // A write past the session's limit of file sizes (ulimit -f) raises
    // SIGXFSZ, whose default ends the program without a word. Caught, the
    // write fails with EFBIG, the database keeps its journal and stays
    // whole, and the failure is told like any other. A handler rather than
    // SIG_IGN, so that the programs this one starts get the default back.
    struct sigaction sa { };
    sa.sa_handler = onFileSizeLimit;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &sa, nullptr);

    static win::WidgetMessageService messages;
    static win::WidgetFileDialogService dialogs;
    win::setMessageService(&messages);
    win::setFileDialogService(&dialogs);
    frmDialog::installAsListDialog();
    report::InstallSystemPrinters();
    // A page design's error that the design does not take on itself is shown.
    report::installErrorMessageBox();

    QFont font = QApplication::font();
    font.setFamilies(ScreenFontFamilies());
    QApplication::setFont(font);

    db::programContext().beep = [] { QApplication::beep(); };
    db::setWaitCursorHandler([](bool busy) {
        if (busy)
            HourglassPointer();
        else
            DefaultPointer();
    });

    // The database error box offers the settings screen, shown modally with
    // the main menu as the window to return to.
    db::setSettingsScreenOpener([] {
        auto* screen = new db::frmSetting;
        screen->setRetForm(frmMainMenu::instance());
        screen->exec();
    });

    db::frmSetting::Hooks hooks;
    hooks.startUp = &StartUpApp;
    hooks.mainMenu = [] { return static_cast<QWidget*>(frmMainMenu::instance()); };
    hooks.otherMenu = [] { return static_cast<QWidget*>(frmOtherMenu::instance()); };
    hooks.importAvailable = [] { return ScreenRegistry::has(Screen::TavennaV3Import); };
    hooks.openImport = [](QWidget* owner) {
        ScreenRequest r;
        r.returnTo = owner;
        r.modal = true;
        ScreenRegistry::open(Screen::TavennaV3Import, r);
    };
    db::frmSetting::setHooks(std::move(hooks));
}

} // namespace tvn::app
