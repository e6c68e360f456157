#pragma once

#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/VbControls.h"
#include "schedule/SvcUseDialog.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <vector>

namespace tvn::schedule {

// The voucher dialog "サービス提供票印刷": the header values of one patient's
// voucher for a month (planner, office, manager, dates, care level, limit and
// its period), printed as often as the user likes; a print after a change
// builds the voucher anew. Opened only through ExecPrint.
class frmRPT_SvcUse : public QDialog {
    Q_OBJECT
public:
    // Prepares the voucher of PatID's month YM (its first day) and, with
    // ShowForm, shows the dialog modally over frm; without it builds the
    // voucher silently (ExecSvcUseSilent). TempFlg picks the schedule rows
    // (empty: the confirmed ones; in plan mode "!" or a pattern letter);
    // Sc_Main_WndCls "RESULT" prints the provision voucher of the results.
    // Result: the voucher id found or built (in results mode the last one
    // built, which is deleted again with every other one the dialog built),
    // 0 when none was built or after an error, or a problem code (-1, -3,
    // -4; see GetProblemString).
    static qint32 ExecPrint(QWidget* frm, qint32 PatID, const QDate& YM, const QString& TempFlg,
        const QString& Sc_Main_WndCls, bool ShowForm, bool ForceCreateNew);

    QLabel* lblTitle = nullptr;
    QLabel* Label3 = nullptr;
    controls::ControlArray<controls::VbOptionButton> optPlanner;
    controls::VbComboBox* cboPvdNo = nullptr;
    controls::VbComboBox* cboPvdNm = nullptr;
    controls::VbComboBox* cboManNm = nullptr;
    controls::ImDate* imDateCreate = nullptr;
    controls::ImDate* imDateReported = nullptr;
    QLabel* Label4 = nullptr;
    controls::VbComboBox* cboNursStat = nullptr;
    QLineEdit* txtNursStat = nullptr;
    controls::VbComboBox* cboNursStatNew = nullptr;
    QLineEdit* txtNursStatNew = nullptr;
    controls::ImNumber* imNumLiteLimit1 = nullptr;
    // The era each year of the limit period is read in, shown before its
    // year field: the era of the period's date, or of the voucher month.
    controls::VbComboBox* cboEraS = nullptr;
    controls::ImNumber* imNumLiteLimit1YS = nullptr;
    controls::ImNumber* imNumLiteLimit1MS = nullptr;
    controls::VbComboBox* cboEraE = nullptr;
    controls::ImNumber* imNumLiteLimit1YE = nullptr;
    controls::ImNumber* imNumLiteLimit1ME = nullptr;
    controls::ImNumber* imNumLitePastDays = nullptr; // hidden
    controls::VbCheckBox* chkKohi = nullptr; // hidden
    QGroupBox* fraRptType = nullptr; // hidden
    controls::ControlArray<controls::VbOptionButton> optRptType; // 0 利用票 (hidden), 1 提供票
    QGroupBox* fraRpt = nullptr; // hidden
    controls::ControlArray<controls::VbOptionButton> optRpt; // 0 利用票・別表, 1 利用票, 2 別表
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;

    const SvcUseForm& form() const { return form_; }
    // A control was changed since the last build.
    bool changed() const { return changed_; }
    qint32 builtId() const { return builtId_; }

    void cmdPrint_Click();

private:
    explicit frmRPT_SvcUse(QWidget* owner);

    void showForm(); // every control from form_, raising no handler
    void readFields(); // the dates and numbers typed into form_
    void setupMode(); // step 6 and 7 of the call
    void markChanged();
    // A user's change: the typed fields read, change made on form_, the
    // controls shown again, the dialog marked changed.
    void applyChange(const std::function<void()>& change);
    void optPlanner_Click(int index);
    void cboPvdNo_Click(int index);
    void cboNursStat_Click();
    void optRptType_Click(int index);

    SvcUseForm form_;
    QString tempFlg_;
    bool changed_ = false;
    bool showing_ = false;
    qint32 builtId_ = 0;
    std::vector<qint32> builtIds_;
};

} // namespace tvn::schedule
