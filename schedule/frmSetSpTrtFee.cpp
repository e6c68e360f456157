/*
 * Stacks one box per caption of this fee dialog in a single column and leaves the state and the
 * closing part of the layout to the base class.
 */
#include "schedule/frmSetSpTrtFee.h"

#include <QVBoxLayout>

namespace tvn::schedule {

frmSetSpTrtFee::frmSetSpTrtFee(ShortStayMedPanelState& frame, QWidget* parent)
    : SpecFeeDialogBase(SpecFeeDialog::SpTrtFee, frame, parent)
{
    setObjectName(QStringLiteral("frmSetSpTrtFee"));
    setWindowTitle(QStringLiteral("特定治療費の設定"));
    auto* all = new QVBoxLayout(this);
    // Wide enough for the title on the window's frame.
    all->addStrut(260);
    // Box numbers start at 1, and the caption list sets how many there are.
    for (int n = 1; n <= int(SpecFeeCaptions(SpecFeeDialog::SpTrtFee).size()); ++n)
        all->addWidget(box(n, this));
    all->addSpacing(8);
    finish(all);
}

} // namespace tvn::schedule

#include "moc_frmSetSpTrtFee.cpp"
