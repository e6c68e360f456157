#pragma once

#include "masters/PubExpHist.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tvn::masters {

// The patient's public-expense screen "利用者別公費情報": the kinds on the
// left (tabs 医療保険 and 介護保険), the patient's entitlements and their
// entry panel on the right. Its add, update and delete buttons write
// m_pub_exp_hist at once. On the medical tab it also adds, changes and
// deletes the station's own kinds (pick a kind in the list, then the
// dialog frmKouhiJouhouHenkou). On closing it offers the public-expense-only
// (公費単独) medical-insurance row to a patient who has medical public
// expenses and no medical insurance.
class frmInsdPubExpMaster : public QDialog {
    Q_OBJECT
public:
    // The patient: its number, code and name, as the patient master gives them.
    frmInsdPubExpMaster(
        qint32 curPatID, const QString& curPatCd, const QString& curPatNm, QWidget* parent = nullptr);

    qint64 currentRowid() const { return curRowid_; }
    bool changed() const { return changed_; }
    int pickMode() const { return pickMode_; } // 0 none, 2 edit, 4 delete
    int currentTab() const { return tab_; } // 1 医療保険, 0 介護保険
    // The entry panel as a value.
    PubExpHistEntry panelEntry() const;

    QLabel* lblPatID = nullptr;
    QLabel* lblPatFullNm = nullptr;
    controls::ControlArray<QLabel> Label1; // 1 医療保険, 0 介護保険
    controls::SpreadGrid* vasPubExp = nullptr;
    QGroupBox* fraHistory = nullptr;
    controls::SpreadGrid* vasHistory = nullptr;
    controls::VbComboBox* cmbPubExp = nullptr;
    controls::ControlArray<controls::ImDate> imDate1; // 0 開始日, 1 終了日
    controls::ControlArray<controls::ImText> imText1; // 0 負担者番号, 1 受給者番号
    controls::ImNumber* imNumLite1 = nullptr; // 自己負担額
    controls::ImNumber* imRate = nullptr;
    QLabel* lblRate = nullptr;
    controls::ControlArray<QPushButton> cmdHist; // 0 追加, 1 更新, 2 削除
    // 1 閉じる, 2 公費名称・給付率変更, 3 公費追加, 4 公費削除
    controls::ControlArray<QPushButton> cmdJob;
    QLabel* txtMsg = nullptr;
    QTimer* Timer1 = nullptr;

    // Selects a tab as a click on its label does.
    void selectTab(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void LoadKinds();
    void LoadHistory(int sortColumn);
    void showHistoryRow(int row);
    const PubExpKindItem* kindOf(int pubExpNo) const;
    void chooseKindInBox(int pubExpNo, bool emptyInputs);
    void kindChosen();
    void colourInputs(const QColor& c);
    void kindGridRowChosen(int row);
    void cmdHist_Click(int index);
    void cmdJob_Click(int index);
    void startPick(int mode);
    void endPick();
    void highlightRow(int row);
    void restoreKindColours();
    void pickRow(int row);
    bool editKind(int row);
    [[nodiscard]] bool addKind();
    [[nodiscard]] bool deleteKind(int row);
    void afterKindChange();
    void scrollStep();
    bool offerKouhiTandoku();

    qint32 patID_;
    qint64 curRowid_ = -1;
    int sortCol_ = 0;
    bool changed_ = false;
    int pickMode_ = 0;
    int tab_ = 1;
    int scrollTarget_ = 0;
    int scrollLast_ = -1;
    QList<PubExpKindItem> kinds_;
    QList<PubExpHistRow> rows_;
};

} // namespace tvn::masters
