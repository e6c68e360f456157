/*
 * Edits one claim statement: header fields, a grid of service lines and a grid of totals. OpenForm
 * loads the statement into st_, and the two grids are views of it: a finished cell edit goes into
 * st_, and refreshLines and refreshSums bring the resulting cells back to the screen. The header
 * fields work differently, as their widgets hold the edits until collectHeader copies them just
 * before the save. While loading_ is on, filling the widgets does not count as a change; changed_
 * turns on the save button and is what closeEvent asks about.
 */
#include "claims/frmEditNpb.h"

#include "claims/Log.h"
#include "claims/NpbEditor.h"
#include "claims/frmEditNpbDetail.h"
#include "common/Confirm.h"
#include "common/Wareki.h"
#include "common/WindowUi.h"
#include "db/DbSession.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tvn::claims {

using controls::ImDate;
using controls::SpreadGrid;
using controls::VbOptionButton;

namespace {

// Makes a framed field for a loaded value; the minimum width keeps its place when the text is
// empty.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(90);
    return l;
}

ImDate* dateField(QWidget* parent, const char* name)
{
    auto* f = new ImDate(parent);
    f->setObjectName(QLatin1String(name));
    // Era years through 令和 (the era is typed or chosen with the year).
    f->setFormat(QStringLiteral("ggge年mm月dd日"));
    f->setFixedWidth(170);
    return f;
}

} // namespace

