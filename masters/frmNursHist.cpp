/*
 * Lets the user view and change one patient's care-level history in two entry panels and a locked
 * grid. The constructor builds the controls, connects the handlers and then loads the rows into
 * rows_, from which the panels and the grid are filled. Edits stay in the panels until a button
 * writes them through RegisterNursStat, DeleteNursHistRow or SuspendNursStat, after which the rows
 * are read again. While loading_ is set, the level, date and application-type handlers return at
 * once, so filling fields is not taken for user input. changed_ feeds the question of closing,
 * while written_ tells the opener that the database was touched.
 */
#include "masters/frmNursHist.h"

#include "common/CareLevelIndex.h"
#include "db/MainDatabase.h"
#include "masters/MasterScreenUi.h"
#include "masters/NursStatLookups.h"
#include "masters/frmWhyStop.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

namespace {
// Item data for the level combo, paired by position with NursStatNames() in makePanel. The array
// and that list must keep the same length and order, because the loop there runs over the names
// and indexes this array without a check.
constexpr int kLevelItemData[] = { 1, 11, 12, 13, 21, 22, 23, 24, 25 };
const QString kGridDate = QStringLiteral("ggg ee/mm/dd");

// Grid columns.
enum HistCol {
    // Counting starts at 1, as the grid numbers its columns, and runs without gaps. The header and
    // width arrays in the constructor are indexed by column minus 1, so a new column needs an
    // entry at the same place in both.
    colApplyDate = 1,
    colApplyType,
    colFixedDate,
    colNursStat,
    colValidFrom,
    colValidThru,
    colReported,
    colBrokenOff,
    colReason,
    colLimit,
    colId, // hidden: the row's key, by which the delete finds it
};

QDate today()
{
    return DateTime::today().date();
}
} // namespace

