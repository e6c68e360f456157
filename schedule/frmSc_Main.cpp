/*
 * Puts one patient's month on the screen and turns clicks, drags and buttons into changes of
 * state_, from which the lists are then redrawn. setPatient must run before SetupScMain, which
 * loads the month with the id, year and month stored there. Pressing an item both selects it and
 * arms a drag; the text of DateLabel later tells the edit buttons which list the selection belongs
 * to. Saving goes through confirmMonth, which the register button, the closing prompt and the
 * hidden batch share.
 */
#include "schedule/frmSc_Main.h"

#include "common/Wareki.h"
#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/RowStampUi.h"
#include "platform/win/MsgBox.h"
#include "schedule/BrdnEstimate.h"
#include "schedule/MonthExpansion.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "schedule/WeeklySheetUi.h"
#include "schedule/frmRPT_SvcUse.h"
#include "schedule/frmSc_MainParts.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tvn::schedule {

using namespace tvn::win;

using namespace scmain;

namespace {
const QString kOtherName = QStringLiteral("その他");

// A negative value from DayColorRgb means no colour and brings back the style's own base, so a
// list coloured earlier does not keep its old tint.
void setCellColor(ScheduleListWidget* list, DayColor color)
{
    QPalette p = list->palette();
    const int rgb = DayColorRgb(color);
    // Paler than the colour itself, so the items stay readable.
    p.setColor(QPalette::Base,
        rgb < 0 ? list->style()->standardPalette().color(QPalette::Base)
                : QColor::fromRgb(QRgb(rgb)).lighter(color == DayColor::Saturday ? 150 : 175));
    list->setPalette(p);
    list->setAutoFillBackground(true);
}
}

