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

namespace {
const QString kOtherName = QStringLiteral("その他");
const QString kDailyName = QStringLiteral("主な日常生活上の活動");
const QString kNotProvided = QStringLiteral("現在、このサービスは提供されていません。");

QPushButton* makeButton(const QString& caption, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QComboBox* timeCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(ScheduleTimes());
    // A time may be typed as well as chosen ("930" and Enter gives "9:30").
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(16);
    return c;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A view region: a widget with a column layout without margins, whose
// first row is to be a grid of lists.
struct ViewParts {
    QWidget* base;
    QVBoxLayout* col;
    QGridLayout* grid;
};
ViewParts makeView(QWidget* parent, const char* name)
{
    auto* base = new QWidget(parent);
    base->setObjectName(QString::fromLatin1(name));
    auto* col = new QVBoxLayout(base);
    col->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    return { base, col, grid };
}

// The edit buttons of a view, "設定(&A)", "削除(Del)" and the drag handle,
// named Set<view>Sche, Del<view>Sche and Set<view>Icon, at the start of a
// new button row.
struct EditButtons {
    QPushButton* set;
    QPushButton* del;
    DragHandleWidget* handle;
    QHBoxLayout* row;
};
EditButtons makeEditButtons(QWidget* base, const QString& view)
{
    EditButtons b;
    b.set = new QPushButton(QStringLiteral("設定(&A)"), base);
    b.set->setObjectName(QStringLiteral("Set%1Sche").arg(view));
    b.del = new QPushButton(QStringLiteral("削除(Del)"), base);
    b.del->setObjectName(QStringLiteral("Del%1Sche").arg(view));
    for (QPushButton* p : { b.set, b.del })
        p->setAutoDefault(false);
    b.handle = new DragHandleWidget(base);
    b.handle->setObjectName(QStringLiteral("Set%1Icon").arg(view));
    b.row = new QHBoxLayout;
    b.row->addWidget(b.set);
    b.row->addWidget(b.del);
    b.row->addWidget(b.handle);
    b.row->addStretch();
    return b;
}

// A raised heading over a column of a grid.
QLabel* columnHeading(const QString& text, QWidget* parent)
{
    auto* h = new QLabel(text, parent);
    h->setAlignment(Qt::AlignCenter);
    h->setFrameShape(QFrame::Panel);
    h->setFrameShadow(QFrame::Raised);
    return h;
}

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

frmSc_Main::frmSc_Main(QWidget* chooser)
    : QWidget(nullptr, Qt::Window)
    , chooser_(chooser)
{
    setObjectName(QStringLiteral("frmSc_Main"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(9));
    setWindowTitle(QStringLiteral("サービス予定"));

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
    fraSvcDetail11 = new ToolRentalFrame(detailStack, [this] { return cboPvd->currentIndex() >= 0; });
    fraSvcDetail12 = new RowTextFrame(detailStack, 12);
    fraSvcDetail13 = new RowTextFrame(detailStack, 13);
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
    connect(lvwItem, &QListWidget::itemClicked, this, [this] { lvwItem_Click(); });
    connect(lvwItem, &QListWidget::currentRowChanged, this, [this] { lvwItem_Click(); });
    ShowSvcDetailFrame({});
    return ServiceBase;
}

QWidget* frmSc_Main::buildWeekBase()
{
    const auto [base, col, grid] = makeView(this, "WeekBase");
    // Two fixed columns (the hour labels and the band names), then the days.
    constexpr int kFixedCols = 2;
    grid->setVerticalSpacing(0);
    for (int d = 0; d < 8; ++d) {
        QLabel* h = columnHeading(WeekDayHeading(d), base);
        h->setObjectName(QStringLiteral("HeaderClm_%1").arg(d));
        grid->addWidget(h, 0, d + kFixedCols);
        grid->setColumnStretch(d + kFixedCols, d == kDailyActivityDay ? 2 : 1);
    }
    // One row per hour (grid rows 1 .. 24); the labels do not size the rows.
    const auto fixedCell = [base](const QString& text, Qt::Alignment align) {
        auto* l = new QLabel(text, base);
        l->setFrameShape(QFrame::Box);
        l->setAlignment(align);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        return l;
    };
    for (int hour = 0; hour < 24; hour += 2) {
        QLabel* l = fixedCell(WeekHourLabel(hour), Qt::AlignRight | Qt::AlignTop);
        l->setObjectName(QStringLiteral("WeekHour_%1").arg(hour));
        grid->addWidget(l, hour + 1, 0, 2, 1);
    }
    for (const HourBand& band : WeekHourBands()) {
        QLabel* l = fixedCell(band.name, Qt::AlignCenter);
        l->setObjectName(QStringLiteral("WeekBand_%1").arg(band.first));
        grid->addWidget(l, band.first + 1, 1, band.last - band.first + 1, 1);
    }
    for (int hour = 0; hour < 24; ++hour)
        grid->setRowStretch(hour + 1, 1);
    // Each day's 午前 list lies over the hours 0 to 11, its 午後 list over 12 to 23.
    for (int d = 0; d < 8; ++d)
        for (int band : { int(kBandMorning), int(kBandAfternoon) }) {
            auto* list = new ScheduleListWidget(ScheduleListWidget::Columns::TextAndTime, base);
            const int index = d * 4 + band;
            list->setObjectName(QStringLiteral("lvwWeek_%1").arg(index));
            list->setHeaderHidden(true);
            list->setMinimumHeight(40);
            // Each visit stands in the row of its start time.
            list->setHourRows(band == kBandMorning ? 0 : 12, 12);
            lvwWeek.add(index, list);
            grid->addWidget(list, band == kBandMorning ? 1 : 13, d + kFixedCols, 12, 1);
        }
    col->addLayout(grid, 3);

    auto* lower = new QHBoxLayout;
    auto* spBox = new QVBoxLayout;
    spBox->addWidget(heading(QStringLiteral("週単位以外"), base));
    SpSrv = new ScheduleListWidget(ScheduleListWidget::Columns::TextStartAndDays, base);
    SpSrv->setObjectName(QStringLiteral("SpSrv"));
    spBox->addWidget(SpSrv);
    lower->addLayout(spBox, 2);

    auto* paste = new QGroupBox(QStringLiteral("③ 時刻・曜日の選択"), base);
    auto* pgrid = new QGridLayout(paste);
    Svstart2 = timeCombo(paste, "Svstart2");
    Svend2 = timeCombo(paste, "Svend2");
    auto* t2 = new QHBoxLayout;
    t2->addWidget(Svstart2);
    t2->addWidget(new QLabel(QStringLiteral("～"), paste));
    t2->addWidget(Svend2);
    pgrid->addLayout(t2, 0, 0, 1, 4);
    for (int d = 0; d < 8; ++d) {
        auto* c = new QCheckBox(d == kDailyActivityDay ? QStringLiteral("日常") : WeekDayHeading(d), paste);
        c->setObjectName(QStringLiteral("DateChk_%1").arg(d));
        c->setEnabled(d != kDailyActivityDay);
        DateChk.add(d, c);
        pgrid->addWidget(c, 1 + d / 4, d % 4);
    }
    PasteWeekData = makeButton(QStringLiteral("貼り付け"), paste, "PasteWeekData");
    pgrid->addWidget(PasteWeekData, 3, 3);
    lower->addWidget(paste, 2);

    auto* other = new QGroupBox(QStringLiteral("④ 週単位以外のサービス"), base);
    auto* ogrid = new QGridLayout(other);
    StartDay = new QComboBox(other);
    StartDay->setObjectName(QStringLiteral("StartDay"));
    StartDay->addItems(StartDayEntries());
    Period = new QComboBox(other);
    Period->setObjectName(QStringLiteral("Period"));
    Period->addItems(PeriodEntries());
    ogrid->addWidget(StartDay, 0, 0, 1, 2);
    ogrid->addWidget(Period, 1, 0);
    ogrid->addWidget(new QLabel(QStringLiteral("日間"), other), 1, 1);
    PasteOtrData = makeButton(QStringLiteral("貼り付け"), other, "PasteOtrData");
    ogrid->addWidget(PasteOtrData, 2, 1);
    lower->addWidget(other, 1);
    col->addLayout(lower, 1);

    const EditButtons edit = makeEditButtons(base, QStringLiteral("Week"));
    SetWeekSche = edit.set;
    DelWeekSche = edit.del;
    SetWeekIcon = edit.handle;
    QHBoxLayout* buttons = edit.row;
    DevStart = new QComboBox(base);
    DevStart->setObjectName(QStringLiteral("DevStart"));
    DevStart->setEditable(true);
    DevStart->addItem(QString());
    for (int d = 1; d <= 31; ++d)
        DevStart->addItem(QString::number(d));
    DevStart->setMaximumWidth(60);
    Dvlp2monthCmd = makeButton(QStringLiteral("月間へ展開"), base, "Dvlp2monthCmd");
    SrvPrint = makeButton(QStringLiteral("印刷"), base, "SrvPrint");
    closeSc_Main.add(0, makeButton(QStringLiteral("閉じる(&C)"), base, "closeSc_Main_0"));
    buttons->addWidget(DevStart);
    buttons->addWidget(new QLabel(QStringLiteral("日から"), base));
    buttons->addWidget(Dvlp2monthCmd);
    buttons->addWidget(SrvPrint);
    buttons->addWidget(closeSc_Main[0]);
    col->addLayout(buttons);
    EnableWeekEditButtons(false);

    connect(SetWeekSche, &QPushButton::clicked, this, [this] { SetWeekSche_Click(); });
    connect(DelWeekSche, &QPushButton::clicked, this, [this] { DelWeekSche_Click(); });
    connect(PasteWeekData, &QPushButton::clicked, this, [this] { PasteWeekData_Click(); });
    connect(PasteOtrData, &QPushButton::clicked, this, [this] { PasteOtrData_Click(); });
    connect(SrvPrint, &QPushButton::clicked, this, [this] {
        const WeeklySheetHeader header = SheetHeaderOf(state_, TempPattern->currentIndex());
        PrintWeeklyPlanSheet(this, header, state_.weekly, db::DbFilePath);
    });
    connect(Dvlp2monthCmd, &QPushButton::clicked, this, [this] { Dvlp2monthCmd_Click(); });
    return base;
}

QWidget* frmSc_Main::buildMonthBase()
{
    const auto [base, col, grid] = makeView(this, "MonthBase");
    const char16_t* days[] = { u"日", u"月", u"火", u"水", u"木", u"金", u"土" };
    for (int c = 0; c < 7; ++c) {
        grid->addWidget(columnHeading(QString::fromUtf16(days[c]), base), 0, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    for (int r = 1; r <= 6; ++r) {
        QPushButton* b = makeButton(QStringLiteral("&%1").arg(r), base, "cmdWeek");
        b->setObjectName(QStringLiteral("cmdWeek_%1").arg(r));
        b->setFixedWidth(28);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        cmdWeek.add(r, b);
        grid->addWidget(b, r, 0);
        grid->setRowStretch(r, 1);
    }
    for (int i = 0; i < kDayListCount; ++i) {
        const auto columns
            = i == kNoDayList ? ScheduleListWidget::Columns::TextAndDays : ScheduleListWidget::Columns::Text;
        auto* list = new ScheduleListWidget(columns, base);
        list->setObjectName(QStringLiteral("lvwDay_%1").arg(i));
        lvwDay.add(i, list);
        if (i == kNoDayList)
            grid->addWidget(list, 6, 4, 1, 4);
        else
            grid->addWidget(list, i / 7 + 1, i % 7 + 1);
    }
    col->addLayout(grid, 1);

    const EditButtons edit = makeEditButtons(base, QStringLiteral("Day"));
    SetDaySche = edit.set;
    DelDaySche = edit.del;
    SetDayIcon = edit.handle;
    QHBoxLayout* buttons = edit.row;
    ClrRslt = makeButton(QStringLiteral("予定読込"), base, "ClrRslt");
    TempPattern = new QComboBox(base);
    TempPattern->setObjectName(QStringLiteral("TempPattern"));
    TempPattern->setMinimumWidth(110);
    DelPattern = makeButton(QStringLiteral("ﾊﾟﾀｰﾝ削除"), base, "DelPattern");
    BrdnCalc = makeButton(QStringLiteral("負担額概算"), base, "BrdnCalc");
    PrintSheet = makeButton(QStringLiteral("提供票登録印刷"), base, "PrintSheet");
    regSc_Main = makeButton(QStringLiteral("予定確定"), base, "regSc_Main");
    closeSc_Main.add(1, makeButton(QStringLiteral("閉じる(&C)"), base, "closeSc_Main_1"));
    buttons->addWidget(ClrRslt);
    buttons->addWidget(TempPattern);
    buttons->addWidget(DelPattern);
    buttons->addWidget(BrdnCalc);
    buttons->addWidget(PrintSheet);
    buttons->addWidget(regSc_Main);
    buttons->addWidget(closeSc_Main[1]);
    col->addLayout(buttons);
    EnableDayEditButtons(false);

    cmdWeek.connect(&QPushButton::clicked, this, [this](int) { ChangeScView(0); });
    closeSc_Main.connect(&QPushButton::clicked, this, [this](int) { close(); });
    connect(SetDaySche, &QPushButton::clicked, this, [this] { SetDaySche_Click(); });
    connect(DelDaySche, &QPushButton::clicked, this, [this] { DelDaySche_Click(); });
    connect(regSc_Main, &QPushButton::clicked, this, [this] { regSc_Main_Click(); });
    connect(ClrRslt, &QPushButton::clicked, this, [this] { ClrRslt_Click(); });
    connect(TempPattern, &QComboBox::activated, this, [this] { TempPattern_Click(); });
    connect(DelPattern, &QPushButton::clicked, this, [this] { DelPattern_Click(); });
    connect(BrdnCalc, &QPushButton::clicked, this, [this] { BrdnCalc_Click(); });
    connect(PrintSheet, &QPushButton::clicked, this, [this] { PrintSheet_Click(); });
    // The right button shows the codes of the list's selected item; on a
    // list without one it does nothing.
    for (int i : lvwDay.indexes())
        connect(lvwDay[i], &ScheduleListWidget::rightPressed, this, [this, i] {
            if (lvwDay[i]->selectedRow() >= 0)
                ShowSvcCdOfDayItem(i);
        });
    return base;
}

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
        connect(handle, &DragHandleWidget::pressed, this, [this] {
            // Only while a service frame is shown.
            dragSource_ = panelKindName().isEmpty() ? ListRef {} : ListRef { ListKind::SetIcon, 0 };
            dragRow_ = -1;
            copyDrag_ = false;
        });
        connect(handle, &DragHandleWidget::dragFinished, this, &frmSc_Main::DropAt);
    }
}

void frmSc_Main::setPatient(qint32 patId, const QString& patCd, const QString& patNm, int year, int month)
{
    state_.month.patId = patId;
    state_.month.year = year;
    state_.month.month = month;
    state_.patCd = patCd;
    state_.patNm = patNm;
    lblName->setText(patNm);
}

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
    TempPattern->setCurrentIndex(TempPattern->findText(state_.openedPattern));
    TempPattern->setVisible(patterns);
    DelPattern->setVisible(patterns);
    for (int i = 0; i < kDayListCount; ++i) {
        const CalendarCell& cell = state_.calendar.cells[i];
        lvwDay[i]->setHeading(i == kNoDayList ? kNoDayHeader : cell.header);
        lvwDay[i]->setEnabled(cell.enabled);
        setCellColor(lvwDay[i], cell.color);
    }
    for (int r = 1; r <= 6; ++r)
        cmdWeek[r]->setEnabled(state_.calendar.weekUsed[r - 1]);
    showState();
    DefaultPointer();
    const QString warning
        = TransitionalCareWarning(state_.month.year, state_.month.month, NrsStatStr->text());
    if (!warning.isEmpty())
        MsgBox(warning, vbCritical);
}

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
    db::ShowingDbFaults(
        [&](db::DbFaults& faults) { schedule::ChangeScView(state_, ScheduleView(view), faults); });
    showState();
}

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
    if (w && items)
        w->showItems(*items, list == selected_ ? selectedRow_ : -1);
}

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

