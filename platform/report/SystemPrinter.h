#pragma once

#include "platform/report/Printer.h"

#include "platform/report/Page.h"

#include <QString>

namespace tvn::report {

// The printers of this computer through Qt Print Support. Print Support
// brings Qt Widgets with it, so it stays out of the page designs: they only
// see installedPrinters().

// Makes installedPrinters() ask the system for its printers. The program
// calls it once at start.
void InstallSystemPrinters();

// Prints pages on a printer (the default one when deviceName is empty),
// each page on paper of its own size, within the printer's page range.
// False with a message in error when it could not print.
bool printPages(const Pages& pages, const Printer& printer, const QString& jobName, QString* error = nullptr);

} // namespace tvn::report
