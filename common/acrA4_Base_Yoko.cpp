#include "common/acrA4_Base_Yoko.h"

#include "common/ReportHelpersPrint.h"
#include "platform/report/Units.h"

namespace tvn {

acrA4_Base_Yoko::acrA4_Base_Yoko()
{
    documentName = QStringLiteral("acrA4_Base_Yoko");
}

void acrA4_Base_Yoko::error(int number, const QString&, bool& cancelDisplay)
{
    if (number == tvn::report::kErrNoPrinterDriver) {
        printerErrorMark_ = QStringLiteral("ドライバーがないよ");
        cancelDisplay = true;
    } else {
        printerErrorMark_.clear();
    }
}

void acrA4_Base_Yoko::reportStart()
{
    using namespace tvn::report;
    AdjustReportFontSize(*this);
    if (printerErrorMark_.isEmpty()) {
        printer().orientation = OrientLandscape;
        printer().paperSize = PaperA4;
    } else {
        printer().deviceName.clear();
        printer().paperSize = PaperUser;
        printer().paperWidth = kA4Height;
        printer().paperHeight = kA4Width;
        printerErrorMark_.clear();
    }
}

} // namespace tvn