// The window has no Qt parent and deletes itself on closing, so it must be created with new and
// not be used after it closes. The lists and time fields are connected last because the build
// methods create them first.
frmSc_Main::frmSc_Main(QWidget* chooser)
    : QWidget(nullptr, Qt::Window)
    , chooser_(chooser)
{
    setObjectName(QStringLiteral("frmSc_Main"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(9));
    setWindowTitle(QStringLiteral("サービス予定"));

    // Both views are direct children of this widget: showState finds the stack through WeekBase's
    // parent, so putting another widget in between would break its cast.
    auto* views = new QWidget(this);
    auto* stack = new QStackedLayout(views);
    stack->setStackingMode(QStackedLayout::StackOne);
    WeekBase = buildWeekBase();
    MonthBase = buildMonthBase();
    stack->addWidget(WeekBase);
    stack->addWidget(MonthBase);

    auto* right = new QVBoxLayout;
    right->addWidget(buildHeader());
    right->addWidget(views, 1);
    auto* all = new QHBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addWidget(buildServiceBase());
    all->addLayout(right, 1);
    connectLists();
    connectTimeFields();
    // The regions' size (ServiceBase beside WeekBase/MonthBase under the
    // header); the window opens inside the screen's work area.
    resize(940, 520);
}

QWidget* frmSc_Main::buildHeader()
{
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    ChgViewCmd = makeButton(QStringLiteral("月間表示"), w, "ChgViewCmd");
    txdat = new QLabel(w);
    txdat->setObjectName(QStringLiteral("txdat"));
    lblName = new QLabel(QStringLiteral("(被保険者氏名)"), w);
    lblName->setObjectName(QStringLiteral("lblName"));
    NrsStatStr = new QLabel(w);
    NrsStatStr->setObjectName(QStringLiteral("NrsStatStr"));
    WndLabel = new QLabel(w);
    WndLabel->setObjectName(QStringLiteral("WndLabel"));
    // The enlarged size is worked out from the font lblName inherits, so the constructor sets the
    // window's font before it builds the header.
    QFont big = lblName->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    for (QLabel* l : { txdat, lblName, WndLabel })
        l->setFont(big);
    row->addWidget(ChgViewCmd);
    row->addSpacing(12);
    row->addWidget(txdat);
    row->addSpacing(12);
    row->addWidget(lblName);
    row->addSpacing(12);
    row->addWidget(NrsStatStr);
    row->addStretch();
    row->addWidget(WndLabel);
    connect(ChgViewCmd, &QPushButton::clicked, this, [this] { ChgViewCmd_Click(); });
    return w;
}

// Ties each list widget to the ListRef that names it in state_. The drop signal brings only a
// screen position, so the source has to be remembered at the press, by selectItem or by the
// handles.
void frmSc_Main::connectLists()
{
    const auto wire = [this](ScheduleListWidget* w, ListRef ref) {
        connect(w, &ScheduleListWidget::itemPressed, this,
            [this, ref](int row, bool copy) { selectItem(ref, row, copy); });
        connect(w, &ScheduleListWidget::dragFinished, this, &frmSc_Main::DropAt);
    };
    for (int i : lvwWeek.indexes())
        wire(lvwWeek[i], { ListKind::Week, i });
    wire(SpSrv, { ListKind::SpSrv, 0 });
    for (int i : lvwDay.indexes())
        wire(lvwDay[i], { ListKind::Day, i });
    for (DragHandleWidget* handle : { SetWeekIcon, SetDayIcon }) {
        // A handle stands for the item in the panel, not for a row, hence row -1 and no copying.
        // With no kind chosen the source stays empty and DropAt ignores the drop.
        connect(handle, &DragHandleWidget::pressed, this, [this] {
            // Only while a service frame is shown.
            dragSource_ = panelKindName().isEmpty() ? ListRef {} : ListRef { ListKind::SetIcon, 0 };
            dragRow_ = -1;
            copyDrag_ = false;
        });
        connect(handle, &DragHandleWidget::dragFinished, this, &frmSc_Main::DropAt);
    }
}

// Only stores the values and shows the name; nothing is read from the database until SetupScMain.
void frmSc_Main::setPatient(qint32 patId, const QString& patCd, const QString& patNm, int year, int month)
{
    state_.month.patId = patId;
    state_.month.year = year;
    state_.month.month = month;
    state_.patCd = patCd;
    state_.patNm = patNm;
    lblName->setText(patNm);
}

// The mode is stored first because results() and the captions depend on it. The month is loaded
// before the headings, colours and lists are set, as they are all taken from state_.
void frmSc_Main::SetupScMain(const QString& mode)
{
    state_.month.mode = mode;
    const bool results = state_.month.results();
    setWindowTitle(results ? QStringLiteral("サービス実績") : QStringLiteral("サービス予定"));
    regSc_Main->setText(results ? QStringLiteral("&DB登録") : QStringLiteral("予定確定"));
    const bool station = db::UserFacTypeFlag == 1;
    ClrRslt->setText(station ? QStringLiteral("実績消去") : QStringLiteral("予定読込"));
    ClrRslt->setToolTip(station ? QStringLiteral("実績の全消去を行います")
                                : QStringLiteral("実績の全消去と予定の読込を行います"));
    lvwItem->clear();
    lvwItem->addItems(db::ShowingDbFaults([&](db::DbFaults& faults) { return SetupSvcList(mode, faults); }));
    txdat->setText(FormatWareki(GetTargetYearMonth(), QStringLiteral("ggge年m月")));
    NrsStatStr->setText(GetNrsStatText(state_.month.patId, state_.month.year, state_.month.month));
    for (int i : svcDetailFrames.indexes())
        svcDetailFrames[i]->ctx = panelContext();

    patterns_ = db::ShowingDbFaults(
        [&](db::DbFaults& faults) { return LoadSvcPatterns(state_.month.patId, faults); });
    showPatterns();
    db::ShowingDbFaults([&](db::DbFaults& faults) {
        LoadScheduleMonth(
            state_, ReadHolidayList(state_.month.year, state_.month.month, HolidayFilePath()), faults);
    });
    const bool patterns = db::settings().UseTempSvcUsePtn;
    showPlanPatterns();
    // The pattern combo is refilled before this search, since findText looks only at the present
    // entries. A name that is not among them gives -1 and leaves the combo without a choice.
    TempPattern->setCurrentIndex(TempPattern->findText(state_.openedPattern));
    TempPattern->setVisible(patterns);
    DelPattern->setVisible(patterns);
    // Headings, enabled state and colours are set only here. showState redraws just the items,
    // which is enough for ReloadMonth because the year and month stay the same.
    for (int i = 0; i < kDayListCount; ++i) {
        const CalendarCell& cell = state_.calendar.cells[i];
        lvwDay[i]->setHeading(i == kNoDayList ? kNoDayHeader : cell.header);
        lvwDay[i]->setEnabled(cell.enabled);
        setCellColor(lvwDay[i], cell.color);
    }
    // The buttons count from 1 and weekUsed from 0, so button 1 reads weekUsed[0] and button 6
    // reads weekUsed[5].
    for (int r = 1; r <= 6; ++r)
        cmdWeek[r]->setEnabled(state_.calendar.weekUsed[r - 1]);
    showState();
    DefaultPointer();
    // The check reads the care level text from NrsStatStr, so that label must be filled earlier in
    // this method. The box comes last, when the lists already show the month.
    const QString warning
        = TransitionalCareWarning(state_.month.year, state_.month.month, NrsStatStr->text());
    if (!warning.isEmpty())
        MsgBox(warning, vbCritical);
}

// Falls back to the first day of the current month when the stored year and month make no date, as
// with month 13 or before setPatient has run.
QDate frmSc_Main::GetTargetYearMonth() const
{
    const QDate d(state_.month.year, state_.month.month, 1);
    if (d.isValid())
        return d;
    const QDate today = DateTime::today().date();
    return QDate(today.year(), today.month(), 1);
}

void frmSc_Main::ChangeScView(int view)
{
    if (view != 0 && view != 1)
        return;
    // The schedule:: prefix is needed: without it the name would find this member instead of the
    // function that changes state_.
    db::ShowingDbFaults(
        [&](db::DbFaults& faults) { schedule::ChangeScView(state_, ScheduleView(view), faults); });
    showState();
}

// Redraws from state_ without changing it, so handlers call it after any step that may touch the
// whole month. The single-item patterns are not covered; showPatterns does those.
void frmSc_Main::showState()
{
    const bool monthly = state_.view == ScheduleView::Monthly;
    static_cast<QStackedLayout*>(WeekBase->parentWidget()->layout())
        ->setCurrentWidget(monthly ? MonthBase : WeekBase);
    ChgViewCmd->setText(monthly ? QStringLiteral("週間表示") : QStringLiteral("月間表示"));
    WndLabel->setText(state_.wndLabel);
    ClrRslt->setVisible(monthly && state_.month.results());
    for (int i : lvwWeek.indexes())
        showList({ ListKind::Week, i });
    showList({ ListKind::SpSrv, 0 });
    for (int i = 0; i < kDayListCount; ++i)
        showList({ ListKind::Day, i });
}

// Gives nullptr for the kinds that have no list in the two views, such as the handles and
// TempList; showList then does nothing.
ScheduleListWidget* frmSc_Main::widgetOf(const ListRef& list) const
{
    switch (list.kind) {
    case ListKind::Week:
        return lvwWeek.at(list.index);
    case ListKind::SpSrv:
        return SpSrv;
    case ListKind::Day:
        return lvwDay.at(list.index);
    default:
        return nullptr;
    }
}

void frmSc_Main::showList(const ListRef& list)
{
    ScheduleListWidget* w = widgetOf(list);
    QList<ScheduleItem>* items = ItemsOf(state_, list);
    // Only the list that holds the selection gets a marked row; the others get -1, so an old mark
    // goes when they are redrawn.
    if (w && items)
        w->showItems(*items, list == selected_ ? selectedRow_ : -1);
}

// Finds the list under a screen position. The lists of the view not shown fail the isVisible test,
// and disabled day cells are passed over, so neither can receive a drop. An empty ListRef means no
// list was hit.
ListRef frmSc_Main::listAt(const QPoint& globalPos) const
{
    const auto hit = [&](ScheduleListWidget* w) {
        return w && w->isVisible() && w->isEnabled() && w->rect().contains(w->mapFromGlobal(globalPos));
    };
    for (int i : lvwWeek.indexes())
        if (hit(lvwWeek[i]))
            return { ListKind::Week, i };
    if (hit(SpSrv))
        return { ListKind::SpSrv, 0 };
    for (int i : lvwDay.indexes())
        if (hit(lvwDay[i]))
            return { ListKind::Day, i };
    return {};
}

// Builds an item from the panel and puts it into target. The checks run from kind and place to
// office to panel contents, and false means nothing was added. A pattern skips MayPlace because
// TempList is not a place in the plan or calendar.
bool frmSc_Main::AddScheduleItem(const ListRef& target, const ScheduleItem* base)
{
    const QString name = panelKindName();
    const bool pattern = target.kind == ListKind::TempList;
    if (name.isEmpty() || (!pattern && !MayPlace(name, target)))
        return false;
    if (const QString refusal = OfficeRefusal(name, cboPvd->currentIndex() >= 0); !refusal.isEmpty()) {
        MsgBox(refusal, vbExclamation);
        return false;
    }
    ScheduleItem item;
    if (!PanelItem(item, base))
        return false;
    // A pattern is stored under the short name of its kind and with an empty tag. When storing
    // fails, the pattern list is left as it was shown.
    if (pattern) {
        item.text = GetSvcShortName(name);
        item.tag.clear();
        if (!db::ShowingDbFaults(
                [&](db::DbFaults& faults) { return AddSvcPattern(state_, patterns_, name, item, faults); }))
            return false;
        showPatterns();
        TempList_Click(patterns_.marked);
        return true;
    }
    // An empty text means the item was added; otherwise the text is the reason to show.
    if (const QString refusal = AddPanelItem(state_, target, name, item, panelChoice()); !refusal.isEmpty()) {
        MsgBox(refusal, vbExclamation);
        return false;
    }
    showList(target);
    if (target.kind == ListKind::Day)
        copyDischargeRemark();
    return true;
}

void frmSc_Main::copyDischargeRemark()
{
    // The state of frame 2 is passed only while that frame is shown. A result of 0 skips the
    // redraw; otherwise all day lists are redrawn, since the remark can reach visits on other
    // days.
    if (CopyDischargeRemark(state_, shownFrame() == 2 ? &fraSvcDetail2->state : nullptr) == 0)
        return;
    for (int i = 0; i < kDayListCount; ++i)
        showList({ ListKind::Day, i });
}

// Runs when an item is pressed, before it is known whether a drag follows, so it sets the
// selection and arms the drag together.
void frmSc_Main::selectItem(const ListRef& list, int row, bool copy)
{
    ShowItemInPanel(list, row);
    selected_ = list;
    selectedRow_ = row;
    dragSource_ = list;
    dragRow_ = row;
    copyDrag_ = copy;
    if (list.kind == ListKind::Day) {
        // The edit buttons read this label back to find the list, so its wording must stay in step
        // with IsDayLabel and DayIndexFromLabel.
        DateLabel->setText(SetDaySelLabel(
            list.index, state_.month.year, state_.month.month, state_.days[list.index].header));
        EnableDayEditButtons(true);
    } else {
        // The index -1 stands for SpSrv; the week handlers likewise take a negative index from the
        // label as SpSrv.
        DateLabel->setText(SetWeekSelLabel(list.kind == ListKind::Week ? list.index : -1));
        EnableWeekEditButtons(true);
    }
}

void frmSc_Main::DropAt(const QPoint& globalPos)
{
    // The armed drag is copied and cleared before any early return, so one press serves for one
    // drop at most.
    const ListRef source = dragSource_;
    const int row = dragRow_;
    const bool copy = copyDrag_;
    dragSource_ = {};
    dragRow_ = -1;
    copyDrag_ = false;
    const ListRef target = listAt(globalPos);
    if (target.kind == ListKind::None || source.kind == ListKind::None)
        return;
    if (source.kind == ListKind::SetIcon || source.kind == ListKind::TempList) {
        // An item from the panel or a pattern cannot be dropped on the list without a day. Items
        // already in a list go to DropItem, which decides for itself.
        if (target.kind == ListKind::Day && target.index == kNoDayList)
            return;
        // A pattern row outside the shown patterns gives no base item, so the new item is then
        // built from the panel alone.
        const bool fromPattern
            = source.kind == ListKind::TempList && row >= 0 && row < patterns_.shown.size();
        AddScheduleItem(target, fromPattern ? &patterns_.shown[row] : nullptr);
        return;
    }
    if (DropItem(state_, source, row, target, copy) == PlaceResult::Placed) {
        // A moved item has left its row, so the old selection would point at another item or past
        // the end. A copy leaves the source as it was and keeps the selection.
        if (!copy && selected_ == source) {
            selected_ = {};
            selectedRow_ = -1;
        }
        showList(source);
        showList(target);
    }
    if (target.kind == ListKind::Day)
        copyDischargeRemark();
}

void frmSc_Main::EnableWeekEditButtons(bool on)
{
    SetWeekSche->setEnabled(on);
    DelWeekSche->setEnabled(on);
}

void frmSc_Main::EnableDayEditButtons(bool on)
{
    SetDaySche->setEnabled(on);
    DelDaySche->setEnabled(on);
}

// Writes the panel back over the selected item. DateLabel keeps its text after an item is dragged
// away while selectedRow_ becomes -1, so the range check is what stops the change then.
void frmSc_Main::SetWeekSche_Click()
{
    if (DateLabel->text().isEmpty() || IsDayLabel(DateLabel->text()))
        return;
    const int i = WeekIndexFromLabel(DateLabel->text());
    const ListRef list = i < 0 ? ListRef { ListKind::SpSrv, 0 } : ListRef { ListKind::Week, i };
    QList<ScheduleItem>* items = ItemsOf(state_, list);
    if (!items || selectedRow_ < 0 || selectedRow_ >= items->size())
        return;
    // Entries of SpSrv need a number of days; index 0 or -1 in Period counts as none chosen.
    if (i < 0 && Period->currentIndex() <= 0) {
        MsgBox(QStringLiteral("内容詳細に不備があります"), vbExclamation);
        return;
    }
    ScheduleItem item;
    // The present item is passed as the base, unlike in PasteWeekData_Click, where there is no
    // earlier item to start from.
    if (!PanelItem(item, &items->at(selectedRow_)))
        return;
    if (i < 0) {
        item.sub[kSubPlanDateCd] = StartDay->currentText();
        item.sub[kSubPlanDays] = Period->currentText();
    }
    ReplaceItem(state_, list, selectedRow_, item);
    showList(list);
}

void frmSc_Main::SetDaySche_Click()
{
    if (DateLabel->text().isEmpty())
        return;
    // The lists are not numbered by day of the month, so firstCell is needed to turn the label
    // back into a list index.
    const ListRef list { ListKind::Day, DayIndexFromLabel(DateLabel->text(), state_.calendar.firstCell) };
    QList<ScheduleItem>* items = ItemsOf(state_, list);
    if (!items || selectedRow_ < 0 || selectedRow_ >= items->size())
        return;
    ScheduleItem item;
    if (!PanelItem(item, &items->at(selectedRow_)))
        return;
    ReplaceItem(state_, list, selectedRow_, item);
    showList(list);
    // The changed item may carry the discharge remark, so the month's other visits are brought
    // into line after the replacement.
    copyDischargeRemark();
}

void frmSc_Main::DelWeekSche_Click()
{
    if (DateLabel->text().isEmpty() || IsDayLabel(DateLabel->text()))
        return;
    const int i = WeekIndexFromLabel(DateLabel->text());
    const ListRef list = i < 0 ? ListRef { ListKind::SpSrv, 0 } : ListRef { ListKind::Week, i };
    DeleteItem(state_, list, selectedRow_);
    ClearDetailPanel();
    showList(list);
    // The next item may have moved up into the deleted row. Disabling the buttons requires a new
    // selection before another deletion; selectItem enables them again.
    EnableWeekEditButtons(false);
}

void frmSc_Main::DelDaySche_Click()
{
    if (DateLabel->text().isEmpty())
        return;
    const ListRef list { ListKind::Day, DayIndexFromLabel(DateLabel->text(), state_.calendar.firstCell) };
    DeleteItem(state_, list, selectedRow_);
    ClearDetailPanel();
    showList(list);
    EnableDayEditButtons(false);
}

// The Delete key works by clicking the button that fits DateLabel, so it does nothing while that
// button is disabled. Other keys go on to QWidget.
void frmSc_Main::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Delete)
        return QWidget::keyReleaseEvent(e);
    if (IsDayLabel(DateLabel->text())) {
        if (DelDaySche->isEnabled())
            DelDaySche->click();
    } else if (DelWeekSche->isEnabled()) {
        DelWeekSche->click();
    }
}

