#pragma once

#include "schedule/OtherSvcPanels.h"
#include "schedule/SvcDetailFramesUi.h"
#include "schedule/SvcFramePartsUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tvn::schedule {

// The detail frames of the services besides home-visit nursing and in-home
// medical management: each draws its model of OtherSvcPanels and sends
// every click through it.

// Frame 4, 訪問リハ: no controls; the item keeps what it holds.
class VisitRehabFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    explicit VisitRehabFrame(QWidget* parent);
    void showState() override { }
    void clearPanel() override { }
    bool getItem(const ScheduleItem&, QStringList&) override { return true; }
    bool checkPanel() override { return true; }
    void setItem(ScheduleItem&) const override { }

private:
    void optClicked(int) override { }
    void chkClicked(int, bool) override { }
};

// A frame whose options and boxes map one to one onto slots (通所リハ,
// 訪問入浴介護, 通所介護, 短期入所生活介護); clear is the panel's reset. The
// care-level snapshot stored is ctx.nrsStat.
template <class State, void (*Clear)(State&)> class SlotPanelFrame : public SvcDetailFrame {
public:
    SlotPanelFrame(QWidget* parent, int frame)
        : SvcDetailFrame(parent, frame)
    {
    }

    State state;

    void showState() override
    {
        frameui::showPanelCtls(optSvcDetail, state.opt);
        frameui::showPanelCtls(chkSvcDetail, state.chk);
    }
    void clearPanel() override
    {
        Clear(state);
        showState();
    }
    bool getItem(const ScheduleItem& item, QStringList&) override
    {
        const bool read = GetSlotPanel(state, item);
        showState();
        return read;
    }
    bool checkPanel() override { return ChkSlotPanel(state); }
    void setItem(ScheduleItem& item) const override { SetSlotPanel(state, item, ctx.nrsStat); }
    PanelTimes* panelTimes() override
    {
        if constexpr (requires { state.times; })
            return &state.times;
        else
            return nullptr;
    }

private:
    void optClicked(int index) override { ClickSlotPanelOpt(state, index); }
    void chkClicked(int index, bool ticked) override { ClickSlotPanelChk(state, index, ticked); }
};

// Frame 5, 通所リハ.
class DayRehabFrame : public SlotPanelFrame<DayRehabPanelState, ClearDayRehab> {
public:
    explicit DayRehabFrame(QWidget* parent);
};

// Frame 8, 訪問入浴介護.
class VisitBathFrame : public SlotPanelFrame<VisitBathPanelState, ClearVisitBath> {
public:
    explicit VisitBathFrame(QWidget* parent);
};

// Frame 9, 通所介護.
class DayCareFrame : public SlotPanelFrame<DayCarePanelState, ClearDayCare> {
public:
    explicit DayCareFrame(QWidget* parent);
};

// Frame 10, 短期入所生活介護.
class ShortStayLifeFrame : public SlotPanelFrame<ShortStayLifePanelState, ClearShortStayLife> {
public:
    explicit ShortStayLifeFrame(QWidget* parent);
};

// Frame 7, 訪問介護, with the time category combo TimeCls.
class HomeHelpFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    explicit HomeHelpFrame(QWidget* parent);
    HomeHelpPanelState state;
    QComboBox* TimeCls = nullptr;
    void showState() override;
    void clearPanel() override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;
    PanelTimes* panelTimes() override { return &state.times; }

private:
    void optClicked(int index) override;
    void chkClicked(int index, bool ticked) override;
};

// Frames 12, その他, and 13, 主な日常生活上の活動: ten rows of an option
// (optSvcDetail(base + k), no caption) and a text (txtSvcDetail(base + k)),
// base 1200 or 1300. Clearing puts the master's ten texts into the rows
// (m_oth_master, m_actv_master); "マスタに登録" (frame 13 only) stores the
// rows' texts as the activity master's.
class RowTextFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    // frame: 12 or 13.
    RowTextFrame(QWidget* parent, int frame);
    RowTextPanelState state;
    controls::ControlArray<QLineEdit> txtSvcDetail;
    QPushButton* RegActMst = nullptr; // frame 13 only
    void showState() override;
    void clearPanel() override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;

private:
    void optClicked(int index) override;
    void chkClicked(int, bool) override { }
    void rowEdited(int row);
    void RegActMst_Click();
    int base() const { return frameNo() * 100; }

    controls::ControlArray<QRadioButton> rowOpts_; // the options by row, 1 .. 10
};

} // namespace tvn::schedule
