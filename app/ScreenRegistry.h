#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tvn::app {

// The screens of other subsystems that the menus, the first-start checks and
// the settings screen open. A menu button whose screen has no opener is
// disabled; a subsystem plugs its screen in by adding an opener
// (ScreenCatalog.cpp of the program does it at start), without touching the
// menus.
enum class Screen {
    PvdMaster, // frmPvdMaster: provider-office master (first start: FirstBoot, SetMode 1)
    InsrMaster, // frmInsrMaster: insurer master (FirstBoot)
    PatMaster, // frmPatMaster: patient master (first start: FirstBoot and IsNewPat)
    SelectPat, // frmSelectPat: patient list
    PvdList, // frmPvdList: provider-office list
    SelectPat4CP, // frmSelectPat4CP.OpenForm(Mode): the schedule's patient chooser, "CP" or "RESULT"
    FixResult, // frmFixResult: results fixing
    SelectReportPat, // frmSelectReportPat: print and output hub (CSVMode, ReportType, FormToReturn)
    SelectPat4Report, // frmSelectPat4Report: document patient chooser (ReportType, FormToReturn)
    TavennaV3Import, // frmTavennaV3Import: import of the earlier version's data
};

// What the opener is asked for. The fields a screen does not take are left
// at their defaults.
struct ScreenRequest {
    // The window that opens the screen (a menu), hidden while the screen is
    // in front. The opened screen shows it again when it closes, as its
    // FormToReturn/RetForm; a screen that returns to a fixed window (the
    // patient list to the main menu) may ignore it. nullptr at first start.
    QWidget* returnTo = nullptr;
    bool modal = false; // show modally and return when the screen has closed
    bool FirstBoot = false; // the master screens offered at first start
    bool IsNewPat = false; // frmPatMaster: start with a new patient
    int SetMode = 0; // frmPvdMaster: SetMode (1 at first start)
    QString Mode; // frmSelectPat4CP.OpenForm: "CP" or "RESULT"
    bool CSVMode = false; // frmSelectReportPat: set before ReportType
    int ReportType = 0; // frmSelectReportPat / frmSelectPat4Report
};

// Opens the screen and returns its window (for a modal screen, once it has
// closed: the window or nullptr). A modeless screen must show returnTo
// again when it closes. Returning nullptr for a modeless screen means it did
// not open: the caller shows itself again.
using ScreenOpener = std::function<QWidget*(const ScreenRequest& request)>;
// Whether the screen serves a request (the document chooser serves the
// documents whose editors exist). An empty one serves every request.
using ScreenOffer = std::function<bool(const ScreenRequest& request)>;

class ScreenRegistry {
public:
    // Adds or replaces the opener of a screen and what it offers; an empty
    // opener removes it.
    static void add(Screen screen, ScreenOpener opener, ScreenOffer offers = {});
    static void remove(Screen screen);
    static bool has(Screen screen);
    // Whether the screen has an opener that serves the request.
    static bool has(Screen screen, const ScreenRequest& request);
    // Opens the screen; nullptr (and nothing opened) when it has no opener.
    static QWidget* open(Screen screen, const ScreenRequest& request);
    // Removes every opener (tests).
    static void clear();
};

} // namespace tvn::app