// Builds and connects everything before a statement exists. The handlers that use st_ therefore
// test it first, and a new one must do the same.
frmEditNpb::frmEditNpb(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmEditNpb"));
    setWindowTitle(QStringLiteral("介護給付費情報編集画面"));
    setFont(ScreenFont(10));

    // Header -----------------------------------------------------------------
    lblYM = valueLabel(this, "lblYM");
    lblYM->setFont(ScreenFont(12));
    lblPvdNo = valueLabel(this, "lblPvdNo");
    lblPvdNm = valueLabel(this, "lblPvdNm");
    lblPvdNm->setMinimumWidth(240);
    lblInsrNo = valueLabel(this, "lblInsrNo");
    lblInsdNo = valueLabel(this, "lblInsdNo");
    lblPatNm = valueLabel(this, "lblPatNm");
    lblPatNm->setMinimumWidth(160);

    auto* head = new QGridLayout;
    head->addWidget(lblYM, 0, 0, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("事業所番号"), this), 0, 1);
    head->addWidget(lblPvdNo, 0, 2);
    head->addWidget(new QLabel(QStringLiteral("事業所名称"), this), 0, 3);
    head->addWidget(lblPvdNm, 0, 4, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("保険者番号"), this), 1, 1);
    head->addWidget(lblInsrNo, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("被保険者番号"), this), 1, 3);
    head->addWidget(lblInsdNo, 1, 4);
    head->addWidget(new QLabel(QStringLiteral("被保険者氏名"), this), 1, 5);
    head->addWidget(lblPatNm, 1, 6);
    head->setColumnStretch(7, 1);

    auto* pubBox = new QGroupBox(QStringLiteral("公費"), this);
    auto* pubLay = new QGridLayout(pubBox);
    for (int i = 0; i < 3; ++i) {
        auto* o = new VbOptionButton(QStringLiteral("公費&%1").arg(i + 1), pubBox);
        o->setObjectName(QStringLiteral("optPubExp_%1").arg(i));
        optPubExp.add(i, o);
        pubLay->addWidget(o, 0, i);
    }
    lblPubFNo = valueLabel(pubBox, "lblPubFNo");
    lblPubJNo = valueLabel(pubBox, "lblPubJNo");
    lblPubExpNm = valueLabel(pubBox, "lblPubExpNm");
    lblPubExpNm->setMinimumWidth(110);
    // The layout ignores the width of this label's text, so a long name does not widen the window;
    // the minimum width still holds.
    lblPubExpNm->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pubLay->addWidget(new QLabel(QStringLiteral("公費負担者番号"), pubBox), 1, 0);
    pubLay->addWidget(lblPubFNo, 1, 1, 1, 3);
    pubLay->addWidget(new QLabel(QStringLiteral("公費受給者番号"), pubBox), 2, 0);
    pubLay->addWidget(lblPubJNo, 2, 1, 1, 3);
    pubLay->addWidget(lblPubExpNm, 0, 3, 1, 3);

    auto* planBox = new QGroupBox(QStringLiteral("居宅サービス計画"), this);
    auto* planLay = new QGridLayout(planBox);
    const QStringList planners { QStringLiteral("居宅介護支援事業者作成"), QStringLiteral("被保険者自己作成"),
        QStringLiteral("予防支援事業者作成") };
    for (int i = 0; i < 3; ++i) {
        auto* o = new VbOptionButton(planners[i], planBox);
        o->setObjectName(QStringLiteral("optPlanner_%1").arg(i));
        optPlanner.add(i, o);
        // The options i = 0, 1, 2 go to columns 0, 2 and 3.
        planLay->addWidget(o, 0, i == 0 ? 0 : i + 1); // only the claim's own kind is shown
    }
    // loadHeader fills the number box and the name box in step, so the same index means the same
    // office in both. Both can be typed in, for an office that is not in the list.
    cboPvdNo = new controls::VbComboBox(planBox);
    cboPvdNo->setObjectName(QStringLiteral("cboPvdNo"));
    cboPvdNo->setEditable(true);
    cboPvdNm = new controls::VbComboBox(planBox);
    cboPvdNm->setObjectName(QStringLiteral("cboPvdNm"));
    cboPvdNm->setEditable(true);
    cboPvdNm->setMinimumWidth(160);
    planLay->addWidget(new QLabel(QStringLiteral("事業所番号"), planBox), 1, 0);
    planLay->addWidget(cboPvdNo, 1, 1, 1, 3);
    cboPvdNo->setMinimumWidth(120);
    planLay->addWidget(new QLabel(QStringLiteral("事業所名称"), planBox), 2, 0);
    planLay->addWidget(cboPvdNm, 2, 1, 1, 3);

    imContainer3DForm1 = new QGroupBox(this);
    imContainer3DForm1->setObjectName(QStringLiteral("imContainer3DForm1"));
    auto* f1 = new QGridLayout(imContainer3DForm1);
    imNumLiteSD = dateField(imContainer3DForm1, "imNumLiteSD");
    imNumLiteED = dateField(imContainer3DForm1, "imNumLiteED");
    cboStopReason = new controls::VbComboBox(imContainer3DForm1);
    cboStopReason->setObjectName(QStringLiteral("cboStopReason"));
    // Items are added in the order of StopReasons(), so a list index is also an index into that
    // table. collectHeader relies on this to get the code back.
    for (const StopReason& r : StopReasons())
        cboStopReason->addItem(r.text, r.code);
    cboStopReason->setMinimumWidth(170);
    f1->addWidget(new QLabel(QStringLiteral("開始年月日"), imContainer3DForm1), 0, 0);
    f1->addWidget(imNumLiteSD, 0, 1);
    f1->addWidget(new QLabel(QStringLiteral("中止年月日"), imContainer3DForm1), 1, 0);
    f1->addWidget(imNumLiteED, 1, 1);
    f1->addWidget(new QLabel(QStringLiteral("中止理由"), imContainer3DForm1), 2, 0);
    f1->addWidget(cboStopReason, 2, 1);

    imContainer3DForm234 = new QGroupBox(this);
    imContainer3DForm234->setObjectName(QStringLiteral("imContainer3DForm234"));
    auto* f234 = new QGridLayout(imContainer3DForm234);
    imNumLiteEnterD = dateField(imContainer3DForm234, "imNumLiteEnterD");
    imNumLiteExitD = dateField(imContainer3DForm234, "imNumLiteExitD");
    imNumLiteSSDays = new controls::ImNumber(imContainer3DForm234);
    imNumLiteSSDays->setObjectName(QStringLiteral("imNumLiteSSDays"));
    imNumLiteSSDays->setDecimals(0);
    imNumLiteSSDays->setRange(Currency(), Currency::fromInt(31));
    f234->addWidget(new QLabel(QStringLiteral("入所年月日"), imContainer3DForm234), 0, 0);
    f234->addWidget(imNumLiteEnterD, 0, 1);
    f234->addWidget(new QLabel(QStringLiteral("退所年月日"), imContainer3DForm234), 1, 0);
    f234->addWidget(imNumLiteExitD, 1, 1);
    f234->addWidget(imNumLiteSSDays, 2, 1);
    imContainer3DForm234->hide();

    auto* formBox = new QGroupBox(this);
    auto* formLay = new QGridLayout(formBox);
    const QStringList forms { QStringLiteral("様式第二"), QStringLiteral("様式第三"),
        QStringLiteral("様式第四"), QStringLiteral("様式第五"), QStringLiteral("様式第二の二") };
    // These options only indicate the form: OpenForm enables the claim's own one and disables the
    // rest. They fill columns of three, so i = 3 starts the second column.
    for (int i = 0; i < 5; ++i) {
        auto* o = new VbOptionButton(forms[i], formBox);
        o->setObjectName(QStringLiteral("optForm_%1").arg(i));
        optForm.add(i, o);
        formLay->addWidget(o, i % 3, i / 3);
    }

    chkProtect = new controls::VbCheckBox(QStringLiteral("集計欄\nロック(&L)"), this);
    chkProtect->setObjectName(QStringLiteral("chkProtect"));
    cmdAddDtl = new QPushButton(QStringLiteral("明細行追加(&+)"), this);
    cmdAddDtl->setObjectName(QStringLiteral("cmdAddDtl"));
    cmdAddDtl->setAutoDefault(false);
    cmdDelDtl = new QPushButton(QStringLiteral("明細行削除(&-)"), this);
    cmdDelDtl->setObjectName(QStringLiteral("cmdDelDtl"));
    cmdDelDtl->setAutoDefault(false);
    auto* side = new QVBoxLayout;
    side->addWidget(chkProtect);
    side->addWidget(cmdAddDtl);
    side->addWidget(cmdDelDtl);
    side->addStretch();

    auto* middle = new QHBoxLayout;
    middle->addWidget(pubBox);
    middle->addWidget(planBox);
    auto* dates = new QVBoxLayout;
    dates->addWidget(imContainer3DForm1);
    dates->addWidget(imContainer3DForm234);
    middle->addLayout(dates);
    middle->addWidget(formBox);
    middle->addLayout(side);
    middle->addStretch();

    // Lines ------------------------------------------------------------------
    auto* dtlBox = new QGroupBox(QStringLiteral("給付費明細欄"), this);
    auto* dtlLay = new QVBoxLayout(dtlBox);
    vasDtl = new SpreadGrid(dtlBox);
    vasDtl->setObjectName(QStringLiteral("vasDtl"));
    vasDtl->setMaxCols(LnCount);
    // Holds one width per column, read as widths[c - 1] up to LnCount. A column added to the lines
    // needs its width here too, or the read runs past the end of the array.
    const double widths[] = { 34, 11, 7, 5, 11, 7, 11, 24, 8, 8, 8, 8, 8, 8 };
    for (int c = 1; c <= LnCount; ++c) {
        vasDtl->setColumnHeader(c, LineHeading(c));
        vasDtl->setColumnWidthChars(c, widths[c - 1]);
        // These columns are hidden but still exist, and refreshLines fills them like the others.
        if (c >= LnSlot1Times)
            vasDtl->setColumnHidden(c, true);
    }
    vasDtl->setSelectionMode(SpreadGrid::SelectionMode::Cells);
    dtlLay->addWidget(vasDtl);

    // Totals -----------------------------------------------------------------
    pctFormOriginal0 = new QGroupBox(QStringLiteral("様式第二(訪問・通所系)  請求額集計欄"), this);
    pctFormOriginal0->setObjectName(QStringLiteral("pctFormOriginal_0"));
    auto* sumLay = new QVBoxLayout(pctFormOriginal0);
    vasSum0 = new SpreadGrid(pctFormOriginal0);
    vasSum0->setObjectName(QStringLiteral("vasSum_0"));
    vasSum0->setSelectionMode(SpreadGrid::SelectionMode::Cells);
    // The thirteen shown rows without a scroll bar.
    vasSum0->setMinimumHeight(vasSum0->horizontalHeader()->sizeHint().height()
        + SmShownRows * vasSum0->verticalHeader()->defaultSectionSize() + 2 * vasSum0->frameWidth()
        + vasSum0->horizontalScrollBar()->sizeHint().height());
    sumLay->addWidget(vasSum0);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("&DB登録"));
    AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)"));
    bottom->addWidget(cmdJob[0]);
    bottom->addWidget(cmdJob[1]);

    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addLayout(middle);
    top->addWidget(dtlBox, 1);
    top->addWidget(pctFormOriginal0, 0);
    top->addLayout(bottom);
    resize(1300, 680);

    // Events -----------------------------------------------------------------
    optPubExp.connect(&VbOptionButton::click, this, [this](int i) {
        // loadHeader sets these options itself while loading_ is on, and that must not switch the
        // slot.
        if (!st_ || loading_)
            return;
        // Option i stands for slot i + 1. Looking at another slot is no edit, so setChanged is not
        // called. The refreshes bring over changed texts only; applyLock then redraws both grids
        // in full, cell locks included.
        st_->switchSlot(i + 1);
        showSlotLabels();
        refreshLines(false);
        refreshSums(false);
        applyLock();
    });
    // Option 1 is the plan made by the insured person, for which no planning office is entered, so
    // both boxes are disabled but keep their text. loadHeader applies the same rule to the stored
    // kind 2, which is one higher than the option's index.
    optPlanner.connect(&VbOptionButton::click, this, [this](int i) {
        cboPvdNo->setEnabled(i != 1);
        cboPvdNm->setEnabled(i != 1);
        setChanged();
    });
    connect(cboPvdNo, &controls::VbComboBox::click, this, [this] {
        // Each box moves the other to its own index, and the test for unequal indexes ends the
        // exchange. Choosing number 3 sets the name box to 3, whose handler then finds both equal.
        // Typed text that matches no item has index -1 and leaves the other box alone.
        if (cboPvdNo->currentIndex() >= 0 && cboPvdNm->currentIndex() != cboPvdNo->currentIndex())
            cboPvdNm->setCurrentIndex(cboPvdNo->currentIndex());
        setChanged();
    });
    connect(cboPvdNm, &controls::VbComboBox::click, this, [this] {
        if (cboPvdNm->currentIndex() >= 0 && cboPvdNo->currentIndex() != cboPvdNm->currentIndex())
            cboPvdNo->setCurrentIndex(cboPvdNm->currentIndex());
        setChanged();
    });
    for (auto* combo : { cboPvdNo, cboPvdNm })
        connect(combo, &QComboBox::editTextChanged, this, [this] { setChanged(); });
    connect(cboStopReason, &controls::VbComboBox::click, this, [this] { setChanged(); });
    // Choosing the first entry also clears the end date. In Qt this signal comes from a choice by
    // the user and not from code, so loadHeader can set index 0 without losing a stored end date.
    connect(cboStopReason, &controls::VbComboBox::activated, this, [this](int index) {
        if (index == 0)
            imNumLiteED->clear();
    });
    for (ImDate* d : { imNumLiteSD, imNumLiteED, imNumLiteEnterD, imNumLiteExitD })
        connect(d, &ImDate::changed, this, [this] { setChanged(); });
    connect(imNumLiteSSDays, &controls::ImNumber::changed, this, [this] { setChanged(); });
    connect(chkProtect, &controls::VbCheckBox::click, this, [this] {
        if (!st_)
            return;
        // The lock belongs to the editing state and not to the claim's data, so it does not mark
        // the statement as changed.
        st_->setLock(chkProtect->value() == 1);
        applyLock();
    });
    connect(
        vasDtl, &SpreadGrid::editModeChanged, this, [this](int col, int row, bool editing, bool changeMade) {
            if (editing || !st_ || !changeMade)
                return;
            // The edit goes into the statement first, and the grids then take over whatever cells
            // it changed, totals included. The warning comes last, when the screen already shows
            // the result.
            const QString warning = st_->editLine(col, row, vasDtl->value(col, row));
            setChanged();
            refreshLines(false);
            refreshSums(false);
            if (!warning.isEmpty())
                win::MsgBox(warning, win::vbExclamation);
        });
    connect(
        vasSum0, &SpreadGrid::editModeChanged, this, [this](int col, int row, bool editing, bool changeMade) {
            if (editing || !st_ || !changeMade || col < 2)
                return;
            // Grid column 1 holds the row labels, so the sheet's column is one less: an edit in
            // grid column 3 belongs to column 2 of the totals. Edits left of column 2 have been
            // turned away above.
            st_->editSum(col - 1, row, vasSum0->value(col, row));
            setChanged();
            refreshSums(false);
        });
    // The diagnostic dump of the totals: every cell's value and rule, to
    // the claims log (there is no progress window on this screen).
    connect(vasSum0, &SpreadGrid::cellRightClicked, this, [this](int, int) {
        if (st_)
            qCInfo(lcClaims).noquote() << "vasSum(0)\n" + st_->sums.dump();
    });
    connect(cmdAddDtl, &QPushButton::clicked, this, [this] { addLine(); });
    connect(cmdDelDtl, &QPushButton::clicked, this, [this] { deleteLine(); });
    connect(cmdJob[0], &QPushButton::clicked, this, [this] { save(); });
    connect(cmdJob[1], &QPushButton::clicked, this, [this] { close(); });
}

