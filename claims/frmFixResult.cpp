/*
 * Lets the user pick a month and filters, lists the matching patients in a grid, and acts on the
 * ticked, active or right-clicked rows. The grid itself holds the working data: cmdSearch_Click
 * writes ids and months as cell text, and the later actions read them back by row number. month_
 * holds the filter month, and the two spin boxes are redrawn from it after a step or typed entry.
 * block_ remembers the rows last selected, because the right click that deletes history must work
 * on that selection. Fixing and deleting use the month in the row, while the chooser and the
 * printing use month_.
 */
#include "claims/frmFixResult.h"

#include "claims/ClaimChooser.h"
#include "claims/FixList.h"
#include "claims/FixRun.h"
#include "claims/Log.h"
#include "claims/StatementWork.h"
#include "common/WindowUi.h"
#include "common/frmMsgBox.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "schedule/PatChooser.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tvn::claims {

using namespace tvn::win;

namespace {

// The list is loaded as text with a tab between cells and a line feed after each row, so either
// character inside a name would shift the following cells or start a new row. A name "A\tB"
// therefore goes in as "A B".
QString listCell(QString s)
{
    return s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

} // namespace

void FixListProgress::write(const QString& text)
{
    frmMsgBox::DspMsg(text);
}

void FixListProgress::fixed(int row)
{
    list_->setText(frmFixResult::ColFixed, row, QStringLiteral("済"));
    // Grid rows and columns count from 1 and model indexes from 0, so row 3 of column 2 is index
    // (2, 1). Scrolling there keeps the row just fixed in view during a long run.
    list_->scrollTo(list_->model()->index(row - 1, frmFixResult::ColFixed - 1));
}

FixMonthSpin::FixMonthSpin(QWidget* parent)
    : QSpinBox(parent)
{
    // Holds back valueChanged while digits are being typed, so the 1 on the way to 12 is not
    // announced as a value.
    setKeyboardTracking(false);
}

// With a handler set, the box does not change its own number: the handler works out the new month
// and showMonth writes both boxes. Without one it steps like an ordinary spin box.
void FixMonthSpin::stepBy(int steps)
{
    if (onStep)
        onStep(steps);
    else
        QSpinBox::stepBy(steps);
}

frmFixResult::frmFixResult(QWidget* parent)
    : QDialog(
        parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("frmFixResult"));
    setWindowTitle(QStringLiteral("実績確定"));
    // The dialog deletes itself once closed, so it must be created with new, and a plain pointer
    // to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    frame1 = new QGroupBox(QStringLiteral("抽出条件"), this);
    frame1->setObjectName(QStringLiteral("frame1"));
    lblEra = new QLabel(frame1);
    lblEra->setObjectName(QStringLiteral("lblEra"));
    for (int i = 0; i < 2; ++i) {
        auto* spin = new FixMonthSpin(frame1);
        spin->setObjectName(QStringLiteral("imNumLiteYM_%1").arg(i));
        spin->setRange(1, i == 0 ? 99 : 12);
        spin->setMinimumWidth(60);
        imNumLiteYM.add(i, spin);
        // Typed digits reach month_ only on Enter or when the box loses focus; arrow steps go
        // through onStep instead.
        connect(spin, &QSpinBox::editingFinished, this, [this] { readTypedMonth(); });
    }
    // A step counts from month_, not from the number in the box, and both boxes are redrawn
    // afterwards.
    imNumLiteYM[0]->onStep = [this](int steps) { setMonth(StepFixYear(month_, steps)); };
    imNumLiteYM[1]->onStep = [this](int steps) { setMonth(StepFixMonth(month_, steps)); };
    Label1 = new QLabel(QStringLiteral("月度"), frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    chkUnfixed = new QCheckBox(QStringLiteral("未確定の利用者だけを表示(&N)"), frame1);
    chkUnfixed->setObjectName(QStringLiteral("chkUnfixed"));
    chkUnfixed->setChecked(true);
    const auto textField = [this](const char* name, int bytes) {
        auto* t = new controls::ImText(frame1);
        t->setObjectName(QLatin1String(name));
        t->setMaxBytes(bytes);
        return t;
    };
    imTextInsrNo = textField("imTextInsrNo", 8);
    cboInsr = new QComboBox(frame1);
    cboInsr->setObjectName(QStringLiteral("cboInsr"));
    cboInsr->setMinimumWidth(200);
    imTextPatCd = textField("imTextPatCd", 20);
    imTextFurigana = textField("imTextFurigana", 64);
    imTextInsdNo = textField("imTextInsdNo", 10);
    cmdSearch = new QPushButton(QStringLiteral("検索(&S)"), frame1);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // Push buttons in a dialog are auto-default, so without this Enter in a filter field could
    // start a search.
    cmdSearch->setAutoDefault(false);
    cmdSearch->setMinimumHeight(48);

    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(lblEra);
    monthRow->addWidget(imNumLiteYM[0]);
    monthRow->addWidget(new QLabel(QStringLiteral("年"), frame1));
    monthRow->addWidget(imNumLiteYM[1]);
    monthRow->addWidget(Label1);
    monthRow->addSpacing(24);
    monthRow->addWidget(chkUnfixed);
    monthRow->addStretch();
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("保険者番号:"), frame1), 0, 0);
    filters->addWidget(imTextInsrNo, 0, 1);
    filters->addWidget(cboInsr, 0, 2);
    filters->addWidget(new QLabel(QStringLiteral("利用者コード:"), frame1), 0, 3);
    filters->addWidget(imTextPatCd, 0, 4);
    filters->addWidget(new QLabel(QStringLiteral("利用者ふりがな:"), frame1), 1, 0);
    filters->addWidget(imTextFurigana, 1, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("被保険者番号:"), frame1), 1, 3);
    filters->addWidget(imTextInsdNo, 1, 4);
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(2, 1);
    filters->setColumnStretch(4, 1);
    auto* frameLayout = new QGridLayout(frame1);
    frameLayout->addLayout(monthRow, 0, 0);
    frameLayout->addLayout(filters, 1, 0);
    frameLayout->addWidget(cmdSearch, 0, 1, 2, 1);
    frameLayout->setColumnStretch(0, 1);

    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    // ColMonth is the last list column, so it doubles as the column count. The header and width
    // arrays need one entry per column in the order of Col, since column c reads entry c - 1.
    vasList->setMaxCols(ColMonth);
    vasList->setMaxRows(0);
    const char16_t* headers[] = { u"PatID", u"確定", u"選択", u"利用者ID", u"被保険者番号", u"氏名",
        u"ふりがな", u"保険者名", u"年月度" };
    const double widths[] = { 0, 5, 5, 10, 12, 18, 20, 18, 12 };
    for (int c = 1; c <= ColMonth; ++c) {
        vasList->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasList->setColumnWidthChars(c, widths[c - 1]);
        // The tick is the only cell the user may change; the others are read back later as ids,
        // names and months.
        vasList->setColumnLocked(c, c != ColTick);
    }
    vasList->setColumnFormat(ColTick, controls::CellFormat::check());
    // Hidden from the user, but this column carries the patient id that fixing, deleting, printing
    // and the chooser read from the row.
    vasList->setColumnHidden(ColPatId, true);
    vasList->setProtected(true);
    vasList->setMinimumSize(900, 360);

    // The number is the button's identity in the click switch and in EnableJobButtons. Hidden
    // buttons are still created, so their numbers exist and the loops over cmdJob need no special
    // case.
    AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("&DB登録"))->hide();
    AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)"));
    AddArrayButton(cmdJob, this, "cmdJob", 2, QStringLiteral("実績確定・集計(&G)"));
    AddArrayButton(cmdJob, this, "cmdJob", 3, QStringLiteral("印刷(&P)"))->hide();
    AddArrayButton(cmdJob, this, "cmdJob", 4, QStringLiteral("全員を選択(&A)"));
    AddArrayButton(cmdJob, this, "cmdJob", 5, QStringLiteral("確認・修正(&E)"));
    AddArrayButton(cmdJob, this, "cmdJob", 6, QStringLiteral("医療保険(&M)"))->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdJob[4]);
    buttons->addStretch();
    // Order on the screen from left to right, which differs from the button numbers.
    for (int i : { 0, 3, 6, 5, 2, 1 })
        buttons->addWidget(cmdJob[i]);

    auto* all = new QVBoxLayout(this);
    all->addWidget(frame1);
    all->addWidget(vasList, 1);
    all->addLayout(buttons);

    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        switch (i) {
        case 1:
            close();
            break;
        case 2:
            FixTicked();
            break;
        case 4:
            SelectAll();
            break;
        case 5:
            OpenChooser(QStringLiteral("npb"));
            break;
        case 3:
            PrintStatements();
            break;
        case 6:
            OpenChooser(QStringLiteral("med"));
            break;
        default:
            break; // 0 has no action
        }
    });
    // The search reads only the number field, so choosing an insurer works by copying its number
    // there. activated is sent for a user's choice, not when code changes the index.
    connect(cboInsr, &QComboBox::activated, this,
        [this](int index) { imTextInsrNo->setText(cboInsr->itemData(index).toString()); });
    connect(vasList, &controls::SpreadGrid::headerClicked, this, [this](int col) { headerClicked(col); });
    connect(vasList, &controls::SpreadGrid::selChange, this, [this] { rememberBlock(); });
    // Moving to another cell shrinks the remembered block to that cell. A new row of 0 or less is
    // no list row and leaves the block as it was.
    connect(vasList, &controls::SpreadGrid::leaveCell, this, [this](int, int, int newCol, int newRow) {
        if (newRow > 0)
            block_ = { newCol, newRow, newCol, newRow };
    });
    // The right click is taken before the grid sees it, so the selected
    // block it deletes stays selected.
    vasList->viewport()->installEventFilter(this);
    imTextPatCd->installEventFilter(this);

    // Opening: the insurers and the month; no search yet.
    setMonth(InitialFixMonth(DateTime::today().date()));
    imTextPatCd->setToolTip(db::SetSearchByInsdNo(db::settings().SearchByInsdNo));
    // No rows are listed yet, so the actions on rows stay disabled until a search finds some.
    EnableJobButtons(false);
    // Opening goes on when the insurers cannot be read: the combo box then stays empty or partly
    // filled, and a number can still be typed.
    db::DbSession session = db::DbSession::Main(true);
    if (session.ok()) {
        try {
            for (const InsurerChoice& c : ReadInsurerChoices(session.db()))
                cboInsr->addItem(c.insrNm, c.insrNo);
        } catch (const std::exception& e) {
            qCWarning(lcClaims) << "insurers of the fixing screen:" << e.what();
        }
    }
    // A combo box selects its first item by itself when items are added. Clearing that avoids
    // showing an insurer the number field does not contain.
    cboInsr->setCurrentIndex(-1);
}

