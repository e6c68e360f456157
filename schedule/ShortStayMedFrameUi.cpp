/*
 * Builds and runs the short-stay medical care panel: a facility combo above a stack of seven
 * sub-frames, one blank and one for each of six facility kinds. The answers live in the panel
 * state, not in the controls. Clicks, provider changes and item loads alter that state through the
 * model's functions, and showState() copies it to the controls; checking and storing read the
 * state alone. Option, check box and sub-frame numbers are the keys that tie controls to state, so
 * both sides must use the same ones.
 */
#include "schedule/ShortStayMedFrameUi.h"

#include "schedule/ScheduleMasters.h"
#include "schedule/SvcFramePartsUi.h"
#include "schedule/frmSetCnslFee.h"
#include "schedule/frmSetSpTrtFee.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvn::schedule {

using namespace frameui;

namespace {
// One option group of a sub-frame: options first, first + 1, ... with these
// captions, perRow to a row.
struct ShortStayOptGroup {
    int first;
    std::initializer_list<const char16_t*> captions;
    int perRow;
};

// An initializer_list does not own its elements. Kept at namespace scope, these arrays live as
// long as the program, so the option groups can refer to them freely.
constexpr std::initializer_list<const char16_t*> kSsTypes2 = { u"Ⅰ型", u"Ⅱ型" };
constexpr std::initializer_list<const char16_t*> kSsTypes4 = { u"Ⅰ型", u"Ⅱ型", u"Ⅲ型", u"Ⅳ型" };
constexpr std::initializer_list<const char16_t*> kSsTransport = { u"送迎なし", u"送迎片道", u"送迎往復" };
constexpr std::initializer_list<const char16_t*> kSsHospStaff
    = { u"通常", u"加算型Ⅰ", u"加算型Ⅱ", u"加算型Ⅲ", u"加算型Ⅳ", u"減算型" };

// The fee button of a sub-frame: 特定治療費 for 介護老人保健施設, 特定診療費
// for the hospitals and clinics but 基準適合診療所, which has none.
QString feeButtonCaption(int frame)
{
    if (frame == 1)
        return u16(u"特定治療費");
    // The empty caption makes buildSubFrame() leave out both the button and its label.
    return frame == 5 ? QString() : u16(u"特定診療費");
}
}

ShortStayMedFrame::ShortStayMedFrame(QWidget* parent)
    : SvcDetailFrame(parent, 6)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    FacCmb = new QComboBox(this);
    FacCmb->setObjectName(QStringLiteral("FacCmb"));
    auto* facRow = new QHBoxLayout;
    facRow->addWidget(frameLabel(u16(u"施設区分"), this));
    facRow->addWidget(FacCmb, 1);
    col->addLayout(facRow);
    ShortStayStack = new QStackedWidget(this);
    ShortStayStack->setObjectName(QStringLiteral("ShortStayStack"));
    col->addWidget(ShortStayStack, 1);
    // Built in ascending order so that a sub-frame's position in the stack equals its number;
    // showState() passes state.frame straight to the stack.
    for (int frame = 0; frame <= 6; ++frame)
        buildSubFrame(frame);

    // activated is sent for a choice by the user and not when code sets the index, so showState()
    // can fill the combo without choosing a facility again.
    connect(FacCmb, &QComboBox::activated, this, [this](int index) {
        ChooseShortStayFacility(state, index);
        afterClick();
    });
    ViewSvcDetail.connect(&QPushButton::clicked, this, [this](int frame) { ViewSvcDetail_Click(frame); });
    showState();
}

