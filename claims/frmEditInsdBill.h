#pragma once

#include "claims/PatientBill.h"
#include "db/DbSession.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace tvn::claims {

// The patient-bill editor "利用者向け請求詳細編集画面": the extra lines of a
// patient's long-term-care bill for one office and month. Modeless; opened
// from the claim chooser, which it shows again when it closes.
class frmEditInsdBill : public QDialog {
    Q_OBJECT
public:
    // Loads the bill and shows the editor: true. False when it cannot be
    // shown (the reason has been said; returnTo is shown again).
    static bool OpenForm(QWidget* returnTo, qint32 PatID, const QString& PvdNo, const QDate& YM);

    QLabel* lblInsdNo = nullptr;
    QLabel* lblPatNm = nullptr;
    QLabel* lblPvdNo = nullptr;
    QLabel* lblPvdNm = nullptr;
    QLabel* DateLabel = nullptr;
    controls::SpreadGrid* vaSpreadCoverAll = nullptr; // 3 item rows and 小計
    controls::SpreadGrid* vaSpreadService = nullptr; // 5 item rows and 小計
    QLineEdit* txtTotal = nullptr; // 合計額, read-only
    controls::ImNumber* txtShouhizei = nullptr; // うち消費税
    controls::ImNumber* txtIryouhikoujo = nullptr; // うち医療費控除対象額
    QComboBox* cmbKyotaku = nullptr; // 居宅介護支援事業所名
    controls::ControlArray<QPushButton> cmdJob; // 0 登録(&S), 1 閉じる(&C)

    // The bill as the screen shows it.
    PatientBill shownBill() const;
    bool IsBillChanged() const { return changed_; }
    void SetBillChanged(bool changed) { changed_ = changed; }
    void RecalcBillTotal();
    // 登録: saves both tables; closes on success, else keeps the screen open
    // with the error.
    bool cmdSave_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmEditInsdBill(QWidget* returnTo, const BillKey& key);
    bool LoadBillLines();
    void showBill(const BillScreenData& data);
    void markChanged();

    BillKey key_;
    QPointer<QWidget> returnTo_;
    std::optional<db::DbSession> session_;
    db::RowStamp stamp_;
    Currency ltcShare_;
    bool changed_ = false;
    bool loading_ = false;
};

} // namespace tvn::claims
