/*
 * Lists one patient's statements for a month and hands the chosen row to the matching editor.
 * OpenForm creates the window and shows it only if load could fill the grid; otherwise it closes
 * it, which brings the opener back. The button handlers take the month from the active row through
 * selectedMonth and stop if there is none. For most editors the chooser hides itself and relies on
 * the editor to show it again, so hiding must come before opening. g_current tracks the one open
 * chooser, and closeEvent releases it.
 */
#include "claims/frmSelectNpb.h"

#include "claims/NpbEditor.h"

#include "claims/ClaimList.h"
#include "claims/frmEditInsdBill.h"
#include "common/WindowUi.h"
#include "db/DbSession.h"
#include "medical/MedStatementEditor.h"
#include "medical/frmMedBillForPat.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::claims {

using namespace tvn::win;

namespace {
// A QPointer turns null when the dialog is destroyed, so current() does not return a dangling
// pointer.
QPointer<frmSelectNpb> g_current;
}

frmSelectNpb* frmSelectNpb::current()
{
    return g_current.data();
}

// The dialog gets no Qt parent, so the opener does not own it and it lives until it is closed.
// opener_ only observes the opener and becomes null if that window is destroyed first.
frmSelectNpb::frmSelectNpb(QWidget* opener)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , opener_(opener)
{
    setObjectName(QStringLiteral("frmSelectNpb"));
    setWindowTitle(QStringLiteral("帳票(様式)・事業所選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    lblPatNm = new QLabel(this);
    lblPatNm->setObjectName(QStringLiteral("lblPatNm"));
    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setMaxCols(ColId);
    vasList->setMaxRows(0);
    const char16_t* headers[] = { u"利用者ID", u"年月", u"事業所番号", u"事業所名", u"様式", u"ID" };
    const double widths[] = { 8, 10, 12, 34, 6, 0 };
    for (int c = 1; c <= ColId; ++c) {
        vasList->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasList->setColumnWidthChars(c, widths[c - 1]);
        vasList->setColumnLocked(c, true);
    }
    // Not shown, but cmdSelect_Click needs the statement id to open a medical statement.
    vasList->setColumnHidden(ColId, true);
    vasList->setProtected(true);
    vasList->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    vasList->setMinimumSize(640, 220);

    AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("選択(&S)"));
    AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)"));
    cmdBillForPat = new QPushButton(QStringLiteral("利用者向け請求書(&B)"), this);
    cmdBillForPat->setObjectName(QStringLiteral("cmdBillForPat"));
    cmdBillForPat->setAutoDefault(false);
    cmdMedBillForPat = new QPushButton(QStringLiteral("訪問看護療養費領収書(&M)"), this);
    cmdMedBillForPat->setObjectName(QStringLiteral("cmdMedBillForPat"));
    cmdMedBillForPat->setAutoDefault(false);
    cmdJob[0]->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdBillForPat);
    buttons->addWidget(cmdMedBillForPat);
    buttons->addStretch();
    buttons->addWidget(cmdJob[0]);
    buttons->addWidget(cmdJob[1]);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lblPatNm);
    all->addWidget(vasList, 1);
    all->addLayout(buttons);

    connect(cmdJob[1], &QPushButton::clicked, this, [this] { close(); });
    connect(cmdBillForPat, &QPushButton::clicked, this, [this] { cmdBillForPat_Click(); });
    connect(cmdMedBillForPat, &QPushButton::clicked, this, [this] { cmdMedBillForPat_Click(); });
    connect(cmdJob[0], &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    // Goes through the button's click, so a double click and the button share one path. Rows below
    // 1 are not list rows and are ignored.
    connect(vasList, &controls::SpreadGrid::cellDoubleClicked, this, [this](int, int row) {
        if (row >= 1 && vasList->maxRows() > 0)
            cmdJob[0]->click();
    });
}

bool frmSelectNpb::OpenForm(QWidget* frm, qint32 PatID, const QDate& YM, const QString& formType)
{
    // Closing the former chooser runs its closeEvent, which clears g_current and shows its own
    // opener, before the new one is registered.
    if (g_current)
        g_current->close();
    auto* w = new frmSelectNpb(frm);
    // Must be set before load, which reads the patient by this id.
    w->patId_ = PatID;
    // Only kept for kind(); load does not use it, so the list is the same for each form type.
    w->kind_ = formType.toLower();
    g_current = w;
    if (!w->load(YM)) {
        // Closing shows the opener again.
        w->close();
        return false;
    }
    w->show();
    DefaultPointer();
    return true;
}

