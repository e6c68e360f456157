/*
 * Searches patients, shows the hits in a grid and opens the schedule screen for the chosen patient
 * and month. A search packs the form's fields into a PatSearch and loads the result into vasList
 * as tab-separated text; a choice later reads the patient back out of the active row. The month is
 * held in ym_, and the era label and spin boxes are rewritten from it after a step or typed entry.
 * Button, double click, Enter and the batch run share cmdJob0_Click, so the active row must be
 * right before it is called.
 */
#include "schedule/frmSelectPat4CP.h"

#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/dao/Error.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "schedule/frmSc_Main.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tvn::schedule {

using namespace tvn::win;

namespace {
// Grid columns count from 1. These positions must agree with the headers and with the field order
// of the text built in cmdSearch_Click; the patient id takes the last column, which is hidden.
constexpr int kListColumns = 10;
constexpr int kColListed = 1;
constexpr int kColCd = 2;
constexpr int kColNm = 3;
constexpr int kColBirthday = 6;
constexpr int kColPatId = kListColumns;

// Qt gives the main Enter key and the one on the number pad different codes, so both are tested.
// The event type is checked first because the cast is valid only for a key event.
bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
}

ChooserSpinBox::ChooserSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    // While the user is still typing, a half-entered number such as the 1 of 12 is not announced
    // as a new value.
    setKeyboardTracking(false);
}

// With onStep set, the base step is skipped and the box keeps its number until the callback writes
// one. Without it the box steps like a plain QSpinBox.
void ChooserSpinBox::stepBy(int steps)
{
    if (onStep)
        onStep(steps);
    else
        QSpinBox::stepBy(steps);
}

