/*
 * Runs the tick-box dialog for a special fee on a working copy of the setting. The constructor
 * loads that copy, a derived dialog makes its boxes with box() and then calls finish(), and each
 * click goes through the model before the boxes are redrawn. The sub-frame's state is written when
 * the set button is pressed.
 */
#include "schedule/ShortStayFeeDialogUi.h"

#include "common/WindowUi.h"

#include <QBoxLayout>
#include <QLayout>
#include <QSignalBlocker>

namespace tvn::schedule {

// The sub-frame's state is held by reference for the later save, so it must outlive the dialog.
SpecFeeDialogBase::SpecFeeDialogBase(SpecFeeDialog dialog, ShortStayMedPanelState& frame, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , state(LoadSpecFeeSetting(dialog, frame))
    , frame_(frame)
{
    setModal(true);
    setFont(ScreenFont(9));
    SetSvcDetail = new QPushButton(QStringLiteral("設定(&S)"), this);
    SetSvcDetail->setObjectName(QStringLiteral("SetSvcDetail"));
    CancellSvcDetail = new QPushButton(QStringLiteral("取り消し(&C)"), this);
    CancellSvcDetail->setObjectName(QStringLiteral("CancellSvcDetail"));
    // Keeps Enter from pressing either button by default.
    for (QPushButton* b : { SetSvcDetail, CancellSvcDetail })
        b->setAutoDefault(false);
    connect(SetSvcDetail, &QPushButton::clicked, this, [this] { SetSvcDetail_Click(); });
    connect(CancellSvcDetail, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox* SpecFeeDialogBase::box(int n, QWidget* parent)
{
    // Boxes count from 1 and captions from 0; value() gives an empty caption when the number is
    // out of range.
    auto* c = new QCheckBox(SpecFeeCaptions(state.dialog).value(n - 1), parent);
    c->setObjectName(QStringLiteral("chkSrvDetail_%1").arg(n));
    connect(c, &QCheckBox::clicked, this, [this, n](bool ticked) {
        TickSpecFeeBox(state, n, ticked);
        showState();
    });
    chkSrvDetail.add(n, c);
    return c;
}

void SpecFeeDialogBase::finish(QBoxLayout* body)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SetSvcDetail);
    buttons->addWidget(CancellSvcDetail);
    body->addLayout(buttons);
    // layout() is null until the dialog has a layout, so the derived dialog must install one
    // before it calls finish().
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    showState();
    adjustSize();
    CenterForm(this);
}

void SpecFeeDialogBase::showState()
{
    for (int n = 1; n <= state.boxes.size(); ++n) {
        QCheckBox* c = chkSrvDetail.at(n);
        if (!c)
            continue;
        // Setting a box from the state must not send signals as if it had changed by hand.
        const QSignalBlocker block(c);
        c->setChecked(state.boxes[n - 1].on);
        c->setEnabled(state.boxes[n - 1].enabled);
    }
}

void SpecFeeDialogBase::SetSvcDetail_Click()
{
    SaveSpecFeeSetting(state, frame_);
    accept();
}

} // namespace tvn::schedule

#include "moc_ShortStayFeeDialogUi.cpp"