// Pastes one item from the panel into the lists of every ticked box. With boxes 0 and 2 ticked,
// daysTicked is {0, 2}, and PasteTargets turns that and the item into lists.
void frmSc_Main::PasteWeekData_Click()
{
    if (panelKindName().isEmpty())
        return;
    QList<int> daysTicked;
    for (int d = 0; d < 8; ++d)
        if (DateChk[d]->isChecked())
            daysTicked << d;
    if (daysTicked.isEmpty()) {
        MsgBox(QStringLiteral("貼り付け先が指定されていません"), vbExclamation);
        return;
    }
    // The item is put together once; its stored start time decides the band.
    const QString name = panelKindName();
    if (const QString refusal = OfficeRefusal(name, cboPvd->currentIndex() >= 0); !refusal.isEmpty()) {
        MsgBox(refusal, vbExclamation);
        return;
    }
    ScheduleItem item;
    if (!PanelItem(item, nullptr))
        return;
    for (const ListRef& target : PasteTargets(daysTicked, item)) {
        // The first list that may not take the kind ends the paste; lists filled before it keep
        // their item.
        if (!MayPlace(name, target))
            break;
        AddPanelItem(state_, target, name, item, panelChoice());
        showList(target);
    }
}

void frmSc_Main::PasteOtrData_Click()
{
    if (panelKindName().isEmpty())
        return;
    // This button asks for the number of days of every kind, その他 too.
    if (Period->currentIndex() <= 0) {
        MsgBox(kNoDaysChosen, vbExclamation);
        return;
    }
    // AddScheduleItem shows its own refusals and redraws the list, so its result is not needed
    // here.
    AddScheduleItem({ ListKind::SpSrv, 0 });
}

