#pragma once

#include "platform/controls/VbControls.h"
#include "schedule/ScheduleItem.h"
#include "schedule/VisitNursCarePanel.h"
#include "schedule/VisitNursMedPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

namespace tvn::schedule {

// The detail frames of the schedule screen that show a panel model: the
// model's state is what the frame shows; every user click goes through the
// model's click function and the frame is drawn again from the state.
// Controls carry the names of their control arrays ("optSvcDetail_201").
class SvcDetailFrame : public QWidget {
    Q_OBJECT
public:
    // frame: the frame's number (fraSvcDetail_<frame>).
    SvcDetailFrame(QWidget* parent, int frame);

    // What the panel rules read of the screen; the screen keeps it current.
    PanelContext ctx;
    controls::ControlArray<QRadioButton> optSvcDetail;
    controls::ControlArray<QCheckBox> chkSvcDetail;

    int frameNo() const { return frame_; }

    // Draws the state into the controls (no handler runs).
    virtual void showState() = 0;

    // The panel rules the screen runs on the frame shown, whatever its kind.
    // Each draws the frame again from the state; ctx is current before.
    // "Clear": the kind was chosen, the panel starts empty.
    virtual void clearPanel() = 0;
    // An office was chosen in 事業所: its presets (none by default).
    virtual void providerChosen(const QString& pvdNo) { Q_UNUSED(pvdNo) }
    // "Get": the item's values into the panel; false when a slot held no
    // valid code (that control skipped, the rest loaded). Messages for the
    // screen to show are appended.
    virtual bool getItem(const ScheduleItem& item, QStringList& messages) = 0;
    // "Chk": whether the panel may be stored (the screen tells the user).
    virtual bool checkPanel() = 0;
    // "Set": the panel into the item.
    virtual void setItem(ScheduleItem& item) const = 0;
    // The times, for the panels whose rules move them; the screen keeps the
    // times of the others.
    virtual PanelTimes* panelTimes() { return nullptr; }
    // The number of days the kind is always placed for: the screen chooses
    // it in Period and disables Period when the panel is cleared (0: Period
    // is the user's).
    virtual int fixedPeriodDays() const { return 0; }

signals:
    // A click of the user changed the state (the times among it).
    void changed();

protected:
    QRadioButton* addOpt(int index, const QString& caption, QWidget* parent);
    QCheckBox* addChk(int index, const QString& caption, QWidget* parent);
    // The user's clicks, after which the frame is drawn again.
    virtual void optClicked(int index) = 0;
    virtual void chkClicked(int index, bool ticked) = 0;
    void afterClick();

private:
    int frame_;
};

// Frame 1, 居宅療養管理指導.
class HomeCareMgmtFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    explicit HomeCareMgmtFrame(QWidget* parent);
    HomeCareMgmtPanelState state;
    void showState() override;
    void clearPanel() override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;

private:
    void optClicked(int index) override;
    void chkClicked(int index, bool ticked) override;
};

// Frame 2, 訪問看護(介護保険).
class VisitNursCareFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    explicit VisitNursCareFrame(QWidget* parent);
    VisitNursPanelState state;
    QTabWidget* SSTab2 = nullptr;
    QLineEdit* txtTaiinjiKyoudouSidouTekiyouran = nullptr;
    QLabel* lblFutariHoumon = nullptr;
    QLabel* lblKangoTaiseiKyouka = nullptr;
    void showState() override;
    void clearPanel() override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;
    void providerChosen(const QString& pvdNo) override;
    PanelTimes* panelTimes() override { return &state.times; }

private:
    void optClicked(int index) override;
    void chkClicked(int index, bool ticked) override;
};

// Frame 3, 訪問看護(医療保険).
class VisitNursMedFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    explicit VisitNursMedFrame(QWidget* parent);
    MedNursPanelState state;
    QTabWidget* SSTab1 = nullptr;
    controls::ControlArray<QComboBox> cmbSvcDetail; // 301 staff, 302 機能強化, 303 回数, 304 ターミナル
    QComboBox* ExTime = nullptr;
    controls::ControlArray<QLineEdit> txtJouhouTeikyousaki; // 0 市区町村等, 1 学校, 2 医療機関等
    QWidget* Picture1_41 = nullptr; // holds 30分未満 / 30分以上
    QLabel* lblSvc00Jikan = nullptr;
    QPushButton* cmdAddition = nullptr;
    void showState() override;
    void clearPanel() override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;
    PanelTimes* panelTimes() override { return &state.times; }

private:
    void optClicked(int index) override;
    void chkClicked(int index, bool ticked) override;
    void comboChosen(PanelCombo& combo, int index);
    void recipientEdited(int which);
    void showMessages(const QStringList& messages);
};

} // namespace tvn::schedule