// Returns false after a database fault, an unknown patient or an empty result, each with its own
// message, so the caller has nothing more to report.
bool frmSelectNpb::load(const QDate& month)
{
    ClaimChooserList list;
    db::DbFault fault;
    {
        WaitCursor wait;
        fault
            = db::ReadOnMainDatabase([&](dao::Database& db) { list = ReadClaimChooser(db, patId_, month); });
    }
    if (fault.isFault()) {
        db::ShowDbFault(fault);
        return false;
    }
    if (!list.patientFound) {
        MsgBox(QStringLiteral("該当する利用者は登録されていません"), vbCritical,
            QStringLiteral("利用者情報が見つかりません"));
        return false;
    }
    lblPatNm->setText(list.patLabel);
    if (list.rows.isEmpty()) {
        MsgBox(QStringLiteral("該当するデータはありません"), vbInformation, QStringLiteral("データなし"));
        return false;
    }
    vasList->setRedraw(false);
    vasList->setMaxRows(0);
    for (const ClaimChooserRow& r : list.rows) {
        const int row = vasList->appendRow();
        vasList->setText(ColPatId, row, QString::number(patId_));
        vasList->setText(ColMonth, row, ClaimMonthText(r.month));
        vasList->setText(ColPvdNo, row, r.pvdNo);
        vasList->setText(ColPvdNm, row, r.pvdNm);
        vasList->setText(ColForm, row, r.formLabel);
        vasList->setText(ColId, row, QString::number(r.statementId));
    }
    vasList->setRedraw(true);
    // Makes the first statement the active row, so Enter or a button works without a prior click.
    vasList->setActiveCell(ColMonth, 1);
    return true;
}

std::optional<QDate> frmSelectNpb::selectedMonth(int row)
{
    // The row is checked before its cell is read, so having no active row leads to the same
    // message as an unreadable month.
    const std::optional<QDate> month
        = row >= 1 && row <= vasList->maxRows() ? ReadClaimMonth(vasList->text(ColMonth, row)) : std::nullopt;
    if (!month)
        MsgBox(QStringLiteral("明細書を一覧から選択してください"), vbInformation);
    return month;
}

void frmSelectNpb::cmdSelect_Click()
{
    const int row = vasList->activeRow();
    const std::optional<QDate> month = selectedMonth(row);
    if (!month)
        return;
    const QString label = vasList->text(ColForm, row);
    // A label with a form id opens the editor by patient, office, month and form. "医" has none and
    // is opened by its statement id instead; another label without an id does nothing.
    const QString formId = FormIdOfLabel(label);
    if (formId.isEmpty()) {
        if (label == u"医") {
            // The medical statement editor shows the chooser again when it
            // closes.
            hide();
            medical::OpenMedStatementEditor(this, qint32(vasList->text(ColId, row).toInt()));
        }
        return;
    }
    // Must come before OpenNpbEditor: if the claim cannot be opened the chooser is shown again
    // during that call, and hiding it afterwards would leave no window visible.
    hide();
    WaitCursor wait;
    // The editor shows the chooser again when it closes, and at once when
    // the claim cannot be opened.
    OpenNpbEditor(this, patId_, vasList->text(ColPvdNo, row), *month, formId);
}

void frmSelectNpb::cmdBillForPat_Click()
{
    const int row = vasList->activeRow();
    const std::optional<QDate> month = selectedMonth(row);
    if (!month)
        return;
    const QString pvdNo = vasList->text(ColPvdNo, row);
    // Hidden before the call here too, since a failed load shows the chooser again at once.
    hide();
    // The editor shows the chooser again when it closes, also when it could
    // not load.
    frmEditInsdBill::OpenForm(this, patId_, pvdNo, *month);
}

void frmSelectNpb::cmdMedBillForPat_Click()
{
    // Unlike the other two handlers, this one does not hide the chooser, so no editor has to bring
    // it back.
    const int row = vasList->activeRow();
    const std::optional<QDate> month = selectedMonth(row);
    if (!month)
        return;
    // The receipt editor opens modally over the chooser, which stays.
    medical::frmMedBillForPat::OpenForm(this, patId_, *month, vasList->text(ColPvdNo, row));
}

void frmSelectNpb::closeEvent(QCloseEvent* e)
{
    e->accept();
    // Clears the registration only if it is this dialog's own, so a chooser registered later would
    // stay known.
    if (g_current == this)
        g_current = nullptr;
    if (opener_)
        opener_->show();
    // A second close event then does not bring the opener up again.
    opener_ = nullptr;
}

} // namespace tvn::claims

#include "moc_frmSelectNpb.cpp"