void frmSc_Main::ChgViewCmd_Click()
{
    ClearDetailPanel();
    ChangeScView(state_.view == ScheduleView::Weekly ? 1 : 0);
}

void frmSc_Main::BrdnCalc_Click()
{
    // The question this check may return is dropped: it is put to the user only before a save, in
    // confirmMonth.
    static_cast<void>(CheckAddOnFrequency(state_));
    BrdnEstimate estimate;
    db::DbFaults dbFaults;
    svccode::SvcCdFaults faults;
    HourglassPointer();
    // Works on the lists as they stand in state_, unsaved changes included. The faults are
    // collected and shown only after the pointer is set back, so no box opens under the hourglass.
    const bool ok = CalcBrdnEstimate(state_.month, state_.days, estimate, dbFaults, &faults);
    DefaultPointer();
    db::ShowDbFaults(dbFaults);
    svccode::ShowSvcCdFaults(faults);
    if (!ok)
        return;
    const QString title = QStringLiteral("負担額概算");
    if (estimate.computable())
        win::MsgBox(BrdnEstimateLines(estimate).join(QStringLiteral("\r\n")),
            win::vbInformation | win::vbOKOnly, title);
    else
        win::MsgBox(QStringLiteral("計算できません"), win::vbExclamation, title);
}

