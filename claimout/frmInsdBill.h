#pragma once

#include "claimout/InsdBill.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tvn::controls {
class ImDate;
}

namespace tvn::claimout {

// The options of the patients' bills and receipts (利用者向け請求書), shown
// modally by the print run: bill, receipt or both, the bill and receipt
// dates, and the three print options, read from the settings file when it
// opens and written back when it prints. 閉じる and the window's close box
// both end it without printing.
class frmInsdBill : public QDialog {
    Q_OBJECT
public:
    explicit frmInsdBill(QWidget* parent = nullptr);

    // The run's options: those of 印刷, or ClosedInsdBillOptions() after
    // 閉じる or the close box.
    const InsdBillOptions& options() const { return options_; }

    // Shows the dialog modally and answers its options.
    static InsdBillOptions Ask(QWidget* parent);

    // 印刷(&P): without a kind a warning and the dialog stays; otherwise the
    // choices are written to the settings file and the dialog closes.
    void cmdPrint_Click();
    // 閉じる(&C).
    void cmdClose_Click();

    QRadioButton* optType[3] {};
    tvn::controls::ImDate* imDateS = nullptr;
    tvn::controls::ImDate* imDateR = nullptr;
    QCheckBox* chkSum = nullptr;
    QCheckBox* chkIryouhiKoujo = nullptr;
    QCheckBox* chkPrintAllTaishousha = nullptr;
    QPushButton* cmdJob[2] {};

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    InsdBillOptions options_ = ClosedInsdBillOptions();
    bool decided_ = false;
};

} // namespace tvn::claimout