QString frmSc_Main::panelKindName() const
{
    return fraSvcDetail->title().section(u' ', 0, 0);
}

void frmSc_Main::ShowSvcDetailFrame(const QString& name)
{
    const int frame = FindSvcFrame(name);
    fraSvcDetail->setTitle(SvcFrameCaption(frame));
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

bool frmSc_Main::Is20MinSvc() const
{
    return shownFrame() == 2 && schedule::Is20MinSvc(fraSvcDetail2->state);
}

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
        const QSignalBlocker block(cboPvd);
        cboPvd->clear();
        for (const PvdEntry& e :
            db::ShowingDbFaults([&](db::DbFaults& faults) { return LoadPvdListBySvc(name, faults); }))
            cboPvd->addItem(e.name, e.no);
    }
    // The item that was being edited is let go: a new service is put
    // together, the only office of the kind chosen at once with its presets.
    ClearDetailPanel();
    if (cboPvd->count() == 1)
        cboPvd->setCurrentIndex(0);
    // Short-stay medical care lists the patterns of both its type codes.
    patterns_.shown = FilterTempList(patterns_.all, name);
    patterns_.marked = -1;
    showPatterns();
}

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
    const ScheduleItem item = items->at(row);
    ShowItemInPanel(item, GetSvcNameByTypeCd(GetSvcShortName(item.text)));
}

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
        OutOfSvcMsg->show();
    } else {
        const QSignalBlocker block(lvwItem);
        lvwItem->setCurrentItem(found.first());
        lvwItem_Click();
        // The item's office with its presets, which the item's own values then replace.
        cboPvd->setCurrentIndex(cboPvd->findData(item.sub[kSubPvdNo]));
        GetShownFrame(item);
    }
    PanelTimes& t = panelTimes();
    t.start = t.start2 = item.sub[kSubStartTime];
    t.end = t.end2 = item.sub[kSubEndTime];
    showTimes();
    StartDay->setCurrentIndex(StartDayIndex(item.sub[kSubPlanDateCd]));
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