// Takes the row from the widget itself, not from selectedRow_, which may belong to another list.
void frmSc_Main::ShowSvcCdOfDayItem(int dayList)
{
    const int row = lvwDay[dayList]->selectedRow();
    const QList<ScheduleItem>& items = state_.days[dayList].items;
    if (row < 0 || row >= items.size()) {
        win::MsgBox(QStringLiteral("サービスが選択されていません"), win::vbCritical);
        return;
    }
    // An item without a day is looked up as of the 1st. A header that is not a number gives day 0,
    // which makes no valid date, and the method then ends without a box.
    const int day = dayList == kNoDayList ? 1 : state_.days[dayList].header.toInt();
    const QDate date(state_.month.year, state_.month.month, day);
    if (!date.isValid())
        return;
    const DayItemCodes codes = SvcCdOfDayItem(state_.month.patId, DateTime::fromDate(date), items[row]);
    svccode::ShowSvcCdFaults(codes.faults);
    win::MsgBox(codes.text, codes.icon | win::vbOKOnly, codes.title);
}

ConfirmResult frmSc_Main::confirmMonth(db::DbFaults& afterSave)
{
    // Cancel is the default button, so pressing Enter without reading does not save. An empty
    // question goes straight on to the save.
    if (const QString question = CheckAddOnFrequency(state_);
        !question.isEmpty() && MsgBox(question, vbExclamation | vbOKCancel | vbDefaultButton2) != vbOK)
        return ConfirmResult::Declined;
    return db::ShowingDbFaults([&](db::DbFaults& faults) { return ConfirmMonth(state_, faults, afterSave); });
}

