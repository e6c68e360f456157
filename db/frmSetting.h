#pragma once

#include "db/SettingValues.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace tvn::db {

// The settings and maintenance screen "設定変更・メンテナンス": the database
// file, the print options and the update check; backup, restore, repair of
// a database file and the import of the earlier version's data. Applying
// writes the settings file and runs the start-up sequence again.
//
// Opened modelessly from the other menu and modally by the database error
// box. The screen is deleted when it closes.
class frmSetting : public QDialog {
    Q_OBJECT
public:
    // What the screen reaches above the database layer; the program installs
    // them at start.
    struct Hooks {
        std::function<void()> startUp; // the start-up sequence (StartUpApp)
        std::function<QWidget*()> mainMenu; // frmMainMenu
        std::function<QWidget*()> otherMenu; // frmOtherMenu (loaded when needed)
        std::function<bool()> importAvailable; // whether the import screen exists
        std::function<void(QWidget* owner)> openImport; // shows it modally
    };
    static void setHooks(Hooks hooks);
    static const Hooks& hooks();

    explicit frmSetting(QWidget* parent = nullptr);

    // The window shown again when this one closes.
    void setRetForm(QWidget* form) { retForm_ = form; }
    QWidget* RetForm() const { return retForm_; }

    // The update-check mode the box and the list show.
    void setUpdateCheckMode(int mode);
    int UpdateCheckMode() const;

    // Checks the path (asking when no file is there) and writes every
    // setting of the screen. False when the user declined or a write failed.
    [[nodiscard]] bool RegDBFileName(const QString& path);

    bool changed() const { return changed_; }
    bool dbChanged() const { return dbChanged_; }

    controls::ImText* imTextDBFile = nullptr;
    QPushButton* cmdSelFile = nullptr;
    controls::ControlArray<QPushButton> cmdBackUp; // 0 backup, 1 restore
    QPushButton* cmdRepair = nullptr;
    controls::VbCheckBox* chkPrintFormID = nullptr;
    controls::VbCheckBox* chkPrintPvdNmOnMedBill = nullptr;
    controls::VbCheckBox* chkPrintKasan = nullptr;
    QLabel* lblSvcUseListLineType = nullptr;
    controls::VbComboBox* cboSvcUseListLineType = nullptr;
    controls::VbCheckBox* chkPrintFurikomisakiwaku = nullptr;
    QGroupBox* fraMedBill = nullptr; // "訪問看護療養費明細書"
    controls::VbCheckBox* chkKouhiKingakuHyouji = nullptr;
    controls::VbCheckBox* chkMeisaishoShahoWariai = nullptr;
    QGroupBox* fraUpdate = nullptr; // "自動更新"
    controls::VbCheckBox* chkUpdateCheck = nullptr;
    controls::VbComboBox* cbxUpdate = nullptr;
    QGroupBox* fraMedIns = nullptr; // "医療保険", hidden
    controls::ImNumber* imNumLiteCostBase = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 apply, 1 close, 2 OK (hidden), 3 import

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void reject() override;

private:
    void Load();
    void LoadFields();
    void cmdJob_Click(int index);
    void cmdSelFile_Click();
    void cmdRepair_Click();
    void cmdBackUp_Click(int index);
    void chkUpdateCheck_Click();
    void imTextDBFile_Change();
    // The changed flag: "設定(&A)" and "&OK" are enabled only while it is set.
    void setChanged(bool changed);
    void Apply();
    // The closing steps; false when the screen stays open.
    bool QueryClose();
    SettingValues screenValues() const;

    QPointer<QWidget> retForm_;
    SettingValues loaded_;
    bool dailyFeeEdited_ = false;
    bool changed_ = false;
    bool dbChanged_ = false;
    bool loading_ = false;
};

} // namespace tvn::db
