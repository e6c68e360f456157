/*
 * Lays out the fee boxes in titled frames, together with a combo for the body part beside the
 * X-ray box. The base class supplies the boxes by number, the state and the closing part of the
 * layout; this class decides which frame a number stands in. The combo writes its index to the
 * state when the user picks an entry, and showState writes the state back to the combo.
 */
#include "schedule/frmSetCnslFee.h"

#include "schedule/SvcFramePartsUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvn::schedule {

using frameui::u16;

namespace {
// A frame of the dialog; its boxes stand one under the other.
QGroupBox* cnslFeeFrame(const QString& caption, QWidget* parent)
{
    // The layout is attached here so that callers can reach it through frame->layout() and cast it
    // to QVBoxLayout.
    auto* frame = new QGroupBox(caption, parent);
    new QVBoxLayout(frame);
    return frame;
}
}

frmSetCnslFee::frmSetCnslFee(ShortStayMedPanelState& frame, QWidget* parent)
    : SpecFeeDialogBase(SpecFeeDialog::CnslFee, frame, parent)
{
    setObjectName(QStringLiteral("frmSetCnslFee"));
    setWindowTitle(QStringLiteral("特定診療費の設定"));
    // Adds boxes first to last, both included. The stretch below them keeps them together at the
    // top when the frame is taller than its content.
    const auto fill = [this](QGroupBox* frame, int first, int last) {
        for (int n = first; n <= last; ++n)
            frame->layout()->addWidget(box(n, frame));
        static_cast<QVBoxLayout*>(frame->layout())->addStretch();
        return frame;
    };

    QGroupBox* guidance = fill(cnslFeeFrame(u16(u"指導管理等"), this), 1, 12);

    QGroupBox* xray = cnslFeeFrame(u16(u"単純エックス線"), this);
    xray->layout()->addWidget(box(13, xray));
    Xnum = new QComboBox(xray);
    Xnum->setObjectName(QStringLiteral("Xnum"));
    Xnum->setMinimumWidth(70);
    auto* part = new QHBoxLayout;
    part->addSpacing(20);
    part->addWidget(new QLabel(u16(u"部位"), xray));
    part->addWidget(Xnum);
    part->addStretch();
    static_cast<QVBoxLayout*>(xray->layout())->addLayout(part);
    // The part has no rule of its own: the choice is kept as it is.
    connect(Xnum, &QComboBox::activated, this, [this](int i) { state.xnum.index = i; });

    QGroupBox* psych = fill(cnslFeeFrame(u16(u"精神科専門療法"), this), 32, 33);

    QGroupBox* rehab = cnslFeeFrame(u16(u"リハビリテーション"), this);
    // Three frames nested in one. With 1 to 12, 13, and 32 to 33 above, the ranges 14 to 31
    // complete the numbers 1 to 33, each used once.
    for (auto [caption, first, last] :
        { std::tuple { u"理学療法", 14, 22 }, { u"作業療法", 23, 29 }, { u"その他", 30, 31 } })
        rehab->layout()->addWidget(fill(cnslFeeFrame(u16(caption), rehab), first, last));
    static_cast<QVBoxLayout*>(rehab->layout())->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(guidance);
    left->addWidget(xray);
    left->addWidget(psych);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(rehab);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    finish(all);
}

// The base class refreshes its part first, then the combo follows from state.xnum.
void frmSetCnslFee::showState()
{
    SpecFeeDialogBase::showState();
    frameui::showPanelCombo(Xnum, state.xnum);
}

} // namespace tvn::schedule

#include "moc_frmSetCnslFee.cpp"
