/*
 * Prints laid-out pages on a system printer and supplies the names of the installed ones.
 * printPages() checks the printers, the page range and the device before it starts the job, then
 * paints each page through paintPage() with the painter scaled to twips. A failure returns false,
 * with its message in error unless that is null.
 */
#include "platform/report/SystemPrinter.h"

#include "platform/report/Page.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace tvn::report {

void InstallSystemPrinters()
{
    setPrinterQuery([] { return QPrinterInfo::availablePrinterNames(); });
}

bool printPages(const Pages& pages, const Printer& settings, const QString& jobName, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (installedPrinters().isEmpty())
        return fail(QStringLiteral("プリンタがインストールされていません。"));
    // Pages count from 1, and toPage 0 means up to the end: 3 to 10 of 5 pages prints 3 to 5,
    // while starting at 6 fails.
    const int first = std::max(1, settings.fromPage);
    const int last = settings.toPage > 0 ? std::min(settings.toPage, pages.count()) : pages.count();
    if (first > last)
        return fail(QStringLiteral("印刷するページがありません。"));

    QPrinter printer(QPrinter::HighResolution);
    if (!settings.deviceName.isEmpty())
        printer.setPrinterName(settings.deviceName);
    if (!printer.isValid())
        return fail(QStringLiteral("プリンタ「%1」が見つかりません。").arg(settings.deviceName));
    printer.setDocName(jobName);
    printer.setFullPage(true);

    // The first page's paper must be set before begin(), a later one's before the newPage() that
    // opens it.
    printer.setPageLayout(pageLayoutOf(pages[first - 1]));
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("印刷を開始できませんでした。"));
    for (int i = first; i <= last; ++i) {
        const Page& page = pages[i - 1];
        if (i > first) {
            printer.setPageLayout(pageLayoutOf(page));
            if (!printer.newPage()) {
                painter.end();
                return fail(QStringLiteral("印刷を続けられませんでした。"));
            }
        }
        painter.save();
        painter.scale(printer.resolution() / kTwipsPerInch, printer.resolution() / kTwipsPerInch);
        paintPage(page, painter);
        painter.restore();
    }
    if (!painter.end())
        return fail(QStringLiteral("印刷を完了できませんでした。"));
    return true;
}

} // namespace tvn::report
