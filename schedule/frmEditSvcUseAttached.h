#pragma once

#include "platform/controls/ImNumber.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"
#include "schedule/SvcUseAnnex.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace tvn::schedule {

// "利用票別表情報入力画面": the annex (別表) of a usage voucher, computed from
// the plan-side service-code lines of the patient's month. Within the limit
// it is registered at once; over it the screen lets the user move units of
// a kind above the limit (column 9 or 10 of the grid) and registers with
// "印刷(&P)".
class frmEditSvcUseAttached : public QDialog {
    Q_OBJECT
public:
    explicit frmEditSvcUseAttached(QWidget* parent = nullptr);

    // Builds the annex of the patient's month for the voucher SvcUseID with
    // the monthly limit PvdLmt1 and the short-stay days PastDays before the
    // month. Within the limit it registers at once and answers whether that
    // worked (with ShowForm, whether the print copies were made too); over
    // it, with ShowForm, it shows the screen modally and answers whether
    // the user registered; without ShowForm false. AWPE takes the benefit
    // rates from the patient's public expenses.
    bool CreateAttachedList(QWidget* owner, qint32 PatID, const QDate& month, const QString& TempFlg,
        qint32 SvcUseID, qint32 PvdLmt1, qint32 PastDays, const QString& RpType, bool ShowForm, bool AWPE);
    bool LimitOver() const { return over_; }

    // The annex as the grid holds it now.
    const std::vector<AnnexRow>& rows() const { return annex_.rows; }

    // "印刷(&P)": registers the annex when it is within the limit.
    [[nodiscard]] bool RegisterAnnex();

    QLabel* lblTitle = nullptr;
    controls::ControlArray<controls::ImNumber> imNumLiteLimit; // 0
    controls::ControlArray<controls::ImNumber> imNumLiteWILmtPts; // 0 units, 1 days
    controls::ControlArray<controls::ImNumber> imNumLiteWOLmtPts; // 0
    controls::ImNumber* imNumLitePastDays = nullptr;
    controls::ImNumber* imNumLitePlanDays = nullptr;
    controls::ImNumber* imNumLiteSumDays = nullptr;
    controls::ControlArray<controls::SpreadGrid> vasList; // 0
    QPlainTextEdit* Text1 = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 印刷(&P), 1 閉じる(&C)

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); } // Esc closes as "閉じる(&C)" does

private:
    // Builds the annex of the patient's month from the stored rows (with the
    // stamp of those rows) and shows it; false after an error (shown).
    bool buildAnnex();
    void fillGrid();
    void showRow(int row);
    void sumTotals();
    void gridEdited(int col, int row, bool editing, bool changeMade);

    SvcUseAnnex annex_;
    AnnexSource source_; // what annex_ was built from
    qint32 patId_ = 0;
    QDate month_;
    QString tempFlg_;
    qint32 svcUseId_ = 0;
    QString rpType_;
    bool showForm_ = false;
    bool withPubExp_ = false;
    bool registered_ = false;
    bool over_ = false;
    QPointer<QWidget> owner_;
};

} // namespace tvn::schedule
