/*
 * Asks how the patients' bills and receipts are to be printed and turns the answer into an
 * InsdBillOptions. The constructor fills the controls from the settings file, cmdPrint_Click saves
 * the choices and builds the options, and cmdClose_Click replaces them with those of a closed
 * dialog. Escape and the close box reach cmdClose_Click through reject(). decided_ records that
 * one of the two has set options_, and Ask() hands that value to the caller once the modal loop
 * ends.
 */
#include "claimout/frmInsdBill.h"

#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/controls/ImDate.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvn::claimout {

using namespace tvn::win;

namespace {
const QString kDateTip = QStringLiteral("F2 キーでクリアします。F3 キーで今日の日付が入力されます。");
}

frmInsdBill::frmInsdBill(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInsdBill"));
    setWindowTitle(QStringLiteral("利用者向け請求書"));
    setModal(true);

    auto* frame = new QGroupBox(QStringLiteral("印刷対象"), this);
    frame->setObjectName(QStringLiteral("fraType"));
    auto* grid = new QGridLayout(frame);
    auto* group = new QButtonGroup(this);
    const QString captions[]
        = { QStringLiteral("請求書"), QStringLiteral("領収書"), QStringLiteral("請求書・領収書") };
    for (int k = 0; k < 3; ++k) {
        optType[k] = new QRadioButton(captions[k], frame);
        optType[k]->setObjectName(QStringLiteral("optType%1").arg(k));
        group->addButton(optType[k], k);
        grid->addWidget(optType[k], k, 0);
    }
    // Read once, so that both date boxes start on the same day even when the dialog is built
    // across midnight.
    const QDate today = Clock::now().date();
    auto date = [&](const char* name, const QString& caption, int row) {
        auto* d = new controls::ImDate(frame);
        d->setObjectName(QLatin1String(name));
        d->setFormat(QStringLiteral("ggg ee年mm月dd日"));
        d->setMinimumWidth(170);
        d->setDate(today);
        d->setToolTip(kDateTip);
        grid->addWidget(new QLabel(caption, frame), row, 1);
        grid->addWidget(d, row, 2);
        return d;
    };
    imDateS = date("imDateS", QStringLiteral("請求日"), 0);
    imDateR = date("imDateR", QStringLiteral("領収日"), 1);

    chkSum = new QCheckBox(QStringLiteral("合計・小計を印刷する"), this);
    chkSum->setObjectName(QStringLiteral("chkSum"));
    chkIryouhiKoujo = new QCheckBox(QStringLiteral("医療費控除対象枠を印刷する"), this);
    chkIryouhiKoujo->setObjectName(QStringLiteral("chkIryouhiKoujo"));
    chkPrintAllTaishousha = new QCheckBox(QStringLiteral("請求なし対象者も印刷する"), this);
    chkPrintAllTaishousha->setObjectName(QStringLiteral("chkPrintAllTaishousha"));

    cmdJob[0] = new QPushButton(QStringLiteral("印刷(&P)"), this);
    cmdJob[0]->setObjectName(QStringLiteral("cmdJob0"));
    cmdJob[1] = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    cmdJob[1]->setObjectName(QStringLiteral("cmdJob1"));
    connect(cmdJob[0], &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdJob[1], &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdJob[0]);
    buttons->addWidget(cmdJob[1]);
    auto* v = new QVBoxLayout(this);
    v->addWidget(frame);
    v->addWidget(chkSum);
    v->addWidget(chkIryouhiKoujo);
    v->addWidget(chkPrintAllTaishousha);
    v->addLayout(buttons);

    const InsdBillChoice choice = LoadInsdBillChoice(db::programContext().IniFilePath);
    // A kind outside 0 to 2 leaves every button unchecked; 印刷 then warns until the user chooses
    // one.
    if (choice.kind >= 0 && choice.kind < 3)
        optType[choice.kind]->setChecked(true);
    chkSum->setChecked(choice.sums);
    chkIryouhiKoujo->setChecked(choice.deduction);
    chkPrintAllTaishousha->setChecked(choice.printAll);
}

void frmInsdBill::cmdPrint_Click()
{
    int kind = -1;
    for (int k = 0; k < 3; ++k)
        if (optType[k]->isChecked())
            kind = k;
    if (kind < 0) {
        MsgBox(QStringLiteral("印刷する種類を選んでください"), vbExclamation);
        return;
    }
    // The dates are not part of the saved choice: they go into the options only, and the boxes
    // start at today again next time.
    const InsdBillChoice choice { kind, chkSum->isChecked(), chkIryouhiKoujo->isChecked(),
        chkPrintAllTaishousha->isChecked() };
    // A failed save costs only the remembered settings. The run still uses the choices on the
    // screen.
    if (!SaveInsdBillChoice(db::programContext().IniFilePath, choice))
        MsgBox(QStringLiteral("印刷の設定を設定ファイルに保存できませんでした。今回の設定で印刷します。"),
            vbExclamation);
    options_ = InsdBillOptionsOf(choice, imDateS->date(), imDateR->date());
    decided_ = true;
    accept();
}

void frmInsdBill::cmdClose_Click()
{
    options_ = ClosedInsdBillOptions();
    decided_ = true;
    // The base class must be named: an unqualified reject() would reach the override below, which
    // calls this method again without end.
    QDialog::reject();
}

void frmInsdBill::reject()
{
    // Escape and the close box act as 閉じる.
    cmdClose_Click();
}

void frmInsdBill::closeEvent(QCloseEvent* e)
{
    // The check keeps the options of 印刷 from being replaced if a close event arrives after it.
    if (!decided_)
        options_ = ClosedInsdBillOptions();
    QDialog::closeEvent(e);
}

InsdBillOptions frmInsdBill::Ask(QWidget* parent)
{
    // The dialog lives on this stack frame, so its options are returned by value, copied before it
    // is destroyed.
    frmInsdBill dialog(parent);
    dialog.exec();
    return dialog.options();
}

} // namespace tvn::claimout

#include "moc_frmInsdBill.cpp"
