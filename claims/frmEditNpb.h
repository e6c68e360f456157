#pragma once

#include "claims/NpbStatement.h"
#include "platform/controls/VbControls.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tvn::controls {
class ImDate;
class ImNumber;
class SpreadGrid;
}

namespace tvn::claims {

// The long-term-care statement editor "介護給付費情報編集画面": the header,
// the statement lines (給付費明細欄) and the totals (請求額集計欄) of one
// claim form, corrected and saved back. The rules live in NpbStatement; the
// grids show its sheets.
class frmEditNpb : public QWidget {
    Q_OBJECT
public:
    explicit frmEditNpb(QWidget* parent = nullptr);

    // The screen shown again when this one closes.
    void setFormToReturn(QWidget* form) { formToReturn_ = form; }
    // Loads the claim and shows the screen; false (after the reason was
    // shown) when the claim is incomplete or cannot be read.
    bool OpenForm(qint32 patId, const QString& pvdNo, const QDate& ym, const QString& formId);

    bool isChanged() const { return changed_; }
    const NpbStatement* statement() const { return st_ ? &*st_ : nullptr; }

    QLabel* lblYM;
    QLabel* lblPvdNo;
    QLabel* lblPvdNm;
    QLabel* lblInsrNo;
    QLabel* lblInsdNo;
    QLabel* lblPatNm;
    controls::ControlArray<controls::VbOptionButton> optPubExp;
    QLabel* lblPubFNo;
    QLabel* lblPubJNo;
    QLabel* lblPubExpNm;
    controls::ControlArray<controls::VbOptionButton> optPlanner;
    controls::VbComboBox* cboPvdNo;
    controls::VbComboBox* cboPvdNm;
    QWidget* imContainer3DForm1;
    controls::ImDate* imNumLiteSD;
    controls::ImDate* imNumLiteED;
    controls::VbComboBox* cboStopReason;
    QWidget* imContainer3DForm234;
    controls::ImDate* imNumLiteEnterD;
    controls::ImDate* imNumLiteExitD;
    controls::ImNumber* imNumLiteSSDays;
    controls::ControlArray<controls::VbOptionButton> optForm;
    controls::VbCheckBox* chkProtect;
    QPushButton* cmdAddDtl;
    QPushButton* cmdDelDtl;
    controls::SpreadGrid* vasDtl;
    QGroupBox* pctFormOriginal0;
    controls::SpreadGrid* vasSum0;
    controls::ControlArray<QPushButton> cmdJob;

    // The button handlers (the buttons run them).
    void addLine();
    void deleteLine();
    bool save();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void loadHeader();
    void showSlotLabels();
    void applyLock();
    void refreshLines(bool all);
    void refreshSums(bool all);
    void colourRow11();
    void setChanged();
    void collectHeader();

    std::optional<NpbStatement> st_;
    QPointer<QWidget> formToReturn_;
    bool changed_ = false;
    bool loading_ = false;
};

} // namespace tvn::claims
