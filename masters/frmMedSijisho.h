#pragma once

#include "masters/MedSijisho.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tvn::masters {

// The doctor's instruction history "訪問看護指示書・特別指示書履歴設定" of one
// patient: one panel per kind (指示書, 特別指示書, 精神科指示書,
// 精神科特別指示書) with its period editors, buttons and list. Additions and
// deletions are collected in the lists and written on "登録(&S)", or on
// closing when the user answers Yes.
class frmMedSijisho : public QDialog {
    Q_OBJECT
public:
    explicit frmMedSijisho(QWidget* parent = nullptr);

    // Loads the patient's history and shows the editor modally over owner;
    // true when it has been closed.
    static bool OpenForm(qint32 aPatID, QWidget* owner = nullptr);

    // Loads the four lists of the patient; a failure is shown and false.
    bool load(qint32 aPatID);
    bool changed() const { return hist_.changed(); }
    const SijishoHistory& history() const { return hist_; }

    // Index = kind (0 指示書, 1 特別指示書, 2 精神科指示書, 3 精神科特別指示書).
    controls::ControlArray<controls::ImDate> imDateStart;
    controls::ControlArray<controls::ImDate> imDateEnd;
    controls::ControlArray<QPushButton> cmdHistAdd;
    controls::ControlArray<QPushButton> cmdHistUpdate;
    controls::ControlArray<QPushButton> cmdHistDelete;
    controls::ControlArray<controls::SpreadGrid> vasHist;
    controls::ControlArray<QLabel> lblExplain;
    // 10 × kind + button: 0..5 and 20..25 "&1".."&6" months; 10, 30 "2週間"; 11, 31 "クリア".
    controls::ControlArray<QPushButton> cmdTerm;
    controls::ControlArray<QPushButton> cmdJob; // 0 登録(&S), 1 閉じる(&C)

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildPanel(int kind, QGridLayout* grid);
    void showList(int kind, int activeIndex);
    void showRowInEditors(int kind, int row);
    void setPanelButtons(int kind);
    void editorChanged(int kind);
    void cmdTerm_Click(int index);
    void cmdHistAdd_Click(int kind);
    void cmdHistUpdate_Click(int kind);
    void cmdHistDelete_Click(int kind);
    bool refused(int kind, SijishoRefusal r);
    [[nodiscard]] bool Save();

    SijishoHistory hist_;
    qint32 patID_ = 0;
    bool loading_ = false;
    bool editorsChanged_[kSijishoKinds] = {};
};

} // namespace tvn::masters
