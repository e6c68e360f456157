/*
 * Builds a modal window with a message, a one-column list and two buttons, and turns the way it is
 * closed into a number. OpenDialog first sets texts and buttons through prepare, then fills the
 * list and runs the window in showModal. The button handlers write answer_ before they end the
 * modal loop, and showModal reads it afterwards. Through installAsListDialog the window also
 * serves list requests made elsewhere in the program.
 */
#include "common/frmDialog.h"

#include "common/ListDialog.h"
#include "common/WindowUi.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/win/MsgBox.h"
#include "platform/win/WindowsHabitsUi.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvn {

frmDialog::frmDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDialog"));
    setWindowTitle(QStringLiteral("確認"));
    setSizeGripEnabled(true);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);

    const QFont font = ScreenFont(9);
    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setFont(font);
    vasList->setMaxCols(1);
    vasList->setMaxRows(0); // emptied when the dialog loads
    vasList->setColumnLocked(1, true);
    vasList->setProtected(true);
    vasList->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    vasList->setRowHeadersVisible(false);
    vasList->horizontalHeader()->hide();
    vasList->horizontalHeader()->setStretchLastSection(true);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    // answer_ is written in mode 1 alone, so a list that is only read keeps 0 whichever way it is
    // closed.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (mode_ == 1)
            answer_ = win::vbYes;
        accept();
    });
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        if (mode_ == 1)
            answer_ = win::vbNo;
        reject();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addWidget(vasList, 1);
    layout->addLayout(buttons);
    resize(480, 360);
}

// Modes other than 0 and 1 change only the title, message and mode_; the buttons stay as they
// were. The old default button is switched off before the new one is set, so Enter means close in
// mode 0 and yes in mode 1.
void frmDialog::prepare(const QString& aTitle, const QString& aMsg, int aMode)
{
    mode_ = aMode;
    setWindowTitle(aTitle);
    SetMsg(aMsg);
    if (aMode == 0) {
        cmdOK->hide();
        cmdClose->show();
        cmdClose->setText(QStringLiteral("閉じる(&C)"));
        cmdOK->setDefault(false);
        cmdClose->setDefault(true);
    } else if (aMode == 1) {
        cmdOK->show();
        cmdOK->setText(QStringLiteral("はい (&Y)"));
        cmdClose->show();
        cmdClose->setText(QStringLiteral("いいえ (&N)"));
        cmdClose->setDefault(false);
        cmdOK->setDefault(true);
    }
}

// Items go below rows already in the list, and answer_ is not reset here, so a fresh object is
// used for each question.
int frmDialog::OpenDialog(
    const QString& aTitle, const QString& aMsg, int aMode, const QString& aItemList, bool aSkipBlank)
{
    prepare(aTitle, aMsg, aMode);
    AddItemList(aItemList, aSkipBlank);
    return showModal();
}

int frmDialog::OpenDialog(const QString& aTitle, const QString& aMsg, int aMode, const QStringList& aItems)
{
    prepare(aTitle, aMsg, aMode);
    for (const QString& item : aItems)
        AddItem(item);
    return showModal();
}

int frmDialog::showModal()
{
    win::centreOnScreen(this);
    // The result of exec is not used: it is Rejected both for the no button and for the close box,
    // which answer_ keeps apart as 7 and 0.
    exec();
    return answer_;
}

void frmDialog::SetMsg(const QString& aMsg)
{
    lblMsg->setText(aMsg);
}

void frmDialog::AddItem(const QString& aItem)
{
    const int row = vasList->appendRow();
    vasList->setText(1, row, aItem);
}

void frmDialog::AddItemList(const QString& aItemList, bool aSkipBlank)
{
    for (const QString& item : SplitItemList(aItemList, aSkipBlank))
        AddItem(item);
}

void frmDialog::keyPressEvent(QKeyEvent* e)
{
    // Esc presses the cancel button ("いいえ (&N)" in mode 1, "閉じる(&C)" in
    // mode 0); only the window's close box leaves the answer unset.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && cmdClose->isVisible()) {
        // A click runs the connected handler, which stores the answer; QDialog's own Esc handling
        // would reject without it and leave 0 in mode 1.
        cmdClose->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmDialog::installAsListDialog()
{
    // The dialog lives on the stack of the handler, so each request starts with an empty list and
    // answer 0, and the window is gone when the answer returns.
    setListDialogHandler([](const ListDialogRequest& r) {
        frmDialog dlg(QApplication::activeWindow());
        return dlg.OpenDialog(r.title, r.message, r.mode, r.items);
    });
}

} // namespace tvn

#include "moc_frmDialog.cpp"
