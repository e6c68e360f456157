/*
 * Lays out the week and month views as grids of schedule lists and connects their buttons to the
 * form's handlers. Each list is filed under a number that encodes its place in the grid, and the
 * same number ends its object name. The lower part of the week view also holds the second pair of
 * time fields, the day boxes and the period fields that the service panel reads and sets, so
 * buildWeekBase has to run before buildServiceBase. Both views get their edit buttons from one
 * helper, and these start disabled because nothing is selected yet.
 */
#include "schedule/frmSc_Main.h"

#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/RowStampUi.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "schedule/WeeklySheetUi.h"
#include "schedule/frmSc_MainParts.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

// The week and month views of the schedule screen: their lists, headings
// and buttons.

namespace tvn::schedule {

using namespace tvn::win;
using namespace scmain;

namespace {
// A view region: a widget with a column layout without margins, whose
// first row is to be a grid of lists.
struct ViewParts {
    QWidget* base;
    QVBoxLayout* col;
    QGridLayout* grid;
};
// The grid comes back without a parent. The caller fills it and must then add it to col, which
// also fixes its stretch; until then nothing owns it.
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
// For the view "Week" the names become SetWeekSche, DelWeekSche and SetWeekIcon. The row has no
// parent until the caller adds it to a layout. It ends in a stretch, so buttons the caller appends
// stand at the right.
EditButtons makeEditButtons(QWidget* base, const QString& view)
{
    EditButtons b;
    b.set = new QPushButton(QStringLiteral("設定(&A)"), base);
    b.set->setObjectName(QStringLiteral("Set%1Sche").arg(view));
    b.del = new QPushButton(QStringLiteral("削除(Del)"), base);
    b.del->setObjectName(QStringLiteral("Del%1Sche").arg(view));
    // In a dialog, Enter can press an auto-default button, whereas on this screen Enter has to
    // accept a typed time.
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
} // namespace

QWidget* frmSc_Main::buildWeekBase()
{
    const auto [base, col, grid] = makeView(this, "WeekBase");
    // Two fixed columns (the hour labels and the band names), then the days.
    constexpr int kFixedCols = 2;
    grid->setVerticalSpacing(0);
    // Grid row 0 holds the headings. Day d stands in column d + 2, so day 7 is in column 9, and
    // the daily activities get twice the width of a weekday.
    for (int d = 0; d < 8; ++d) {
        QLabel* h = columnHeading(WeekDayHeading(d), base);
        h->setObjectName(QStringLiteral("HeaderClm_%1").arg(d));
        grid->addWidget(h, 0, d + kFixedCols);
        grid->setColumnStretch(d + kFixedCols, d == kDailyActivityDay ? 2 : 1);
    }
    // One row per hour (grid rows 1 .. 24); the labels do not size the rows.
    const auto fixedCell = [base = base](const QString& text, Qt::Alignment align) {
        // This base is an init-captured copy, because a structured binding cannot be captured by
        // its plain name before C++20.
        auto* l = new QLabel(text, base);
        l->setFrameShape(QFrame::Box);
        l->setAlignment(align);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        return l;
    };
    // One label for every two hours, each spanning two rows: hour 22 starts at row 23 and covers
    // rows 23 and 24.
    for (int hour = 0; hour < 24; hour += 2) {
        QLabel* l = fixedCell(WeekHourLabel(hour), Qt::AlignRight | Qt::AlignTop);
        l->setObjectName(QStringLiteral("WeekHour_%1").arg(hour));
        grid->addWidget(l, hour + 1, 0, 2, 1);
    }
    // Both ends of a band are inclusive, hence the + 1 in the span. A band from hour 8 to hour 11
    // would start at row 9 and span 4 rows, 9 to 12.
    for (const HourBand& band : WeekHourBands()) {
        QLabel* l = fixedCell(band.name, Qt::AlignCenter);
        l->setObjectName(QStringLiteral("WeekBand_%1").arg(band.first));
        grid->addWidget(l, band.first + 1, 1, band.last - band.first + 1, 1);
    }
    // Equal stretch keeps the hour rows the same height, so that the labels line up with the
    // twelve hour rows inside each list.
    for (int hour = 0; hour < 24; ++hour)
        grid->setRowStretch(hour + 1, 1);
    // Each day's 午前 list lies over the hours 0 to 11, its 午後 list over 12 to 23.
    for (int d = 0; d < 8; ++d)
        for (int band : { int(kBandMorning), int(kBandAfternoon) }) {
            auto* list = new ScheduleListWidget(ScheduleListWidget::Columns::TextAndTime, base);
            // Four numbers are set aside per day but only two are used, so the indexes have gaps:
            // day 3 has 12 plus the band. The object name carries the same number.
            const int index = d * 4 + band;
            list->setObjectName(QStringLiteral("lvwWeek_%1").arg(index));
            list->setHeaderHidden(true);
            list->setMinimumHeight(40);
            // Each visit stands in the row of its start time.
            list->setHourRows(band == kBandMorning ? 0 : 12, 12);
            lvwWeek.add(index, list);
            // The morning list covers grid rows 1 to 12 and the afternoon list rows 13 to 24,
            // matching the hours given to setHourRows above.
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
    // The week view's own pair of times. connectTimeFields wires it together with the pair in the
    // service panel, and showTimes fills both.
    Svstart2 = timeCombo(paste, "Svstart2");
    Svend2 = timeCombo(paste, "Svend2");
    auto* t2 = new QHBoxLayout;
    t2->addWidget(Svstart2);
    t2->addWidget(new QLabel(QStringLiteral("～"), paste));
    t2->addWidget(Svend2);
    pgrid->addLayout(t2, 0, 0, 1, 4);
    // Eight boxes in two rows of four below the times: box 5 lands in row 2, column 1. At the
    // start the weekdays are enabled and the daily box is not, as for an ordinary kind;
    // ShowSvcDetailFrame changes this with the kind.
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
    // The panel selects entries here by the results of StartDayIndex and PeriodIndex, so the order
    // of both entry lists must agree with those functions.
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
    // The blank first entry means no day and makes the index equal to the day number, so index 15
    // is "15".
    DevStart->addItem(QString());
    for (int d = 1; d <= 31; ++d)
        DevStart->addItem(QString::number(d));
    DevStart->setMaximumWidth(60);
    Dvlp2monthCmd = makeButton(QStringLiteral("月間へ展開"), base, "Dvlp2monthCmd");
    SrvPrint = makeButton(QStringLiteral("印刷"), base, "SrvPrint");
    // Button 0 closes from the week view and button 1 from the month view; buildMonthBase connects
    // both with one call.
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
    // The header is made at the moment of the click, so it reflects the current state. TempPattern
    // belongs to the month view, which must exist by then, though not yet when this is connected.
    connect(SrvPrint, &QPushButton::clicked, this, [this] {
        const WeeklySheetHeader header = SheetHeaderOf(state_, TempPattern->currentIndex());
        PrintWeeklyPlanSheet(this, header, state_.weekly);
    });
    connect(Dvlp2monthCmd, &QPushButton::clicked, this, [this] { Dvlp2monthCmd_Click(); });
    return base;
}

QWidget* frmSc_Main::buildMonthBase()
{
    const auto [base, col, grid] = makeView(this, "MonthBase");
    const char16_t* days[] = { u"日", u"月", u"火", u"水", u"木", u"金", u"土" };
    // Column 0 is left for the week buttons, so the days, Sunday first, take columns 1 to 7.
    for (int c = 0; c < 7; ++c) {
        grid->addWidget(columnHeading(QString::fromUtf16(days[c]), base), 0, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    for (int r = 1; r <= 6; ++r) {
        // The ampersand makes the digit a shortcut, so Alt+1 presses the first button. The name
        // given here is replaced by the numbered one on the next line.
        QPushButton* b = makeButton(QStringLiteral("&%1").arg(r), base, "cmdWeek");
        b->setObjectName(QStringLiteral("cmdWeek_%1").arg(r));
        b->setFixedWidth(28);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        cmdWeek.add(r, b);
        grid->addWidget(b, r, 0);
        grid->setRowStretch(r, 1);
    }
    // List i lies in row i / 7 + 1 and column i % 7 + 1, so list 9 is in row 2, column 3. The list
    // for items without a day takes columns 4 to 7 of row 6, which leaves room for ordinary lists
    // up to index 37, in row 6, column 3.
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

    // All week buttons do the same: the number is ignored and the screen is switched to view 0.
    cmdWeek.connect(&QPushButton::clicked, this, [this](int) { ChangeScView(0); });
    closeSc_Main.connect(&QPushButton::clicked, this, [this](int) { close(); });
    connect(SetDaySche, &QPushButton::clicked, this, [this] { SetDaySche_Click(); });
    connect(DelDaySche, &QPushButton::clicked, this, [this] { DelDaySche_Click(); });
    connect(regSc_Main, &QPushButton::clicked, this, [this] { regSc_Main_Click(); });
    connect(ClrRslt, &QPushButton::clicked, this, [this] { ClrRslt_Click(); });
    // activated comes only from a choice by the user, so filling or resetting the box in code does
    // not apply a plan pattern. It also comes when the same entry is picked again.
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

} // namespace tvn::schedule
