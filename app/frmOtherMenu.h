#pragma once

#include "app/MenuFormUi.h"

namespace tvn::app {

// "その他メニュー": provider offices, insurers and the settings screen.
// Closing it shows the main menu.
class frmOtherMenu : public MenuForm {
    Q_OBJECT
public:
    static frmOtherMenu* instance();
    static frmOtherMenu* existing();

protected:
    explicit frmOtherMenu(QWidget* parent = nullptr);
    void cmdJob_Click(int index) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
};

} // namespace tvn::app