// The order matters: makePanel has to run for both panels before the signals are connected, since
// it fills the control arrays and creates cmdStop, and LoadScreen comes last because it writes
// into the finished controls.
frmNursHist::frmNursHist(qint32 patID, const QString& patCd, const QString& patNm, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , patID_(patID)
    , patCd_(patCd)
    , patNm_(patNm)
{
    setObjectName(QStringLiteral("frmNursHist"));
    setWindowTitle(QStringLiteral("要介護認定履歴"));
    setFont(ScreenFont(10));

    lblPatID = new QLabel(this);
    lblPatID->setObjectName(QStringLiteral("lblPatID"));
    lblPatID->setMinimumWidth(120);
    lblPatFullNm = new QLabel(this);
    lblPatFullNm->setObjectName(QStringLiteral("lblPatFullNm"));
    lblPatFullNm->setMinimumWidth(240);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("ID:"), this));
    header->addWidget(lblPatID);
    header->addWidget(new QLabel(QStringLiteral("氏名:"), this));
    header->addWidget(lblPatFullNm);
    header->addStretch();

    fraCurStat = makePanel(0, QStringLiteral("現在の要介護状態区分"));
    fraNewStat = makePanel(1, QStringLiteral("次回認定情報登録"));
    auto* panels = new QHBoxLayout;
    panels->addWidget(fraCurStat, 0, Qt::AlignTop);
    panels->addWidget(fraNewStat, 0, Qt::AlignTop);

    vasNursHist = new controls::SpreadGrid(this);
    vasNursHist->setObjectName(QStringLiteral("vasNursHist"));
    // colId is the last column, so its value 11 also serves as the column count. A column added
    // after it would need this line and the loop below changed.
    vasNursHist->setMaxCols(colId);
    vasNursHist->setMaxRows(0);
    const char16_t* headers[] = { u"申請日", u"申請種別", u"決定日", u"要介護状態", u"有効期間", u"有効期限",
        u"届出日", u"中断年月日", u"中断理由", u"支給限度額", u"id" };
    const double widths[] = { 12, 9, 12, 11, 12, 12, 12, 12, 8, 9, 0 };
    for (int c = colApplyDate; c <= colId; ++c) {
        vasNursHist->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasNursHist->setColumnWidthChars(c, widths[c - 1]);
        vasNursHist->setColumnLocked(c, true);
    }
    for (int c : { colApplyDate, colFixedDate, colValidFrom, colValidThru, colReported, colBrokenOff })
        vasNursHist->setColumnFormat(c, controls::CellFormat::date(kGridDate));
    // The entries stand in the order of applyType, which LoadHistory turns into a list index by
    // subtracting 1: type 2 becomes index 1, 更新申請. The reasons for colReason further down follow
    // the same scheme.
    vasNursHist->setColumnFormat(colApplyType,
        controls::CellFormat::list(
            { QStringLiteral("新規申請"), QStringLiteral("更新申請"), QStringLiteral("変更申請") }));
    vasNursHist->setColumnFormat(colNursStat, controls::CellFormat::list(NursStatNames()));
    vasNursHist->setColumnFormat(colReason,
        controls::CellFormat::list(
            { QStringLiteral("非更新"), QStringLiteral("非該当"), QStringLiteral("死亡") }));
    controls::CellFormat limitFormat = controls::CellFormat::integer(0, 999999999);
    limitFormat.thousands = true;
    vasNursHist->setColumnFormat(colLimit, limitFormat);
    vasNursHist->setColumnFormat(colId, controls::CellFormat::integer(0, std::numeric_limits<qint32>::max()));
    vasNursHist->setColumnHidden(colId, true);
    vasNursHist->setProtected(true);
    vasNursHist->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    vasNursHist->setRowHeadersVisible(false);
    vasNursHist->setMinimumSize(1000, 220);
    auto* fraHist = new QGroupBox(QStringLiteral("履歴"), this);
    auto* histLayout = new QVBoxLayout(fraHist);
    histLayout->addWidget(vasNursHist);

    Command1 = new QPushButton(QStringLiteral("履歴削除(&D)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    close->setObjectName(QStringLiteral("cmdJob_1"));
    close->setAutoDefault(false);
    cmdJob.add(1, close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(panels);
    all->addWidget(fraHist);
    all->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    cboNursStat.connect(&controls::VbComboBox::click, this, [this](int i) { cboNursStat_Click(i); });
    // Both date arrays report their index, so a change in panel 1 recalculates only the limit of
    // panel 1.
    for (auto* dates : { &imDateValidFrom, &imDateValidThru })
        dates->connect(&controls::ImDate::changed, this, [this](int i) { refreshLimit(i); });
    optApplyType.connect(&controls::VbOptionButton::click, this, [this](int i) { optApplyType_Click(i); });
    cmdReg.connect(&QPushButton::clicked, this, [this](int i) { cmdReg_Click(i); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Closing goes through close(), so the button meets the same check in closeEvent as the title
    // bar does.
    cmdJob.connect(&QPushButton::clicked, this, [this](int) { this->close(); });

    LoadScreen();
}

// Builds one panel and enters its controls in the control arrays under index, which is how the
// handlers later find the fields belonging together. Only panel 1 gets the application type, the
// 申請中 box and the 中断 button, so optApplyType, chkApplying and cmdStop have no counterpart in panel
// 0.
QGroupBox* frmNursHist::makePanel(int index, const QString& caption)
{
    auto* fra = new QGroupBox(caption, this);
    const auto named = [index](QWidget* w, const char* name) {
        w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    };
    auto* cbo = new controls::VbComboBox(fra);
    named(cbo, "cboNursStat");
    // The blank entry takes list index 0, so a level sits one place lower in the combo than in
    // NursStatNames(). Clearing is therefore setListIndex(0), and showRow has to add 1.
    cbo->addItem(QString(), 0);
    const QStringList& names = NursStatNames();
    for (int i = 0; i < names.size(); ++i)
        cbo->addItem(names[i], kLevelItemData[i]);
    cbo->setToolTip(QStringLiteral("F2 キーでクリアできます"));
    cbo->setMinimumWidth(150);
    // The dialog itself filters the combo's key presses; the F2 key promised in the tooltip is
    // handled in eventFilter.
    cbo->installEventFilter(this);
    cboNursStat.add(index, cbo);
    const auto date = [&](controls::ControlArray<controls::ImDate>& a, const char* name) {
        auto* d = new controls::ImDate(fra);
        named(d, name);
        d->setMinimumWidth(170);
        a.add(index, d);
        return d;
    };
    date(imDateValidFrom, "imDateValidFrom");
    date(imDateValidThru, "imDateValidThru");
    date(imDateReported, "imDateReported");
    date(imDateApply, "imDateApply");
    auto* limit = new controls::ImNumLite(fra);
    named(limit, "imNumLiteLimit1");
    limit->setRange(Currency::fromInt(0), Currency::fromInt(999999));
    limit->setThousandsSeparator(true);
    limit->setAlignment(Qt::AlignRight);
    limit->setMaximumWidth(100);
    imNumLiteLimit1.add(index, limit);
    auto* reg = new QPushButton(QStringLiteral("登録／変更"), fra);
    named(reg, "cmdReg");
    reg->setAutoDefault(false);
    cmdReg.add(index, reg);

    auto* g = new QGridLayout(fra);
    int row = 0;
    // row moves on in the last addWidget call of each grid line. With its extra first line, panel
    // 1 has the level in row 1 and the buttons in row 4; panel 0 has them in rows 0 and 3.
    if (index == 1) {
        auto* kinds = new QGroupBox(QStringLiteral("申請区分"), fra);
        auto* k = new QHBoxLayout(kinds);
        const char16_t* captions[] = { u"新規", u"更新", u"変更" };
        for (int i = 1; i <= 3; ++i) {
            auto* o = new controls::VbOptionButton(QString::fromUtf16(captions[i - 1]), kinds);
            o->setObjectName(QStringLiteral("optApplyType_%1").arg(i));
            optApplyType.add(i, o);
            k->addWidget(o);
        }
        chkApplying = new controls::VbCheckBox(QStringLiteral("申請中"), fra);
        chkApplying->setObjectName(QStringLiteral("chkApplying"));
        g->addWidget(kinds, row, 0, 1, 3);
        g->addWidget(chkApplying, row++, 3);
    }
    g->addWidget(new QLabel(QStringLiteral("要介護状態区分"), fra), row, 0);
    g->addWidget(cbo, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("有効期間"), fra), row, 0);
    g->addWidget(imDateValidFrom[index], row, 1);
    g->addWidget(new QLabel(QStringLiteral("～"), fra), row, 2);
    g->addWidget(imDateValidThru[index], row++, 3);
    g->addWidget(new QLabel(QStringLiteral("届出日"), fra), row, 0);
    g->addWidget(imDateReported[index], row, 1);
    g->addWidget(new QLabel(QStringLiteral("申請日"), fra), row, 2);
    g->addWidget(imDateApply[index], row++, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("支給限度額:"), fra));
    bottom->addWidget(limit);
    if (index == 1)
        bottom->addWidget(new QLabel(QStringLiteral("単位"), fra));
    bottom->addStretch();
    if (index == 1) {
        cmdStop = new QPushButton(QStringLiteral("中断"), fra);
        cmdStop->setObjectName(QStringLiteral("cmdStop"));
        cmdStop->setAutoDefault(false);
        bottom->addWidget(cmdStop);
    }
    bottom->addWidget(reg);
    g->addLayout(bottom, row, 0, 1, 4);
    return fra;
}

// Reads the fields as they stand, without checking them. The level is passed as the displayed
// text, not as an index or item data. For panel 0, applyType and applying keep the defaults of
// NursStatEntry, and applyType does so for panel 1 too when no option is chosen.
NursStatEntry frmNursHist::panelEntry(int index) const
{
    NursStatEntry e;
    e.level = cboNursStat[index]->currentText();
    e.validFrom = imDateValidFrom[index]->date();
    e.validThru = imDateValidThru[index]->date();
    e.reportedDate = imDateReported[index]->date();
    e.applyDate = imDateApply[index]->date();
    e.limit = imNumLiteLimit1[index]->intValue();
    if (index == 1) {
        for (int i : optApplyType.indexes())
            if (optApplyType[i]->value())
                e.applyType = i;
        e.applying = chkApplying->value() == 1;
    }
    return e;
}

// Empties the fields of both panels but leaves the chosen 申請区分 button as it is. The former
// loading_ value is put back at the end, so a caller that is itself loading stays protected.
void frmNursHist::ClearPanels()
{
    const bool wasLoading = loading_;
    loading_ = true;
    for (int i : { 0, 1 }) {
        cboNursStat[i]->setListIndex(0);
        for (auto* dates : { &imDateValidFrom, &imDateValidThru, &imDateReported, &imDateApply })
            (*dates)[i]->clear();
        imNumLiteLimit1[i]->clear();
    }
    chkApplying->setValue(0);
    fraCurStat->setEnabled(true); // no row shown, nothing ended
    loading_ = wasLoading;
}

// Clears before loading, because LoadHistory fills a panel only when there is a row for it;
// otherwise the values of a deleted row would stay visible.
void frmNursHist::LoadScreen()
{
    ClearPanels();
    lblPatID->setText(patCd_);
    lblPatFullNm->setText(patNm_);
    optApplyType[1]->setText(QStringLiteral("新規\n期間終了後新規"));
    LoadHistory();
    changed_ = false;
}

void frmNursHist::LoadHistory()
{
    HourglassPointer();
    // Emptied before the read, so without a database the screen shows an empty history instead of
    // the previous rows.
    rows_.clear();
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (db)
            rows_ = LoadNursHist(*db, patID_);
    } catch (const dao::Error& e) {
        DefaultPointer();
        MsgBox(e.description(), vbCritical);
        return;
    }
    // Has to precede the return for an empty history, or the old rows would remain in the grid.
    vasNursHist->setMaxRows(0);
    if (rows_.isEmpty()) {
        DefaultPointer();
        return;
    }
    const NursHistPanelRows shown = PanelRowsOf(rows_, today());
    // Guards the showRow calls. Without it, choosing the option button in panel 1 could run
    // optApplyType_Click, which would blank the level and validity dates just filled in, and the
    // level handler could propose new dates over the stored ones.
    loading_ = true;
    if (shown.next)
        showRow(1, *shown.next);
    if (shown.current)
        showRow(0, *shown.current);
    fraCurStat->setEnabled(shown.currentEnabled);
    loading_ = false;
    changed_ = false;

    vasNursHist->setRedraw(false);
    // The rows must exist before cells are written. Grid row n shows rows_[n - 1].
    vasNursHist->setMaxRows(int(rows_.size()));
    for (int n = 1; n <= rows_.size(); ++n) {
        const NursHistRow& r = rows_[n - 1];
        vasNursHist->setDate(colApplyDate, n, r.applyDate);
        vasNursHist->setListIndex(colApplyType, n, r.applyType - 1);
        vasNursHist->setDate(colFixedDate, n, r.fixedDate);
        // No 1 is added here, unlike in showRow, because the list of this column has no blank
        // first entry.
        vasNursHist->setListIndex(colNursStat, n, NursStatToIndex(r.nursStat));
        vasNursHist->setDate(colValidFrom, n, r.validFrom);
        vasNursHist->setDate(colValidThru, n, r.validThru);
        vasNursHist->setDate(colReported, n, r.reportedDate);
        vasNursHist->setDate(colBrokenOff, n, r.brokenOffDate);
        vasNursHist->setListIndex(colReason, n, r.brokenOffReason - 1);
        // A row without a limit leaves the cell empty, whereas the panel shows 0 for it.
        if (r.provisionLimit1)
            vasNursHist->setNumber(colLimit, n, Currency::fromInt(*r.provisionLimit1));
        vasNursHist->setNumber(colId, n, Currency::fromInt(r.id));
        // Pending rows appear in red; showRow ticks 申請中 by the same test.
        vasNursHist->setRowForeColor(n, r.pending() ? QColor(255, 64, 64) : QColor(Qt::black));
    }
    vasNursHist->setRedraw(true);
    DefaultPointer();
}

void frmNursHist::showRow(int index, const NursHistRow& r)
{
    // Skips the blank first entry: level index 0 selects combo entry 1, and -1 would select the
    // blank.
    cboNursStat[index]->setListIndex(NursStatToIndex(r.nursStat) + 1);
    imDateValidFrom[index]->setDate(r.validFrom);
    imDateValidThru[index]->setDate(r.validThru);
    imDateApply[index]->setDate(r.applyDate);
    imDateReported[index]->setDate(r.reportedDate);
    imNumLiteLimit1[index]->setValue(Currency::fromInt(r.provisionLimit1.value_or(0)));
    if (index == 1) {
        // A type with no button, such as 0, leaves the present choice alone instead of addressing
        // a missing control.
        if (optApplyType.contains(r.applyType))
            optApplyType[r.applyType]->setValue(true);
        chkApplying->setValue(r.pending() ? 1 : 0);
    }
}

// Whichever panel's level changes, the dates proposed are those of panel 1, worked out from its
// entry, the loaded rows and today's date.
void frmNursHist::cboNursStat_Click(int index)
{
    if (loading_)
        return;
    refreshLimit(index);
    const NursStatEntry next = panelEntry(1);
    const NursStatEntry proposed = ProposeNextDates(next, rows_, today());
    // Only a date that really differs is written, so an unchanged field is not set again and
    // causes no needless recalculation.
    if (proposed.validFrom != next.validFrom)
        imDateValidFrom[1]->setDate(proposed.validFrom);
    if (proposed.validThru != next.validThru)
        imDateValidThru[1]->setDate(proposed.validThru);
    changed_ = true;
}

// Works out the limit from the level text, the start of validity and today, and replaces whatever
// the field held, including a figure typed by hand. A different limit must therefore be typed
// after the level and dates.
void frmNursHist::refreshLimit(int index)
{
    if (loading_)
        return;
    imNumLiteLimit1[index]->setValue(Currency::fromInt(
        EntryLimit(cboNursStat[index]->currentText(), imDateValidFrom[index]->date(), today())));
}

// A new application type starts the level and validity afresh. The dates are cleared after the
// level, so that dates proposed by the level's click handler do not survive.
void frmNursHist::optApplyType_Click(int)
{
    if (loading_)
        return;
    cboNursStat[1]->setListIndex(0);
    imDateValidFrom[1]->clear();
    imDateValidThru[1]->clear();
}

// Returning true swallows the key. Enter thus moves to the next field without reaching the combo
// or the dialog, and F2 picks the blank entry; other keys go on to QDialog.
bool frmNursHist::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress)
        for (int i : cboNursStat.indexes())
            if (watched == cboNursStat[i]) {
                const int key = static_cast<QKeyEvent*>(e)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    focusNextChild();
                    return true;
                }
                if (key == Qt::Key_F2) {
                    cboNursStat[i]->setListIndex(0);
                    return true;
                }
            }
    return QDialog::eventFilter(watched, e);
}

