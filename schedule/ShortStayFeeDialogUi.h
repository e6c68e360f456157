#pragma once

#include "platform/controls/VbControls.h"
#include "schedule/ShortStayMedPanel.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

class QBoxLayout;

namespace tvn::schedule {

// What both special-fee dialogs of the short-stay sub-frames share: filled
// from the setting text of the sub-frame shown when opened, the boxes
// chkSrvDetail(1..n) ticked through the dialog's model, "設定(&S)" saves the
// setting and its label into the sub-frame and closes, "取り消し(&C)" (and
// closing the window) leaves the sub-frame as it was.
class SpecFeeDialogBase : public QDialog {
    Q_OBJECT
public:
    SpecFeeDialogState state;
    controls::ControlArray<QCheckBox> chkSrvDetail;
    QPushButton* SetSvcDetail = nullptr;
    QPushButton* CancellSvcDetail = nullptr;

protected:
    SpecFeeDialogBase(SpecFeeDialog dialog, ShortStayMedPanelState& frame, QWidget* parent);
    // Box n with its caption, in its place of the dialog's layout.
    QCheckBox* box(int n, QWidget* parent);
    // The dialog's own controls above the two buttons; called once by the
    // dialog's constructor when its controls are made: draws the state and
    // centres the dialog on the screen.
    void finish(QBoxLayout* body);
    virtual void showState();

private:
    void SetSvcDetail_Click();

    ShortStayMedPanelState& frame_;
};

} // namespace tvn::schedule
