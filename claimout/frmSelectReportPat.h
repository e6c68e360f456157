#pragma once

#include "claimout/CsvRun.h"
#include "claimout/InsdBill.h"
#include "claimout/PMRun.h"
#include "claimout/PrintRun.h"
#include "claimout/ReportStates.h"
#include "medical/MkF10.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tvn::claimout {

// The print and output hub "印刷・修正帳票選択": the month's patients with
// their report states, from which the claim documents are printed (or
// written as CSV) and the claim data of a patient's month reviewed. One
// shared instance; the menus set CSVMode, ReportType and FormToReturn and
// show it, and it shows FormToReturn again when it closes.
class frmSelectReportPat : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectReportPat(QWidget* parent = nullptr);
    ~frmSelectReportPat() override;

    // The shared instance, made when missing (deleted when it closes).
    static frmSelectReportPat* instance();

    int ReportType() const { return reportType_; }
    void setReportType(int reportType);
    bool CSVMode() const { return csvMode_; }
    void setCSVMode(bool csvMode);
    void setFormToReturn(QWidget* form) { formToReturn_ = form; }

    // The month of the era boxes (first day); nullopt when they hold none.
    std::optional<QDate> chosenMonth() const;
    void setChosenMonth(const QDate& month);

    void cmdSearch_Click();
    // With no row marked: asks whether to take every row (Yes marks them all).
    bool markAllWhenNoneMarked(const QString& question, const QString& title);
    void cmdJob_Click(int index);
    // The print run of the marked rows.
    void LockForPrint();
    // The CSV run of the marked rows (CS&V作成).
    bool RunCSVOutput();
    // The right click on a cell of the list, and the entries of its menu.
    void vasList_RightClick(int col, int row);
    void mnuVASRClickHist_Click(int index);

    // The statement work-table builder the print run calls, and the claim
    // chooser that 確認・修正 opens (claims::OpenClaimChooser).
    NibBuilder nibBuilder;
    std::function<bool(QWidget*, qint32, const QDate&, const QString&)> openClaimChooser;
    // The invoice totals the claim CSV's summary lines are written from.
    InvoiceTotalsSource invoiceTotals;
    // The options dialog of the patient bills (frmInsdBill::Ask).
    std::function<InsdBillOptions(QWidget*)> askInsdBillOptions;

    // Controls, named as the screen's design names them.
    QGroupBox* frame1 = nullptr;
    QComboBox* cboEra = nullptr; // the era of the year box: 平成, 令和
    controls::ControlArray<controls::ImNumLite> imNumLiteYM; // 0 era year, 1 month
    QLabel* Label1 = nullptr;
    QCheckBox* chkNotYet = nullptr;
    controls::ImText* imTextPatCd = nullptr;
    controls::ImText* imTextFurigana = nullptr;
    controls::ImText* imTextInsrNo = nullptr;
    QComboBox* cboInsr = nullptr;
    controls::ImText* imTextInsdNo = nullptr;
    QPushButton* cmdSearch = nullptr;
    QFrame* imContainer3DCautionForPM = nullptr;
    QLabel* lblCautionForPM = nullptr;
    controls::SpreadGrid* vasList = nullptr;
    controls::ControlArray<QPushButton>
        cmdJob; // 0 CSV, 1 閉じる, 2 hidden, 3 印刷, 4 全員, 5 確認・修正, 6 hidden
    QLabel* lblRptType = nullptr;
    QComboBox* cboRptType = nullptr;
    QLabel* lblBillDate = nullptr;
    controls::ImDate* imDateBillDate = nullptr;
    QCheckBox* chkDivideRyoushuushoSeikyuusho = nullptr;
    QComboBox* cmbHidukeMode = nullptr;
    QTimer* timBlink = nullptr;
    QMenu* mnuVASRClick = nullptr;
    controls::ControlArray<QAction> mnuVASRClickHist; // 0..3
    QAction* mnuVASRClickCancel = nullptr;

    // Columns of vasList.
    enum Col {
        kColPatId = 1,
        kColState = 2,
        kColMark = 3,
        kColPatCd = 4,
        kColInsdNo = 5,
        kColPatNm = 6,
        kColPatKnm = 7,
        kColInsrNm = 8,
        kColYm = 9,
        kColKubun = 10,
        kColMonth = 11, // the month as yyyymmdd (hidden)
        kColCount = 11
    };
    int selTopRow() const { return std::min(selTopRow_, selBottomRow_); }
    int selBottomRow() const { return std::max(selTopRow_, selBottomRow_); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillRptTypes();
    void fillInsurers();
    void fillHidukeMode();
    void showMonth(const QDate& month);
    void monthStepRequested(int direction);
    void yearStepRequested(int direction);
    void updateButtons(bool rows);
    void headerClicked(int col);
    void recordSelection();
    void timBlink_Timer();
    QDate rowMonth(int row) const;
    QList<int> markedRows() const;
    void markAll();
    bool clearQueue();
    // The statement pages in the preview: false when their run failed
    // (told), so that nothing counts as printed.
    bool showStatements(QString& overflowMessage);
    // Shows the invoice pages of the totals rows of keys; false when they
    // could not be laid out or there was none (told).
    bool showInvoices(const QStringList& keys);
    // The marked rows of a print run in the order of their months; kept gets
    // the texts of column 2 of every row, put back when the run is refused.
    QList<PrintRunRow> startRun(QStringList& kept);
    void markRowDone(int row);
    // True when the run built something to print; else tells why (the run's
    // own text, else nothingText) and puts the texts of column 2 back.
    bool runBuilt(const PrintRunResult& run, const QStringList& kept, const QString& nothingText = {},
        const QString& nothingTitle = {});
    // A run whose pages were not shown: its states go back without asking.
    void dropRun(const QList<ReportStatKey>& moved, const QStringList& kept);
    // Tells a fault of putting the run's states back, when there is one.
    static void tellFlagFault(const db::DbFault& fault);
    // The print runs of the report types.
    void printStatementsOrInvoice();
    void printPatientBills();
    void printMedStatements();
    void printMedInvoices();
    void printMedReceipts();
    // The report types no menu offers (frmSelectReportPatHidden.cpp): the
    // benefit-management sheets (32) printed or written as CSV, and the
    // care-management statements (12).
    void printBenefitSheets();
    bool runBenefitSheetCsv();
    void printCareMgmtStatements();
    // The marked rows of a benefit-management run, and what the run tells
    // the list and the progress window.
    QList<PMRunRow> benefitRows(const QList<PrintRunRow>& rows) const;
    PMRunHooks benefitHooks(const QString& goOnQuestion);
    // Shows the pages of one kind of medical invoice of keys; false when
    // there were none or they could not be laid out (told).
    bool showMedInvoices(medical::MedInvoiceKind kind, const QStringList& keys);
    void confirmRun(const QList<ReportStatKey>& moved, const QStringList& keptTexts);
    // Settles the run's states (on to their end on commit, else back), asking
    // to retry while they cannot be written; without commit the list's
    // state texts are put back.
    void settleRun(bool commit, const QList<ReportStatKey>& moved, const QStringList& keptTexts);
    void restoreStateTexts(const QStringList& texts);

    int reportType_ = 0;
    bool csvMode_ = false;
    ReportTypeSettings settings_;
    int selTopRow_ = 0;
    int selBottomRow_ = 0;
    int sortCol_ = -1;
    int blinkCount_ = 0;
    QPointer<QWidget> formToReturn_;
};

} // namespace tvn::claimout