// Loads the statement, fills the window from it and shows it. On a failed load it reports the
// fault and returns false with the window never shown, leaving the caller to free it.
bool frmEditNpb::OpenForm(qint32 patId, const QString& pvdNo, const QDate& ym, const QString& formId)
{
    db::DbFault fault;
    {
        WaitCursor wait;
        st_ = NpbStatement::Load(patId, pvdNo, ym, formId, fault);
    }
    if (!st_) {
        db::ShowDbFault(fault);
        return false;
    }
    // Stays on until header, grids and lock are all set, because filling the widgets sends the
    // same signals as an edit.
    loading_ = true;
    // Form indicator: the claim's own option, the others disabled.
    const int formOption = formId == u"1" ? 0 : formId == u"6" ? 4 : -1;
    // Form "1" turns on option 0 and form "6" option 4. Any other form gives -1, which matches
    // none, so all five are off and disabled.
    for (int i = 0; i < 5; ++i) {
        optForm[i]->setEnabled(i == formOption);
        optForm[i]->setValue(i == formOption);
    }
    const bool visit = st_->isVisitForm();
    cmdAddDtl->setVisible(true);
    cmdDelDtl->setVisible(true);
    imContainer3DForm1->setVisible(visit);
    // For a statement that is not the visit form these hidden fields still matter: loadHeader
    // fills them and collectHeader reads them back for the save.
    imContainer3DForm234->hide();
    pctFormOriginal0->setTitle(QStringLiteral("様式第二(訪問・通所系)  請求額集計欄"));

    loadHeader();
    refreshLines(true);
    refreshSums(true);
    // The totals start out locked. The statement is told directly as well, so its lock does not
    // depend on the check box sending a click when it is set from code.
    chkProtect->setValue(1);
    st_->setLock(true);
    applyLock();
    loading_ = false;
    changed_ = false;
    // The save button comes on with the first edit, through setChanged.
    cmdJob[0]->setEnabled(false);
    CenterForm(this);
    show();
    return true;
}

