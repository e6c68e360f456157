/*
 * Builds a small fixed-size dialog of three check boxes and two buttons, created in loops so that
 * a control's array index equals its position in the text list.
 */
#include "schedule/frmAddition.h"

#include "common/WindowUi.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::schedule {

frmAddition::frmAddition(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAddition"));
    setWindowTitle(QStringLiteral("加算項目設定"));
    auto* all = new QVBoxLayout(this);
    const char16_t* additions[]
        = { u"退院支援指導加算", u"在宅患者連携指導加算", u"後期高齢者終末期相談支援" };
    for (int i = 0; i < 3; ++i) {
        auto* c = new QCheckBox(QString::fromUtf16(additions[i]), this);
        c->setObjectName(QStringLiteral("chkAddition_%1").arg(i));
        chkAddition.add(i, c);
        all->addWidget(c);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const char16_t* jobs[] = { u"設定(&A)", u"キャンセル" };
    for (int i = 0; i < 2; ++i)
        buttons->addWidget(AddArrayButton(cmdJob, this, "cmdJob", i, QString::fromUtf16(jobs[i])));
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize);
    // The lambda ignores the button index, so both buttons take the same path. A caller that needs
    // the boxes' state has to read chkAddition itself.
    cmdJob.connect(&QPushButton::clicked, this, [this](int) { close(); });
}

} // namespace tvn::schedule

#include "moc_frmAddition.cpp"
