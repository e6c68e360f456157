#pragma once

#include "masters/CareLevelRows.h"
#include "masters/MedInsRows.h"
#include "masters/PatRecord.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace tvn::masters {

// The patient master "利用者情報修正" / "利用者情報新規登録": one patient of
// m_insd with its care-level rows (m_nurs_stat_hist) and medical-insurance
// rows (m_med_ins_hist). The screen edits a PatRecord: loading fills the
// fields, "&DB登録" checks and saves the record; the row buttons write one
// row at once. Deleted on closing; closedToChooser tells the opener that
// the patient chooser should show itself again and search again.
class frmPatMaster : public QDialog {
    Q_OBJECT
public:
    explicit frmPatMaster(QWidget* parent = nullptr);

    // First-start mode: a successful save clears the screen for the next
    // patient instead of closing it.
    void setFirstBoot(bool aFlag) { firstBoot_ = aFlag; }
    // True starts a new patient (PatID -1); false changes nothing.
    void setIsNewPat(bool bNewPat);
    bool IsNewPat() const { return patId_ == -1; }
    // Loads the patient; an error is shown with the title "PatID" and leaves
    // PatInfoLoaded false. A number without a row registers a new patient.
    void setPatID(long id);
    long PatID() const { return patId_; }
    bool PatInfoLoaded() const { return patInfoLoaded_; }
    // True marks the patient as changed and enables "&DB登録"; false
    // changes nothing.
    void setDataChanged(bool f);
    bool DataChanged() const { return patChanged_; }

    // The medical-statement information of the patient, which the screen
    // keeps and saves with the patient; setting it marks the patient as
    // changed (the medical-billing dialog edits it).
    const MedStatementInfo& MedStatement() const { return stmt_; }
    void setMedStatement(const MedStatementInfo& info);

    // The sub-screens of the patient; each saves the patient first as
    // needed. The care-level history has no button: callers reach it here.
    void OpenPubExp();
    void OpenMedBillInfo();
    void OpenNursHist();

    // The patient as the fields hold it.
    PatRecord screenRecord() const;
    CareLevelRow careLevelFields() const;
    MedInsRow medInsFields() const;
    bool careLevelRowChanged() const { return nsChanged_; }
    bool medInsRowChanged() const { return medChanged_; }

    // 基本情報
    controls::ImText* imTextPatCd = nullptr;
    controls::ImText* imTextPatNm = nullptr;
    controls::ImText* imTextPatKnm = nullptr;
    controls::ControlArray<controls::VbOptionButton> optSex; // 0 男, 1 女
    controls::ImDate* imDatePatBirthday = nullptr;
    controls::VbCheckBox* chkSeireki = nullptr; // 西暦
    controls::ImText* txtZipCode = nullptr;
    controls::ImText* imTextPatAddress = nullptr;
    controls::ImText* imTextPatTel = nullptr;
    controls::VbCheckBox* chkHiddenPat = nullptr;

    // 介護保険
    controls::ImDate* imDateNursStat = nullptr; // start
    controls::ImDate* imDateValidThru = nullptr; // end
    controls::VbCheckBox* chkSinseichuu = nullptr;
    controls::VbComboBox* cboSinseiKubun = nullptr;
    controls::VbComboBox* cboNursStat = nullptr;
    controls::ControlArray<QPushButton> cmdNSHist; // 0 追加, 1 更新, 2 削除
    controls::SpreadGrid* vasNSHist = nullptr;
    controls::ImText* imTextInsrNo = nullptr;
    controls::ImText* imTextInsrNm = nullptr;
    controls::ImText* imTextInsdNo = nullptr;
    controls::ImNumLite* imNumLiteInsRate = nullptr;
    controls::ControlArray<controls::VbOptionButton> optPlanner; // 0 居宅支援, 1 被保険者, 2 予防支援
    QPushButton* cmdPlannerClear = nullptr;
    controls::VbComboBox* cboPlannerNm = nullptr;
    controls::VbComboBox* cboPlannerNo = nullptr; // hidden: the numbers of the names

    // 医療保険
    controls::ImNumLite* imNumLiteKougakuRyouyouhi = nullptr;
    QLabel* txtToolTip = nullptr;
    controls::ControlArray<QPushButton> cmdMedHist; // 0 追加, 1 更新, 2 削除
    controls::ControlArray<controls::VbOptionButton> optInsSelfFlg; // 本人 家族 6歳 高齢一 高齢7
    controls::VbComboBox* cboMedInsRate = nullptr;
    controls::ControlArray<controls::VbOptionButton> optInsType; // 社保 国保 公費単独 後期 退職者
    QPushButton* cmdMedBillInfo = nullptr; // 療養費明細情報(&M)
    controls::ImText* imTextMedInsrNo = nullptr;
    controls::ImText* imTextMedInsrNm = nullptr;
    controls::ImText* imTextMedInsdNo = nullptr;
    controls::ImDate* imDateMedValidThru = nullptr;
    controls::SpreadGrid* vasMedHist = nullptr;

