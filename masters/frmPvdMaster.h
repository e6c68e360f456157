#pragma once

#include "masters/PvdRecord.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <optional>

namespace tvn::masters {

// The provider-office master "事業所情報登録・変更": registers and edits one
// office of m_pvd. It edits a PvdRecord: loading fills the fields from the
// stored row, the register button checks the fields' record and saves it.
// Opened modally by the office list and by the first-start offer.
class frmPvdMaster : public QDialog {
    Q_OBJECT
public:
    explicit frmPvdMaster(QWidget* parent = nullptr);

    // The openers, in their order: 1 a new care-management office, 3 a new
    // preventive-support office, 2 the own office, -1 the office of PvdNo.
    // False when the own office could not be opened (see SelfError).
    bool setSelfFlag(int sf);
    int SelfFlag() const { return selfFlag_; }
    void setPvdNo(const QString& pvdNo);
    QString PvdNo() const { return pvdNo_; }
    // More than one own office was found by the last opening of the own office.
    bool SelfError() const { return selfError_; }
    void setFirstBoot(bool on) { firstBoot_ = on; }
    void setEditMode(bool edit) { mode_ = edit ? 2 : 1; }
    void SetMode(int md);
    int mode() const { return mode_; }
    bool changed() const { return changed_; }

    // The office as the fields hold it.
    PvdRecord screenRecord() const;

    controls::ImText* txtPvdNo = nullptr;
    controls::VbCheckBox* chkKaigo = nullptr;
    controls::ImText* txtPvdNm = nullptr;
    controls::ImText* txtPvdZipCode = nullptr;
    controls::ImText* txtPvdAddress = nullptr;
    controls::ImText* txtPvdTel = nullptr;
    controls::ImText* txtPvdFax = nullptr;
    controls::SpreadGrid* vasManNm = nullptr;
    controls::ControlArray<QPushButton> cmdMan; // 0 登録, 1 削除
    controls::ImText* imTextOwner = nullptr;
    controls::ControlArray<controls::VbOptionButton> optpvdSelfFlg; // 0 介護支援, 1 自事業所, 2 予防支援
    QLabel* lblDesigType = nullptr;
    controls::ControlArray<controls::VbOptionButton> optDesigType;
    QLabel* lblAreaType = nullptr;
    controls::ControlArray<controls::VbOptionButton> optAreaType; // 100..107 current, 0..5 former
    controls::VbCheckBox* chkSpAreaFlg = nullptr;
    QLabel* lblPrefNo = nullptr;
    controls::ImText* imTextSvc00PrefNo = nullptr;
    controls::ImText* imTextSvc00StationCd = nullptr;
    QGroupBox* fraSvc13 = nullptr;
    controls::ControlArray<controls::VbOptionButton> optSvc13Est;
    controls::ControlArray<controls::VbOptionButton> optSvc13Emergency;
    controls::ControlArray<controls::VbOptionButton> optSvc13SpManagement;
    controls::ControlArray<controls::VbOptionButton> optSvc13Terminal;
    controls::ControlArray<controls::VbOptionButton> optSvc13TeikyouTaiseiKyouka;
    controls::ControlArray<controls::VbOptionButton> optSvc13ChuuSankanTiiki;
    controls::ControlArray<controls::VbOptionButton> optSvc13ChuuSankanKibo;
    controls::ControlArray<controls::VbOptionButton> optSvc13KangoTaiseiKyouka;
    controls::ControlArray<controls::VbOptionButton> optSvc0024hours;
    controls::ControlArray<controls::VbOptionButton> optSvc00Management;
    controls::ControlArray<controls::VbOptionButton> optSvc00FeeType;
    controls::ControlArray<controls::VbOptionButton> optSvc00Satellite;
    controls::ImText* imTextSvc00ManagerNm = nullptr;
    controls::ImText* imTextSvc00JigyoushaShimei = nullptr;
    controls::ImText* imtBankName = nullptr;
    controls::ImText* imtBranchName = nullptr;
    controls::ImText* imtAccountType = nullptr;
    controls::ImText* imtAccountNumber = nullptr;
    controls::ImText* imtAccountName = nullptr;
    controls::ControlArray<controls::VbCheckBox> chkSvc; // not shown
    controls::ControlArray<controls::ImText> txtReduce; // not shown
    QLabel* lblMode = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 &DB登録, 1 削除, 2 閉じる(&C)

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildForm();
    void markChanged() { changed_ = true; }
    void ClearPvdForm();
    void showRecord(const PvdRecord& r);
    bool OpenPvdRecord();
    void ShowPvdSelfKind(int kind);
    void applyKaigoRule();
    void applySelfKindRule();
    void applyEstRule();
    void applySvcBoxRule(int box);
    void clearDisabledSvcBoxes();
    bool CheckPvdOptionGroups();
    void focusField(PvdField field);
    // The register button; true when the office was saved and the screen closed.
    [[nodiscard]] bool Register();
    // renumber: the own office takes its first long-term-care number, and its
    // history moves with it in the same transaction.
    // A save that another PC's change refused, or a new office whose number
    // is stored, asks whether to read the stored office (ReloadStoredOffice)
    // and answers false.
    [[nodiscard]] bool SavePvdInTransaction(const PvdRecord& r, bool renumber);
    // Reads the office as stored now: the own office on its screen, else
    // the office of the number; unsaved entries go.
    void ReloadStoredOffice(const QString& pvdNo);
    void Delete();
    void cmdMan_Click(int index);
    void Close();

    int selfFlag_ = 0;
    QString pvdNo_;
    std::optional<QString> storedNo_; // the number of the loaded row
    db::RowStamp stamp_; // the loaded row as stored then (no rows for a new office)
    bool selfError_ = false;
    bool firstBoot_ = false;
    int mode_ = 0;
    bool changed_ = false;
    std::array<bool, PvdSvcCount> loadedSvc_ {};
};

} // namespace tvn::masters
