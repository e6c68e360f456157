#pragma once

#include "platform/controls/ImDate.h"

#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <optional>

namespace tvn::masters {

// The small dialog "日付入力" that asks for the start of a new medical
// insurance, so that the open-ended insurance before it can be closed on
// the day before.
class frmInputValidThru : public QDialog {
    Q_OBJECT
public:
    explicit frmInputValidThru(QWidget* parent = nullptr);

    // Shows the dialog modally with the default (the 1st of the current
    // month when none is given); true when a date was confirmed.
    bool GetDate(std::optional<QDate> aDefaultDate = std::nullopt);
    // The confirmed date; none when no date was confirmed.
    std::optional<QDate> DateValue() const { return result_ ? date_ : std::nullopt; }

    controls::ImDate* imDateValue = nullptr;
    QPushButton* cmdOK = nullptr; // 設定(&A)
    QPushButton* cmdCancel = nullptr; // キャンセル

private:
    void cmdOK_Click();

    bool result_ = false;
    std::optional<QDate> date_;
    QString confirmText_;
};

} // namespace tvn::masters
