#pragma once

#include "schedule/ShortStayFeeDialogUi.h"

#include <QComboBox>

namespace tvn::schedule {

// "特定診療費の設定": the 33 special medical fees of the hospital and clinic
// sub-frames, boxes chkSrvDetail(1..33) in four frames, and Xnum "部位"
// (1..50) beside 単純エックス線撮影・診断, usable while that box is ticked.
class frmSetCnslFee : public SpecFeeDialogBase {
    Q_OBJECT
public:
    // frame: the short-stay panel whose sub-frame shown receives the setting.
    frmSetCnslFee(ShortStayMedPanelState& frame, QWidget* parent = nullptr);
    QComboBox* Xnum = nullptr;

protected:
    void showState() override;
};

} // namespace tvn::schedule
