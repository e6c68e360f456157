/*
 * Lets the user edit the extra lines of one patient's bill in two grids and writes them back.
 * OpenForm builds the dialog, LoadBillLines reads the data and showBill puts it into the widgets,
 * which then hold the bill while it is edited. shownBill reads them back, both for the running
 * total and for the save. The row stamp travels from the load to the save, so a refused save can
 * be told from a failed one. While code fills the widgets, loading_ keeps their signals from
 * setting changed_, which closeEvent looks at.
 */
#include "claims/frmEditInsdBill.h"

#include "claims/Log.h"
#include "claims/NpbForms.h"
#include "common/ImeUi.h"
#include "common/Wareki.h"
#include "common/WindowUi.h"
#include "db/RowStampUi.h"
#include "platform/controls/ImText.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

namespace tvn::claims {

using namespace tvn::win;

namespace {

// One limit for the item cells of both grids and for the office name.
constexpr int kItemBytes = 128;

// Makes a grid with one row more than it has lines: for 3 lines it has 4 rows, and row 4 is the
// locked subtotal. shownLines and RecalcBillTotal find that row through maxRows, so it must stay
// the last one.
controls::SpreadGrid* billGrid(QWidget* parent, const char* name, const QString& heading, int lines)
{
    auto* g = new controls::SpreadGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setMaxCols(2);
    g->setMaxRows(lines + 1);
    g->setColumnHeader(1, heading);
    g->setColumnHeader(2, QStringLiteral("利用料"));
    g->setColumnWidthChars(1, 36);
    g->setColumnWidthChars(2, 13);
    // What is typed reaches the save, which checks it against the box.
    controls::CellFormat amount = controls::CellFormat::integer(-kTypedNumberLimit, kTypedNumberLimit);
    amount.thousands = true;
    g->setColumnFormat(2, amount);
    g->setText(1, lines + 1, QStringLiteral("小計"));
    g->setLocked(1, lines + 1, true);
    g->setLocked(2, lines + 1, true);
    g->setBackColor(1, lines + 1, QColor(0xee, 0xee, 0xee));
    g->setBackColor(2, lines + 1, QColor(0xee, 0xee, 0xee));
    g->setProtected(true);
    // Exactly the rows: the grids do not scroll.
    g->setFixedHeight(g->horizontalHeader()->sizeHint().height()
        + (lines + 1) * g->verticalHeader()->defaultSectionSize() + 2 * g->frameWidth());
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return g;
}

// Puts list entry r - 1 into grid row r. The list must not be longer than the item rows, or it
// would run into the subtotal; rows past its end are left as they are.
void showLines(controls::SpreadGrid* g, const QList<BillLine>& lines, const QStringList& items)
{
    for (int r = 1; r <= lines.size(); ++r) {
        g->setCellFormat(1, r, controls::CellFormat::editableList(items, kItemBytes));
        g->setText(1, r, lines[r - 1].item);
        g->setNumber(2, r, lines[r - 1].amount);
    }
}

// Returns all item rows, blank ones too, so that an entry's place still tells its grid row. The
// loop stops before the last row, which keeps the subtotal out of the lines and so out of the sums
// made from them.
QList<BillLine> shownLines(const controls::SpreadGrid* g)
{
    QList<BillLine> lines;
    for (int r = 1; r < g->maxRows(); ++r)
        lines.push_back({ g->value(1, r), g->number(2, r) });
    return lines;
}

} // namespace

// Builds and connects the widgets but reads no data. The window gets no parent; returnTo is only
// remembered for closeEvent.
frmEditInsdBill::frmEditInsdBill(QWidget* returnTo, const BillKey& key)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , key_(key)
    , returnTo_(returnTo)
{
    setObjectName(QStringLiteral("frmEditInsdBill"));
    setWindowTitle(QStringLiteral("利用者向け請求詳細編集画面"));
    // With no parent to own it, the dialog is freed by its own closing. After close() OpenForm
    // must therefore not use the window again.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblInsdNo = label("lblInsdNo");
    lblPatNm = label("lblPatNm");
    lblPvdNo = label("lblPvdNo");
    lblPvdNm = label("lblPvdNm");
    DateLabel = label("DateLabel");
    DateLabel->setFont(ScreenFont(12));
    vaSpreadCoverAll
        = billGrid(this, "vaSpreadCoverAll", QStringLiteral("全額自己負担分 費目"), kCoverAllLines);
    vaSpreadService = billGrid(this, "vaSpreadService", QStringLiteral("その他 費目"), kForPatLines);
    txtTotal = new QLineEdit(this);
    txtTotal->setObjectName(QStringLiteral("txtTotal"));
    txtTotal->setReadOnly(true);
    txtTotal->setAlignment(Qt::AlignRight);
    txtShouhizei = new controls::ImNumber(this);
    txtShouhizei->setObjectName(QStringLiteral("txtShouhizei"));
    txtIryouhikoujo = new controls::ImNumber(this);
    txtIryouhikoujo->setObjectName(QStringLiteral("txtIryouhikoujo"));
    for (controls::ImNumber* n : { txtShouhizei, txtIryouhikoujo }) {
        n->setRange(Currency::fromInt(-kTypedNumberLimit), Currency::fromInt(kTypedNumberLimit));
        n->setThousandsSeparator(true);
        n->installEventFilter(this);
    }
    cmbKyotaku = new QComboBox(this);
    cmbKyotaku->setObjectName(QStringLiteral("cmbKyotaku"));
    cmbKyotaku->setEditable(true);
    // A typed office name stays in the edit line and is not added to the list of loaded offices.
    cmbKyotaku->setInsertPolicy(QComboBox::NoInsert);
    auto* officeLine = new controls::ImText(cmbKyotaku);
    officeLine->setMaxBytes(kItemBytes);
    // The combo takes ownership of this line edit, which brings the byte limit to typed names.
    cmbKyotaku->setLineEdit(officeLine);
    cmbKyotaku->setMinimumWidth(320);
    AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("登録(&S)"));
    AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)"));

    auto* head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("利用者:"), this), 0, 0);
    head->addWidget(lblInsdNo, 0, 1);
    head->addWidget(lblPatNm, 0, 2);
    head->addWidget(new QLabel(QStringLiteral("事業所:"), this), 1, 0);
    head->addWidget(lblPvdNo, 1, 1);
    head->addWidget(lblPvdNm, 1, 2);
    head->addWidget(DateLabel, 0, 3, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    head->setColumnStretch(2, 1);
    auto* sums = new QGridLayout;
    sums->addWidget(new QLabel(QStringLiteral("合計額"), this), 0, 0);
    sums->addWidget(txtTotal, 0, 1);
    sums->addWidget(new QLabel(QStringLiteral("うち消費税"), this), 1, 0);
    sums->addWidget(txtShouhizei, 1, 1);
    sums->addWidget(new QLabel(QStringLiteral("うち医療費控除対象額"), this), 2, 0);
    sums->addWidget(txtIryouhikoujo, 2, 1);
    sums->addWidget(new QLabel(QStringLiteral("居宅介護支援事業所名"), this), 3, 0);
    sums->addWidget(cmbKyotaku, 3, 1, 1, 2);
    sums->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdJob[0]);
    buttons->addWidget(cmdJob[1]);
    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addWidget(vaSpreadCoverAll);
    all->addWidget(vaSpreadService);
    all->addLayout(sums);
    all->addLayout(buttons);

    for (controls::SpreadGrid* g : { vaSpreadCoverAll, vaSpreadService }) {
        connect(g, &controls::SpreadGrid::changed, this, [this] { markChanged(); });
        // The totals are worked out when a cell leaves edit mode, not at each keystroke.
        connect(g, &controls::SpreadGrid::editModeChanged, this, [this](int, int, bool editing, bool) {
            if (!editing)
                RecalcBillTotal();
        });
        // The Japanese input method is on in the item column only.
        connect(g, &controls::SpreadGrid::leaveCell, this,
            [this](int, int, int newCol, int) { SetIMEOpen(this, newCol == 1); });
    }
    for (controls::ImNumber* n : { txtShouhizei, txtIryouhikoujo }) {
        connect(n, &controls::ImNumber::changed, this, [this] { markChanged(); });
        // textEdited comes with each keystroke, so an amount still being typed already counts as a
        // change if the window is closed.
        connect(n, &QLineEdit::textEdited, this, [this] { markChanged(); });
    }
    connect(cmbKyotaku, &QComboBox::currentTextChanged, this, [this] { markChanged(); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        if (i == 0)
            cmdSave_Click();
        else
            close();
    });
}