void frmNursHist::cmdReg_Click(int index)
{
    // Must come before panelEntry, which reads these dates, so that the check and the write work
    // on committed values.
    for (auto* dates : { &imDateValidFrom, &imDateValidThru, &imDateReported, &imDateApply })
        (*dates)[index]->commit();
    const NursStatEntry entry = panelEntry(index);
    const NursPanel panel = index == 0 ? NursPanel::Current : NursPanel::Next;
    // Both failures put the focus on the field to correct and return before the database is
    // opened.
    switch (CheckNursStatEntry(entry, panel)) {
    case EntryCheck::Passed:
        break;
    case EntryCheck::Incomplete:
        MsgBox(index == 0
                ? QStringLiteral("要介護状態区分および有効期間は、すべて入力してください")
                : QStringLiteral("要介護状態区分および有効期間は、すべて入力するか、\r\nすべて空欄にし"
                                 "て、申請日を入力してください"),
            vbExclamation, QStringLiteral("要介護状態不正"));
        cboNursStat[index]->setFocus();
        return;
    case EntryCheck::StartNotBeforeEnd:
        MsgBox(QStringLiteral("有効期間開始日が終了日より後になっています"), vbExclamation,
            QStringLiteral("有効期間不正"));
        imDateValidFrom[index]->setFocus();
        return;
    }

    NursRegResult result;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return;
        result = RegisterNursStat(*db, patID_, panel, entry, today());
    } catch (const dao::Error& e) {
        MsgBox(QStringLiteral("DB書き込み時にエラーが発生しました\r\n") + e.description(), vbCritical,
            QStringLiteral("cmdReg_Click"));
        return;
    }
    // A refusal returns with the panel untouched, so the user can correct the input and try again;
    // only Written goes on to the reload.
    switch (result) {
    case NursRegResult::OlderThanCurrent:
        MsgBox(QStringLiteral("すでに存在する履歴より古い日付が入力されていますので登録できません"),
            vbExclamation, QStringLiteral("履歴登録不可"));
        return;
    case NursRegResult::NoApplyType:
        MsgBox(QStringLiteral("申請区分を選んでください"), vbExclamation);
        return;
    case NursRegResult::NoPatient:
        MsgBox(QStringLiteral("利用者データが見つかりません"), vbCritical | vbOKCancel);
        return;
    case NursRegResult::Written:
        break;
    }
    // Set before the reload, so the opener learns of the write even if reading the rows back
    // fails. It is not reset while the dialog lives.
    written_ = true;
    // Unlike deletion and suspension, this does not clear the panels first, so a panel for which
    // no row is found keeps its fields.
    LoadHistory();
    // Needed besides the reset in LoadHistory, which is skipped when that method returns early on
    // an error or an empty history.
    changed_ = false;
    MsgBox(QStringLiteral("DBに書きこみました"), vbInformation);
}

