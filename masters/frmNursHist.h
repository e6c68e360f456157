#pragma once

#include "masters/NursHist.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace tvn::masters {

// The care-level history "要介護認定履歴" of one patient: the current
// certification (panel 0), the next certification or a pending application
// (panel 1) and the list of all rows of m_nurs_stat_hist. Registers either
// panel, deletes the chosen row and records a suspension. Shown modally by
// the patient master, which passes the patient it has loaded.
class frmNursHist : public QDialog {
    Q_OBJECT
public:
    frmNursHist(qint32 patID, const QString& patCd, const QString& patNm, QWidget* parent = nullptr);

    // Something was written: the patient row may have changed too, so the
    // opener loads the patient again.
    bool written() const { return written_; }
    bool changed() const { return changed_; }
    // What panel 0 (current) or 1 (next) holds.
    NursStatEntry panelEntry(int index) const;

    QLabel* lblPatID = nullptr;
    QLabel* lblPatFullNm = nullptr;
    QGroupBox* fraCurStat = nullptr;
    QGroupBox* fraNewStat = nullptr;
    controls::ControlArray<controls::VbComboBox> cboNursStat;
    controls::ControlArray<controls::ImDate> imDateValidFrom;
    controls::ControlArray<controls::ImDate> imDateValidThru;
    controls::ControlArray<controls::ImDate> imDateReported;
    controls::ControlArray<controls::ImDate> imDateApply;
    controls::ControlArray<controls::ImNumLite> imNumLiteLimit1;
    controls::ControlArray<QPushButton> cmdReg; // 0 current, 1 next: 登録／変更
    controls::ControlArray<controls::VbOptionButton> optApplyType; // 1 新規, 2 更新, 3 変更
    controls::VbCheckBox* chkApplying = nullptr;
    QPushButton* cmdStop = nullptr;
    controls::SpreadGrid* vasNursHist = nullptr;
    QPushButton* Command1 = nullptr; // 履歴削除
    controls::ControlArray<QPushButton> cmdJob; // 1 閉じる

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    QGroupBox* makePanel(int index, const QString& caption);
    void ClearPanels();
    void LoadScreen();
    void LoadHistory();
    void showRow(int index, const NursHistRow& r);
    void cboNursStat_Click(int index);
    void refreshLimit(int index);
    void optApplyType_Click(int index);
    void cmdReg_Click(int index);
    void Command1_Click();
    void cmdStop_Click();

    qint32 patID_;
    QString patCd_;
    QString patNm_;
    QList<NursHistRow> rows_;
    bool changed_ = false;
    bool written_ = false;
    bool loading_ = false; // the fields are filled from rows: no handler runs
};

} // namespace tvn::masters