bool frmEditInsdBill::OpenForm(QWidget* returnTo, qint32 PatID, const QString& PvdNo, const QDate& YM)
{
    auto* w = new frmEditInsdBill(returnTo, { PatID, PvdNo, FirstOfMonth(YM) });
    w->DateLabel->setText(FormatWareki(FirstOfMonth(YM), QStringLiteral("ggge年mm月分請求")));
    // After a failed load the window has never been shown. Calling close() still runs closeEvent,
    // which brings returnTo back, and then frees the dialog.
    if (!w->LoadBillLines()) {
        w->close();
        return false;
    }
    w->show();
    DefaultPointer();
    return true;
}

// Serves the first load and also the reload after a refused save. Faults are only collected inside
// the inner block and shown after it, when the wait cursor object is gone. The new session
// replaces the former one and stays open, because cmdSave_Click writes through it.
bool frmEditInsdBill::LoadBillLines()
{
    db::DbFaults notes;
    std::optional<BillScreenData> data;
    db::DbFault fault;
    {
        WaitCursor wait;
        session_.emplace(db::DbSession::Main());
        if (!session_->ok()) {
            fault = session_->fault();
        } else {
            try {
                data = LoadPatientBill(session_->db(), key_, notes);
            } catch (const std::exception& e) {
                fault = db::PlainDbFault(e);
            }
        }
    }
    db::ShowDbFaults(notes);
    if (fault.isFault()) {
        db::ShowDbFault(fault);
        return false;
    }
    // From here on data holds a value: it is left empty only where a fault was set, and those
    // paths have returned.
    if (data->outcome == BillScreenData::Outcome::NoPatient) {
        MsgBox(QStringLiteral("該当する利用者は登録されていません"), vbCritical,
            QStringLiteral("利用者情報が見つかりません"));
        return false;
    }
    if (data->outcome == BillScreenData::Outcome::NoOffice) {
        MsgBox(QStringLiteral("該当する事業所は登録されていません"), vbCritical,
            QStringLiteral("事業所情報が見つかりません"));
        return false;
    }
    showBill(*data);
    return true;
}