bool frmSc_Main::PanelItem(ScheduleItem& item, const ScheduleItem* base)
{
    const QString name = panelKindName();
    if (name.isEmpty())
        return false;
    // The times as the fields of the view shown hold them, typed ones made times.
    PanelTimes& times = panelTimes();
    const bool monthly = state_.view == ScheduleView::Monthly;
    times.start = times.start2 = (monthly ? Svstart : Svstart2)->currentText().trimmed();
    times.end = times.end2 = (monthly ? Svend : Svend2)->currentText().trimmed();
    const QString timeError = NormalizeStoredTimes(times, name);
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
        const QSignalBlocker block(field);
        const int i = text.isEmpty() ? -1 : field->findText(text, Qt::MatchExactly);
        field->setCurrentIndex(i);
        if (i < 0)
            field->setEditText(text);
    }
}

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
            const TimePair pair = field == Svstart || field == Svend ? TimePair::Month : TimePair::Week;
            if (field == Svstart || field == Svstart2)
                FocusStartField(panelTimes(), pair, panelKindName(), Is20MinSvc());
            else
                FocusEndField(panelTimes(), pair);
            showTimes();
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

PanelChoice frmSc_Main::panelChoice() const
{
    return { cboPvd->currentIndex() >= 0, StartDay->currentText(), Period->currentIndex(),
        Period->currentText() };
}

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
    if (CopyDischargeRemark(state_, shownFrame() == 2 ? &fraSvcDetail2->state : nullptr) == 0)
        return;
    for (int i = 0; i < kDayListCount; ++i)
        showList({ ListKind::Day, i });
}

