#pragma once

namespace tvn::app {

// Installs what the program's layers reach through seams: the message-box
// and file-dialog services, the system's printers for the page designs, the
// message box of the page designs' errors, the
// settings screen for the database error box, the settings screen's hooks,
// the beep and the wait cursor. (The ender of the program context leaves the
// process unless a test replaced it.) A write past the session's limit of
// file sizes then fails and is told instead of ending the process.
void InstallProgramServices();

// The screens of other subsystems that the menus open (ScreenCatalog.cpp of
// the program); tests register their own.
void RegisterScreens();

} // namespace tvn::app
