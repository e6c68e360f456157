/*
 * Maintains one patient's public-expense history and the list of kinds it draws on. LoadKinds
 * fills kinds_, the left grid and the combo box together; LoadHistory fills rows_ and the history
 * grid. Choosing a row in either grid goes through chooseKindInBox into the entry panel, from
 * which cmdHist_Click checks and saves. Saving and deleting are followed by a reload, with
 * curRowid_ carrying the selection across it. The buttons that edit or delete a kind start a pick
 * mode, in which a click on the kind grid names the kind instead of filling the panel.
 */
#include "masters/frmInsdPubExpMaster.h"

#include "common/Confirm.h"
#include "db/MainDatabase.h"
#include "masters/MasterScreenUi.h"
#include "masters/UserPubExpKinds.h"
#include "masters/clsMedInsKouhiTandoku.h"
#include "masters/frmKouhiJouhouHenkou.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

namespace {
const QColor kCareColour(255, 180, 230); // long-term-care kinds and entitlements
const QColor kMedicalColour(Qt::white);
const QString kLineBreak = QStringLiteral("\r\n");

QColor kindColour(bool medical)
{
    return medical ? kMedicalColour : kCareColour;
}

QString slashDate(const std::optional<QDate>& d)
{
    return d ? d->toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

void showDaoError(const dao::Error& e)
{
    MsgBox(QString::number(e.number()) + u':' + e.description(), vbOKCancel | vbCritical);
}
} // namespace

frmInsdPubExpMaster::frmInsdPubExpMaster(
    qint32 curPatID, const QString& curPatCd, const QString& curPatNm, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , patID_(curPatID)
{
    setObjectName(QStringLiteral("frmInsdPubExpMaster"));
    setWindowTitle(QStringLiteral("利用者別公費情報"));
    setFont(ScreenFont(10));

    // Header.
    lblPatID = new QLabel(this);
    lblPatID->setObjectName(QStringLiteral("lblPatID"));
    lblPatFullNm = new QLabel(this);
    lblPatFullNm->setObjectName(QStringLiteral("lblPatFullNm"));
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("ID:"), this));
    header->addWidget(lblPatID);
    header->addSpacing(24);
    header->addWidget(new QLabel(QStringLiteral("氏名:"), this));
    header->addWidget(lblPatFullNm, 1);

    // Left: the tab labels beside the kind list.
    auto* tabs = new QVBoxLayout;
    // Index 1 is the medical tab and 0 the long-term-care tab; 1 is built first so that it stands
    // on top. A QLabel has no click signal, so the event filter catches the mouse presses.
    for (int index : { 1, 0 }) {
        const QString caption
            = index == 1 ? QStringLiteral("医\n療\n保\n険") : QStringLiteral("介\n護\n保\n険");
        auto* l = new QLabel(caption, this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(index));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFixedWidth(28);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        Label1.add(index, l);
        tabs->addWidget(l, 1);
    }
    vasPubExp = new controls::SpreadGrid(this);
    vasPubExp->setObjectName(QStringLiteral("vasPubExp"));
    vasPubExp->setMaxCols(4);
    vasPubExp->setMaxRows(0);
    vasPubExp->setColumnHeader(1, QStringLiteral("公費名称"));
    vasPubExp->setColumnHeader(2, QStringLiteral("番号"));
    vasPubExp->setColumnHeader(3, QStringLiteral("区分"));
    vasPubExp->setColumnHeader(4, QStringLiteral("給付率"));
    vasPubExp->setColumnWidthChars(1, 31);
    vasPubExp->setColumnWidthChars(3, 4);
    vasPubExp->setColumnWidthChars(4, 6);
    // Hidden, but the column holds the kind number: clicking, hovering, editing and deleting all
    // get from a row to its kind through it.
    vasPubExp->setColumnHidden(2, true);
    for (int c = 1; c <= 4; ++c)
        vasPubExp->setColumnLocked(c, true);
    vasPubExp->setProtected(true);
    vasPubExp->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    vasPubExp->setFixedWidth(400);
    // Without mouse tracking Qt reports moves only while a button is held, and the highlight of
    // the pick mode would not follow the pointer. Mouse events are filtered at the viewport, key
    // presses at the grid itself.
    vasPubExp->setMouseTracking(true);
    vasPubExp->viewport()->installEventFilter(this);
    vasPubExp->installEventFilter(this);
    auto* left = new QHBoxLayout;
    left->addLayout(tabs);
    left->addWidget(vasPubExp);