frmSelectPat4CP::frmSelectPat4CP(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSelectPat4CP"));
    setWindowTitle(QStringLiteral("利用者選択"));
    // close() leads to deletion, so the dialog must be created on the heap and not used after
    // closing. Qt defers the deletion to the event loop, which lets cmdJob0_Click call close() and
    // still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    lblEra = new QLabel(this);
    lblEra->setObjectName(QStringLiteral("lblEra"));
    imNumLiteY = new ChooserSpinBox(this);
    imNumLiteY->setObjectName(QStringLiteral("imNumLiteY"));
    imNumLiteY->setRange(1, 99);
    imNumLiteM = new ChooserSpinBox(this);
    imNumLiteM->setObjectName(QStringLiteral("imNumLiteM"));
    imNumLiteM->setRange(1, 12);
    // Steps start from the whole of ym_ and not from the number in one box, so year and month are
    // worked out together.
    imNumLiteY->onStep = [this](int steps) { setChosenMonth(StepChooserYear(ym_, steps)); };
    imNumLiteM->onStep = [this](int steps) { setChosenMonth(StepChooserMonth(ym_, steps)); };
    // Typed numbers are taken over when editing ends, by Enter or by leaving the box; either box
    // causes both to be read.
    connect(imNumLiteY, &QSpinBox::editingFinished, this, [this] { readTypedMonth(); });
    connect(imNumLiteM, &QSpinBox::editingFinished, this, [this] { readTypedMonth(); });
    auto* month = new QHBoxLayout;
    month->addWidget(lblEra);
    month->addWidget(imNumLiteY);
    month->addWidget(new QLabel(QStringLiteral("年"), this));
    month->addWidget(imNumLiteM);
    month->addWidget(new QLabel(QStringLiteral("月"), this));
    month->addStretch();

    imTextID = new controls::ImText(this);
    imTextID->setObjectName(QStringLiteral("imTextID"));
    imTextID->setMaxLength(20);
    imTextFurigana = new controls::ImText(this);
    imTextFurigana->setObjectName(QStringLiteral("imTextFurigana"));
    imTextFurigana->setMaxLength(64);
    for (int i = 0; i < 2; ++i) {
        auto* d = new controls::ImDate(this);
        d->setObjectName(QStringLiteral("imDateBirth_%1").arg(i));
        imDateBirth.add(i, d);
    }
    chkAll = new QCheckBox(QStringLiteral("現在有効でない利用者も含めて検索する(&A)"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    cmdSearch = new QPushButton(QStringLiteral("検索(&F)"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // A QDialog makes its push buttons auto-default, and Enter in a text field would then press
    // one in addition to emitting returnPressed. This is turned off here and on the buttons below,
    // leaving Enter to the handlers connected further down.
    cmdSearch->setAutoDefault(false);
    auto* search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("利用者ID:"), this), 0, 0);
    search->addWidget(imTextID, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("フリガナ:"), this), 1, 0);
    search->addWidget(imTextFurigana, 1, 1);
    search->addWidget(new QLabel(QStringLiteral("生年月日:"), this), 2, 0);
    auto* births = new QHBoxLayout;
    births->addWidget(imDateBirth[0]);
    births->addWidget(new QLabel(QStringLiteral("または"), this));
    births->addWidget(imDateBirth[1]);
    births->addStretch();
    search->addLayout(births, 2, 1);
    search->addWidget(chkAll, 3, 0, 1, 2);
    search->addWidget(cmdSearch, 0, 2, 4, 1);
    search->setColumnStretch(1, 1);

    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setMaxCols(kListColumns);
    vasList->setMaxRows(0);
    // Captions and widths run in grid column order; the last caption is blank because that column
    // holds the hidden id.
    const char16_t* headers[] = { u"表示", u"利用者ID", u"氏名", u"フリガナ", u"性別", u"生年月日",
        u"郵便番号", u"住所", u"電話番号", u"" };
    const double widths[] = { 4, 10, 16, 18, 4, 10, 9, 28, 13, 1 };
    // The grid counts from 1 and the arrays from 0, hence c - 1.
    for (int c = 1; c <= kListColumns; ++c) {
        vasList->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasList->setColumnWidthChars(c, widths[c - 1]);
        vasList->setColumnLocked(c, true);
    }
    vasList->setColumnFormat(kColListed, controls::CellFormat::check());
    // The birth date holds "yyyymmdd" and shows in the era, as the other lists do.
    vasList->setColumnFormat(kColBirthday, controls::CellFormat::date(QStringLiteral("gee/mm/dd")));
    // The id has to stay in the grid though nobody sees it: cmdJob0_Click gets the patient from
    // this cell, and since it is part of the row it moves along when the list is sorted.
    vasList->setColumnHidden(kColPatId, true);
    vasList->setProtected(true);
    vasList->setMinimumSize(1010, 380);
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));

    const auto button = [this](int index, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("cmdJob_%1").arg(index));
        b->setAutoDefault(false);
        cmdJob.add(index, b);
        return b;
    };
    // The user cannot press a hidden button, but its connection below still runs the batch when
    // code calls click().
    Command1 = new QPushButton(QStringLiteral("&ALL"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Command1->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblFound, 1);
    buttons->addWidget(Command1);
    buttons->addWidget(button(0, QStringLiteral("選択(&S)")));
    buttons->addWidget(button(1, QStringLiteral("閉じる(&C)")));

    auto* all = new QVBoxLayout(this);
    all->addLayout(month);
    all->addLayout(search);
    all->addWidget(vasList, 1);
    all->addLayout(buttons);

    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        if (i == 0)
            cmdJob0_Click();
        else
            close();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(imTextID, &QLineEdit::returnPressed, this, [this] { cmdSearch_Click(); });
    connect(imTextFurigana, &QLineEdit::returnPressed, this, [this] { cmdSearch_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(imDateBirth[i], &QLineEdit::returnPressed, this, [this] { cmdSearch_Click(); });
    // These three widgets need keys or clicks for which no signal is connected: Enter on the check
    // box, Ctrl+Alt+click on the id field, Enter and Esc in the list.
    chkAll->installEventFilter(this);
    imTextID->installEventFilter(this);
    vasList->installEventFilter(this);
    // The double-clicked row is made active first, because cmdJob0_Click takes its patient from
    // the active row and receives no row number.
    connect(vasList, &controls::SpreadGrid::cellDoubleClicked, this, [this](int, int row) {
        vasList->setActiveCell(1, row);
        cmdJob0_Click();
    });
    connect(vasList, &controls::SpreadGrid::headerClicked, this, [this](int col) { headerClicked(col); });

    // The month and the first search come last, as they write to widgets made above. The search
    // runs with the fields as created, and any message box it raises appears before the dialog
    // itself, which OpenForm shows later.
    setChosenMonth(InitialChooserYm(DateTime::today().date()));
    imTextID->setToolTip(db::SetSearchByInsdNo(db::settings().SearchByInsdNo));
    cmdSearch_Click();
}

// The mode is only stored here and reaches the schedule screen when a patient is chosen. A mode
// other than the two named gets the plain caption but is stored and passed on all the same.
void frmSelectPat4CP::OpenForm(const QString& Md)
{
    mode_ = Md;
    if (Md == u"CP")
        setWindowTitle(QStringLiteral("利用者選択 (サービス予定作成／変更)"));
    else if (Md == u"RESULT")
        setWindowTitle(QStringLiteral("利用者選択 (サービス実績入力／確認)"));
    else
        setWindowTitle(QStringLiteral("利用者選択"));
    show();
    DefaultPointer();
}

// Every change of month ends here, so ym_ is clamped before it is shown and the boxes are redrawn
// even if the clamp altered what was typed.
void frmSelectPat4CP::setChosenMonth(const ChooserYm& ym)
{
    ym_ = ClampChooserYm(ym);
    showMonth();
}

// Signals of both boxes are blocked until the method returns, so that writing the numbers is not
// taken for a change by the user.
void frmSelectPat4CP::showMonth()
{
    const QSignalBlocker y(imNumLiteY);
    const QSignalBlocker m(imNumLiteM);
    lblEra->setText(ChooserEraName(ym_));
    imNumLiteY->setValue(ChooserEraYear(ym_));
    imNumLiteM->setValue(ym_.month);
}

// The typed year counts within the era now on the label: 5 under 令和 is read as 令和5. The label
// itself may change afterwards, as showMonth rewrites it from the resulting month.
void frmSelectPat4CP::readTypedMonth()
{
    setChosenMonth(ChooserYmFromEra(lblEra->text(), imNumLiteY->value(), imNumLiteM->value()));
}

// NextSort picks the direction from the column sorted last and the one clicked, and also says what
// to remember for the next click. On an empty list the method leaves before that memory is
// touched.
void frmSelectPat4CP::headerClicked(int col)
{
    if (vasList->maxRows() == 0)
        return;
    const SortStep step = NextSort(lastSortColumn_, col);
    lastSortColumn_ = step.nextLastColumn;
    vasList->sortRows(col, step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The database is opened for this one search and closed again before the grid is filled. If
// opening or reading fails, the method returns before touching the grid, so the rows of the
// previous search stay.
void frmSelectPat4CP::cmdSearch_Click()
{
    lblFound->setText(QStringLiteral("検索中..."));
    HourglassPointer();
    PatSearch search;
    search.id = imTextID->text();
    search.furigana = imTextFurigana->text();
    search.birth[0] = imDateBirth[0]->date();
    search.birth[1] = imDateBirth[1]->date();
    search.includeHidden = chkAll->isChecked();
    // Read from the settings at each search, so a switch made with Ctrl+Alt+click counts from the
    // next search on.
    search.byInsdNo = db::settings().SearchByInsdNo;
    QList<PatListRow> rows;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db) {
            DefaultPointer();
            MsgBox(QStringLiteral("データベースが開けませんでした"), vbCritical);
            return;
        }
        rows = SearchPatients(*db, search);
        db->Close();
    } catch (const std::exception& e) {
        DefaultPointer();
        qCWarning(lcSchedule) << "patient search" << detail::errorText(e);
        MsgBox(QStringLiteral("データベースが開けませんでした\r\n") + detail::errorText(e), vbCritical);
        return;
    }
    // Repainting stays off until the new rows are in, and must be switched on again at the end
    // whether or not rows were found.
    vasList->setRedraw(false);
    // Old rows go even when nothing is found, so no patient of an earlier search can be chosen.
    // The remembered sort column goes with them, since the new rows arrive in the order of the
    // search.
    vasList->setMaxRows(0);
    lastSortColumn_ = -1;
    if (rows.isEmpty()) {
        DefaultPointer();
        MsgBox(QStringLiteral("該当する利用者は見つかりません"), vbExclamation, QStringLiteral("利用者検索"));
    }
    QString tab;
    for (const PatListRow& r : rows) {
        // Tabs and line breaks cannot stand in a cell of the loaded text.
        const auto cell
            = [](QString s) { return s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' '); };
        // Ten fields per row, in the order of the grid's columns, each row ended by a line feed.
        // The flag is written as 1 or 0 for the check column, and a missing birthday leaves an
        // empty cell, which keeps the later fields in their columns.
        tab += (r.listed ? QStringLiteral("1") : QStringLiteral("0")) + u'\t' + cell(r.patCd) + u'\t'
            + cell(r.patNm) + u'\t' + cell(r.patKnm) + u'\t' + r.sex + u'\t'
            + (r.birthday ? r.birthday->toString(QStringLiteral("yyyyMMdd")) : QString()) + u'\t'
            + cell(r.zipCode) + u'\t' + cell(r.address) + u'\t' + cell(r.tel) + u'\t'
            + QString::number(r.patId) + u'\n';
    }
    // Focus moves to the list only when it has rows, so that Enter can choose at once.
    if (!rows.isEmpty()) {
        vasList->loadTabText(tab);
        vasList->setFocus();
    }
    vasList->setRedraw(true);
    lblFound->setText(QStringLiteral("%1人 見つかりました").arg(rows.size()));
    DefaultPointer();
}

// Skipped is returned whenever the method stops before opening the screen. Outside a batch,
// Confirmed means no more than that the screen was opened.
BatchOutcome frmSelectPat4CP::cmdJob0_Click(bool batch)
{
    const int row = vasList->activeRow();
    // An empty list has maxRows 0, so any row number fails this test and choosing then closes the
    // dialog.
    if (row < 1 || row > vasList->maxRows()) {
        close();
        return BatchOutcome::Skipped;
    }
    const qint32 patId = vasList->text(kColPatId, row).toInt();
    const QString patCd = vasList->text(kColCd, row);
    const QString patNm = vasList->text(kColNm, row);
    lblFound->setText(patNm + QStringLiteral("(") + patCd + QStringLiteral(") が選択されました"));
    // A batch passes over a patient without a valid care level silently, while a single choice may
    // go on after the user accepts the warning.
    if (HasValidCareLevel(patId, ym_) != CareLevelCheck::Valid) {
        if (batch)
            return BatchOutcome::Skipped;
        if (MsgBox(CareLevelWarning(), vbExclamation | vbOKCancel) != vbOK)
            return BatchOutcome::Skipped;
    }
    // This question does not depend on batch: it is asked during a batch run too, and any answer
    // but Yes passes the patient over.
    if (const std::optional<QDate> end = MedInsEndsBefore(patId, ym_))
        if (MsgBox(MedInsEndQuestion(*end), vbExclamation | vbYesNo) != vbYes)
            return BatchOutcome::Skipped;
    HourglassPointer();
    // A hidden dialog keeps its focus widget, so the cursor is in the id field when the chooser is
    // shown again.
    imTextID->setFocus();
    hide();
    // The chooser is the parent, so deleting it deletes the screen as well. screen_ is a QPointer
    // and turns null by itself when the screen is deleted.
    auto* screen = new frmSc_Main(this);
    screen_ = screen;
    // Patient and month are handed over before the mode is set up, and the screen is shown only
    // after both.
    screen->setPatient(patId, patCd, patNm, ym_.year, ym_.month);
    screen->SetupScMain(mode_);
    screen->show();
    DefaultPointer();
    if (batch)
        return screen->RunBatchConfirm();
    return BatchOutcome::Confirmed;
}

// Walks the grid from row 1 in its current order, making each row active because cmdJob0_Click
// works on the active one. Every row adds one entry to the report, the patients passed over
// included.
BatchReport frmSelectPat4CP::Command1_Click()
{
    BatchReport report;
    for (int row = 1; row <= vasList->maxRows(); ++row) {
        vasList->setActiveCell(kColListed, row);
        const QString name = vasList->text(kColNm, row);
        report.add(name, cmdJob0_Click(true));
    }
    MsgBox(report.text(), vbInformation);
    return report;
}

// Returning true keeps the event from the widget; whatever is not handled here goes on to the base
// class.
bool frmSelectPat4CP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chkAll && isEnter(event)) {
        cmdSearch_Click();
        return true;
    }
    // The press is not swallowed, so the field still receives the click. Called without an
    // argument, SetSearchByInsdNo supplies the new tooltip text.
    if (watched == imTextID && event->type() == QEvent::MouseButtonPress) {
        const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
        if (mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier))
            imTextID->setToolTip(db::SetSearchByInsdNo());
    }
    if (watched == vasList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isEnter(event)) {
            cmdJob0_Click();
            return true;
        }
        // Esc pressed in the list is caught here, before the grid can use it for itself.
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's own handler is left out on purpose: it calls reject(), which this class turns into
// close(). The form to return to may be unset or already deleted, and the QPointer is null in both
// cases.
void frmSelectPat4CP::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (formToReturn_)
        formToReturn_->show();
}

} // namespace tvn::schedule

#include "moc_frmSelectPat4CP.cpp"
