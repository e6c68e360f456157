/*
 * Puts together one service item from the kind of service, an office, a detail frame for that kind
 * and a pair of times, and shows existing items in the same fields. Choosing a kind swaps the
 * frame, reloads the offices and clears the panel; the title set on the group box is then the
 * record of which kind is shown. The times are kept in a PanelTimes, which belongs either to the
 * shown frame or to the form, and the four time boxes are redrawn from it after a change.
 * ShowItemInPanel goes from item to fields and PanelItem from fields to item. Both rely on widgets
 * that buildWeekBase creates.
 */
#include "schedule/frmSc_Main.h"

#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/RowStampUi.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "schedule/frmSc_MainParts.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

// The service panel of the schedule screen: the kinds of service, the detail
// panel of the chosen kind, the office and the time fields, and reading an
// item from them or showing one in them.

namespace tvn::schedule {

using namespace tvn::win;
using namespace scmain;

namespace {
// Compared by frame number: FindSvcFrame must know this exact name, or the switch between the
// daily column and the weekdays fails.
const QString kDailyName = QStringLiteral("主な日常生活上の活動");
const QString kNotProvided = QStringLiteral("現在、このサービスは提供されていません。");
} // namespace

QWidget* frmSc_Main::buildServiceBase()
{
    ServiceBase = new QWidget(this);
    ServiceBase->setObjectName(QStringLiteral("ServiceBase"));
    ServiceBase->setFixedWidth(330);
    auto* col = new QVBoxLayout(ServiceBase);
    col->setContentsMargins(0, 0, 0, 0);

    col->addWidget(heading(QStringLiteral("① サービスの選択"), ServiceBase));
    ViewTab = new QTabWidget(ServiceBase);
    ViewTab->setObjectName(QStringLiteral("ViewTab"));
    // The index in tabstrip is also the tab index, because the pages are added to ViewTab in the
    // same order below. The currentChanged handler depends on that match.
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(ViewTab);
        page->setObjectName(QStringLiteral("tabstrip_%1").arg(i));
        tabstrip.add(i, page);
    }
    lvwItem = new QListWidget(tabstrip[0]);
    lvwItem->setObjectName(QStringLiteral("lvwItem"));
    lvwItem->setMinimumHeight(120);
    auto* serviceCol = new QVBoxLayout(tabstrip[0]);
    serviceCol->setContentsMargins(2, 2, 2, 2);
    serviceCol->addWidget(lvwItem);

