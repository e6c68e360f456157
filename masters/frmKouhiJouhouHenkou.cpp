/*
 * Lets the user enter one expense kind in a small modal dialog and hands it back once the entry
 * check has accepted it. The constructor builds and wires the boxes, prepare fills them for a new
 * kind or a change, and OpenForm runs the dialog and reduces its outcome to 1 or 2. Confirm sends
 * the raw texts through CheckUserPubExpKindEntry and keeps the checked kind in kind_, which
 * OpenForm copies out before the dialog is destroyed.
 */
#include "masters/frmKouhiJouhouHenkou.h"

#include "masters/MasterScreenUi.h"
#include "platform/win/MsgBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

frmKouhiJouhouHenkou::frmKouhiJouhouHenkou(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmKouhiJouhouHenkou"));
    setWindowTitle(QStringLiteral("公費情報変更"));
    setFont(ScreenFont(10));

    lblOldInfo = new QLabel(this);
    lblOldInfo->setObjectName(QStringLiteral("lblOldInfo"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("変更前:"), this));
    top->addWidget(lblOldInfo, 1);

    auto* fra = new QGroupBox(QStringLiteral("変更後"), this);
    // Creates a box and registers it in txtEdit under its index, so txtEdit[1], [2] and [3] can be
    // used only after the grid lines below have run. The event filter makes eventFilter see the
    // box gain focus.
    const auto box = [this, fra](int index, int width) {
        auto* t = new controls::ImText(fra);
        t->setObjectName(QStringLiteral("txtEdit_%1").arg(index));
        t->setFixedWidth(width);
        t->installEventFilter(this);
        txtEdit.add(index, t);
        return t;
    };
    auto* g = new QGridLayout(fra);
    g->addWidget(new QLabel(QStringLiteral("法別番号"), fra), 0, 0);
    g->addWidget(box(0, 60), 0, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("公費名称"), fra), 1, 0);
    g->addWidget(box(1, 330), 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("給付率(%)"), fra), 2, 0);
    g->addWidget(box(2, 60), 2, 1, Qt::AlignLeft);
    auto* burden = new QLabel(QStringLiteral("負担率(%)"), fra);
    burden->setEnabled(false);
    g->addWidget(burden, 2, 2, Qt::AlignRight);
    g->addWidget(box(3, 60), 2, 3, Qt::AlignLeft);
    txtEdit[3]->setEnabled(false);
    txtEdit[1]->setMaxLength(100);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("変更(&A)")));
    buttons->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("キャンセル")));
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(fra, 1);
    body->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // textChanged also fires when prepare sets the text, so box 3 needs no filling of its own
    // there.
    connect(txtEdit[2], &QLineEdit::textChanged, this,
        [this](const QString& text) { txtEdit[3]->setText(BurdenRateText(text)); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        if (i == 0)
            Confirm();
        else
            done(2);
    });
}

int frmKouhiJouhouHenkou::OpenForm(QWidget* aOwnerForm, int aHoubetuBangou, const QString& aKouhiMeishou,
    int aKyuufuritu, bool aNew, UserPubExpKind* confirmed)
{
    frmKouhiJouhouHenkou dialog(aOwnerForm);
    dialog.prepare(aHoubetuBangou, aKouhiMeishou, aKyuufuritu, aNew);
    // Confirm ends the dialog with 1 and the cancel button with 2, while Escape and the close box
    // give QDialog's 0; everything but 1 becomes 2.
    const int result = dialog.exec() == 1 ? 1 : 2;
    // The caller may pass null, and on a cancel its variable stays untouched.
    if (result == 1 && confirmed)
        *confirmed = dialog.kind();
    return result;
}

void frmKouhiJouhouHenkou::prepare(
    int aHoubetuBangou, const QString& aKouhiMeishou, int aKyuufuritu, bool aNew)
{
    if (aNew) {
        for (int i : { 0, 1, 2 })
            txtEdit[i]->setText(QString());
        lblOldInfo->setText(QStringLiteral("【新規追加】"));
        setWindowTitle(QStringLiteral("公費新規追加"));
        cmdJob[0]->setText(QStringLiteral("追加(&A)"));
    } else {
        txtEdit[0]->setText(QString::number(aHoubetuBangou));
        txtEdit[1]->setText(aKouhiMeishou);
        txtEdit[2]->setText(QString::number(aKyuufuritu));
        lblOldInfo->setText(
            QStringLiteral("%1 : %2 (%3%)").arg(aHoubetuBangou).arg(aKouhiMeishou).arg(aKyuufuritu));
        setWindowTitle(QStringLiteral("公費情報変更"));
        cmdJob[0]->setText(QStringLiteral("変更(&A)"));
    }
}

void frmKouhiJouhouHenkou::Confirm()
{
    const KindEntryResult r
        = CheckUserPubExpKindEntry(txtEdit[0]->text(), txtEdit[1]->text(), txtEdit[2]->text());
    // A refusal leaves the dialog open with the entries as typed and kind_ unchanged. The kind is
    // dereferenced only past this return.
    if (r.refusal) {
        MsgBox(r.refusal->message, r.refusal->style);
        return;
    }
    kind_ = *r.kind;
    done(1);
}

bool frmKouhiJouhouHenkou::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        // Selecting is put off until the current event is done, because a mouse press that brought
        // the focus would otherwise clear the selection again. With the field as context, the
        // timer call is dropped if the field is gone.
        if (auto* field = qobject_cast<controls::ImText*>(watched))
            QTimer::singleShot(0, field, [field] { field->selectAll(); });
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tvn::masters

#include "moc_frmKouhiJouhouHenkou.cpp"
