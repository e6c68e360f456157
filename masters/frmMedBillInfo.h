#pragma once

#include "masters/PatRecord.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImText.h"
#include "platform/controls/ImTime.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tvn::masters {

class frmPatMaster;

// The dialog "訪問看護療養費明細書情報登録": the items of the medical
// home-nursing statement of the patient the master has loaded. It edits a
// copy of the master's MedStatementInfo; "設定(&A)" checks the periods and
// writes the copy back into the master, which stores it with the patient.
class frmMedBillInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmMedBillInfo(QWidget* parent = nullptr);

    // Copies the master's information in and shows the dialog modally over
    // the master; returns when it has been closed.
    static void OpenForm(frmPatMaster& master);

    // Puts the information into the fields; the dialog is then unchanged.
    void setInfo(const MedStatementInfo& info);
    // The information as the fields hold it.
    MedStatementInfo info() const;
    bool changed() const { return changed_; }
    // "設定(&A)": false when a check refuses (the message has been shown).
    [[nodiscard]] bool Apply();

    controls::ControlArray<controls::VbOptionButton> optShokumu; // 1.職上 2.下３ 3.通災, 3 なし
    controls::ControlArray<controls::VbOptionButton> optSpArea; // 1.無 2.有
    controls::ImText* imTextHowLong = nullptr;
    controls::ImTextMulti* imTextBodySoul = nullptr;
    controls::ControlArray<controls::ImText> imTextDisease; // 0..3
    controls::ControlArray<controls::VbOptionButton> optSpDisease; // 1.非該当 2.該当
    // 0 有, 1 無 (presence); 2 別表7, 3 別表8, 4 無, 5 別表7及び8 (table).
    controls::ControlArray<controls::VbOptionButton> optKijunKokuji2_1;
    QLineEdit* txtSippeiJoutaiCds = nullptr;
    QPushButton* cmdSippeiJoutaiCd = nullptr;
    controls::ImText* imTextFacility = nullptr;
    controls::ImText* imTextDoctor = nullptr;
    controls::ImDate* imDateVisitS = nullptr;
    controls::ImDate* imDateVisitE = nullptr;
    controls::ImTime* imTimeVisitE = nullptr;
    controls::ControlArray<controls::ImDate> imDateCommand; // 0, 1 指示書; 2, 3 精神科指示書
    controls::ControlArray<controls::ImDate> imDateSpCommand; // 0..3 指示書; 4..7 精神科指示書
    controls::ControlArray<QPushButton> cmdTerm; // 10 * frame + button
    controls::ControlArray<QLabel> lblExplain; // per frame
    QLabel* lblPatNm = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 設定(&A), 1 閉じる(&C), 2 指示書履歴編集

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildForm();
    QWidget* buildInstructionFrame(int frame);
    void setChanged(bool on);
    void fieldChanged();
    void cmdTerm_Click(int index);
    void updateExplain();
    void pickCodes();

    frmPatMaster* master_ = nullptr;
    qint32 patId_ = 0; // the master's patient, whose instruction history the dialog opens
    bool changed_ = false;
    bool filling_ = false;
    MedStatementInfo base_; // what the fields were filled with
};

} // namespace tvn::masters