    auto* patterns = new QGroupBox(QStringLiteral("パターン追加/削除"), tabstrip[1]);
    auto* pcol = new QVBoxLayout(patterns);
    TempList = new ScheduleListWidget(ScheduleListWidget::Columns::Text, patterns);
    TempList->setObjectName(QStringLiteral("TempList"));
    TempList->setHeaderHidden(true);
    // Only the edit key starts renaming from the list itself, since a press on a row already shows
    // the pattern and may begin a drag.
    TempList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    pcol->addWidget(TempList, 1);
    auto* pbuttons = new QHBoxLayout;
    const char* names[] = { "AddTemp", "EditTemp", "DelTemp" };
    const char16_t* captions[] = { u"追加", u"変更", u"削除" };
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = makeButton(QString::fromUtf16(captions[i]), patterns, names[i]);
        cmdTemp.add(i, b);
        pbuttons->addWidget(b);
    }
    pcol->addLayout(pbuttons);
    auto* patternCol = new QVBoxLayout(tabstrip[1]);
    patternCol->setContentsMargins(2, 2, 2, 2);
    patternCol->addWidget(patterns);
    ViewTab->addTab(tabstrip[0], QStringLiteral("サービス"));
    ViewTab->addTab(tabstrip[1], QStringLiteral("パターン"));
    // Both tabs are added before currentChanged is connected, so the page behind the first tab has
    // to be disabled by hand once.
    tabstrip[1]->setEnabled(false);
    col->addWidget(ViewTab, 2);

    col->addWidget(heading(QStringLiteral("② サービス内容登録/選択"), ServiceBase));
    auto* pvd = new QHBoxLayout;
    Label2_0 = new QLabel(QStringLiteral("事業所"), ServiceBase);
    Label2_0->setObjectName(QStringLiteral("Label2_0"));
    pvd->addWidget(Label2_0);
    cboPvd = new QComboBox(ServiceBase);
    cboPvd->setObjectName(QStringLiteral("cboPvd"));
    cboPvd->view()->setMinimumWidth(220);
    pvd->addWidget(cboPvd, 1);
    col->addLayout(pvd);
    fraSvcDetail = new QGroupBox(ServiceBase);
    fraSvcDetail->setObjectName(QStringLiteral("fraSvcDetail"));
    auto* detail = new QVBoxLayout(fraSvcDetail);
    OutOfSvcMsg = new QLabel(kNotProvided, fraSvcDetail);
    OutOfSvcMsg->setObjectName(QStringLiteral("OutOfSvcMsg"));
    OutOfSvcMsg->setWordWrap(true);
    OutOfSvcMsg->hide();
    detail->addWidget(OutOfSvcMsg);
    detailStack = new QStackedWidget(fraSvcDetail);
    detailStack->setObjectName(QStringLiteral("detailStack"));
    // The blank page must go in first: ShowSvcDetailFrame turns to index 0 when there is no frame
    // for the kind.
    detailStack->addWidget(new QWidget(detailStack));
    fraSvcDetail1 = new HomeCareMgmtFrame(detailStack);
    fraSvcDetail2 = new VisitNursCareFrame(detailStack);
    fraSvcDetail3 = new VisitNursMedFrame(detailStack);
    fraSvcDetail4 = new VisitRehabFrame(detailStack);
    fraSvcDetail5 = new DayRehabFrame(detailStack);
    fraSvcDetail6 = new ShortStayMedFrame(detailStack);
    fraSvcDetail7 = new HomeHelpFrame(detailStack);
    fraSvcDetail8 = new VisitBathFrame(detailStack);
    fraSvcDetail9 = new DayCareFrame(detailStack);
    fraSvcDetail10 = new ShortStayLifeFrame(detailStack);
    // The frame gets a function rather than a value, so it learns whether an office is chosen at
    // the moment it asks.
    fraSvcDetail11 = new ToolRentalFrame(detailStack, [this] { return cboPvd->currentIndex() >= 0; });
    fraSvcDetail12 = new RowTextFrame(detailStack, 12);
    fraSvcDetail13 = new RowTextFrame(detailStack, 13);
    // Frames are filed under their own frameNo(), the number that FindSvcFrame yields for a kind
    // name, so lookups do not depend on the order of this list. A frame may keep its own times,
    // hence the redraw on changed.
    for (SvcDetailFrame* f : std::initializer_list<SvcDetailFrame*> { fraSvcDetail1, fraSvcDetail2,
             fraSvcDetail3, fraSvcDetail4, fraSvcDetail5, fraSvcDetail6, fraSvcDetail7, fraSvcDetail8,
             fraSvcDetail9, fraSvcDetail10, fraSvcDetail11, fraSvcDetail12, fraSvcDetail13 }) {
        detailStack->addWidget(f);
        svcDetailFrames.add(f->frameNo(), f);
        connect(f, &SvcDetailFrame::changed, this, &frmSc_Main::showTimes);
    }
    detail->addWidget(detailStack, 1);
    col->addWidget(fraSvcDetail, 5);
    auto* times = new QHBoxLayout;
    Svstart = timeCombo(ServiceBase, "Svstart");
    Svend = timeCombo(ServiceBase, "Svend");
    times->addWidget(Svstart, 1);
    times->addWidget(new QLabel(QStringLiteral("～"), ServiceBase));
    times->addWidget(Svend, 1);
    col->addLayout(times);
    DateLabel = new QLabel(ServiceBase);
    DateLabel->setObjectName(QStringLiteral("DateLabel"));
    DateLabel->setFrameShape(QFrame::Panel);
    DateLabel->setFrameShadow(QFrame::Sunken);
    DateLabel->setMinimumHeight(24);
    col->addWidget(DateLabel);

    // This signal also comes when code changes the index. lvwItem_Click and ShowItemInPanel use
    // that to load an office's presets; refilling and resetting the box are done with signals
    // blocked.
    connect(cboPvd, &QComboBox::currentIndexChanged, this, [this] { cboPvd_Click(); });
    // Only the page of the chosen tab is enabled.
    connect(ViewTab, &QTabWidget::currentChanged, this, [this](int current) {
        for (int i : tabstrip.indexes())
            tabstrip[i]->setEnabled(i == current);
    });
    connect(TempList, &ScheduleListWidget::itemPressed, this, [this](int row, bool) { TempList_Click(row); });
    connect(TempList, &ScheduleListWidget::dragFinished, this, &frmSc_Main::DropAt);
    connect(TempList, &QTreeWidget::itemChanged, this, &frmSc_Main::TempList_AfterLabelEdit);
    cmdTemp[0]->setToolTip(QStringLiteral("表示中のサービス内容をパターンとして登録します"));
    connect(cmdTemp[0], &QPushButton::clicked, this, [this] { AddTemp_Click(); });
    connect(cmdTemp[1], &QPushButton::clicked, this, [this] { EditTemp_Click(); });
    connect(cmdTemp[2], &QPushButton::clicked, this, [this] { DelTemp_Click(); });
    // itemClicked lets a click on the row that is already current start over, and
    // currentRowChanged covers the keyboard. A click on another row raises both, so the handler
    // must bear running twice.
    connect(lvwItem, &QListWidget::itemClicked, this, [this] { lvwItem_Click(); });
    connect(lvwItem, &QListWidget::currentRowChanged, this, [this] { lvwItem_Click(); });
    // This first call already touches DateChk and PasteOtrData, which buildWeekBase creates, so
    // the week view has to be built before this panel.
    ShowSvcDetailFrame({});
    return ServiceBase;
}

