#pragma once

#include "platform/report/Printer.h"

#include "platform/report/Page.h"

#include <QString>
#include <memory>

namespace tvn::report {

class Report;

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

// Prints pages as they come (Report::run(sink)), each at once and then
// dropped, within the printer's page range.
class PrinterPageWriter : public PageSink {
public:
    PrinterPageWriter(const Printer& printer, const QString& jobName);
    ~PrinterPageWriter() override;
    PrinterPageWriter(const PrinterPageWriter&) = delete;
    PrinterPageWriter& operator=(const PrinterPageWriter&) = delete;
    void addPage(Page&& page) override;
    // False with a message in error when it could not print.
    bool finish(QString* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Lays out a design and prints its pages one at a time (a print that is not
// shown in a preview): memory stays flat in the number of pages.
bool printReport(Report& report, const QString& jobName, QString* error = nullptr);

} // namespace tvn::report
