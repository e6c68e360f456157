#pragma once

#include "masters/InsrRecord.h"
#include "platform/controls/ImText.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tvn::masters {

// The insurer master "保険者情報編集": searches an insurer by (the beginning
// of) its number or steps through all of them, and saves or deletes the
// insurer the fields show. Modeless from the other menu (shown again on
// closing) or modal at the first start. Deleted on closing.
class frmInsrMaster : public QDialog {
    Q_OBJECT
public:
    explicit frmInsrMaster(QWidget* parent = nullptr);

    void setFirstBoot(bool on) { firstBoot_ = on; }
    void setFormToReturn(QWidget* form) { formToReturn_ = form; }
    int InsrMode() const { return mode_; }
    bool InsrDataChanged() const { return changed_; }
    // The insurer as the fields hold it.
    InsrRecord screenRecord() const;

    controls::ImText* imTextInsrNo = nullptr;
    controls::ImText* imTextInsrNm = nullptr;
    controls::ImText* txtInsrZipCode = nullptr;
    controls::ImText* imTextInsrAddress = nullptr;
    controls::ImText* imTextInsrTel = nullptr;
    controls::ControlArray<QPushButton> cmdEdit; // 0 新規, 1 修正
    controls::ControlArray<QPushButton> cmdMove; // 0 前, 1 次
    controls::ControlArray<QPushButton> cmdJob; // 0 &DB登録, 1 削除, 2 閉じる
    QLabel* lblMode = nullptr;
    controls::VbComboBox* cboInsrNo = nullptr; // hidden: the numbers for stepping

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void ClearInsrFields();
    void SetInsrMode(int mode);
    bool LoadInsrNoList();
    bool SearchInsr();
    // Shows the insurer found (mode 2), or mode 1 when none.
    void showInsr(const std::optional<InsrRecord>& r);
    // Shows the insurer of exactly that number as stored now; unsaved
    // entries go.
    void ReloadInsr(const QString& insrNo);
    // Asks before changed data of a searched insurer are left; false on No.
    bool confirmLeave();
    void searchByNumber(bool focusName);
    void cmdEdit_Click(int index);
    void cmdMove_Click(int index);
    [[nodiscard]] bool Register();
    void Delete();
    void Close();

    bool firstBoot_ = false;
    int mode_ = 0;
    bool changed_ = false;
    bool searched_ = false;
    bool closing_ = false;
    QString curInsrNo_;
    // The insurer searched and its stored row then; a save writes only
    // while the row is still so.
    std::optional<QString> loadedNo_;
    db::RowStamp stamp_;
    QPointer<QWidget> formToReturn_;
};

} // namespace tvn::masters