    // Right: the history and the entry panel.
    fraHistory = new QGroupBox(QStringLiteral("公費履歴"), this);
    fraHistory->setObjectName(QStringLiteral("fraHistory"));
    vasHistory = new controls::SpreadGrid(fraHistory);
    vasHistory->setObjectName(QStringLiteral("vasHistory"));
    vasHistory->setMaxCols(10);
    vasHistory->setMaxRows(0);
    const char16_t* headers[] = { u"ID", u"番号", u"区分", u"公費名称", u"開始日", u"終了日", u"負担者番号",
        u"受給者番号", u"自己負担額", u"給付率" };
    const double widths[] = { 0, 0, 4, 17, 11, 11, 10, 10, 10, 6 };
    for (int c = 1; c <= 10; ++c) {
        vasHistory->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        if (widths[c - 1] > 0)
            vasHistory->setColumnWidthChars(c, widths[c - 1]);
        vasHistory->setColumnLocked(c, true);
    }
    vasHistory->setColumnHidden(1, true);
    vasHistory->setColumnHidden(2, true);
    vasHistory->setProtected(true);
    vasHistory->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    vasHistory->setMinimumHeight(260);

    cmbPubExp = new controls::VbComboBox(fraHistory);
    cmbPubExp->setObjectName(QStringLiteral("cmbPubExp"));
    cmbPubExp->setMinimumWidth(300);
    // In both arrays 0 is the first of the pair (start date, payer number) and 1 the second (end
    // date, recipient number). The two numbers take at most 8 and 7 characters.
    for (int i : { 0, 1 }) {
        auto* d = new controls::ImDate(fraHistory);
        d->setObjectName(QStringLiteral("imDate1_%1").arg(i));
        d->setMinimumWidth(190);
        imDate1.add(i, d);
        auto* t = new controls::ImText(fraHistory);
        t->setObjectName(QStringLiteral("imText1_%1").arg(i));
        t->setMaxLength(i == 0 ? 8 : 7);
        t->setFixedWidth(110);
        imText1.add(i, t);
    }
    imNumLite1 = new controls::ImNumber(fraHistory);
    imNumLite1->setObjectName(QStringLiteral("imNumLite1"));
    imNumLite1->setRange(Currency::fromInt(0), Currency::fromInt(9999999));
    imNumLite1->setThousandsSeparator(true);
    imNumLite1->setFixedWidth(110);
    imRate = new controls::ImNumber(fraHistory);
    imRate->setObjectName(QStringLiteral("imRate"));
    imRate->setRange(Currency::fromInt(0), Currency::fromInt(100));
    imRate->setFixedWidth(60);
    lblRate = new QLabel(QStringLiteral("給付率(%)"), fraHistory);
    lblRate->setObjectName(QStringLiteral("lblRate"));

    auto* panel = new QGridLayout;
    const auto label
        = [this](const char16_t* text) { return new QLabel(QString::fromUtf16(text), fraHistory); };
    panel->addWidget(label(u"公費種類"), 0, 0);
    panel->addWidget(cmbPubExp, 0, 1, 1, 3);
    panel->addWidget(label(u"開始日"), 1, 0);
    panel->addWidget(imDate1[0], 1, 1);
    panel->addWidget(label(u"終了日"), 1, 2);
    panel->addWidget(imDate1[1], 1, 3);
    panel->addWidget(label(u"負担者番号"), 2, 0);
    panel->addWidget(imText1[0], 2, 1, Qt::AlignLeft);
    panel->addWidget(label(u"受給者番号"), 2, 2);
    panel->addWidget(imText1[1], 2, 3, Qt::AlignLeft);
    panel->addWidget(label(u"自己負担額"), 3, 0);
    panel->addWidget(imNumLite1, 3, 1, Qt::AlignLeft);
    panel->addWidget(lblRate, 3, 2);
    panel->addWidget(imRate, 3, 3, Qt::AlignLeft);
    auto* histButtons = new QVBoxLayout;
    histButtons->addWidget(AddArrayButton(cmdHist, fraHistory, "cmdHist", 0, QStringLiteral("追加(&I)")));
    histButtons->addWidget(AddArrayButton(cmdHist, fraHistory, "cmdHist", 1, QStringLiteral("更新(&U)")));
    histButtons->addWidget(AddArrayButton(cmdHist, fraHistory, "cmdHist", 2, QStringLiteral("削除(&D)")));
    histButtons->addStretch();
    auto* entry = new QHBoxLayout;
    entry->addLayout(panel);
    entry->addStretch();
    entry->addLayout(histButtons);
    auto* history = new QVBoxLayout(fraHistory);
    history->addWidget(vasHistory, 1);
    history->addLayout(entry);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(fraHistory, 1);

