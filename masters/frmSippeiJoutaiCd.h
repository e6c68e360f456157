#pragma once

#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QPushButton>

class QLineEdit;

namespace tvn::masters {

// The dialog "疾病・状態等の設定": the code table with a tick per row. Opened
// modally for a text box that holds a code text; "設定(&A)" writes the ticked
// codes (table order) into the box and their names into its tool tip.
class frmSippeiJoutaiCd : public QDialog {
    Q_OBJECT
public:
    explicit frmSippeiJoutaiCd(QWidget* parent = nullptr);

    // The code text (cleaned when set); after "設定(&A)" the ticked codes.
    QString Value() const { return value_; }
    void setValue(const QString& codes);
    bool ok() const { return ok_; }
    // The names of the rows ticked when "設定(&A)" was pressed.
    QString tickedNames() const { return names_; }

    // Opens the dialog for the box; true when the user confirmed, the box
    // then holds the ticked codes and its tool tip their names.
    static bool SelectCdsWithTextBox(QWidget* aForm, QLineEdit* aTextBox);

    controls::SpreadGrid* vasList = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 設定(&A), 1 キャンセル

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillList();
    void cmdJob_Click(int index);

    QString value_;
    QString names_;
    bool ok_ = false;
};

} // namespace tvn::masters
