#pragma once

#include "platform/report/Units.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::report {

enum Orientation { OrientPortrait = 1, OrientLandscape = 2 };
enum PaperSize { PaperA4 = 9, PaperUser = 256 };

// The printer of a design: which printer, the paper and the range of pages
// to print. Numbers as the designs set them (orientation 1/2, paper 9/256).
struct Printer {
    QString deviceName; // empty: the system's default printer
    int orientation = OrientPortrait;
    int paperSize = PaperA4;
    double paperWidth = kA4Width; // twips, with PaperUser
    double paperHeight = kA4Height; // twips, with PaperUser
    int fromPage = 0; // print range, 1-based; 0 = from the first
    int toPage = 0; // 0 = to the last

    // The page laid out, in twips: A4 for code 9 (and any other code),
    // paperWidth x paperHeight for code 256; landscape turns the paper so
    // that its long side lies across, portrait leaves it as it is.
    QSizeF pageSize() const;
};

// The names of the printers installed on this computer, as the installed
// query answers (InstallSystemPrinters in SystemPrinter.h asks the system);
// none while no query is installed.
QStringList installedPrinters();
// Installs the query behind installedPrinters() (nullptr: none).
using PrinterQuery = QStringList (*)();
void setPrinterQuery(PrinterQuery query);
// Tests replace the list of installed printers (nullopt: ask the query).
void setInstalledPrintersForTests(std::optional<QStringList> names);

} // namespace tvn::report
