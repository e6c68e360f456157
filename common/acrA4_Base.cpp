/*
 * Sets up the printer for an A4 report and passes finished pages on through two sinks. error and
 * reportStart share printerErrorMark_: a missing driver sets it, and the next start reads it to
 * choose between a real A4 printer and plain paper of A4 size, then clears it.
 */
#include "common/acrA4_Base.h"

#include "common/ReportHelpersPrint.h"
#include "platform/report/Units.h"

namespace tvn {

acrA4_Base::acrA4_Base()
    : acrA4_Base(QStringLiteral("acrA4_Base"), false)
{
}

acrA4_Base::acrA4_Base(const QString& name, bool landscape)
    : landscape_(landscape)
{
    documentName = name;
}

void acrA4_Base::error(int number, const QString&, bool& cancelDisplay)
{
    if (number == tvn::report::kErrNoPrinterDriver) {
        printerErrorMark_ = QStringLiteral("ドライバーがないよ");
        cancelDisplay = true;
    } else {
        printerErrorMark_.clear();
    }
}

void acrA4_Base::keepRunFault(QString& fault, int number, const QString& description, bool& cancelDisplay)
{
    // The qualified call bypasses overrides, so a derived error that calls keepRunFault does not
    // end up calling itself.
    acrA4_Base::error(number, description, cancelDisplay);
    if (!cancelDisplay) {
        if (fault.isEmpty())
            fault = description.isEmpty() ? QStringLiteral("エラー %1").arg(number) : description;
        cancelDisplay = true;
    }
}

void acrA4_Base::reportStart()
{
    using namespace tvn::report;
    AdjustReportFontSize(*this);
    if (printerErrorMark_.isEmpty()) {
        printer().orientation = landscape_ ? OrientLandscape : OrientPortrait;
        printer().paperSize = PaperA4;
    } else {
        printer().deviceName.clear();
        printer().paperSize = PaperUser;
        // Landscape swaps the two sides, as a user-defined size is given here without an
        // orientation.
        printer().paperWidth = landscape_ ? kA4Height : kA4Width;
        printer().paperHeight = landscape_ ? kA4Width : kA4Height;
        printerErrorMark_.clear();
    }
}

void ContainerPageSink::addPage(report::Page&& page)
{
    container_.pages().add(std::move(page));
}

void DuePagesSink::addPage(report::Page&& page)
{
    // due_ is asked again for each page: with 0 due and 0 handed on, a blank page is dropped; with
    // 2 due and 1 handed on, the page passes.
    if (due_() > handed_) {
        ++handed_;
        sink_.addPage(std::move(page));
    }
}

} // namespace tvn