void frmFixResult::setMonth(const QDate& month)
{
    month_ = ClampFixMonth(month);
    showMonth();
}

// Redraws era, year and month together from month_; March 2015, for instance, is 平成 with 27 and 3.
// The blockers keep setValue from signalling a change while the boxes are being written.
void frmFixResult::showMonth()
{
    const FixMonthFields f = FixMonthFieldsOf(month_);
    const QSignalBlocker y(imNumLiteYM[0]);
    const QSignalBlocker m(imNumLiteYM[1]);
    lblEra->setText(QStringLiteral("対象年月: ") + f.eraName);
    imNumLiteYM[0]->setValue(f.eraYear);
    imNumLiteYM[1]->setValue(f.month);
}

// Only the numbers can be typed, so they are read together with the era currently shown. Numbers
// that give no month leave month_ alone, and the redraw puts the former numbers back.
void frmFixResult::readTypedMonth()
{
    const FixMonthFields shown = FixMonthFieldsOf(month_);
    if (const auto m = FixMonthFromFields(shown.eraName, imNumLiteYM[0]->value(), imNumLiteYM[1]->value()))
        month_ = *m;
    showMonth();
}

void frmFixResult::EnableJobButtons(bool enabled)
{
    for (int i : { 2, 4, 5, 6 })
        cmdJob[i]->setEnabled(enabled);
}