void frmNursHist::Command1_Click()
{
    const int row = vasNursHist->activeRow();
    // Covers an empty grid, where no row number can be valid.
    if (row < 1 || row > vasNursHist->maxRows())
        return;
    // Highlights the row in question before asking, so the user sees what would be deleted. The
    // preselected answer is No.
    vasNursHist->selectRow(row);
    if (MsgBox(QStringLiteral("選択中の履歴を削除しますか？"), vbYesNo | vbQuestion | vbDefaultButton2,
            QStringLiteral("履歴削除"))
        != vbYes)
        return;
    const std::optional<Currency> id = vasNursHist->number(colId, row);
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return;
        // An empty id cell is treated like a row that no longer exists: the message is shown and
        // nothing is deleted.
        if (!id || !DeleteNursHistRow(*db, patID_, id->wholePart())) {
            MsgBox(QStringLiteral("該当する履歴が存在しません"), vbCritical,
                QStringLiteral("履歴が存在しません"));
            return;
        }
    } catch (const dao::Error& e) {
        MsgBox(QStringLiteral("履歴が削除できませんでした\r\n") + e.description(), vbCritical,
            QStringLiteral("履歴削除エラー"));
        return;
    }
    written_ = true;
    LoadScreen();
}

// Asks for confirmation, then for date and reason; declining either step leaves the database
// untouched.
void frmNursHist::cmdStop_Click()
{
    if (MsgBox(QStringLiteral("本当に更新しないのですか？"), vbExclamation | vbYesNo,
            QStringLiteral("更新しない確認"))
        != vbYes)
        return;
    QDate date;
    int reason = 0;
    {
        // The inner block destroys the dialog before the database is opened; date and reason are
        // declared outside it to outlive it.
        frmWhyStop dialog(this);
        if (!dialog.GetReasonAndDate(date, reason))
            return;
    }
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return;
        SuspendNursStat(*db, patID_, date, reason, today());
    } catch (const dao::Error& e) {
        MsgBox(e.description(), vbCritical, QStringLiteral("cmsStop_Click"));
        return;
    }
    written_ = true;
    LoadScreen();
    MsgBox(QStringLiteral("DBに書き込みました"), vbInformation);
    changed_ = false;
}

void frmNursHist::closeEvent(QCloseEvent* e)
{
    // QDialog::closeEvent is not called from here; it would call reject(), which leads back to
    // close().
    AcceptCloseDiscardingChanges(e, changed_);
}

void frmNursHist::reject()
{
    // Escape ends up here. QDialog::reject() would hide the dialog without a close event, so going
    // through close() keeps the check for unsaved changes.
    close();
}

} // namespace tvn::masters

#include "moc_frmNursHist.cpp"
