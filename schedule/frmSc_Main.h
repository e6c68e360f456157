#pragma once

#include "platform/controls/VbControls.h"
#include "schedule/OtherSvcFramesUi.h"
#include "schedule/PatChooser.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleListWidget.h"
#include "schedule/ShortStayMedFrameUi.h"
#include "schedule/SvcDetailFramesUi.h"
#include "schedule/SvcPatterns.h"
#include "schedule/ToolRentalFrameUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace tvn::schedule {

// The schedule screen "サービス実績" / "サービス予定": one patient's month.
// The weekly view holds the weekly plan (lvwWeek, SpSrv), the monthly view
// the calendar of day lists (lvwDay); items are placed from the pick list
// and its panel, moved and copied by drag and drop, deleted, and confirmed
// into the database. Opened by the patient chooser, which it shows again
// when it closes. Deleted on closing.
class frmSc_Main : public QWidget {
    Q_OBJECT
public:
    explicit frmSc_Main(QWidget* chooser = nullptr);

    // What the chooser writes before SetupScMain: txtID, txtCd, lblName,
    // txtDate(0) and txtDate(1).
    void setPatient(qint32 patId, const QString& patCd, const QString& patNm, int year, int month);
    // Prepares the screen in mode "RESULT" or "CP": loads the month, picks
    // the view, fills the lists. The caller shows the screen.
    void SetupScMain(const QString& mode);
    // The hidden batch: confirms without the success message and closes.
    // Confirmed, or Failed when the save failed (the screen then closes
    // without saving, so the batch moves on).
    BatchOutcome RunBatchConfirm();

    const ScMainState& state() const { return state_; }
    const SvcPatternLists& patterns() const { return patterns_; }
    // The first day of the shown month.
    QDate GetTargetYearMonth() const;
    // Shows the view (0 weekly, 1 monthly); any other value does nothing.
    void ChangeScView(int view);

    // Header.
    QPushButton* ChgViewCmd = nullptr;
    QLabel* txdat = nullptr; // the month in era years
    QLabel* lblName = nullptr;
    QLabel* NrsStatStr = nullptr;
    QLabel* WndLabel = nullptr;

    // ServiceBase: pick list, provider, detail area, times.
    QWidget* ServiceBase = nullptr;
    QTabWidget* ViewTab = nullptr; // pages tabstrip(0) the pick list, tabstrip(1) the patterns
    controls::ControlArray<QWidget> tabstrip;
    QListWidget* lvwItem = nullptr;
    ScheduleListWidget* TempList = nullptr;
    controls::ControlArray<QPushButton> cmdTemp; // AddTemp 0, EditTemp 1, DelTemp 2
    QLabel* Label2_0 = nullptr; // "事業所"
    QComboBox* cboPvd = nullptr;
    QGroupBox* fraSvcDetail = nullptr; // the detail area; its caption names the kind shown
    QLabel* OutOfSvcMsg = nullptr;
    // The frame of each kind, in a stack inside fraSvcDetail (its first page
    // is empty, shown while no kind is chosen) and by frame number in
    // svcDetailFrames.
    QStackedWidget* detailStack = nullptr;
    controls::ControlArray<SvcDetailFrame> svcDetailFrames;
    HomeCareMgmtFrame* fraSvcDetail1 = nullptr;
    VisitNursCareFrame* fraSvcDetail2 = nullptr;
    VisitNursMedFrame* fraSvcDetail3 = nullptr;
    VisitRehabFrame* fraSvcDetail4 = nullptr;
    DayRehabFrame* fraSvcDetail5 = nullptr;
    ShortStayMedFrame* fraSvcDetail6 = nullptr;
    HomeHelpFrame* fraSvcDetail7 = nullptr;
    VisitBathFrame* fraSvcDetail8 = nullptr;
    DayCareFrame* fraSvcDetail9 = nullptr;
    ShortStayLifeFrame* fraSvcDetail10 = nullptr;
    ToolRentalFrame* fraSvcDetail11 = nullptr;
    RowTextFrame* fraSvcDetail12 = nullptr;
    RowTextFrame* fraSvcDetail13 = nullptr;
    QComboBox* Svstart = nullptr;
    QComboBox* Svend = nullptr;
    QLabel* DateLabel = nullptr;

    // WeekBase.
    QWidget* WeekBase = nullptr;
    controls::ControlArray<ScheduleListWidget> lvwWeek; // shown: bands 1 and 2 of each day column
    ScheduleListWidget* SpSrv = nullptr;
    QComboBox* Svstart2 = nullptr;
    QComboBox* Svend2 = nullptr;
    controls::ControlArray<QCheckBox> DateChk; // 0 月 .. 6 日, 7 日常
    QPushButton* PasteWeekData = nullptr;
    QComboBox* StartDay = nullptr;
    QComboBox* Period = nullptr;
    QPushButton* PasteOtrData = nullptr;
    QPushButton* SetWeekSche = nullptr;
    QPushButton* DelWeekSche = nullptr;
    DragHandleWidget* SetWeekIcon = nullptr;
    QComboBox* DevStart = nullptr;
    QPushButton* Dvlp2monthCmd = nullptr;
    QPushButton* SrvPrint = nullptr;
    controls::ControlArray<QPushButton> closeSc_Main; // 0 weekly view, 1 monthly view