// Copies the statement's header into the widgets; collectHeader is its counterpart. It expects
// loading_ to be on.
void frmEditNpb::loadHeader()
{
    const NpbHeader& h = st_->header;
    lblYM->setText(FormatWareki(st_->month, QStringLiteral("ggge年mm月分")));
    lblPvdNo->setText(st_->pvdNo);
    lblPvdNm->setText(h.pvdNm);
    lblInsrNo->setText(h.insrNo);
    lblInsdNo->setText(h.insdNo);
    lblPatNm->setText(h.patNm);
    for (int i = 0; i < 3; ++i)
        optPubExp[i]->setEnabled(st_->pubSlots[i].used);
    // Only slots in use can be chosen. If slot 1 is not in use, its option stays off, but the
    // labels are still filled for the slot the statement shows.
    optPubExp[0]->setValue(st_->pubSlots[0].used);
    showSlotLabels();

    cboPvdNo->clear();
    cboPvdNm->clear();
    for (const PlannerOffice& o : st_->plannerOffices) {
        cboPvdNo->addItem(o.no);
        cboPvdNm->addItem(o.name);
    }
    for (int i = 0; i < 3; ++i) {
        optPlanner[i]->setValue(false);
        optPlanner[i]->hide();
    }
    // Text that is empty or no number gives 0, and then no planner option is shown or set. The
    // text "2" shows option 1.
    const int kind = h.planner.toInt();
    if (kind >= 1 && kind <= 3) {
        optPlanner[kind - 1]->show();
        optPlanner[kind - 1]->setValue(true);
    }
    // Must follow the filling of the lists, since adding the first item selects it and puts its
    // text into the edit line. The stored number and name need not be in the lists.
    cboPvdNo->setEditText(h.plannerNo);
    cboPvdNm->setEditText(h.plannerNm);
    cboPvdNo->setEnabled(kind != 2);
    cboPvdNm->setEnabled(kind != 2);

    if (st_->isVisitForm()) {
        imNumLiteSD->setDate(h.startDate);
        // The first entry stands for no reason; a reason above 0 is looked up to get its place in
        // the list.
        cboStopReason->setListIndex(h.endReason > 0 ? StopReasonIndex(h.endReason) : 0);
        // An end date stored without a stop reason is shown and kept.
        imNumLiteED->setDate(h.endDate);
    } else {
        imNumLiteEnterD->setDate(h.enterDate);
        imNumLiteExitD->setDate(h.exitDate);
        // A missing day count leaves the field empty, which is kept apart from a count of 0.
        imNumLiteSSDays->setValue(
            h.pvdDays ? std::optional<Currency>(Currency::fromInt(*h.pvdDays)) : std::nullopt);
    }
}