// Faults in afterSave are shown after the success box, so the user first learns that the month was
// saved. Changed is returned even when the month has been read again, which lets closeEvent keep
// the window open.
ConfirmResult frmSc_Main::regSc_Main_Click()
{
    db::DbFaults afterSave;
    const ConfirmResult result = confirmMonth(afterSave);
    if (result == ConfirmResult::Saved && !batch_)
        MsgBox(ConfirmedText(state_.month), vbInformation);
    db::ShowDbFaults(afterSave);
    if (result == ConfirmResult::Saved)
        WndLabel->setText(state_.wndLabel);
    if (result == ConfirmResult::Changed && !batch_ && db::AskReloadAfterRefusedSave(db::StampCheck::Changed))
        ReloadMonth();
    return result;
}

// Repeats the loading part of SetupScMain for the same patient and month. The panel is cleared
// because the item it shows may no longer be in the lists.
void frmSc_Main::ReloadMonth()
{
    db::ShowingDbFaults([&](db::DbFaults& faults) {
        LoadScheduleMonth(
            state_, ReadHolidayList(state_.month.year, state_.month.month, HolidayFilePath()), faults);
    });
    showPlanPatterns();
    TempPattern->setCurrentIndex(TempPattern->findText(state_.openedPattern));
    ClearDetailPanel();
    showState();
}