// A ticked check cell reads as "1", the same text that SelectAll writes and that FixTicked and
// PrintStatements test for.
int frmFixResult::CountTickedRows(int col) const
{
    int n = 0;
    for (int row = 1; row <= vasList->maxRows(); ++row)
        if (vasList->value(col, row) == u"1")
            ++n;
    return n;
}

void frmFixResult::SelectAll()
{
    vasList->setRedraw(false);
    for (int row = 1; row <= vasList->maxRows(); ++row)
        vasList->setText(ColTick, row, QStringLiteral("1"));
    vasList->setRedraw(true);
}

void frmFixResult::cmdSearch_Click()
{
    // Takes in digits typed but not yet committed, so the filter uses the month the user sees.
    readTypedMonth();
    FixListFilter filter;
    filter.month = month_;
    filter.unfixedOnly = chkUnfixed->isChecked();
    filter.insrNo = imTextInsrNo->text();
    filter.patCd = imTextPatCd->text();
    filter.furigana = imTextFurigana->text();
    filter.insdNo = imTextInsdNo->text();
    filter.byInsdNo = db::settings().SearchByInsdNo;
    QList<FixListRow> rows;
    db::DbFault fault;
    {
        // The inner block ends the wait cursor before a message box can open.
        WaitCursor wait;
        fault = db::ReadOnMainDatabase([&](dao::Database& db) { rows = ReadFixList(db, filter); });
    }
    // The old rows go before the result is checked, so a failed read does not leave a list that
    // belongs to an earlier filter.
    vasList->setRedraw(false);
    vasList->setMaxRows(0);
    // The new rows arrive in the order they were read, so the column of an earlier sort no longer
    // applies.
    lastSortColumn_ = -1;
    if (fault.isFault()) {
        vasList->setRedraw(true);
        EnableJobButtons(false);
        qCWarning(lcClaims) << "fixing list:" << fault.message;
        db::ShowDbFault(fault);
        return;
    }
    QString tab;
    // The fields must follow the order of Col. A fixed patient with id 12 starts as "12", "済" and
    // an empty third field, which leaves the tick off.
    for (const FixListRow& r : rows)
        tab += QString::number(r.patId) + u'\t' + (r.fixed ? QStringLiteral("済") : QString()) + u'\t' + u'\t'
            + listCell(r.patCd) + u'\t' + listCell(r.insdNo) + u'\t' + listCell(r.patNm) + u'\t'
            + listCell(r.patKnm) + u'\t' + listCell(r.insrNm) + u'\t' + FixListMonthText(r.month) + u'\n';
    if (!rows.isEmpty())
        vasList->loadTabText(tab);
    vasList->setRedraw(true);
    EnableJobButtons(!rows.isEmpty());
    vasList->setFocus();
}