void frmEditNpb::showSlotLabels()
{
    // Slots count from 1, the array from 0.
    const NpbSlot& s = st_->pubSlots[st_->shownSlot() - 1];
    lblPubFNo->setText(s.fNo);
    lblPubJNo->setText(s.jNo);
    // Number 0 means the slot has no public expense. Otherwise law number 12, a name X and the
    // rate text "100" are shown as "12:X(100%)".
    if (s.pubExpNo == 0)
        lblPubExpNm->setText(QStringLiteral("公費なし"));
    else
        lblPubExpNm->setText(QStringLiteral("%1:%2(%3%)").arg(s.lawNo).arg(s.name, s.rate.toString()));
}

// Brings buttons and grids in line with the statement's lock. Lines can be added or deleted only
// on the visit form and while unlocked. Both refreshes must be full ones, because a partial one
// does not carry over the locks of single cells.
void frmEditNpb::applyLock()
{
    const bool locked = st_->locked();
    const bool visit = st_->isVisitForm();
    cmdAddDtl->setEnabled(visit && !locked);
    cmdDelDtl->setEnabled(visit && !locked);
    refreshLines(true);
    refreshSums(true);
}

// Copies the lines from the statement to the grid: everything when all is true or the sheet was
// reshaped, otherwise only the texts of the changed cells.
void frmEditNpb::refreshLines(bool all)
{
    NpbSheet& s = st_->lines;
    // Both marks are taken whichever way the grid is then drawn, so a full redraw uses up the
    // pending ones as well.
    const bool reshaped = s.takeReshaped();
    const auto changed = s.takeChanged();
    vasDtl->setRedraw(false);
    if (all || reshaped) {
        vasDtl->setMaxRows(s.rows());
        for (int r = 1; r <= s.rows(); ++r)
            for (int c = 1; c <= LnCount; ++c) {
                vasDtl->setText(c, r, s.text(c, r));
                vasDtl->setLocked(c, r, s.isLocked(c, r));
            }
    } else {
        // Cells below the grid's last row are skipped.
        for (const CellPos& p : changed)
            if (p.row <= vasDtl->maxRows())
                vasDtl->setText(p.col, p.row, s.text(p.col, p.row));
    }
    vasDtl->setProtected(s.isProtected());
    vasDtl->setRedraw(true);
}

