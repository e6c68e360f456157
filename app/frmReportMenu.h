#pragma once

#include "app/MenuFormUi.h"

namespace tvn::app {

// "実績確定／請求書出力メニュー": fixing, the print menu and the CSV output.
// Closing it shows the main menu.
class frmReportMenu : public MenuForm {
    Q_OBJECT
public:
    static frmReportMenu* instance();
    static frmReportMenu* existing();

protected:
    explicit frmReportMenu(QWidget* parent = nullptr);
    void cmdJob_Click(int index) override;
    void closeEvent(QCloseEvent* e) override;
};

// "請求書・明細書種類選択": the documents printed from the output hub. Closing
// it shows the fixing and output menu.
class frmReportNursBillMenu : public MenuForm {
    Q_OBJECT
public:
    static frmReportNursBillMenu* instance();
    static frmReportNursBillMenu* existing();

    // The hub's ReportType of each document button.
    static int reportTypeOf(int button);

protected:
    explicit frmReportNursBillMenu(QWidget* parent = nullptr);
    void cmdJob_Click(int index) override;
    void closeEvent(QCloseEvent* e) override;
};

} // namespace tvn::app
