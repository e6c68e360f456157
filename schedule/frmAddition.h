#pragma once

#include "platform/controls/VbControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

namespace tvn::schedule {

// "加算項目設定", opened by "その他" of the 訪問看護(医療保険) frame: three
// addition boxes that are neither preset nor read. "設定(&A)" and
// "キャンセル" both close it; the dialog changes nothing.
class frmAddition : public QDialog {
    Q_OBJECT
public:
    explicit frmAddition(QWidget* parent = nullptr);

    controls::ControlArray<QCheckBox>
        chkAddition; // 0 退院支援指導加算, 1 在宅患者連携指導加算, 2 後期高齢者終末期相談支援
    controls::ControlArray<QPushButton> cmdJob; // 0 設定(&A), 1 キャンセル
};

} // namespace tvn::schedule