// Reads the kind back from the group box title, up to the first space. The captions from
// SvcFrameCaption must therefore begin with the kind name. An empty title gives an empty name,
// which callers take as no kind chosen.
QString frmSc_Main::panelKindName() const
{
    return fraSvcDetail->title().section(u' ', 0, 0);
}

void frmSc_Main::ShowSvcDetailFrame(const QString& name)
{
    const int frame = FindSvcFrame(name);
    fraSvcDetail->setTitle(SvcFrameCaption(frame));
    // Frame 0 with a name means a kind that has no frame, which is worth a message; frame 0 with
    // an empty name just means nothing is chosen.
    OutOfSvcMsg->setVisible(frame == 0 && !name.isEmpty());
    // No kind chosen (or a name of no kind) shows an empty page.
    SvcDetailFrame* shown = svcDetailFrames.at(frame);
    if (shown)
        detailStack->setCurrentWidget(shown);
    else
        detailStack->setCurrentIndex(0);
    // その他 and 主な日常生活上の活動 have no office; the daily activities go
    // into the "日常" column only.
    Label2_0->setEnabled(SvcFrameHasProvider(frame));
    cboPvd->setEnabled(SvcFrameHasProvider(frame));
    // With daily true the test below holds for the daily column alone, with daily false for the
    // other columns. Boxes keep their check marks here; ClearDetailPanel is what unchecks them.
    const bool daily = frame == FindSvcFrame(kDailyName);
    for (int d : DateChk.indexes())
        DateChk[d]->setEnabled((d == kDailyActivityDay) == daily);
    PasteOtrData->setEnabled(!daily);
}

int frmSc_Main::shownFrame() const
{
    const QString name = panelKindName();
    return name.isEmpty() ? 0 : FindSvcFrame(name);
}

// Hands out the frame of the shown kind, or null if none is filed under its number. The context is
// renewed on each call, so a frame works with the current month and care level; code that is about
// to call into a frame should get it here.
SvcDetailFrame* frmSc_Main::shownPanel() const
{
    SvcDetailFrame* f = svcDetailFrames.at(shownFrame());
    if (f)
        f->ctx = panelContext();
    return f;
}

PanelContext frmSc_Main::panelContext() const
{
    return { GetTargetYearMonth(), NrsStatStr->text(), nrsStat_ };
}

// The state of frame 2 counts only while that frame is shown, so what was left in it does not
// affect the times of another kind.
bool frmSc_Main::Is20MinSvc() const
{
    return shownFrame() == 2 && schedule::Is20MinSvc(fraSvcDetail2->state);
}