void frmSc_Main::selectItem(const ListRef& list, int row, bool copy)
{
    ShowItemInPanel(list, row);
    selected_ = list;
    selectedRow_ = row;
    dragSource_ = list;
    dragRow_ = row;
    copyDrag_ = copy;
    if (list.kind == ListKind::Day) {
        DateLabel->setText(SetDaySelLabel(
            list.index, state_.month.year, state_.month.month, state_.days[list.index].header));
        EnableDayEditButtons(true);
    } else {
        DateLabel->setText(SetWeekSelLabel(list.kind == ListKind::Week ? list.index : -1));
        EnableWeekEditButtons(true);
    }
}

void frmSc_Main::DropAt(const QPoint& globalPos)
{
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
        if (target.kind == ListKind::Day && target.index == kNoDayList)
            return;
        const bool fromPattern
            = source.kind == ListKind::TempList && row >= 0 && row < patterns_.shown.size();
        AddScheduleItem(target, fromPattern ? &patterns_.shown[row] : nullptr);
        return;
    }
    if (DropItem(state_, source, row, target, copy) == PlaceResult::Placed) {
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

void frmSc_Main::SetWeekSche_Click()
{
    if (DateLabel->text().isEmpty() || IsDayLabel(DateLabel->text()))
        return;
    const int i = WeekIndexFromLabel(DateLabel->text());
    const ListRef list = i < 0 ? ListRef { ListKind::SpSrv, 0 } : ListRef { ListKind::Week, i };
    QList<ScheduleItem>* items = ItemsOf(state_, list);
    if (!items || selectedRow_ < 0 || selectedRow_ >= items->size())
        return;
    if (i < 0 && Period->currentIndex() <= 0) {
        MsgBox(QStringLiteral("内容詳細に不備があります"), vbExclamation);
        return;
    }
    ScheduleItem item;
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
    const ListRef list { ListKind::Day, DayIndexFromLabel(DateLabel->text(), state_.calendar.firstCell) };
    QList<ScheduleItem>* items = ItemsOf(state_, list);
    if (!items || selectedRow_ < 0 || selectedRow_ >= items->size())
        return;
    ScheduleItem item;
    if (!PanelItem(item, &items->at(selectedRow_)))
        return;
    ReplaceItem(state_, list, selectedRow_, item);
    showList(list);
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
    AddScheduleItem({ ListKind::SpSrv, 0 });
}

void frmSc_Main::ChgViewCmd_Click()
{
    ClearDetailPanel();
    ChangeScView(state_.view == ScheduleView::Weekly ? 1 : 0);
}

void frmSc_Main::BrdnCalc_Click()
{
    static_cast<void>(CheckAddOnFrequency(state_));
    BrdnEstimate estimate;
    db::DbFaults dbFaults;
    svccode::SvcCdFaults faults;
    HourglassPointer();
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

void frmSc_Main::ShowSvcCdOfDayItem(int dayList)
{
    const int row = lvwDay[dayList]->selectedRow();
    const QList<ScheduleItem>& items = state_.days[dayList].items;
    if (row < 0 || row >= items.size()) {
        win::MsgBox(QStringLiteral("サービスが選択されていません"), win::vbCritical);
        return;
    }
    const int day = dayList == kNoDayList ? 1 : state_.days[dayList].header.toInt();
    const QDate date(state_.month.year, state_.month.month, day);
    if (!date.isValid())
        return;
    const DayItemCodes codes = SvcCdOfDayItem(state_.month.patId, DateTime::fromDate(date), items[row]);
    svccode::ShowSvcCdFaults(codes.faults);
    win::MsgBox(codes.text, codes.icon | win::vbOKOnly, codes.title);
}

ConfirmResult frmSc_Main::confirmMonth()
{
    if (const QString question = CheckAddOnFrequency(state_);
        !question.isEmpty() && MsgBox(question, vbExclamation | vbOKCancel | vbDefaultButton2) != vbOK)
        return ConfirmResult::Declined;
    return db::ShowingDbFaults([&](db::DbFaults& faults) { return ConfirmMonth(state_, faults); });
}

ConfirmResult frmSc_Main::regSc_Main_Click()
{
    const ConfirmResult result = confirmMonth();
    if (result == ConfirmResult::Saved && !batch_)
        MsgBox(ConfirmedText(state_.month), vbInformation);
    if (result == ConfirmResult::Saved)
        WndLabel->setText(state_.wndLabel);
    if (result == ConfirmResult::Changed && !batch_ && db::AskReloadAfterRefusedSave(db::StampCheck::Changed))
        ReloadMonth();
    return result;
}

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
    batch_ = true;
    const ConfirmResult result = confirmMonth();
    close();
    return result == ConfirmResult::Saved ? BatchOutcome::Confirmed : BatchOutcome::Failed;
}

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
    if (chooser_)
        chooser_->show();
}