void frmSc_Main::ClrRslt_Click()
{
    // For facility type 1 the prompt leaves out the reading of the plan, matching the caption
    // SetupScMain gives the button.
    const QString prompt = QStringLiteral("実績の全消去")
        + (db::UserFacTypeFlag == 1 ? QString() : QStringLiteral("と予定の読込"))
        + QStringLiteral("を行います\r\nよろしいですか？");
    if (MsgBox(prompt, vbQuestion | vbYesNo) != vbYes)
        return;
    db::ShowingDbFaults([&](db::DbFaults& faults) { ClearToConfirmedPlan(state_, faults); });
    ClearDetailPanel();
    showState();
}

BatchOutcome frmSc_Main::RunBatchConfirm()
{
    // Must be set before close(), because closeEvent passes it to ClosingStep when it decides
    // whether to ask.
    batch_ = true;
    db::DbFaults afterSave;
    const ConfirmResult result = confirmMonth(afterSave);
    db::ShowDbFaults(afterSave);
    close();
    // Everything but Saved counts as Failed, a declined frequency question too. The result is held
    // in a local since close() has already marked the window for deletion.
    return result == ConfirmResult::Saved ? BatchOutcome::Confirmed : BatchOutcome::Failed;
}

// Cancel keeps the window open, No closes it without saving, and Yes closes it only after a save
// that leaves regChanged clear.
void frmSc_Main::closeEvent(QCloseEvent* e)
{
    if (ClosingStep(state_, batch_) == CloseStep::Ask) {
        const int answer = MsgBox(QStringLiteral("実績をDB登録しますか？"), vbQuestion | vbYesNoCancel);
        if (answer == vbCancel) {
            e->ignore();
            return;
        }
        if (answer == vbYes) {
            // A month refused and read again stays open, for the user to see.
            if (regSc_Main_Click() != ConfirmResult::Saved || state_.regChanged) {
                e->ignore();
                return;
            }
        }
    }
    e->accept();
    // The chooser comes back only when the close is accepted. The pointer is null if the chooser
    // has been destroyed in the meantime.
    if (chooser_)
        chooser_->show();
}