// The reference is to the shown frame's own times if it keeps some, otherwise to times_. It goes
// stale in meaning when the kind changes, so fetch it again after ShowSvcDetailFrame or
// lvwItem_Click.
PanelTimes& frmSc_Main::panelTimes()
{
    SvcDetailFrame* f = svcDetailFrames.at(shownFrame());
    PanelTimes* kept = f ? f->panelTimes() : nullptr;
    return kept ? *kept : times_;
}

void frmSc_Main::lvwItem_Click()
{
    QListWidgetItem* entry = lvwItem->currentItem();
    if (!entry)
        return;
    const QString name = entry->text();
    ShowSvcDetailFrame(name);
    // The care level the day and short-stay panels store, before their presets.
    if (SvcRefreshesNursStat(name))
        nrsStat_ = db::ShowingDbFaults(
            [&](db::DbFaults& faults) { return GetLatestNursStat(state_.month.patId, faults); });
    {
        // Clearing the box and adding the first entry both move the current index, which would run
        // cboPvd_Click on a half-filled list.
        const QSignalBlocker block(cboPvd);
        cboPvd->clear();
        for (const PvdEntry& e :
            db::ShowingDbFaults([&](db::DbFaults& faults) { return LoadPvdListBySvc(name, faults); }))
            cboPvd->addItem(e.name, e.no);
    }
    // The item that was being edited is let go: a new service is put
    // together, the only office of the kind chosen at once with its presets.
    ClearDetailPanel();
    // ClearDetailPanel has just set the index to -1, so going to 0 is a real change and runs
    // cboPvd_Click, which loads the presets. With several offices the box stays at -1 until the
    // user picks one.
    if (cboPvd->count() == 1)
        cboPvd->setCurrentIndex(0);
    // Short-stay medical care lists the patterns of both its type codes.
    patterns_.shown = FilterTempList(patterns_.all, name);
    // A mark is a row of the shown list, so it means nothing once the list has been filtered anew.
    // TempList_Click sets it again afterwards.
    patterns_.marked = -1;
    showPatterns();
}

// Empties the times and the shown frame. A kind with a fixed length locks Period to that many
// days; ClearDetailPanel enables Period before it calls this, so a lock from the previous kind
// does not linger.
void frmSc_Main::ResetShownFrame()
{
    times_ = {};
    if (SvcDetailFrame* f = shownPanel()) {
        f->clearPanel();
        if (const int days = f->fixedPeriodDays(); days > 0) {
            Period->setCurrentIndex(PeriodIndex(QString::number(days)));
            Period->setEnabled(false);
        }
    }
    showTimes();
}

// An index of -1 is ignored, so an office that is not found leaves the frame as it is. The times
// are redrawn because the frame may hold them itself.
void frmSc_Main::cboPvd_Click()
{
    if (cboPvd->currentIndex() < 0)
        return;
    SvcDetailFrame* f = shownPanel();
    if (!f)
        return;
    f->providerChosen(cboPvd->currentData().toString());
    showTimes();
}

void frmSc_Main::ClearDetailPanel()
{
    // The selection is dropped before its list is redrawn, so that the list is drawn without the
    // mark; the copy remembers which list that was.
    const ListRef marked = selected_;
    selected_ = {};
    selectedRow_ = -1;
    if (marked.kind != ListKind::None)
        showList(marked);
    DateLabel->clear();
    StartDay->setCurrentIndex(-1);
    Period->setCurrentIndex(-1);
    StartDay->setEnabled(true);
    Period->setEnabled(true);
    {
        const QSignalBlocker block(cboPvd);
        cboPvd->setCurrentIndex(-1);
    }
    EnableDayEditButtons(false);
    EnableWeekEditButtons(false);
    for (int d : DateChk.indexes())
        DateChk[d]->setChecked(false);
    const bool daily = shownFrame() == FindSvcFrame(kDailyName);
    for (int d : DateChk.indexes())
        DateChk[d]->setEnabled((d == kDailyActivityDay) == daily);
    PasteOtrData->setEnabled(!daily);
    // The shown kind's frame reset, with its times (TimeClass too).
    ResetShownFrame();
}

