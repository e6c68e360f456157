#pragma once

#include "platform/report/Report.h"

#include <QString>

namespace tvn {

// The empty A4 portrait page container. A batch print runs it once, clears
// its pages, appends the pages of the documents it runs and shows or prints
// it as one job. Without a printer driver the pages still lay out and
// preview on A4.
class acrA4_Base : public tvn::report::Report {
public:
    acrA4_Base();

protected:
    // The container of the other orientation (acrA4_Base_Yoko).
    acrA4_Base(const QString& name, bool landscape);

    // Error 5007 (no printer driver) sets the printer-error mark and keeps
    // the engine's error display back; any other error clears the mark and
    // is displayed.
    void error(int number, const QString& description, bool& cancelDisplay) override;
    // Adjusts the fonts and sets the printer up: A4 (paper code 9) in the
    // container's orientation, or, after a missing driver, no printer and
    // paper of A4's size in that orientation (code 256, 11905.512 x
    // 16837.795 twips portrait).
    void reportStart() override;

    // Empty, or "ドライバーがないよ" after the engine reported no printer driver.
    const QString& printerErrorMark() const { return printerErrorMark_; }

private:
    bool landscape_ = false;
    QString printerErrorMark_;
};

} // namespace tvn