    // MonthBase.
    QWidget* MonthBase = nullptr;
    controls::ControlArray<ScheduleListWidget> lvwDay; // 0..38
    controls::ControlArray<QPushButton> cmdWeek; // 1..6
    QPushButton* SetDaySche = nullptr;
    QPushButton* DelDaySche = nullptr;
    DragHandleWidget* SetDayIcon = nullptr;
    QPushButton* regSc_Main = nullptr;
    QPushButton* PrintSheet = nullptr;
    QPushButton* BrdnCalc = nullptr;
    QPushButton* ClrRslt = nullptr;
    QComboBox* TempPattern = nullptr;
    QPushButton* DelPattern = nullptr;

    // Handlers the tests call as the buttons do. The confirm refused because
    // another PC changed the month asks whether to load the month again.
    ConfirmResult regSc_Main_Click();
    // The month's stored entries read into the lists again (unsaved entries go).
    void ReloadMonth();
    // "負担額概算": the estimate of the month in its box.
    void BrdnCalc_Click();
    // "提供票登録印刷": the month saved or copied as the mode asks, then the
    // voucher dialog; a voucher printed clears the unprinted mark.
    void PrintSheet_Click();
    // The right button on a day list: the service codes of its selected item.
    void ShowSvcCdOfDayItem(int dayList);
    // The drop of the armed drag onto the list under globalPos.
    void DropAt(const QPoint& globalPos);
    // Twenty-minute service: the 訪問看護(介護保険) frame shows one.
    bool Is20MinSvc() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    // The frequency check's question, then the confirm (ConfirmMonth) with
    // its faults shown; what is to be told after the save goes to afterSave.
    ConfirmResult confirmMonth(db::DbFaults& afterSave);
    QWidget* buildHeader();
    QWidget* buildServiceBase();
    QWidget* buildWeekBase();
    QWidget* buildMonthBase();
    void connectLists();

    void showState(); // every list, label and view from state_
    void showList(const ListRef& list);
    ScheduleListWidget* widgetOf(const ListRef& list) const;
    ListRef listAt(const QPoint& globalPos) const;

    // The panel side.
    QString panelKindName() const; // "" while the blank frame is shown
    void lvwItem_Click();
    void ShowSvcDetailFrame(const QString& name);
    void ClearDetailPanel();
    void ShowItemInPanel(const ListRef& list, int row);
    void ShowItemInPanel(const ScheduleItem& item, const QString& name);
    bool PanelItem(ScheduleItem& item, const ScheduleItem* base);
    int shownFrame() const; // the frame number of the kind shown, 0 for none
    // The frame of the kind shown with its context made current; nullptr
    // when the kind has no frame.
    SvcDetailFrame* shownPanel() const;
    PanelContext panelContext() const;
    void ResetShownFrame(); // the visible frame reset and the time fields emptied
    void cboPvd_Click();
    bool ChkShownFrame(); // "Chk" of the frame shown; shows the box when it fails
    void SetShownFrame(ScheduleItem& item) const; // "Set"
    void GetShownFrame(const ScheduleItem& item); // "Get"

    // The time fields. The frames of 訪問看護 keep the times in their state
    // (their rules move them); the other kinds in times_.
    PanelTimes& panelTimes();
    void showTimes();
    void connectTimeFields();
    void timePicked(QComboBox* field);
    void timeEntered(QComboBox* field);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // target TempList stores a new single-item pattern; base: the stored
    // item whose values a dropped pattern carries.
    bool AddScheduleItem(const ListRef& target, const ScheduleItem* base = nullptr);
    PanelChoice panelChoice() const; // the office chosen, StartDay and Period
    // The 退院時共同指導 remark of the panel to the month's other such visits.
    void copyDischargeRemark();

    // Selecting and editing.
    void selectItem(const ListRef& list, int row, bool copy);
    void SetWeekSche_Click();
    void SetDaySche_Click();
    void DelWeekSche_Click();
    void DelDaySche_Click();
    void PasteWeekData_Click();
    void PasteOtrData_Click();
    void ClrRslt_Click();
    void Dvlp2monthCmd_Click();
    // Single-item patterns and plan patterns.
    void showPatterns();
    void TempList_Click(int row);
    void AddTemp_Click();
    void EditTemp_Click();
    void TempList_AfterLabelEdit(QTreeWidgetItem* edited);
    void DelTemp_Click();
    void TempPattern_Click();
    void DelPattern_Click();
    void showPlanPatterns();
    void ChgViewCmd_Click();
    void EnableWeekEditButtons(bool on);
    void EnableDayEditButtons(bool on);

    ScMainState state_;
    SvcPatternLists patterns_;
    QPointer<QWidget> chooser_;
    bool batch_ = false;
    bool closing_ = false;
    ListRef selected_; // the list of the marked item
    int selectedRow_ = -1;
    // The armed drag: its source (a list, or the handles), the row and copy.
    ListRef dragSource_;
    int dragRow_ = -1;
    bool copyDrag_ = false;
    PanelTimes times_;
    // The caption of the hidden NrsStat: the newest care-level code, read
    // when a kind that stores it is chosen.
    QString nrsStat_;
};

} // namespace tvn::schedule