void frmSc_Main::ShowItemInPanel(const ListRef& list, int row)
{
    const QList<ScheduleItem>* items = ItemsOf(state_, list);
    if (!items || row < 0 || row >= items->size())
        return;
    // A copy, because showing the item resets the selection and redraws lists while the values are
    // still needed.
    const ScheduleItem item = items->at(row);
    ShowItemInPanel(item, GetSvcNameByTypeCd(GetSvcShortName(item.text)));
}

// Shows the item under the given kind. The order matters: choosing the kind clears everything, the
// office brings its presets, then the item's own details and finally its times overwrite them. A
// name that is not in lvwItem gives an empty page with the message, but the times and days are
// still shown.
void frmSc_Main::ShowItemInPanel(const ScheduleItem& item, const QString& name)
{
    const QList<QListWidgetItem*> found = lvwItem->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        const QSignalBlocker block(lvwItem);
        lvwItem->setCurrentRow(-1);
        {
            const QSignalBlocker blockPvd(cboPvd);
            cboPvd->clear();
        }
        ShowSvcDetailFrame({});
        // The empty name passed above has hidden the message, so it is shown explicitly
        // afterwards.
        OutOfSvcMsg->show();
    } else {
        // With signals blocked lvwItem_Click runs exactly once, by the direct call, and it also
        // runs when the row was already current and no signal would come.
        const QSignalBlocker block(lvwItem);
        lvwItem->setCurrentItem(found.first());
        lvwItem_Click();
        // The item's office with its presets, which the item's own values then replace.
        cboPvd->setCurrentIndex(cboPvd->findData(item.sub[kSubPvdNo]));
        GetShownFrame(item);
    }
    // Fetched only now, since the kind chosen above decides whose times these are. An item has one
    // start and one end, which go to the month and the week pair alike.
    PanelTimes& t = panelTimes();
    t.start = t.start2 = item.sub[kSubStartTime];
    t.end = t.end2 = item.sub[kSubEndTime];
    showTimes();
    StartDay->setCurrentIndex(StartDayIndex(item.sub[kSubPlanDateCd]));
    // A negative index from PeriodIndex becomes 0, so Period shows its first entry instead of
    // going blank.
    Period->setCurrentIndex(std::max(PeriodIndex(item.sub[kSubPlanDays]), 0));
}

void frmSc_Main::GetShownFrame(const ScheduleItem& item)
{
    SvcDetailFrame* f = shownPanel();
    if (!f)
        return;
    QStringList messages;
    const bool read = f->getItem(item, messages);
    for (const QString& m : messages)
        MsgBox(m, vbOKOnly);
    // The panel shows what could be read; the item stays as stored.
    if (!read)
        LogUnreadableSlots(item);
}

// A kind without a frame has nothing to check and counts as complete.
bool frmSc_Main::ChkShownFrame()
{
    SvcDetailFrame* f = shownPanel();
    const bool ok = !f || f->checkPanel();
    if (!ok)
        MsgBox(kSvcDetailIncomplete, vbExclamation);
    return ok;
}

void frmSc_Main::SetShownFrame(ScheduleItem& item) const
{
    if (SvcDetailFrame* f = shownPanel())
        f->setItem(item);
}

// Builds an item from the panel, and returns false after a message if the times or the frame are
// not acceptable, or silently if no kind is shown. The item is not touched before all checks have
// passed. With a base, its text and other values are kept and the panel's values written over
// them; without one only the text is set first, so the caller should pass a fresh item.
bool frmSc_Main::PanelItem(ScheduleItem& item, const ScheduleItem* base)
{
    const QString name = panelKindName();
    if (name.isEmpty())
        return false;
    // The times as the fields of the view shown hold them, typed ones made times.
    PanelTimes& times = panelTimes();
    const bool monthly = state_.view == ScheduleView::Monthly;
    // Only the fields of the current view are read, and both pairs take their text, so the other
    // view cannot bring in an older time.
    times.start = times.start2 = (monthly ? Svstart : Svstart2)->currentText().trimmed();
    times.end = times.end2 = (monthly ? Svend : Svend2)->currentText().trimmed();
    const QString timeError = NormalizeStoredTimes(times, name);
    // Redrawn before the error is looked at, so the fields show what was made of the typed text
    // while the message is open.
    showTimes();
    if (!timeError.isEmpty()) {
        MsgBox(timeError, vbExclamation);
        return false;
    }
    if (SvcTimesMissing(name, times.start, times.end)) {
        MsgBox(kSvcTimesMissing, vbExclamation);
        return false;
    }
    if (!ChkShownFrame())
        return false;
    if (base)
        item = *base;
    else
        item.text = GetSvcShortName(name);
    // With no office chosen, currentData() is invalid and an empty office number is passed on.
    StoreSvcTimesAndProvider(item, name, times.start, times.end, cboPvd->currentData().toString());
    SetShownFrame(item);
    return true;
}