void frmEditInsdBill::showBill(const BillScreenData& data)
{
    loading_ = true;
    lblPatNm->setText(data.patNm);
    lblInsdNo->setText(data.insdNo);
    lblPvdNo->setText(key_.pvdNo);
    lblPvdNm->setText(data.pvdNm);
    // Kept as a member because no widget holds it and each new total needs it.
    ltcShare_ = data.ltcShare;
    // The next save hands this stamp to SavePatientBill, which may refuse the write over it.
    stamp_ = data.stamp;
    showLines(vaSpreadService, data.bill.forPat, data.forPatItems);
    showLines(vaSpreadCoverAll, data.bill.coverAll, data.coverAllItems);
    txtShouhizei->setValue(data.bill.tax);
    txtIryouhikoujo->setValue(data.bill.deduction);
    cmbKyotaku->clear();
    cmbKyotaku->addItems(data.careOffices);
    // A combo that gets its first items selects the first by itself, so the index is set in any
    // case. A negative index means no office is chosen, and the edit line is blanked.
    cmbKyotaku->setCurrentIndex(data.careOfficeIndex);
    if (data.careOfficeIndex < 0)
        cmbKyotaku->setEditText(QString());
    // Done while loading_ is still on, so the subtotals it writes do not count as the user's
    // changes.
    RecalcBillTotal();
    loading_ = false;
    changed_ = false;
}

void frmEditInsdBill::markChanged()
{
    if (!loading_)
        changed_ = true;
}

