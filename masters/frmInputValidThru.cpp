/*
 * Asks for one start date and gives it out only after the user has agreed that the existing
 * insurance will be rewritten. GetDate runs the dialog modally and returns result_, which
 * cmdOK_Click sets just before accept. The dialog stores nothing in the database; the caller
 * fetches the date with DateValue afterwards.
 */
#include "masters/frmInputValidThru.h"

#include "masters/MasterScreenUi.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

frmInputValidThru::frmInputValidThru(QWidget* parent)
    : QDialog(
        parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
    , confirmText_(QStringLiteral("既存の保険の有効期限を書き換えます。よろしいですか？"))
{
    setObjectName(QStringLiteral("frmInputValidThru"));
    setWindowTitle(QStringLiteral("日付入力"));
    setFont(ScreenFont(9));
    imDateValue = new controls::ImDate(this);
    imDateValue->setObjectName(QStringLiteral("imDateValue"));
    cmdOK = new QPushButton(QStringLiteral("設定(&A)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("新しい保険の有効期間開始日を入力してください。"), this));
    auto* h = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("有効期間開始日"), this);
    label->setBuddy(imDateValue);
    h->addWidget(label);
    h->addWidget(imDateValue);
    h->addStretch();
    v->addLayout(h);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    v->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(cmdOK, &QPushButton::clicked, this, &frmInputValidThru::cmdOK_Click);
    // Cancel and Esc: no date.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmInputValidThru::GetDate(std::optional<QDate> aDefaultDate)
{
    const QDate today = DateTime::today().date();
    imDateValue->setDate(aDefaultDate ? *aDefaultDate : QDate(today.year(), today.month(), 1));
    // Reset before each run: otherwise a cancelled second call would return the date confirmed in
    // the first.
    result_ = false;
    date_.reset();
    exec();
    return result_;
}

void frmInputValidThru::cmdOK_Click()
{
    // Enter presses the default button while the cursor is still in the date field, so the typed
    // text has to be taken over first.
    imDateValue->commit();
    if (imDateValue->isNull()) {
        // Yes gives up and closes without a date; No, the preselected answer, goes back to the
        // open dialog.
        if (MsgBox(QStringLiteral("日付が入力されていません。\r\n日付の設定を取りやめますか？"),
                vbQuestion | vbYesNo | vbDefaultButton2)
            != vbYes)
            return;
        result_ = false;
        reject();
        return;
    }
    // Declining keeps the dialog open with its date, so that it can be corrected.
    if (MsgBox(confirmText_, vbQuestion | vbOKCancel) != vbOK)
        return;
    date_ = imDateValue->date();
    result_ = true;
    accept();
}

} // namespace tvn::masters

#include "moc_frmInputValidThru.cpp"
