/*
 * Shows the code table with a tick per row and turns a space-separated code text into ticks and
 * back. setValue takes the text in and fillList shows it; cmdJob_Click reads the ticks back into
 * value_ and names_. ok_ tells the caller whether to use them, so it is read after exec has
 * returned.
 */
#include "masters/frmSippeiJoutaiCd.h"

#include "masters/MasterScreenUi.h"
#include "masters/SippeiJoutaiCd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvn::masters {

frmSippeiJoutaiCd::frmSippeiJoutaiCd(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSippeiJoutaiCd"));
    setWindowTitle(QStringLiteral("疾病・状態等の設定"));
    setFont(ScreenFont(9));
    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setMaxCols(4);
    vasList->setColumnHeader(1, QStringLiteral("選択"));
    vasList->setColumnHeader(2, QStringLiteral("コード"));
    vasList->setColumnHeader(3, QStringLiteral("名称"));
    vasList->setColumnHeader(4, QStringLiteral("備考"));
    vasList->setColumnFormat(1, controls::CellFormat::check());
    // Only the ticks stay editable, because cmdJob_Click reads the codes back from column 2.
    for (int c = 2; c <= 4; ++c)
        vasList->setColumnLocked(c, true);
    vasList->setColumnWidthChars(1, 4);
    vasList->setColumnWidthChars(2, 5);
    vasList->setColumnWidthChars(3, 44);
    vasList->setColumnWidthChars(4, 60);
    vasList->setMinimumSize(900, 460);
    const auto button = [this](int index, const QString& caption) {
        return AddArrayButton(cmdJob, this, "cmdJob", index, caption);
    };
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(0, QStringLiteral("設定(&A)")));
    buttons->addWidget(button(1, QStringLiteral("キャンセル")));
    auto* v = new QVBoxLayout(this);
    v->addWidget(vasList, 1);
    v->addLayout(buttons);
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
    fillList();
}

void frmSippeiJoutaiCd::setValue(const QString& codes)
{
    value_ = NormalizeSippeiJoutaiCds(codes);
    // Refilling sets every tick anew from value_, so ticks made before this call are lost.
    fillList();
}

void frmSippeiJoutaiCd::fillList()
{
    const QList<SippeiJoutai>& table = SippeiJoutaiTable();
    const QStringList ticked = value_.split(u' ');
    vasList->setMaxRows(int(table.size()));
    for (int i = 0; i < table.size(); ++i) {
        // Grid rows count from 1 and the table from 0, so entry 0 goes to row 1.
        const int row = i + 1;
        vasList->setChecked(1, row, ticked.contains(table[i].code));
        vasList->setText(2, row, table[i].code);
        vasList->setText(3, row, table[i].name);
        vasList->setText(4, row, table[i].supplement);
    }
}

void frmSippeiJoutaiCd::showEvent(QShowEvent* e)
{
    // Each showing starts unconfirmed, as the dialog is loaded afresh.
    ok_ = false;
    QDialog::showEvent(e);
}

void frmSippeiJoutaiCd::cmdJob_Click(int index)
{
    if (index == 0) {
        QStringList codes;
        for (int row = 1; row <= vasList->maxRows(); ++row)
            if (vasList->isChecked(1, row))
                codes << vasList->text(2, row);
        // Ticks in rows 1 and 3 give the code of row 1, a space and the code of row 3, whatever
        // order the earlier text had. fillList splits at the same space.
        value_ = codes.join(u' ');
        names_ = SippeiJoutaiNames(codes);
        ok_ = true;
        accept();
        return;
    }
    // value_ and names_ keep what they held before.
    ok_ = false;
    reject();
}

bool frmSippeiJoutaiCd::SelectCdsWithTextBox(QWidget* aForm, QLineEdit* aTextBox)
{
    frmSippeiJoutaiCd dlg(aForm);
    dlg.setValue(aTextBox->text());
    dlg.exec();
    // Closing by the title bar leaves ok_ as showEvent set it, false, and the box keeps its text
    // and tool tip.
    if (dlg.ok()) {
        aTextBox->setText(dlg.Value());
        aTextBox->setToolTip(dlg.tickedNames());
    }
    return dlg.ok();
}

} // namespace tvn::masters

#include "moc_frmSippeiJoutaiCd.cpp"
