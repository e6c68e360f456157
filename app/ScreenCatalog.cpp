// The screens of the other subsystems that the menus, the first-start checks
// and the settings screen open. A subsystem's screen joins the program by an
// opener here; until then its menu buttons stay disabled.
//
// An opener shows its screen with the request's values (FirstBoot, Mode,
// CSVMode before ReportType, ...), modally when request.modal is set, and
// makes the screen show request.returnTo again when it closes. Example:
//
//   ScreenRegistry::add(Screen::SelectPat, [](const ScreenRequest& r) -> QWidget* {
//       auto* w = new masters::frmSelectPat;
//       w->setFormToReturn(r.returnTo);
//       w->show();
//       return w;
//   });
#include "app/ProgramUi.h"
#include "app/ScreenRegistry.h"

namespace tvn::app {

void RegisterScreens()
{
}

} // namespace tvn::app
