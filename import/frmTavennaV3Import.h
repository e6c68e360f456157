#pragma once

#include "import/ImportRun.h"
#include "import/MasterImport.h"
#include "import/OldDatabase.h"
#include "import/SourceTables.h"
#include "platform/controls/VbControls.h"
#include "platform/dao/Dao.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace tvn::import {

// The import screen "Tavenna Ver.4 データインポート": takes the offices, the
// insurers, the public-expense kinds and the patients (with their
// histories, plans, results of March 2015, patterns and documents) over
// from a database file of the earlier version into the current database.
// Each button starts a run that connects to both databases anew, lists one
// row per source row with its result, reports in the status bar and closes
// both at its end. Shown modally by the settings screen; deleted when it
// closes.
class frmTavennaV3Import : public QDialog {
    Q_OBJECT
public:
    explicit frmTavennaV3Import(QWidget* parent = nullptr);
    ~frmTavennaV3Import() override;

    // Connects both databases; false, with the reason shown to the user,
    // when either cannot be opened.
    bool OpenImportDBs();
    void CloseImportDBs();
    // Empties the list and sets the columns of the mode: 0 offices, 1
    // insurers and public-expense kinds, 2 patients.
    void SetupResultList(int mode);
    // The runs; true when the run reached its end.
    bool ImportPvdMaster();
    bool ImportInsrMaster();
    bool ImportPubExpMaster();
    bool ImportPatients();

    QLabel* Label1 = nullptr;
    QLineEdit* txtDir = nullptr;
    QPushButton* cmdDir = nullptr;
    controls::ControlArray<QPushButton> cmdImport; // 0 offices, 1 insurers, 3 public expense, 2 patients
    controls::VbCheckBox* chkSijishoOnly = nullptr; // "指示書履歴を取り込みなおす"
    controls::ControlArray<QPushButton> cmdJob; // 0 閉じる
    QTreeWidget* ListView1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ScreenImportList;
    void cmdDir_Click();
    void cmdImport_Click(int index);
    void SetPatImportTooltip();
    // Shows how a run ended and closes both databases.
    bool endRun(const RunEnd& end, const QString& doneMessage);
    // Asks the question about the source that question gives ("" when it
    // has nothing to ask), Cancel the default; false (both databases
    // closed) when the user cancels or the source or the current database
    // could not be read (told).
    bool goOnDespite(const std::function<QString(OldDatabase&, dao::Database&)>& question);
    // Before a master run: goOnDespite the question about the run's table
    // when its columns look renamed or are of another type.
    bool goOnDespiteMismatchedColumns(Master run);
    // Lets the window repaint during a run, at most every 100 ms, without
    // taking the user's input.
    void keepAlive(bool now = false);

    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    std::unique_ptr<ImportList> list_;
    std::unique_ptr<OldDatabase> source_;
    dao::DatabasePtr current_;
    bool loaded_ = false;
    QElapsedTimer sinceRepaint_;
};

// Shows the import screen modally over owner (the settings screen) and
// returns when it has closed.
void ShowImportScreen(QWidget* owner);

// Test seam: opens the source file in place of the Jet reader (a source in
// the tests' own form, or one whose reading fails). Reset before each test.
void setSourceOpenerForTests(std::function<std::unique_ptr<OldDatabase>(const QString&)> opener);

} // namespace tvn::import
