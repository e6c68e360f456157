/*
 * Asks for a date and one of three reasons and hands them back only when both were entered and
 * confirmed. GetReasonAndDate empties the controls, runs the dialog and then reads date_ and
 * reason_, which cmdJob_Click fills once its checks pass. The buttons and Esc alike end in
 * closeEvent, which passes on whether there are unconfirmed changes.
 */
#include "masters/frmWhyStop.h"

#include "masters/MasterScreenUi.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

frmWhyStop::frmWhyStop(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmWhyStop"));
    setWindowTitle(QStringLiteral("中断年月日・中断理由設定"));
    setFont(ScreenFont(10));

    imDate1 = new controls::ImDate(this);
    imDate1->setObjectName(QStringLiteral("imDate1"));
    imDate1->setMinimumWidth(180);
    fraReason = new QGroupBox(QStringLiteral("中断理由"), this);
    fraReason->setObjectName(QStringLiteral("fraReason"));
    auto* reasons = new QHBoxLayout(fraReason);
    const char16_t* captions[] = { u"非更新", u"非該当", u"死亡" };
    for (int i = 0; i < 3; ++i) {
        auto* o = new controls::VbOptionButton(QString::fromUtf16(captions[i]), fraReason);
        o->setObjectName(QStringLiteral("optReason_%1").arg(i));
        optReason.add(i, o);
        reasons->addWidget(o);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const char16_t* jobs[] = { u"設定(&A)", u"閉じる(&C)" };
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(QString::fromUtf16(jobs[i]), this);
        b->setObjectName(QStringLiteral("cmdJob_%1").arg(i));
        // Keeps Enter in another control from pressing a button.
        b->setAutoDefault(false);
        cmdJob.add(i, b);
        buttons->addWidget(b);
    }
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("中断年月日"), this));
    dateRow->addWidget(imDate1);
    dateRow->addStretch();
    auto* all = new QVBoxLayout(this);
    all->addLayout(dateRow);
    all->addWidget(fraReason);
    all->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(imDate1, &controls::ImDate::changed, this, [this] { changed_ = true; });
    optReason.connect(&controls::VbOptionButton::click, this, [this](int) { changed_ = true; });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
}

bool frmWhyStop::GetReasonAndDate(QDate& date, int& reason)
{
    imDate1->clear();
    for (int i : optReason.indexes())
        optReason[i]->setValue(false);
    // Reset after the controls are cleared, since a change signalled by the clearing would set
    // changed_ again.
    ok_ = changed_ = false;
    exec();
    // The dialog ends through close(), not accept(), so ok_ and not the result of exec tells a
    // confirmation.
    if (!ok_) {
        date = DateTime::today().date();
        reason = 0;
        return false;
    }
    date = date_;
    reason = reason_;
    return true;
}

void frmWhyStop::cmdJob_Click(int index)
{
    if (index == 1) {
        close();
        return;
    }
    // Comes before the null check so that the check sees the committed entry.
    imDate1->commit();
    if (imDate1->isNull()) {
        MsgBox(QStringLiteral("中断年月日を入力してください"), vbCritical, QStringLiteral("警告"));
        return;
    }
    int chosen = 0;
    for (int i : optReason.indexes())
        if (optReason[i]->value())
            chosen = i + 1;
    if (chosen == 0) {
        MsgBox(QStringLiteral("中止理由を選択してください"), vbCritical, QStringLiteral("警告"));
        return;
    }
    date_ = *imDate1->date();
    reason_ = chosen;
    ok_ = true;
    // Cleared before close(), or closeEvent would treat the confirmed entries as changes to
    // discard.
    changed_ = false;
    close();
}

void frmWhyStop::closeEvent(QCloseEvent* e)
{
    AcceptCloseDiscardingChanges(e, changed_);
}

void frmWhyStop::reject()
{
    // Sends Esc through closeEvent as well. That handler does not call QDialog::closeEvent, which
    // would call reject() again.
    close();
}

} // namespace tvn::masters

#include "moc_frmWhyStop.cpp"