// NextSort derives the direction from the column sorted last and the one clicked, and also returns
// the value to remember for the next click. On an empty list the click changes nothing.
void frmFixResult::headerClicked(int col)
{
    if (vasList->maxRows() == 0)
        return;
    const schedule::SortStep step = schedule::NextSort(lastSortColumn_, col);
    lastSortColumn_ = step.nextLastColumn;
    vasList->sortRows(col, step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// A selection without a list row is ignored, so the last real block stays available to
// DeleteHistoryAt.
void frmFixResult::rememberBlock()
{
    const controls::CellBlock b = vasList->selectionBlock();
    if (b.row > 0)
        block_ = b;
}

void frmFixResult::FixTicked()
{
    // Without a tick the user may take all listed patients. The ticks set for this remain even if
    // the second question is then answered with no.
    if (CountTickedRows(ColTick) == 0) {
        if (MsgBox(
                QStringLiteral(
                    "集計欄にチェックがついていません。\r\n表示されている全員の実績を確定・集計しますか？"),
                vbExclamation | vbYesNo, QStringLiteral("利用者が選択されていません"))
            != vbYes)
            return;
        SelectAll();
    }
    if (MsgBox(QStringLiteral("集計欄にチェックのついている利用者の実績を確定し、集計処理を行います"),
            vbInformation | vbYesNo, QStringLiteral("実績確定と集計"))
        != vbYes)
        return;
    std::vector<FixTarget> targets;
    for (int row = 1; row <= vasList->maxRows(); ++row) {
        if (vasList->value(ColTick, row) != u"1")
            continue;
        // The month comes from the row, in the text form FixListMonthText gave it. A ticked row
        // whose month cannot be read is left out of the run.
        const std::optional<QDate> month = ReadFixListMonth(vasList->text(ColMonth, row));
        if (!month)
            continue;
        FixTarget t;
        // Counted from 1 as in the grid, which is the numbering FixListProgress::fixed expects, so
        // the rows must not be sorted or removed during the run.
        t.row = row;
        t.patId = qint32(vasList->text(ColPatId, row).toLong());
        t.month = *month;
        t.patNm = vasList->text(ColPatNm, row);
        t.patCd = vasList->text(ColPatCd, row);
        targets.push_back(std::move(t));
    }
    // Marks rows in the grid while CalCResult works. The list is not read again afterwards, so
    // fixed patients stay visible with their mark even when only unfixed ones were asked for.
    FixListProgress progress(vasList);
    db::DbFault fault;
    {
        WaitCursor wait;
        fault = CalCResult(targets, progress);
    }
    if (fault.isFault())
        db::ShowDbFault(fault);
    else
        MsgBox(QStringLiteral("集計が終了しました"), vbInformation);
}

// Deletes one row's history after naming the patient, or a block's after stating the number of
// rows. It collects the targets first, deletes them in the database, and then removes from the
// list as many rows as were deleted.
void frmFixResult::DeleteHistoryAt(int col, int row)
{
    if (col != ColFixed || row < 1 || row > vasList->maxRows())
        return;
    // A click outside the remembered block replaces it. With rows 3 to 5 remembered, a click on
    // row 4 keeps all three, while a click on row 7 makes the block row 7 alone.
    if (row < block_.row || row > block_.row2 || block_.row < 1)
        block_ = { col, row, col, row };
    // The block may date from a longer list; if it reaches past the last row, nothing is deleted.
    if (block_.row2 > vasList->maxRows())
        return;
    // Reads the id and month that identify one history. No value means that either text could not
    // be read.
    const auto target = [this](int r) -> std::optional<HistoryTarget> {
        bool ok = false;
        const qint32 patId = qint32(vasList->text(ColPatId, r).toLong(&ok));
        const std::optional<QDate> month = ReadFixListMonth(vasList->text(ColMonth, r));
        if (!ok || !month)
            return std::nullopt;
        return HistoryTarget { patId, *month };
    };
    QList<HistoryTarget> targets;
    int firstRow = block_.row;
    if (block_.row == block_.row2) {
        firstRow = row;
        const std::optional<HistoryTarget> t = target(row);
        if (!t)
            return;
        vasList->selectRow(row);
        if (MsgBox(
                DeleteHistoryQuestion(vasList->text(ColPatNm, row), vasList->text(ColInsdNo, row), t->month),
                vbQuestion | vbYesNo)
            != vbYes)
            return;
        targets << *t;
    } else {
        const int n = block_.row2 - block_.row + 1;
        // Selects the rows over their full width, so the user sees what the question counts.
        vasList->selectBlock({ 1, block_.row, ColMonth, block_.row2 });
        if (MsgBox(QStringLiteral("選択されている %1件の履歴を削除しますか？").arg(n), vbQuestion | vbYesNo)
            != vbYes)
            return;
        // A row that names no patient's month ends the deletion before it.
        for (int r = block_.row; r <= block_.row2; ++r) {
            // Stopping instead of skipping keeps the targets an unbroken run from firstRow, which
            // the row removal below depends on. With rows 3 to 6 and row 5 unreadable, the targets
            // are rows 3 and 4.
            const std::optional<HistoryTarget> t = target(r);
            if (!t)
                break;
            targets << *t;
        }
    }
    HistoryDeletion done;
    {
        WaitCursor wait;
        db::DbSession session = db::DbSession::Main();
        if (!session.ok())
            done.fault = session.fault();
        else
            done = DeleteFixedHistories(session.db(), targets);
    }
    // Only the months really deleted leave the list.
    if (done.deleted > 0)
        vasList->deleteRows(firstRow, done.deleted);
    // The remaining rows have moved up, so the old row numbers are void. The next right click
    // starts a new block unless a selection sets one first.
    block_ = {};
    // Stays near the deleted place: after removing rows 9 and 10 of 10, firstRow is 9 but the last
    // row is 8, so row 8 becomes active.
    if (vasList->maxRows() > 0)
        vasList->setActiveCell(ColFixed, std::min(firstRow, vasList->maxRows()));
    // Reported after the list is updated, since some histories may have been deleted before the
    // fault.
    if (done.fault.isFault()) {
        db::ShowDbFault(done.fault);
        return;
    }
    if (targets.size() == 1)
        MsgBox(QStringLiteral("履歴を削除しました"), vbInformation);
}

// Works on the active row and ignores the ticks. The screen hides only if the chooser opened;
// hiding is not closing, so it is not deleted and can be shown again.
void frmFixResult::OpenChooser(const QString& kind)
{
    const int row = vasList->activeRow();
    if (row < 1 || row > vasList->maxRows())
        return;
    const qint32 patId = qint32(vasList->text(ColPatId, row).toLong());
    // The month of the filter fields, not the row's own.
    if (OpenClaimChooser(this, patId, month_, kind))
        hide();
}

// Collects patient ids only, so the month written in a ticked row has no effect here. Without
// ticks an empty list is passed on.
void frmFixResult::PrintStatements()
{
    QList<qint32> patIds;
    for (int row = 1; row <= vasList->maxRows(); ++row)
        if (vasList->value(ColTick, row) == u"1")
            patIds << qint32(vasList->text(ColPatId, row).toLong());
    StatementWorkResult result;
    {
        WaitCursor wait;
        // The month of the filter fields, as the chooser takes it.
        result = PrintStatementsExternal(patIds, month_);
    }
    for (const QString& m : std::as_const(result.messages))
        MsgBox(m);
    if (result.fault.isFault())
        db::ShowDbFault(result.fault);
}

bool frmFixResult::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events of an item view arrive at its viewport, and indexAt expects viewport
    // coordinates, so the position is used unchanged. Adding 1 turns the model index into grid
    // numbering.
    if (watched == vasList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            const QModelIndex i = vasList->indexAt(e->position().toPoint());
            if (i.isValid())
                DeleteHistoryAt(i.column() + 1, i.row() + 1);
            // The right press is consumed even outside the rows, so the grid cannot change the
            // selection because of it.
            return true;
        }
    }
    // Ctrl+Alt and a click call SetSearchByInsdNo without an argument and show its answer as the
    // tooltip. The next search reads SearchByInsdNo afresh. The click itself still reaches the
    // field.
    if (watched == imTextPatCd && event->type() == QEvent::MouseButtonPress) {
        const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
        if (mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier))
            imTextPatCd->setToolTip(db::SetSearchByInsdNo());
    }
    return QDialog::eventFilter(watched, event);
}

// reject calls close, so Esc comes through here too. formToReturn_ is a QPointer and reads as null
// if that window has been destroyed meanwhile.
void frmFixResult::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (formToReturn_)
        formToReturn_->show();
}

} // namespace tvn::claims

#include "moc_frmFixResult.cpp"
