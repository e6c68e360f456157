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
#include "claimout/NibWork.h"
#include "claimout/frmSelectReportPat.h"
#include "claims/StatementWork.h"
#include "claims/frmFixResult.h"
#include "documents/frmSelectPat4Report.h"
#include "import/frmTavennaV3Import.h"
#include "masters/frmInsrMaster.h"
#include "masters/frmPatMaster.h"
#include "masters/frmPvdList.h"
#include "masters/frmPvdMaster.h"
#include "masters/frmSelectPat.h"
#include "medical/ReceiptOffer.h"
#include "schedule/frmSelectPat4CP.h"

namespace tvn::app {

namespace {
// Shows a screen that deletes itself on closing, modally when asked.
QWidget* showAsRequested(QDialog* w, const ScreenRequest& r)
{
    if (r.modal) {
        w->exec();
        return nullptr;
    }
    w->show();
    return w;
}
}

void RegisterScreens()
{
    // The fixing screen's print path fills the claim output's statement
    // work tables.
    claims::SetStatementWorkFiller(&claimout::ConvNPB2R_NIB);
    // The upgrade that brought the medical receipts offers to build those
    // that older statements lack.
    medical::InstallReceiptOffer();
    ScreenRegistry::add(Screen::PvdMaster, [](const ScreenRequest& r) -> QWidget* {
        // Only the first-start offer opens the office master from here.
        masters::frmPvdMaster w(r.returnTo);
        w.setFirstBoot(r.FirstBoot);
        w.SetMode(r.SetMode);
        w.exec();
        return nullptr;
    });
    ScreenRegistry::add(Screen::PvdList, [](const ScreenRequest& r) -> QWidget* {
        auto* w = new masters::frmPvdList;
        w->setFormToReturn(r.returnTo);
        return showAsRequested(w, r);
    });
    ScreenRegistry::add(Screen::SelectPat, [](const ScreenRequest& r) -> QWidget* {
        // The chooser is loaded once; it shows the main menu again whenever
        // it unloads.
        auto* w = masters::frmSelectPat::instance();
        w->setFormToReturn(r.returnTo);
        return showAsRequested(w, r);
    });
    ScreenRegistry::add(Screen::PatMaster, [](const ScreenRequest& r) -> QWidget* {
        auto* w = new masters::frmPatMaster;
        w->setFirstBoot(r.FirstBoot);
        if (r.IsNewPat)
            w->setIsNewPat(true);
        // The master always returns to the patient chooser, searched again.
        QObject::connect(w, &masters::frmPatMaster::closedToChooser, [returnTo = r.returnTo] {
            masters::frmSelectPat* chooser = masters::frmSelectPat::instance();
            if (returnTo)
                chooser->setFormToReturn(returnTo);
            chooser->show();
            chooser->cmdSearch_Click();
        });
        return showAsRequested(w, r);
    });
    ScreenRegistry::add(Screen::SelectReportPat, [](const ScreenRequest& r) -> QWidget* {
        // One shared hub: the menu sets its mode, its report type and the
        // window to return to, in that order.
        auto* w = claimout::frmSelectReportPat::instance();
        w->setCSVMode(r.CSVMode);
        w->setReportType(r.ReportType);
        w->setFormToReturn(r.returnTo);
        return showAsRequested(w, r);
    });
    ScreenRegistry::add(Screen::InsrMaster, [](const ScreenRequest& r) -> QWidget* {
        auto* w = new masters::frmInsrMaster;
        w->setFirstBoot(r.FirstBoot);
        w->setFormToReturn(r.returnTo);
        return showAsRequested(w, r);
    });
    ScreenRegistry::add(Screen::SelectPat4CP, [](const ScreenRequest& r) -> QWidget* {
        auto* w = new schedule::frmSelectPat4CP;
        w->setFormToReturn(r.returnTo);
        w->OpenForm(r.Mode);
        return w;
    });
    ScreenRegistry::add(
        Screen::SelectPat4Report,
        [](const ScreenRequest& r) -> QWidget* {
            // One shared chooser: the menu sets the document type and the
            // window to return to.
            auto* w = documents::frmSelectPat4Report::instance();
            w->setReportType(r.ReportType);
            w->setFormToReturn(r.returnTo);
            return showAsRequested(w, r);
        },
        [](const ScreenRequest& r) { return documents::HasDocumentEditor(r.ReportType); });
    ScreenRegistry::add(Screen::FixResult, [](const ScreenRequest& r) -> QWidget* {
        auto* w = new claims::frmFixResult;
        w->setFormToReturn(r.returnTo);
        return showAsRequested(w, r);
    });
    // The settings screen shows the import modally over itself.
    ScreenRegistry::add(Screen::TavennaV3Import, [](const ScreenRequest& r) -> QWidget* {
        import::ShowImportScreen(r.returnTo);
        return nullptr;
    });
}

} // namespace tvn::app