    // Bottom row and the pick-mode message over its left part.
    auto* bottom = new QHBoxLayout;
    // The index given to each button is what cmdJob_Click switches on; 2 and 4 also become the
    // value of pickMode_.
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 2, QStringLiteral("公費名称・給付率変更(&K)")));
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 3, QStringLiteral("公費追加(&A)")));
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 4, QStringLiteral("公費削除(&R)")));
    bottom->addStretch();
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)")));
    txtMsg = new QLabel(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setFont(ScreenFont(18));
    txtMsg->setStyleSheet(QStringLiteral("QLabel { color: white; background: blue; padding: 4px; }"));
    txtMsg->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    auto* all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(middle, 1);
    all->addWidget(txtMsg);
    all->addLayout(bottom);
    setFixedSize(1180, 640);

    connect(cmbPubExp, &controls::VbComboBox::click, this, [this] { kindChosen(); });
    connect(vasPubExp, &controls::SpreadGrid::cellClicked, this, [this](int, int row) {
        if (pickMode_ != 0)
            pickRow(row);
        else
            kindGridRowChosen(row);
    });
    // Moving to another row by keyboard chooses its kind as a click does. During a pick this is
    // held back, because only a click may name the kind. The focus test matters because choosing a
    // kind empties the entry panel: a cell change made while the user works elsewhere must not do
    // that.
    connect(vasPubExp, &controls::SpreadGrid::leaveCell, this, [this](int, int row, int, int newRow) {
        if (pickMode_ == 0 && newRow != row && newRow >= 1 && vasPubExp->hasFocus())
            kindGridRowChosen(newRow);
    });
    connect(vasHistory, &controls::SpreadGrid::selChange, this,
        [this] { showHistoryRow(vasHistory->activeRow()); });
    connect(vasHistory, &controls::SpreadGrid::headerClicked, this, [this](int col) { LoadHistory(col); });
    cmdHist.connect(&QPushButton::clicked, this, [this](int i) { cmdHist_Click(i); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
    connect(Timer1, &QTimer::timeout, this, [this] { scrollStep(); });

    // Opening.
    lblPatID->setText(curPatCd);
    lblPatFullNm->setText(curPatNm);
    // The kinds have to be there before the history: LoadHistory shows a row at once, and that
    // looks up the row's kind in the combo box and in kinds_.
    LoadKinds();
    LoadHistory(sortCol_);
    changed_ = false;
}

PubExpHistEntry frmInsdPubExpMaster::panelEntry() const
{
    PubExpHistEntry e;
    // With nothing chosen in the box the kind number is 0. An empty rate box leaves rateBox as it
    // was created, so that empty is not mistaken for a typed 0.
    e.pubExpNo = cmbPubExp->listIndex() >= 0 ? cmbPubExp->itemDataInt(cmbPubExp->listIndex()) : 0;
    e.validFrom = imDate1[0]->date();
    e.validThru = imDate1[1]->date();
    e.payerNo = imText1[0]->text();
    e.recipientNo = imText1[1]->text();
    e.patShare = imNumLite1->value();
    if (imRate->value())
        e.rateBox = int(imRate->intValue());
    return e;
}

void frmInsdPubExpMaster::LoadKinds()
{
    vasPubExp->setRedraw(false);
    vasPubExp->setMaxRows(0);
    cmbPubExp->clear();
    // Emptied before the read, so that after a failure the grid, the box and kinds_ are all empty
    // and still agree.
    kinds_.clear();
    RunOnMainDatabase([this](dao::Database& db) {
        kinds_ = LoadPubExpKindItems(db);
        return true;
    });
    vasPubExp->setMaxRows(int(kinds_.size()));
    for (int i = 0; i < kinds_.size(); ++i) {
        const PubExpKindItem& k = kinds_[i];
        const int row = i + 1;
        vasPubExp->setText(1, row, k.gridText());
        vasPubExp->setText(2, row, QString::number(k.pubExpNo));
        // This mark is more than display: selectTab, restoreKindColours and highlightRow compare
        // it to tell medical rows from long-term-care ones. Changing the text here means changing
        // it there.
        vasPubExp->setText(3, row, k.medical() ? QStringLiteral("医") : QStringLiteral("介"));
        vasPubExp->setText(4, row, QString::number(k.rate));
        vasPubExp->setBlockBackColor({ 1, row, 4, row }, kindColour(k.medical()));
        cmbPubExp->addItem(k.boxText(), k.pubExpNo);
    }
    vasPubExp->setRedraw(true);
    // Comes after the filling, because selectTab searches the rows for the first one of its tab.
    selectTab(1);
}

// The grid holds the kinds of both insurances whichever tab is chosen. A tab only scrolls to its
// first row, marks its label and shows or hides the buttons that maintain kinds, which belong to
// the medical tab.
void frmInsdPubExpMaster::selectTab(int index)
{
    tab_ = index;
    for (int i : { 2, 3, 4 })
        cmdJob[i]->setVisible(index == 1);
    vasPubExp->show();
    for (int i : { 0, 1 }) {
        QFont f = Label1[i]->font();
        f.setBold(i == index);
        Label1[i]->setFont(f);
        Label1[i]->setStyleSheet(
            i == index ? QStringLiteral("color: black;") : QStringLiteral("color: rgb(128, 128, 128);"));
    }
    // The buttons that start a pick may just have been hidden, so a pick under way ends with the
    // change of tab.
    endPick();
    const QString mark = index == 1 ? QStringLiteral("医") : QStringLiteral("介");
    for (int row = 1; row <= vasPubExp->maxRows(); ++row) {
        if (vasPubExp->text(3, row) == mark) {
            // The first row of the tab moves to the top step by step.
            scrollTarget_ = row - 1;
            // If row 5 is the first of the tab, the target is 4, since the bar counts from 0. The
            // present position is kept so that the first step can tell whether the user has
            // scrolled meanwhile.
            scrollLast_ = vasPubExp->verticalScrollBar()->value();
            Timer1->start(100);
            break;
        }
    }
}

// Moves the list by one row per tick, the first after 100 ms and the next ones 15 ms apart. From
// position 0 to target 4, four ticks move the list and the fifth finds the target reached and
// stops the timer.
void frmInsdPubExpMaster::scrollStep()
{
    QScrollBar* bar = vasPubExp->verticalScrollBar();
    const int top = bar->value();
    // Given up when the user moved the list in between, or the list cannot move further.
    if (top != scrollLast_ || top == scrollTarget_) {
        Timer1->stop();
        return;
    }
    Timer1->setInterval(15);
    bar->setValue(top + (scrollTarget_ > top ? 1 : -1));
    // A scroll bar keeps its value within its range, so an unchanged value means that the end is
    // reached. Without this stop the timer would run on towards a target near the end of the list
    // that the bar cannot take.
    if (bar->value() == top) {
        Timer1->stop();
        return;
    }
    scrollLast_ = bar->value();
}

// The pointer leads into kinds_ and is void as soon as LoadKinds refills that list, so it must not
// be kept. Null when no loaded kind has the number.
const PubExpKindItem* frmInsdPubExpMaster::kindOf(int pubExpNo) const
{
    for (const PubExpKindItem& k : kinds_)
        if (k.pubExpNo == pubExpNo)
            return &k;
    return nullptr;
}

void frmInsdPubExpMaster::colourInputs(const QColor& c)
{
    const QString sheet = QStringLiteral("background-color: %1;").arg(c.name());
    cmbPubExp->setStyleSheet(sheet);
    for (QWidget* w : std::initializer_list<QWidget*> {
             imDate1[0], imDate1[1], imText1[0], imText1[1], imNumLite1, imRate })
        w->setStyleSheet(sheet);
}

void frmInsdPubExpMaster::kindChosen()
{
    const int i = cmbPubExp->listIndex();
    // The insurance is recognised by the start of the box text and so depends on the form that
    // boxText gives it. With nothing chosen care is false: the panel takes the medical caption and
    // colour, and the kind's rate counts as 0.
    const bool care = i >= 0 && cmbPubExp->itemText(i).startsWith(QStringLiteral("[介"));
    lblRate->setText(care ? QStringLiteral("給付率(%)") : QStringLiteral("負担率(%)"));
    colourInputs(kindColour(!care));
    const PubExpKindItem* k = i >= 0 ? kindOf(cmbPubExp->itemDataInt(i)) : nullptr;
    // The caption calls the figure a benefit rate for long-term care and a burden rate for medical
    // kinds, so the kind's rate is not put into the box directly but passes through
    // RateShownForKind.
    imRate->setValue(RateShownForKind(!care, k ? k->rate : 0));
}

void frmInsdPubExpMaster::chooseKindInBox(int pubExpNo, bool emptyInputs)
{
    const int i = cmbPubExp->findData(pubExpNo);
    // A new index reaches kindChosen through the box's click signal. When the index is already the
    // right one it is called directly, so that caption, colours and rate are refreshed in both
    // cases.
    if (i == cmbPubExp->listIndex())
        kindChosen();
    else
        cmbPubExp->setListIndex(i);
    if (!emptyInputs)
        return;
    imDate1[0]->clear();
    imDate1[1]->clear();
    imText1[0]->setText(QString());
    imText1[1]->setText(QString());
    imNumLite1->setValue(0);
}

// Empties the dates, numbers and share but leaves curRowid_ alone. An update after this still
// writes to the selected history row, now with the kind chosen here.
void frmInsdPubExpMaster::kindGridRowChosen(int row)
{
    if (row < 1 || row > vasPubExp->maxRows())
        return;
    chooseKindInBox(vasPubExp->text(2, row).toInt(), true);
}

void frmInsdPubExpMaster::LoadHistory(int sortColumn)
{
    // A click on a header passes its column, which is remembered; -1, used after saving and
    // deleting, keeps the present order.
    if (sortColumn != -1)
        sortCol_ = sortColumn;
    QList<PubExpHistRow> rows;
    // A failure is shown and the list keeps its last contents.
    if (!RunOnMainDatabase([this, &rows](dao::Database& db) {
            rows = LoadPubExpHist(db, patID_, sortCol_);
            return true;
        }))
        return;
    rows_ = rows;
    vasHistory->setRedraw(false);
    vasHistory->setMaxRows(int(rows_.size()));
    // The first row is the fallback. If the row with curRowid_ stands third, active becomes 3;
    // after a deletion the id is no longer found and the first row is chosen. 0 means an empty
    // list.
    int active = rows_.isEmpty() ? 0 : 1;
    // Grid row i + 1 shows rows_[i]; showHistoryRow relies on this to get back from a row to its
    // entry.
    for (int i = 0; i < rows_.size(); ++i) {
        const PubExpHistRow& r = rows_[i];
        const int row = i + 1;
        const QString texts[] = { QString::number(r.rowid), QString::number(r.pubExpNo),
            r.medical ? QStringLiteral("医") : QStringLiteral("介"), r.kindName, slashDate(r.validFrom),
            slashDate(r.validThru), r.payerNo, r.recipientNo, r.patShare ? r.patShare->toString() : QString(),
            QString::number(r.kindRate) };
        for (int c = 1; c <= 10; ++c)
            vasHistory->setText(c, row, texts[c - 1]);
        vasHistory->setBlockBackColor({ 1, row, 10, row }, kindColour(r.medical));
        if (r.rowid == curRowid_)
            active = row;
    }
    vasHistory->setRedraw(true);
    if (active > 0)
        vasHistory->setActiveCell(5, active);
    vasHistory->horizontalScrollBar()->setValue(0); // the kind and name stay in sight
    // Called whether or not the grid reported a change of selection. With an empty list no cell is
    // set at all, yet the panel has to be emptied and curRowid_ put back.
    showHistoryRow(active);
}

void frmInsdPubExpMaster::showHistoryRow(int row)
{
    if (row < 1 || row > rows_.size()) {
        // -1 stands for no selected row; cmdHist_Click deletes nothing then.
        curRowid_ = -1;
        imDate1[0]->clear();
        imDate1[1]->clear();
        imText1[0]->setText(QString());
        imText1[1]->setText(QString());
        imNumLite1->clear();
        imRate->clear();
        return;
    }
    const PubExpHistRow& r = rows_[row - 1];
    curRowid_ = r.rowid;
    // Has to come before the fields are filled: it empties them and sets the rate, so in the
    // opposite order the values of the row would be wiped out.
    chooseKindInBox(r.pubExpNo, true);
    imDate1[0]->setDate(r.validFrom);
    imDate1[1]->setDate(r.validThru);
    imText1[0]->setText(r.payerNo);
    imText1[1]->setText(r.recipientNo);
    imNumLite1->setValue(r.patShare);
    imRate->setValue(RateShownForKind(r.medical, r.kindRate));
}

void frmInsdPubExpMaster::cmdHist_Click(int index)
{
    // panelEntry reads the values of the fields, so a text still being typed has to be taken over
    // first.
    for (controls::InputField* f : std::initializer_list<controls::InputField*> {
             imDate1[0], imDate1[1], imText1[0], imText1[1], imNumLite1, imRate })
        f->commit();
    if (index == 2) {
        if (curRowid_ == -1
            || MsgBox(QStringLiteral("選択中の履歴を削除しますか？"), vbYesNo | vbQuestion,
                   QStringLiteral("履歴削除"))
                != vbYes)
            return;
        const qint64 rowid = curRowid_;
        if (RunOnMainDatabase([rowid](dao::Database& db) {
                DeletePubExpHist(db, rowid);
                return true;
            }))
            LoadHistory(-1);
        return;
    }
    const bool adding = index == 0;
    const PubExpHistEntry e = panelEntry();
    // The check gets the history as last loaded, not a fresh read. A refusal ends here, before the
    // database is opened, and the entry stays as typed.
    if (const auto refusal = CheckPubExpHistEntry(e, rows_, adding, curRowid_)) {
        MsgBox(refusal->message, refusal->style);
        return;
    }
    const PubExpKindItem* k = kindOf(e.pubExpNo);
    // A kind missing from kinds_ is passed on as long-term care with rate 0.
    const bool medical = k ? k->medical() : false;
    const int kindRate = k ? k->rate : 0;
    qint64 rowid = curRowid_;
    // A save the database refuses is shown; the entry stays as typed.
    if (!RunOnMainDatabase([&](dao::Database& db) {
            rowid = SavePubExpHist(db, patID_, e, medical, kindRate, !adding, curRowid_);
            return true;
        }))
        return;
    // Taking over the returned id makes LoadHistory select the row just saved, also when it was
    // added and had no id before.
    curRowid_ = rowid;
    LoadHistory(-1);
}

void frmInsdPubExpMaster::cmdJob_Click(int index)
{
    switch (index) {
    case 1:
        close();
        break;
    case 2:
    case 4:
        startPick(index);
        break;
    case 3:
        // Adding needs no row of the grid, so a pick under way is ended before the form opens.
        endPick();
        if (addKind())
            afterKindChange();
        break;
    }
}

void frmInsdPubExpMaster::startPick(int mode)
{
    // The mode is 2 for editing and 4 for deleting; 0 means no pick. Pressing the other button
    // during a pick just replaces the mode and the message.
    pickMode_ = mode;
    txtMsg->setText(mode == 2 ? QStringLiteral("編集する対象の公費をクリックしてください。")
                              : QStringLiteral("削除する公費をクリックしてください。"));
    txtMsg->show();
}

void frmInsdPubExpMaster::endPick()
{
    pickMode_ = 0;
    txtMsg->hide();
    restoreKindColours();
}

void frmInsdPubExpMaster::restoreKindColours()
{
    for (int row = 1; row <= vasPubExp->maxRows(); ++row) {
        vasPubExp->setBlockBackColor({ 1, row, 4, row }, kindColour(vasPubExp->text(3, row) == u"医"));
        vasPubExp->setRowForeColor(row, Qt::black);
    }
}

// Paints all rows at each move, so the row just left gets its colours back without having to be
// remembered. A hovered kind of the user's own turns white on blue; a standard kind gets blue text
// only, as pickRow will refuse it. With 0 no row is marked.
void frmInsdPubExpMaster::highlightRow(int hovered)
{
    for (int row = 1; row <= vasPubExp->maxRows(); ++row) {
        const bool user = !IsStandardPubExp(vasPubExp->text(2, row).toInt());
        const QColor own = kindColour(vasPubExp->text(3, row) == u"医");
        if (row == hovered && user) {
            vasPubExp->setBlockBackColor({ 1, row, 4, row }, Qt::blue);
            vasPubExp->setRowForeColor(row, Qt::white);
        } else {
            vasPubExp->setBlockBackColor({ 1, row, 4, row }, own);
            vasPubExp->setRowForeColor(row, row == hovered ? QColor(Qt::blue) : QColor(Qt::black));
        }
    }
}

void frmInsdPubExpMaster::pickRow(int row)
{
    if (row < 1 || row > vasPubExp->maxRows())
        return;
    // The pick goes on after this refusal, so the user can click another row without pressing the
    // button again.
    if (IsStandardPubExp(vasPubExp->text(2, row).toInt())) {
        MsgBox(pickMode_ == 2 ? QStringLiteral("標準公費は編集できません。")
                              : QStringLiteral("標準公費は削除できません。"),
            vbCritical);
        return;
    }
    // The mode has to be read before endPick sets it to 0. The pick ends after a cancelled or
    // failed attempt too, but only a change that was made leads to the reload.
    const bool done = pickMode_ == 2 ? editKind(row) : deleteKind(row);
    endPick();
    if (done)
        afterKindChange();
}

void frmInsdPubExpMaster::afterKindChange()
{
    if (changed_)
        ConfirmSave();
    changed_ = false;
    // The history is reloaded along with the kinds because its rows show the name and rate of
    // their kind.
    LoadKinds();
    selectTab(1);
    LoadHistory(-1);
}

bool frmInsdPubExpMaster::editKind(int row)
{
    const int no = vasPubExp->text(2, row).toInt();
    const UserPubExpKind shown = ParseKindGridText(vasPubExp->text(1, row));
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return false;
        // The form is filled from two places: law number and name come from the grid text, the
        // rate from the database. If the kind is no longer stored, the rate starts at 0.
        const std::optional<UserPubExpKind> stored = LoadUserPubExpKind(*db, no);
        UserPubExpKind entered;
        if (frmKouhiJouhouHenkou::OpenForm(
                this, shown.lawNo, shown.name, stored ? stored->rate : 0, false, &entered)
            != 1)
            return false;
        ChangeUserPubExpKind(*db, no, entered);
    } catch (const dao::Error& e) {
        showDaoError(e);
        return false;
    }
    MsgBox(QStringLiteral("変更しました。"), vbInformation, QStringLiteral("公費名称変更"));
    return true;
}

bool frmInsdPubExpMaster::addKind()
{
    UserPubExpKind entered;
    // Nothing stored is needed to fill the form, so it comes before the database is opened. It
    // starts with law number 0, no name and a rate of 100.
    if (frmKouhiJouhouHenkou::OpenForm(this, 0, QString(), 100, true, &entered) != 1)
        return false;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return false;
        AddUserPubExpKind(*db, entered);
    } catch (const dao::Error& e) {
        showDaoError(e);
        return false;
    }
    MsgBox(QStringLiteral("追加しました。"), vbInformation, QStringLiteral("公費追加"));
    return true;
}

