#pragma once

#include "schedule/SvcDetailFramesUi.h"
#include "schedule/ToolRentalPanel.h"

#include <QTreeWidget>

#include <functional>

namespace tvn::schedule {

// Frame 11, 福祉用具貸与: the entry fields of one rented tool (用具, 単位数,
// 特地加算, 摘要), the buttons 設定, 削除 and 表示 and the list of the tools,
// which the item stores packed in its slots. The fields stay disabled until
// an office is chosen; 特地加算 only for an office in a special area.
class ToolRentalFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    // officeChosen: whether the screen's 事業所 has an office selected (表示
    // needs one).
    ToolRentalFrame(QWidget* parent, std::function<bool()> officeChosen);
    ToolPanelState state;

    QLabel* ToolMstLabel = nullptr;
    QComboBox* ToolMst = nullptr;
    QLabel* PointNumLabel = nullptr;
    QLineEdit* PointNum = nullptr;
    QLabel* SpPointNumLabel = nullptr;
    QLineEdit* SpPointNum = nullptr;
    QLabel* SummaryLabel = nullptr;
    QLineEdit* Summary = nullptr;
    QPushButton* AddTool = nullptr;
    QPushButton* DelTool = nullptr;
    QPushButton* ViewToolDetail = nullptr;
    QLabel* ListLabel = nullptr;
    QTreeWidget* ToolList = nullptr; // name, 単位数, 特地加算, 摘要

    void showState() override;
    void clearPanel() override;
    void providerChosen(const QString& pvdNo) override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;
    int fixedPeriodDays() const override { return 1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void optClicked(int) override { }
    void chkClicked(int, bool) override { }
    void AddTool_Click();
    void ToolList_Click();
    void ViewToolDetail_Click();

    std::function<bool()> officeChosen_;
};

} // namespace tvn::schedule