// The time fields -------------------------------------------------------------

void frmSc_Main::showTimes()
{
    const PanelTimes& t = panelTimes();
    for (auto [field, text] : { std::pair { Svstart, t.start }, std::pair { Svend, t.end },
             std::pair { Svstart2, t.start2 }, std::pair { Svend2, t.end2 } }) {
        // Without the blocker, setting the index would raise currentIndexChanged, and timePicked
        // would take the redraw for a choice by the user and call back into this method.
        const QSignalBlocker block(field);
        // A time from the list is selected by index; another one gets index -1 and is put in as
        // free text. An empty time takes the same path and leaves the field blank.
        const int i = text.isEmpty() ? -1 : field->findText(text, Qt::MatchExactly);
        field->setCurrentIndex(i);
        if (i < 0)
            field->setEditText(text);
    }
}

// Needs the fields of both the service panel and the week view, so it has to run after both are
// built. The event filter is put on the line edits too, because in an editable combo box it is the
// line edit that takes the keyboard focus.
void frmSc_Main::connectTimeFields()
{
    for (QComboBox* field : { Svstart, Svend, Svstart2, Svend2 }) {
        connect(field, &QComboBox::currentIndexChanged, this, [this, field](int i) {
            if (i >= 0)
                timePicked(field);
        });
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this, field] { timeEntered(field); });
        field->installEventFilter(this);
        field->lineEdit()->installEventFilter(this);
    }
}

// The choice goes into the PanelTimes first and all four fields are then redrawn from it, since
// one pick may alter other times as well.
void frmSc_Main::timePicked(QComboBox* field)
{
    if (field == Svstart || field == Svstart2)
        PickStartTime(panelTimes(), field->currentText(), Is20MinSvc());
    else
        PickEndTime(panelTimes(), field->currentText());
    showTimes();
}

void frmSc_Main::timeEntered(QComboBox* field)
{
    const QString typed = field->currentText().trimmed();
    const QString error = field == Svstart || field == Svstart2
        ? EnterStartTime(panelTimes(), typed, Is20MinSvc())
        : EnterEndTime(panelTimes(), typed);
    // The fields are redrawn before the message appears, so they already show the times as kept.
    showTimes();
    if (!error.isEmpty())
        MsgBox(error, vbExclamation);
}

bool frmSc_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        for (QComboBox* field : { Svstart, Svend, Svstart2, Svend2 }) {
            if (watched != field && watched != field->lineEdit())
                continue;
            // Tells the focus functions which view's pair was entered, as both pairs live in the
            // same PanelTimes.
            const TimePair pair = field == Svstart || field == Svend ? TimePair::Month : TimePair::Week;
            if (field == Svstart || field == Svstart2)
                FocusStartField(panelTimes(), pair, panelKindName(), Is20MinSvc());
            else
                FocusEndField(panelTimes(), pair);
            showTimes();
            break;
        }
    }
    // The event is passed on, not consumed, so the field still takes the focus in the usual way.
    return QWidget::eventFilter(watched, event);
}

// A snapshot of the office and day choices. With nothing chosen the StartDay text is empty and the
// Period index is -1.
PanelChoice frmSc_Main::panelChoice() const
{
    return { cboPvd->currentIndex() >= 0, StartDay->currentText(), Period->currentIndex(),
        Period->currentText() };
}

} // namespace tvn::schedule