    QPushButton* cmdPubExp = nullptr; // 公費情報登録変更
    controls::ControlArray<QPushButton> cmdJob; // 0 &DB登録, 1 削除 (hidden), 2 閉じる(&C)

signals:
    // Emitted once, when the screen has closed.
    void closedToChooser();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildForm();
    void connectHandlers();
    void ClearPatientForm();
    void ReloadPatient();
    void showPatient(const PatRecord& r);
    void focusPatField(PatField field);
    [[nodiscard]] bool SavePatientInTransaction(PatRecord r);
    [[nodiscard]] bool EnsurePatientSaved();
    // Before a sub-screen of a stored patient: refuses when none is loaded;
    // a changed patient is saved after the question (first line given,
    // "登録して良いですか？" added); evenUnchanged saves an unchanged one too.
    // The sub-screen is then given the patient of the fields.
    [[nodiscard]] bool SaveBeforeSubScreen(const QString& question, bool withPubExpCheck, bool evenUnchanged);
    [[nodiscard]] bool Register();
    void DeletePatient();
    void Close();
    void markPatientChanged();

    void LoadPlannerList(bool allKinds);
    void SelectPlannerByNo(const QString& no);
    void clearPlanner();
    void optPlanner_Click(int index);

    void LoadCareLevelRows();
    bool ShowCareLevelRow(int row);
    void MarkCareLevelRowChanged(bool changed);
    [[nodiscard]] bool SaveCareLevelRow(bool isAdd);
    [[nodiscard]] bool DeleteCareLevelRow();
    void cboSinseiKubun_Click();
    void cmdNSHist_Click(int index);

    void LoadMedInsRows();
    bool ShowMedInsRow(int row);
    void MarkMedInsRowChanged(bool changed);
    // The checks of the row before anything is stored; the open-ended rows
    // the user agrees to close go into closings, closed by the save.
    bool CheckMedInsRow(bool isAdd, QList<MedInsClosing>& closings);
    [[nodiscard]] bool SaveMedInsRow(bool isAdd);
    [[nodiscard]] bool DeleteMedInsRow();
    void medInsKindChosen(bool isType);
    void cmdMedHist_Click(int index);

    void lookUpInsurer(controls::ImText* number, controls::ImText* name);
    // After a save that another PC's change refused: the question, and on
    // Yes the stored patient read again. Always false (nothing was saved).
    bool refusedSave(db::StampCheck check);
    // Runs work on the connection held for the running load, else on a
    // connection of its own (RunOnMainDatabase).
    bool onDatabase(const std::function<bool(dao::Database&)>& work);
    // Asks before the selected row of a history ("要介護認定履歴") is removed
    // and removes it; false when none is selected, on No and on an error.
    [[nodiscard]] bool deleteHistoryRow(
        qint32 selectedId, const QString& history, const std::function<void(dao::Database&)>& remove);
    // Holds one connection while a patient is loaded; the outermost holder
    // closes it.
    class HeldDatabase {
    public:
        explicit HeldDatabase(frmPatMaster& screen);
        ~HeldDatabase();
        HeldDatabase(const HeldDatabase&) = delete;
        HeldDatabase& operator=(const HeldDatabase&) = delete;

    private:
        frmPatMaster& screen_;
        bool owner_ = false;
    };

    qint32 patId_ = -1;
    bool firstBoot_ = false;
    bool patInfoLoaded_ = false;
    bool loaded_ = false; // a stored patient is loaded (or was saved here)
    // The stored row as loaded or last written here: a save writes only
    // while the row is still so (no row for a new patient).
    db::RowStamp stamp_;
    bool patChanged_ = false;
    bool nsChanged_ = false;
    bool medChanged_ = false;
    bool loadingRow_ = false; // a row is being put into the fields
    bool loadingPatient_ = false; // the patient is being put into the fields
    bool fillingPlanners_ = false; // the planner lists are being filled
    qint32 selNsId_ = -1;
    qint32 selMedId_ = -1;
    // The share the shown medical row put into its box; none when no row is
    // shown.
    std::optional<QString> loadedMedInsRate_;
    bool closedSignalled_ = false;
    MedStatementInfo stmt_;
    dao::DatabasePtr heldDb_;
};

} // namespace tvn::masters