void ShortStayMedFrame::buildSubFrame(int frame)
{
    // Facility names count from 0 and sub-frames from 1, so sub-frame 1 takes entry 0. Sub-frame 0
    // stands for no facility and has no title.
    auto* sub = new QGroupBox(frame == 0 ? QString() : ShortStayFacilities()[frame - 1], ShortStayStack);
    sub->setObjectName(QStringLiteral("ShortStayFrame_%1").arg(frame));
    ShortStayFrame.add(frame, sub);
    ShortStayStack->addWidget(sub);
    auto* col = new QVBoxLayout(sub);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(4);

    const auto groups = [&](std::initializer_list<ShortStayOptGroup> list) {
        for (const ShortStayOptGroup& g : list) {
            // Each group in a frame of its own, so the groups read apart.
            auto* box = new QFrame(sub);
            box->setFrameShape(QFrame::StyledPanel);
            auto* grid = new QGridLayout(box);
            grid->setContentsMargins(4, 2, 4, 2);
            grid->setVerticalSpacing(2);
            int n = 0;
            for (const char16_t* caption : g.captions) {
                // The option number is the group's first plus the caption's position. In the group
                // starting at 618 with three to a row, the fifth caption has n = 4 and becomes
                // option 622 in row 1, column 1.
                grid->addWidget(addOpt(g.first + n, u16(caption), box), n / g.perRow, n % g.perRow);
                ++n;
            }
            // The column after the last option takes the spare width, so the options stay packed
            // to the left.
            grid->setColumnStretch(g.perRow, 1);
            col->addWidget(box);
        }
    };
    // Check boxes go two to a row. Their numbers are separate from the option numbers: 601 is both
    // an option and a check box.
    const auto boxes = [&](std::initializer_list<std::pair<int, const char16_t*>> list) {
        auto* grid = new QGridLayout;
        int n = 0;
        for (auto [index, caption] : list) {
            grid->addWidget(addChk(index, u16(caption), sub), n / 2, n % 2);
            ++n;
        }
        col->addLayout(grid);
    };

    // Each sub-frame numbers its controls from its own start: 601, 611, 621 is skipped, then 631,
    // 641, 651 and 661. Within a sub-frame a group's first number is the previous first plus its
    // caption count: in sub-frame 2, 611 + 4 = 615, + 3 = 618, + 6 = 624, + 4 = 628. A caption
    // added in the middle therefore shifts the numbers after it, which the state also uses.
    switch (frame) {
    case 1:
        groups({ { 601, kSsTypes2, 4 }, { 603, kSsTransport, 3 } });
        boxes({ { 601, u"夜勤減算" }, { 602, u"リハビリ体制加算" }, { 603, u"痴呆専門棟加算" },
            { 604, u"緊急時治療管理" }, { 605, u"30日超" } });
        break;
    case 2:
        groups({ { 611, kSsTypes4, 4 }, { 615, kSsTransport, 3 }, { 618, kSsHospStaff, 3 },
            { 624, { u"基準型", u"減算型Ⅰ", u"減算型Ⅱ", u"減算型Ⅲ" }, 4 },
            { 628, { u"基準", u"49条適用" }, 4 } });
        boxes({ { 611, u"30超" } });
        break;
    case 3:
        groups({ { 631, kSsTypes2, 4 }, { 633, kSsTransport, 3 },
            { 636, { u"基準型", u"減算型Ⅰ", u"減算型Ⅱ" }, 3 } });
        boxes({ { 631, u"30日超" } });
        break;
    case 4:
        groups({ { 641, kSsTypes4, 4 }, { 645, kSsTransport, 3 } });
        boxes({ { 641, u"30日超" } });
        break;
    case 5:
        groups({ { 651, kSsTransport, 3 } });
        boxes({ { 651, u"30日超" } });
        break;
    case 6:
        groups({ { 661, kSsTypes4, 4 }, { 665, kSsTransport, 3 },
            { 668, { u"基準型", u"加算型Ⅰ", u"加算型Ⅱ", u"加算型Ⅲ", u"加算型Ⅳ", u"減算型" }, 3 } });
        boxes({ { 661, u"30超" } });
        break;
    default:
        break;
    }

    const QString fee = feeButtonCaption(frame);
    // The test for frame 0 is needed because feeButtonCaption() answers 特定診療費 for it too.
    if (frame != 0 && !fee.isEmpty()) {
        auto* button = new QPushButton(fee, sub);
        button->setObjectName(QStringLiteral("ViewSvcDetail_%1").arg(frame));
        button->setAutoDefault(false);
        // Stored under the sub-frame number, which the shared click handler receives and uses to
        // pick the dialog.
        ViewSvcDetail.add(frame, button);
        auto* label = new QLabel(sub);
        label->setObjectName(QStringLiteral("SrvDetail_%1").arg(frame));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(80);
        label->setAlignment(Qt::AlignCenter);
        SrvDetail.add(frame, label);
        col->addLayout(row({ button, label }));
    }
    col->addStretch();
}

void ShortStayMedFrame::optClicked(int index)
{
    // Changes the state and leaves the drawing to others.
    ClickShortStayMedOpt(state, index);
}

void ShortStayMedFrame::chkClicked(int index, bool ticked)
{
    ClickShortStayMedChk(state, index, ticked);
}

void ShortStayMedFrame::ViewSvcDetail_Click(int frame)
{
    // The button stands on the sub-frame shown, which the dialog fills and saves.
    if (frame == 1) {
        // The dialog works on this panel's state by reference; exec() returns after it is closed,
        // so the state is final by the time afterClick() runs.
        frmSetSpTrtFee dialog(state, window());
        dialog.exec();
    } else {
        frmSetCnslFee dialog(state, window());
        dialog.exec();
    }
    // Runs after a cancelled dialog as well, when the setting is unchanged.
    afterClick();
}

void ShortStayMedFrame::clearPanel()
{
    ClearShortStayMed(state);
    showState();
}

void ShortStayMedFrame::providerChosen(const QString& pvdNo)
{
    // The facility types of the office are read first and their result handed to the state, which
    // decides what the combo offers; the panel is then redrawn.
    ChooseShortStayProvider(
        state, db::ShowingDbFaults([&](db::DbFaults& faults) { return LoadPvdFacTypes(pvdNo, faults); }));
    showState();
}

bool ShortStayMedFrame::getItem(const ScheduleItem& item, QStringList& messages)
{
    // The message is passed on whether or not the read succeeded, and the panel is redrawn in both
    // cases, so the screen matches the state the read left behind.
    const ShortStayGetResult read = GetShortStayMed(state, item);
    if (!read.message.isEmpty())
        messages << read.message;
    showState();
    return read.ok;
}

bool ShortStayMedFrame::checkPanel()
{
    return ChkShortStayMed(state);
}

void ShortStayMedFrame::setItem(ScheduleItem& item) const
{
    // Written from the state, not from the controls, so a change that has not reached the state is
    // not stored.
    SetShortStayMed(state, item, ctx.nrsStat);
}

void ShortStayMedFrame::showState()
{
    showPanelCombo(FacCmb, state.facCmb);
    ShortStayStack->setCurrentIndex(state.frame);
    showPanelCtls(optSvcDetail, state.opt);
    showPanelCtls(chkSvcDetail, state.chk);
    // Goes by the labels that exist, since sub-frames 0 and 5 have none; the label's number is
    // also its place in srvDetail.
    for (int k : SrvDetail.indexes())
        SrvDetail[k]->setText(state.srvDetail[std::size_t(k)]);
}

} // namespace tvn::schedule

#include "moc_ShortStayMedFrameUi.cpp"