// Draws the totals in the same two ways as refreshLines, but shifted by one column: grid column 1
// holds the row labels, and the sheet's column c goes to c + 1. Texts come from sumDisplayText, so
// the statement decides what a cell shows.
void frmEditNpb::refreshSums(bool all)
{
    NpbSheet& s = st_->sums;
    if (!st_->isVisitForm()) {
        // The short-stay totals are kept and saved but not shown here.
        s.takeChanged();
        s.takeReshaped();
        vasSum0->setMaxCols(1);
        vasSum0->setMaxRows(0);
        return;
    }
    const bool reshaped = s.takeReshaped();
    const auto changed = s.takeChanged();
    vasSum0->setRedraw(false);
    if (all || reshaped) {
        vasSum0->setMaxCols(s.cols() + 1);
        vasSum0->setMaxRows(s.rows());
        vasSum0->setColumnHeader(1, QStringLiteral(" "));
        vasSum0->setColumnWidthChars(1, 14);
        for (int r = 1; r <= s.rows(); ++r) {
            vasSum0->setText(1, r, SumRowLabel(r));
            vasSum0->setLocked(1, r, true);
            // Rows past the shown ones are filled and then hidden, so the grid keeps the sheet's
            // row numbers.
            vasSum0->setRowHidden(r, r > SmShownRows);
        }
        for (int c = 1; c <= s.cols(); ++c) {
            vasSum0->setColumnHeader(c + 1, s.text(c, SmType));
            vasSum0->setColumnWidthChars(c + 1, 16);
            const QString type = s.text(c, SmType);
            for (int r = 1; r <= s.rows(); ++r) {
                vasSum0->setText(c + 1, r, st_->sumDisplayText(c, r));
                vasSum0->setLocked(c + 1, r, s.isLocked(c, r));
            }
            vasSum0->setForeColor(c + 1, SmType, QColor(64, 64, 64));
            vasSum0->setForeColor(c + 1, SmTypeName, QColor(64, 64, 64));
            // For these two types the rows from SmPlan to SmOutside are drawn in the background
            // colour. The amounts disappear from view, but the cells still hold them.
            if (type == u"31" || type == u"34")
                for (int r = SmPlan; r <= SmOutside; ++r)
                    vasSum0->setForeColor(c + 1, r, vasSum0->palette().base().color());
        }
    } else {
        // The changed cell in column 2, row 5 is written to grid column 3, row 5. Cells outside
        // the grid's present size are skipped.
        for (const CellPos& p : changed)
            if (p.row <= vasSum0->maxRows() && p.col + 1 <= vasSum0->maxCols())
                vasSum0->setText(p.col + 1, p.row, st_->sumDisplayText(p.col, p.row));
    }
    vasSum0->setProtected(s.isProtected());
    // Comes after the columns are set up, since it goes over each of them.
    colourRow11();
    vasSum0->setRedraw(true);
}