// Takes the widgets as they stand. A caller that needs a number still being typed must commit the
// two number fields first, as cmdSave_Click does.
PatientBill frmEditInsdBill::shownBill() const
{
    PatientBill bill;
    bill.coverAll = shownLines(vaSpreadCoverAll);
    bill.forPat = shownLines(vaSpreadService);
    bill.tax = txtShouhizei->value();
    bill.deduction = txtIryouhikoujo->value();
    bill.careOffice = cmbKyotaku->currentText();
    return bill;
}

// Writing the subtotals changes the same grids whose signals mark the bill as changed, hence the
// flag. It is put back to its former value rather than cleared, since showBill calls this in the
// middle of its own loading.
void frmEditInsdBill::RecalcBillTotal()
{
    const PatientBill bill = shownBill();
    const bool wasLoading = loading_;
    loading_ = true;
    vaSpreadCoverAll->setNumber(2, vaSpreadCoverAll->maxRows(), BillSubtotal(bill.coverAll));
    vaSpreadService->setNumber(2, vaSpreadService->maxRows(), BillSubtotal(bill.forPat));
    loading_ = wasLoading;
    txtTotal->setText(QString::number(BillTotal(bill, ltcShare_).wholePart()));
}

// Closes the window only after a good save. A refused input, a fault or a refused stamp each
// return false with the window open.
bool frmEditInsdBill::cmdSave_Click()
{
    // Turns text still being typed into the fields' values before shownBill reads them.
    txtShouhizei->commit();
    txtIryouhikoujo->commit();
    const PatientBill bill = shownBill();
    if (const auto input = CheckBillInput(bill)) {
        // Nothing is written; the amount is shown for correcting.
        MsgBox(input->message, vbExclamation);
        using F = BillInputFault::Field;
        if (input->field == F::CoverAll || input->field == F::ForPat) {
            controls::SpreadGrid* g = input->field == F::CoverAll ? vaSpreadCoverAll : vaSpreadService;
            // The fault's line is used directly as the grid row, and column 2 is the amount.
            g->setActiveCell(2, input->line);
            g->setFocus();
        } else {
            (input->field == F::Tax ? txtShouhizei : txtIryouhikoujo)->setFocus();
        }
        return false;
    }
    BillSave saved;
    {
        WaitCursor wait;
        saved = SavePatientBill(session_->db(), key_, bill, stamp_);
    }
    if (saved.fault.isFault()) {
        db::ShowDbFault(saved.fault);
        return false;
    }
    // Nothing failed here, but the stamp was not accepted. If the user agrees to reload, the
    // stored bill replaces the edits on screen; otherwise the edits and the old stamp stay, and
    // the next save is checked against that stamp again.
    if (saved.check != db::StampCheck::Saved) {
        if (db::AskReloadAfterRefusedSave(saved.check))
            LoadBillLines();
        return false;
    }
    stamp_ = saved.savedStamp;
    MsgBox(QStringLiteral("データベースに登録しました"), vbInformation);
    // Cleared before close(), so that closeEvent finds no changes to ask about.
    changed_ = false;
    close();
    return true;
}

// Selects the whole amount when one of the two number fields gets the focus. The zero timer puts
// this off until the focus event is handled, since a mouse press that gave the focus would clear
// the selection again. With the field as its context, the timer call is dropped if the field is
// gone.
bool frmEditInsdBill::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == txtShouhizei || watched == txtIryouhikoujo)) {
        auto* field = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, field, [field] { field->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

// The close button, the title bar, reject() and a good save all end here. If the user keeps the
// changes, the method returns before anything is released and the window stays.
void frmEditInsdBill::closeEvent(QCloseEvent* e)
{
    if (!AcceptCloseDiscardingChanges(e, changed_))
        return;
    // The session is given up before the other window is shown again.
    session_.reset();
    if (returnTo_)
        returnTo_->show();
    // A second close event then finds nothing to show.
    returnTo_ = nullptr;
}

} // namespace tvn::claims

#include "moc_frmEditInsdBill.cpp"
