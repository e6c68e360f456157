#pragma once

#include "platform/controls/ImDate.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"
#include "schedule/PatChooser.h"
#include "schedule/frmSc_Main.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

namespace tvn::schedule {

// A spinner whose steps are handed to the chooser, which sets the year and
// the month together (a month step may change the year).
class ChooserSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit ChooserSpinBox(QWidget* parent = nullptr);
    std::function<void(int)> onStep;
    void stepBy(int steps) override;
};

// The schedule's patient chooser "利用者選択": searches the patients, picks
// one and a month, and opens the schedule screen for them in the mode the
// menu gave. Hidden while the schedule screen is open; shows its menu again
// when it closes. Deleted on closing.
class frmSelectPat4CP : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectPat4CP(QWidget* parent = nullptr);

    void setFormToReturn(QWidget* form) { formToReturn_ = form; }
    // Stores the mode ("CP", "RESULT"), sets the caption and shows the chooser.
    void OpenForm(const QString& Md);

    ChooserYm chosenMonth() const { return ym_; }
    void setChosenMonth(const ChooserYm& ym);
    // The schedule screen opened by the last choice (null once closed).
    frmSc_Main* scheduleScreen() const { return screen_; }

    QLabel* lblEra = nullptr; // the era of the chosen month: 平成, 令和
    ChooserSpinBox* imNumLiteY = nullptr; // era year
    ChooserSpinBox* imNumLiteM = nullptr; // month
    controls::ImText* imTextID = nullptr;
    controls::ImText* imTextFurigana = nullptr;
    controls::ControlArray<controls::ImDate> imDateBirth; // 0, 1
    QCheckBox* chkAll = nullptr;
    QPushButton* cmdSearch = nullptr;
    controls::SpreadGrid* vasList = nullptr;
    QLabel* lblFound = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 選択(&S), 1 閉じる(&C)
    QPushButton* Command1 = nullptr; // "&ALL", hidden

    void cmdSearch_Click();
    // "選択(&S)": the checks, then the schedule screen of the active row.
    // In the batch it confirms and closes that screen and answers how the
    // patient fared.
    BatchOutcome cmdJob0_Click(bool batch = false);
    // "&ALL": every listed patient's month confirmed in turn; a summary at
    // the end names the patients passed over.
    BatchReport Command1_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); } // Esc closes as "閉じる(&C)" does
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMonth();
    void readTypedMonth();
    void headerClicked(int col);

    QString mode_;
    ChooserYm ym_;
    int lastSortColumn_ = -1;
    QPointer<QWidget> formToReturn_;
    QPointer<frmSc_Main> screen_;
};

} // namespace tvn::schedule
