#pragma once

#include "platform/controls/ImDate.h"
#include "platform/controls/VbControls.h"

#include <QDate>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

namespace tvn::masters {

// The dialog "中断年月日・中断理由設定": the date and the reason (1 非更新,
// 2 非該当, 3 死亡) of a suspension of the care-level certification.
class frmWhyStop : public QDialog {
    Q_OBJECT
public:
    explicit frmWhyStop(QWidget* parent = nullptr);

    // Clears the date and the reasons and shows the dialog modally. True when
    // the user confirmed; date and reason then hold what was entered, else
    // today and 0.
    bool GetReasonAndDate(QDate& date, int& reason);

    controls::ImDate* imDate1 = nullptr;
    QGroupBox* fraReason = nullptr;
    controls::ControlArray<controls::VbOptionButton> optReason; // 0 非更新, 1 非該当, 2 死亡
    controls::ControlArray<QPushButton> cmdJob; // 0 設定(&A), 1 閉じる(&C)

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void cmdJob_Click(int index);

    bool ok_ = false;
    bool changed_ = false;
    QDate date_;
    int reason_ = 0;
};

} // namespace tvn::masters
