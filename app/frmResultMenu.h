#pragma once

#include "app/MenuFormUi.h"

namespace tvn::app {

// "実績入力／確認メニュー": results entry and the nursing-documents menu.
// Closing it shows the main menu.
class frmResultMenu : public MenuForm {
    Q_OBJECT
public:
    // The menu, loaded on first use; it lives until it is closed.
    static frmResultMenu* instance();
    static frmResultMenu* existing();

protected:
    explicit frmResultMenu(QWidget* parent = nullptr);
    void cmdJob_Click(int index) override;
    void closeEvent(QCloseEvent* e) override;
};

// "訪問看護計画書等入力・印刷メニュー": the four nursing documents. Closing it
// shows the results menu.
class frmMedReportMenu : public MenuForm {
    Q_OBJECT
public:
    static frmMedReportMenu* instance();
    static frmMedReportMenu* existing();

protected:
    explicit frmMedReportMenu(QWidget* parent = nullptr);
    void cmdJob_Click(int index) override;
    void closeEvent(QCloseEvent* e) override;
};

} // namespace tvn::app