// Sets the text colour of the patient's share row by slot. Slot 1 passes a default QColor, which
// in Qt is an invalid colour. For the other slots the row is grey while unlocked and takes the
// background colour while locked, so that it cannot be read.
void frmEditNpb::colourRow11()
{
    const int slot = st_->shownSlot();
    QColor colour;
    if (slot != 1)
        colour = st_->locked() ? vasSum0->palette().base().color() : QColor(128, 128, 128);
    for (int c = 2; c <= vasSum0->maxCols(); ++c)
        vasSum0->setForeColor(c, SmPatShare, colour);
}

// Keeps the flag and the save button together: each edit sets both, and a good save clears both.
void frmEditNpb::setChanged()
{
    if (loading_)
        return;
    changed_ = true;
    cmdJob[0]->setEnabled(true);
}

void frmEditNpb::addLine()
{
    // The button's state carries the rule from applyLock, so the lock holds however this method is
    // reached.
    if (!st_ || !cmdAddDtl->isEnabled())
        return;
    int r = vasDtl->activeRow();
    auto* dlg = new frmEditNpbDetail(this);
    // The code and name of the active line are offered as a start for the new one. Without an
    // active line the dialog starts empty, and r = 0 tells the statement that there is no such
    // line.
    if (r >= 1 && r <= st_->lines.rows()) {
        dlg->setSvcCd(st_->lines.text(LnCode, r));
        dlg->setSvcNm(st_->lines.text(LnName, r));
    } else {
        r = 0;
        dlg->setSvcCd(QString());
        dlg->setSvcNm(QString());
    }
    // Set after the fields are filled in, so that the values offered do not count as the user's
    // input.
    dlg->setChanged(false);
    dlg->exec();
    if (dlg->DataAvailable()) {
        const int row = st_->addLine(r, dlg->line());
        // The grid must have the new row before the active cell can be moved to it.
        refreshLines(true);
        refreshSums(false);
        vasDtl->setActiveCell(LnName, row);
        setChanged();
    }
    // The dialog is read after exec() returns, so it is freed only here, whether or not a line was
    // taken.
    delete dlg;
}

void frmEditNpb::deleteLine()
{
    if (!st_ || !cmdDelDtl->isEnabled())
        return;
    const int r = vasDtl->activeRow();
    // Also covers an empty grid, where no row can pass this test.
    if (r < 1 || r > st_->lines.rows())
        return;
    if (win::MsgBox(st_->deleteQuestion(r), win::vbYesNo + win::vbQuestion, QStringLiteral("明細行削除"))
        != win::vbYes)
        return;
    st_->deleteLine(r);
    refreshLines(true);
    refreshSums(false);
    setChanged();
}