// The view is not switched here; showState shows whichever view state_ holds after the expansion.
void frmSc_Main::Dvlp2monthCmd_Click()
{
    db::ShowingDbFaults([&](db::DbFaults& faults) {
        ExpandWeeklyPlan(state_, GetExpandFromDay(DevStart->currentText()), faults);
    });
    ClearDetailPanel();
    ChgViewCmd->setEnabled(true);
    showState();
}

void frmSc_Main::PrintSheet_Click()
{
    const std::optional<SheetPrintQuestion> question = SheetPrintQuestionOf(state_);
    // When there is nothing to ask, the answer passed on is No.
    const int answer = question ? MsgBox(question->prompt, question->style) : int(vbNo);
    bool changedElsewhere = false;
    const std::optional<QString> tempFlg = db::ShowingDbFaults(
        [&](db::DbFaults& faults) { return PrepareSheetPrint(state_, answer, faults, &changedElsewhere); });
    if (changedElsewhere && db::AskReloadAfterRefusedSave(db::StampCheck::Changed))
        ReloadMonth();
    // Only a missing value ends the print. An empty flag is a valid choice and stands for the
    // confirmed rows.
    if (!tempFlg)
        return;
    if (!state_.month.results() && *tempFlg != kFlagVoucherCopy) {
        // The lists were stored as a new plan pattern: the combo shows it.
        showPlanPatterns();
        TempPattern->setCurrentIndex(FindPatternIndex(state_.tempPatterns, *tempFlg));
    }
    const qint32 result = frmRPT_SvcUse::ExecPrint(
        this, state_.month.patId, GetTargetYearMonth(), *tempFlg, state_.month.mode, true, true);
    // Voucher ids are above 0. With 0 or a negative problem code nothing usable was built, so the
    // month stays marked as unprinted.
    if (result > 0)
        state_.prtChanged = false;
}

} // namespace tvn::schedule

#include "moc_frmSc_Main.cpp"