bool frmInsdPubExpMaster::deleteKind(int row)
{
    const int no = vasPubExp->text(2, row).toInt();
    const QString caption = QStringLiteral("【") + vasPubExp->text(1, row) + QStringLiteral("】");
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return false;
        // Two counts decide. With shown above 0 the deletion is refused outright. With shown 0 and
        // total 3, say, the kind is used by hidden patients only: the question says so, and the
        // user may still delete it.
        const PubExpKindUse use = CountPubExpKindUse(*db, no);
        if (use.shown > 0) {
            MsgBox(QStringLiteral("この公費は使用中です。"), vbExclamation, QStringLiteral("削除不可"));
            return false;
        }
        QString prompt = caption + kLineBreak + QStringLiteral("を削除しますか？") + kLineBreak;
        if (use.total > 0)
            prompt += QStringLiteral("この公費は使用中です。") + kLineBreak
                + QStringLiteral("(ただし、すべて非表示の利用者です)");
        if (MsgBox(prompt, vbYesNo | vbQuestion, QStringLiteral("公費削除")) != vbYes)
            return false;
        DeleteUserPubExpKind(*db, no);
    } catch (const dao::Error& e) {
        showDaoError(e);
        return false;
    }
    MsgBox(caption + QStringLiteral("を削除しました。"), vbInformation, QStringLiteral("公費削除"));
    return true;
}

