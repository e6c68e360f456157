#pragma once

#include "schedule/ShortStayMedPanel.h"
#include "schedule/SvcDetailFramesUi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace tvn::schedule {

// Frame 6, 短期入所療養介護: the office's facility kinds in FacCmb and one
// sub-frame per facility kind (ShortStayFrame 1..6, 0 when none is chosen),
// each with its option groups and boxes; the sub-frames with special fees
// carry the fee button (ViewSvcDetail) and the label of its setting
// (SrvDetail, "設定あり" or "設定なし").
class ShortStayMedFrame : public SvcDetailFrame {
    Q_OBJECT
public:
    explicit ShortStayMedFrame(QWidget* parent);
    ShortStayMedPanelState state;
    QComboBox* FacCmb = nullptr;
    QStackedWidget* ShortStayStack = nullptr; // page k is ShortStayFrame(k)
    controls::ControlArray<QGroupBox> ShortStayFrame;
    controls::ControlArray<QPushButton> ViewSvcDetail; // 1 特定治療費; 2, 3, 4, 6 特定診療費
    controls::ControlArray<QLabel> SrvDetail;

    void showState() override;
    void clearPanel() override;
    void providerChosen(const QString& pvdNo) override;
    bool getItem(const ScheduleItem& item, QStringList& messages) override;
    bool checkPanel() override;
    void setItem(ScheduleItem& item) const override;

private:
    void optClicked(int index) override;
    void chkClicked(int index, bool ticked) override;
    void buildSubFrame(int frame);
    void ViewSvcDetail_Click(int frame);
};

} // namespace tvn::schedule
