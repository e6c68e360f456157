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

struct PrinterPageWriter::Impl {
    Printer settings;
    QString jobName;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    int seen = 0; // pages handed in
    int printed = 0;
    QString failure;
};

PrinterPageWriter::PrinterPageWriter(const Printer& printer, const QString& jobName)
    : d_(std::make_unique<Impl>())
{
    d_->settings = printer;
    d_->jobName = jobName;
    if (installedPrinters().isEmpty())
        d_->failure = QStringLiteral("プリンタがインストールされていません。");
}

PrinterPageWriter::~PrinterPageWriter()
{
    if (d_->painter.isActive())
        d_->painter.end();
}

void PrinterPageWriter::addPage(Page&& page)
{
    const int number = ++d_->seen;
    if (!d_->failure.isEmpty() || number < std::max(1, d_->settings.fromPage)
        || (d_->settings.toPage > 0 && number > d_->settings.toPage))
        return;
    if (!d_->printer) {
        d_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!d_->settings.deviceName.isEmpty())
            d_->printer->setPrinterName(d_->settings.deviceName);
        if (!d_->printer->isValid()) {
            d_->failure = QStringLiteral("プリンタ「%1」が見つかりません。").arg(d_->settings.deviceName);
            return;
        }
        d_->printer->setDocName(d_->jobName);
        d_->printer->setFullPage(true);
        d_->printer->setPageLayout(pageLayoutOf(page));
        if (!d_->painter.begin(d_->printer.get())) {
            d_->failure = QStringLiteral("印刷を開始できませんでした。");
            return;
        }
    } else {
        d_->printer->setPageLayout(pageLayoutOf(page));
        if (!d_->printer->newPage()) {
            d_->failure = QStringLiteral("印刷を続けられませんでした。");
            return;
        }
    }
    const double scale = d_->printer->resolution() / kTwipsPerInch;
    d_->painter.save();
    d_->painter.scale(scale, scale);
    paintPage(page, d_->painter);
    d_->painter.restore();
    ++d_->printed;
}

bool PrinterPageWriter::finish(QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!d_->failure.isEmpty())
        return fail(d_->failure);
    if (d_->printed == 0)
        return fail(QStringLiteral("印刷するページがありません。"));
    if (!d_->painter.end())
        return fail(QStringLiteral("印刷を完了できませんでした。"));
    return true;
}

bool printReport(Report& report, const QString& jobName, QString* error)
{
    PrinterPageWriter writer(report.printer(), jobName);
    if (!report.run(writer)) {
        if (error)
            *error = QStringLiteral("帳票を作成できませんでした。");
        return false;
    }
    return writer.finish(error);
}

} // namespace tvn::report
