#pragma once

#include "import/OldDatabase.h"
#include "import/PatientMapping.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"
#include "platform/dao/Dao.h"

#include <QDialog>
#include <QPushButton>
#include <optional>

namespace tvn::import {

// The patient mapping dialog "帳票データ取り込み (訪問看護計画書等)": lists
// the earlier version's patients, each ticked, with the current patient it
// goes to ("【新規追加】" for a new patient; in the re-import mode any
// current patient, preselected where the labels are the same). A re-import
// from a source without the instruction history offers only 【新規追加】,
// and a patient already here starts unticked (StartsTicked). 取込実行
// makes the list of chosen patients, after a warning where the run will
// clear or overwrite data. When the patients of either database cannot be
// read, it says so and closes without a list. Writes nothing. The patient run shows it
// modally and reads PatListToImport afterwards.
class frmTavennaV3ImportReports : public QDialog {
    Q_OBJECT
public:
    explicit frmTavennaV3ImportReports(QWidget* parent = nullptr);

    // The two databases and the mode, before the dialog is shown. Neither
    // database is owned.
    void SetDBs(OldDatabase* aDBOld, dao::Database* aDBNew, bool aImportWholeInfoMode);
    // The chosen patients in the grid's order; nullopt until 取込実行 ran.
    const std::optional<QList<clsImportPatInfo>>& PatListToImport() const { return list_; }
    // Whether the patients of either database could not be read: the
    // dialog then told it and closed without a list.
    bool LoadFailed() const { return !loadFault_.isEmpty(); }

    controls::SpreadGrid* vaSpread1 = nullptr;
    // 0 全選択, 1 全クリア, 2 取込実行, 3 閉じる
    controls::ControlArray<QPushButton> cmdJob;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void LoadGrid();
    void cmdJob_Click(int index);
    void ImportNow();

    OldDatabase* old_ = nullptr;
    dao::Database* current_ = nullptr;
    bool whole_ = true;
    bool loaded_ = false;
    bool patientsPresent_ = false;
    QString loadFault_; // what is told when the patients could not be read
    QList<PatientEntry> sources_;
    QList<PatientEntry> targets_;
    std::optional<QList<clsImportPatInfo>> list_;
};

} // namespace tvn::import
