/*
 * Asks for the recipient of an information document in a small modal dialog, and fills recipient
 * lists for this dialog and for any other combo box handed in. The constructor loads the list,
 * ShowDialog puts the caller's text in the box and waits, and finish stores the result and the
 * text before it ends the dialog.
 */
#include "documents/frmSelectJouhouteikyousaki.h"

#include "common/WindowUi.h"
#include "db/DbSession.h"
#include "documents/ChooserSearch.h"
#include "documents/Log.h"
#include "platform/controls/ImText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvn::documents {

void LoadJouhouTeikyousakiList(QComboBox* box)
{
    // clear() and addItems() change the edit text, so it is saved first and put back last, also
    // after a failed read.
    const QString typed = box->currentText();
    box->clear();
    QStringList recipients;
    const db::DbFault fault
        = db::ReadOnMainDatabase([&](dao::Database& db) { recipients = LoadRecipients(db); });
    // A failed read is only logged: the box can still be typed in without its list.
    if (fault.isFault())
        qCWarning(lcDocuments) << "the recipient list could not be read:" << fault.message;
    box->addItems(recipients);
    box->setEditText(typed);
}

frmSelectJouhouteikyousaki::frmSelectJouhouteikyousaki(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSelectJouhouteikyousaki"));
    setWindowTitle(QStringLiteral("情報提供先設定"));
    setFont(ScreenFont(10));
    cmbJouhouTeikyousaki = new QComboBox(this);
    cmbJouhouTeikyousaki->setObjectName(QStringLiteral("cmbJouhouTeikyousaki"));
    cmbJouhouTeikyousaki->setEditable(true);
    // Enter in the box must not add the typed text to the list.
    cmbJouhouTeikyousaki->setInsertPolicy(QComboBox::NoInsert);
    cmbJouhouTeikyousaki->setMinimumContentsLength(24);
    // The recipient is stored in a Text(255) column and printed on the form.
    cmbJouhouTeikyousaki->lineEdit()->setMaxLength(255);
    controls::refuseOutsideCp932(cmbJouhouTeikyousaki->lineEdit());
    cmdSet = new QPushButton(QStringLiteral("設定(&S)"), this);
    cmdSet->setObjectName(QStringLiteral("cmdSet"));
    cmdSet->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("情報提供先市町村等"), this);
    label->setBuddy(cmbJouhouTeikyousaki);
    v->addWidget(label);
    v->addWidget(cmbJouhouTeikyousaki);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSet);
    buttons->addWidget(cmdCancel);
    v->addLayout(buttons);

    connect(cmdSet, &QPushButton::clicked, this, [this] { finish(1); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { finish(2); });
    LoadJouhouTeikyousakiList(cmbJouhouTeikyousaki);
}

int frmSelectJouhouteikyousaki::ShowDialog(const QString& sJouhouTeikyousaki)
{
    // Closing by the title bar or Esc does not reach finish, so these starting values are what the
    // caller gets then.
    result_ = 2;
    text_.clear();
    cmbJouhouTeikyousaki->setEditText(sJouhouTeikyousaki);
    exec();
    return result_;
}

// The text is kept for cancel too, so a caller must check for result 1 before using GetText.
// ShowDialog returns result_, not the dialog code given to done().
void frmSelectJouhouteikyousaki::finish(int result)
{
    result_ = result;
    text_ = cmbJouhouTeikyousaki->currentText();
    done(result == 1 ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace tvn::documents

#include "moc_frmSelectJouhouteikyousaki.cpp"
