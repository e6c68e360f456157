#pragma once

#include "masters/PatList.h"
#include "masters/frmPatMaster.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tvn::masters {

// The patient chooser "利用者選択 (利用者情報登録／修正)": searches the
// patients, lists or hides them, opens the patient master for the chosen
// or a new patient, deletes a patient's row and prints the shown list.
// Loaded once and then shown and hidden; every unload shows the window to
// return to (the main menu). The patient master shows it again, searched,
// when it closes.
class frmSelectPat : public QDialog {
    Q_OBJECT
public:
    // The loaded chooser, loaded (with its first search) when there is none.
    static frmSelectPat* instance();
    // The loaded chooser or nullptr.
    static frmSelectPat* loaded();

    // Shows the chooser modally as a picker with an empty list and the
    // patient code pc in the ID field. True when the user picked a patient
    // with "詳細(&S)": pid, pc and pn then hold its number, code and name;
    // otherwise false with pid -1 and pc and pn empty. Shows frm again before
    // it returns.
    static bool GetPatID(QWidget* frm, qint32& pid, QString& pc, QString& pn);

    ~frmSelectPat() override;

    // The window shown whenever the chooser unloads (the main menu).
    void setFormToReturn(QWidget* form) { formToReturn_ = form; }

    void cmdSearch_Click();
    // The patient master opened last, while it is open.
    frmPatMaster* patMaster() const { return master_; }

    controls::ImText* imTextID = nullptr;
    controls::ImText* imTextFurigana = nullptr;
    controls::ControlArray<controls::ImDate> imDateBirth; // 0 western, 1 era
    controls::VbCheckBox* chkAll = nullptr;
    QPushButton* cmdSearch = nullptr;
    controls::SpreadGrid* vasList = nullptr;
    QLabel* lblFound = nullptr;
    QPushButton* OpenCSV = nullptr;
    QPushButton* cmdPrint = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 詳細, 1 閉じる, 2 新規, 3 削除

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc outside the list does not close the chooser.
    void reject() override { }

private:
    explicit frmSelectPat(QWidget* parent = nullptr);
    // Empties the search fields, the list and the pick.
    void prepare();
    void cmdJob_Click(int index);
    void cmdPrint_Click();
    void openDetail();
    void openNew();
    void deleteActive();
    void checkClicked(int col, int row);
    void headerClicked(int col);
    // Opens the patient master and connects its return to this chooser.
    frmPatMaster* newMaster();
    void fillRow(int row, const PatListRow& p);
    void paintRow(int row, bool listed);
    // The patient number of a list row's key column; -1 when it is none.
    qint32 keyOfRow(int row) const;

    QPointer<QWidget> formToReturn_;
    QPointer<frmPatMaster> master_;
    int sortMemory_ = 4;
    bool picking_ = false; // shown by GetPatID
    bool closed_ = false; // closed while shown by GetPatID
    bool picked_ = false;
    qint32 pickedId_ = -1;
    QString pickedCd_;
    QString pickedNm_;
};

} // namespace tvn::masters
