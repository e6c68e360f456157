#pragma once

#include "schedule/ShortStayFeeDialogUi.h"

namespace tvn::schedule {

// "特定治療費の設定": the five special treatment fees of the sub-frame
// 介護老人保健施設, boxes chkSrvDetail(1..5).
class frmSetSpTrtFee : public SpecFeeDialogBase {
    Q_OBJECT
public:
    // frame: the short-stay panel whose sub-frame shown receives the setting.
    frmSetSpTrtFee(ShortStayMedPanelState& frame, QWidget* parent = nullptr);
};

} // namespace tvn::schedule