void frmSc_Main::Dvlp2monthCmd_Click()
{
    db::ShowingDbFaults([&](db::DbFaults& faults) {
        ExpandWeeklyPlan(state_, GetExpandFromDay(DevStart->currentText()), faults);
    });
    ClearDetailPanel();
    ChgViewCmd->setEnabled(true);
    showState();
}

void frmSc_Main::showPatterns()
{
    TempList->showItems(patterns_.shown, patterns_.marked);
    // The names can be edited (F2 or "変更"); setting the flags is no edit.
    const QSignalBlocker block(TempList);
    for (int i = 0; i < TempList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = TempList->topLevelItem(i);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void frmSc_Main::TempList_Click(int row)
{
    if (!MarkSvcPattern(patterns_, row))
        return;
    const ListRef before = selected_;
    ClearDetailPanel();
    showList(before);
    const ScheduleItem pattern = patterns_.shown[row];
    ShowItemInPanel(pattern, SvcPatternKindName(pattern));
    MarkSvcPattern(patterns_, row); // choosing the kind above filtered the list anew
    showPatterns();
    dragSource_ = { ListKind::TempList, 0 };
    dragRow_ = row;
    copyDrag_ = false;
}

void frmSc_Main::AddTemp_Click()
{
    if (panelKindName().isEmpty()
        || !db::ShowingDbFaults([&](db::DbFaults& faults) { return CheckSvcPatternRoom(patterns_, faults); }))
        return;
    AddScheduleItem({ ListKind::TempList, 0 });
}

void frmSc_Main::EditTemp_Click()
{
    QTreeWidgetItem* row = TempList->currentItem();
    if (!row)
        return;
    TempList->setFocus();
    TempList->editItem(row, 0);
}

void frmSc_Main::TempList_AfterLabelEdit(QTreeWidgetItem* edited)
{
    const int row = TempList->indexOfTopLevelItem(edited);
    if (row < 0 || row >= patterns_.shown.size() || edited->text(0) == patterns_.shown[row].text)
        return;
    // A name that cannot be written asks whether to try again.
    const QString name = edited->text(0);
    while (db::ShowingDbFaults([&](db::DbFaults& faults) {
        return RenameSvcPattern(patterns_, row, name, faults);
    }) == PatternRename::Failed
        && MsgBox(kPatternRenameQuestion, vbRetryCancel) == vbRetry) { }
    QMetaObject::invokeMethod(
        this, [this] { showPatterns(); }, Qt::QueuedConnection);
}

void frmSc_Main::DelTemp_Click()
{
    if (patterns_.shown.isEmpty() || !db::ShowingDbFaults([&](db::DbFaults& faults) {
            return RemoveSvcPattern(patterns_, TempList->selectedRow(), faults);
        }))
        return;
    ClearDetailPanel();
    showPatterns();
}

void frmSc_Main::showPlanPatterns()
{
    const QSignalBlocker block(TempPattern);
    TempPattern->clear();
    TempPattern->addItems(state_.tempPatterns);
    TempPattern->setCurrentIndex(-1);
}

void frmSc_Main::TempPattern_Click()
{
    if (TempPattern->currentIndex() < 0)
        return;
    db::ShowingDbFaults(
        [&](db::DbFaults& faults) { ApplyPlanPattern(state_, TempPattern->currentText(), faults); });
    ClearDetailPanel();
    showState();
}

void frmSc_Main::DelPattern_Click()
{
    if (TempPattern->currentIndex() < 0 || !db::ShowingDbFaults([&](db::DbFaults& faults) {
            return DeletePlanPattern(state_, TempPattern->currentText(), faults);
        }))
        return;
    showPlanPatterns();
    TempPattern->setCurrentIndex(-1);
    ClearDetailPanel();
    showState();
}

void frmSc_Main::PrintSheet_Click()
{
    const std::optional<SheetPrintQuestion> question = SheetPrintQuestionOf(state_);
    const int answer = question ? MsgBox(question->prompt, question->style) : int(vbNo);
    bool changedElsewhere = false;
    const std::optional<QString> tempFlg = db::ShowingDbFaults(
        [&](db::DbFaults& faults) { return PrepareSheetPrint(state_, answer, faults, &changedElsewhere); });
    if (changedElsewhere && db::AskReloadAfterRefusedSave(db::StampCheck::Changed))
        ReloadMonth();
    if (!tempFlg)
        return;
    if (!state_.month.results() && *tempFlg != kFlagVoucherCopy) {
        // The lists were stored as a new plan pattern: the combo shows it.
        showPlanPatterns();
        TempPattern->setCurrentIndex(FindPatternIndex(state_.tempPatterns, *tempFlg));
    }
    const qint32 result = frmRPT_SvcUse::ExecPrint(
        this, state_.month.patId, GetTargetYearMonth(), *tempFlg, state_.month.mode, true, true);
    if (result > 0)
        state_.prtChanged = false;
}

} // namespace tvn::schedule