// Copies the header widgets into the statement, the other way round from loadHeader. Only the
// fields of the claim's own kind of form are written; those of the other kind keep their loaded
// values. With no planner option set, the kind becomes "1".
void frmEditNpb::collectHeader()
{
    NpbHeader& h = st_->header;
    if (optPlanner[0]->value())
        h.planner = QStringLiteral("1");
    else if (optPlanner[1]->value())
        h.planner = QStringLiteral("2");
    else if (optPlanner[2]->value())
        h.planner = QStringLiteral("3");
    else
        h.planner = QStringLiteral("1");
    h.plannerNo = cboPvdNo->currentText();
    h.plannerNm = cboPvdNm->currentText();
    if (st_->isVisitForm()) {
        h.startDate = imNumLiteSD->date();
        h.endDate = imNumLiteED->date();
        // Turns the list position back into the reason's code. No selection, index -1, is read as
        // the first entry.
        h.endReason = StopReasons().value(std::max(0, cboStopReason->listIndex())).code;
    } else {
        h.enterDate = imNumLiteEnterD->date();
        h.exitDate = imNumLiteExitD->date();
        if (imNumLiteSSDays->isNull())
            h.pvdDays.reset();
        else
            h.pvdDays = int(imNumLiteSSDays->intValue());
    }
}

// Runs in a fixed order: check the cells, ask about negative amounts, collect the header, write.
// Up to the collecting, the user can still turn back with the statement untouched.
bool frmEditNpb::save()
{
    if (!st_)
        return false;
    if (const auto input = st_->CheckInput()) {
        // Nothing is written; the cell is shown for correcting.
        win::MsgBox(input->message, win::vbExclamation);
        SpreadGrid* grid = input->inLines ? vasDtl : vasSum0;
        // A fault in the totals names the sheet's column, and the grid's column is one further
        // right because of the labels.
        grid->setActiveCell(input->inLines ? input->col : input->col + 1, input->row);
        grid->setFocus();
        return false;
    }
    // Negative amounts are allowed but must be confirmed. The second button, No, is the default,
    // so pressing Enter by habit does not save.
    if (st_->hasNegativeAmounts()
        && win::MsgBox(QStringLiteral("マイナスの数値が入力されています。このまま登録してよろしいですか？"),
               win::vbYesNo + win::vbQuestion + win::vbDefaultButton2)
            != win::vbYes)
        return false;
    collectHeader();
    QStringList warnings;
    db::DbFault fault;
    {
        WaitCursor wait;
        fault = st_->Save(warnings);
    }
    // Done before the fault is looked at, so the grids match the statement after a failed save as
    // well as after a good one.
    refreshLines(true);
    refreshSums(true);
    if (fault.isFault()) {
        // Nothing was written; every edit stays on screen.
        db::ShowDbFault(fault);
        return false;
    }
    // These warnings come with a save that has succeeded, so they neither undo it nor keep the
    // window open.
    for (const QString& w : warnings)
        win::MsgBox(w, win::vbCritical);
    win::MsgBox(QStringLiteral("データベースに登録しました"), win::vbInformation);
    // Must be cleared before close(), or closeEvent would treat the saved edits as changes to be
    // discarded.
    changed_ = false;
    cmdJob[0]->setEnabled(false);
    close();
    return true;
}

// Shows the calling window again only when this one really closes; if the user decides to stay, it
// returns before that.
void frmEditNpb::closeEvent(QCloseEvent* e)
{
    if (!AcceptCloseDiscardingChanges(e, changed_))
        return;
    if (formToReturn_)
        formToReturn_->show();
}

// Opens the editor and settles who frees it. After a good open the window deletes itself on
// closing, and closeEvent shows the chooser. After a failed open no close event comes, so both are
// done here: the window is deleted and the chooser, if there is one, is shown again.
bool OpenNpbEditor(
    QWidget* chooser, qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId)
{
    auto* w = new frmEditNpb;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setFormToReturn(chooser);
    if (!w->OpenForm(patId, pvdNo, month, formId)) {
        delete w;
        if (chooser)
            chooser->show();
        return false;
    }
    return true;
}

} // namespace tvn::claims

#include "moc_frmEditNpb.cpp"