// Returns whether the screen may close. It may when the check finds nothing to offer, when the
// user declines, and when the row was added. Cancel and a failed insertion keep the screen open.
bool frmInsdPubExpMaster::offerKouhiTandoku()
{
    clsMedInsKouhiTandoku check;
    if (db::ShowingDbFaults(
            [&](db::DbFaults& faults) { return check.CheckHokenInfoForOnePat(patID_, faults); })
        != -1)
        return true;
    const int answer
        = MsgBox(QStringLiteral("医療公費が登録されていますが、医療保険の履歴が登録されていません。")
                + kLineBreak + QStringLiteral("公費単独で登録してよろしいですか？"),
            vbYesNoCancel | vbQuestion, QStringLiteral("公費単独チェック"));
    if (answer == vbCancel)
        return false;
    if (answer == vbYes) {
        try {
            check.GenerateMedInsKouhiTandokuHistOnePat(patID_);
        } catch (const dao::Error& e) {
            // The row is not there: the screen stays so that the user knows.
            showDaoError(e);
            return false;
        }
    }
    return true;
}

bool frmInsdPubExpMaster::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i : { 0, 1 })
            if (watched == Label1[i]) {
                selectTab(i);
                return true;
            }
    }
    if (watched == vasPubExp->viewport() && e->type() == QEvent::MouseMove && pickMode_ != 0) {
        // rowAt counts from 0 and the grid's own rows from 1. Below the last row it gives -1,
        // which becomes 0 and matches no row.
        const int row = vasPubExp->rowAt(static_cast<QMouseEvent*>(e)->position().toPoint().y()) + 1;
        highlightRow(row);
    }
    if (watched == vasPubExp && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Qt reports Shift+Tab as Key_Backtab. Returning true keeps the key from the grid, which
        // would otherwise handle it itself.
        if (key->key() == Qt::Key_Backtab) {
            cmdJob[1]->setFocus();
            return true;
        }
        // Arrow keys carry no text, so merely moving through the list does not bring up the save
        // question on closing.
        if (!key->text().isEmpty())
            changed_ = true;
    }
    return QDialog::eventFilter(watched, e);
}

// Both questions come before the timer is stopped, because either can keep the screen open.
// QDialog's own closeEvent is not called: it would call reject, which here leads back to close.
void frmInsdPubExpMaster::closeEvent(QCloseEvent* e)
{
    if (changed_ && ConfirmSave() == vbCancel) {
        e->ignore();
        return;
    }
    if (!offerKouhiTandoku()) {
        e->ignore();
        return;
    }
    Timer1->stop();
    e->accept();
}

// Esc arrives here. The inherited reject would hide the dialog without asking; going through close
// lets closeEvent put its questions.
void frmInsdPubExpMaster::reject()
{
    close();
}

} // namespace tvn::masters

#include "moc_frmInsdPubExpMaster.cpp"
