#pragma once

#include "common/acrA4_Base.h"
#include "medical/MedBillEditor.h"
#include "medical/MedBillForPat.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <functional>

namespace tvn::medical {

// The receipt editor "訪問看護療養費領収書": the receipts of one patient,
// month and office, one page a receipt. The user corrects the fields and
// both line lists and prints; printing stores the shown receipt (with
// "全ページ印刷する(&A)" also the receipts made on the screen) and prints
// the receipts as bill and receipt in one, or as separate bill and receipt.
// A month without receipts offers to make them from the insurance periods.
// Closing keeps nothing that was not printed.
class frmMedBillForPat : public QDialog {
    Q_OBJECT
public:
    explicit frmMedBillForPat(QWidget* parent = nullptr);
    ~frmMedBillForPat() override;

    // Loads the month and shows the editor modally: true after it closed;
    // false without showing it when the patient is missing or the user
    // declined to make receipts.
    static bool OpenForm(QWidget* parent, qint32 PatID, const QDate& YM, const QString& PvdNo);
    // Loads the month onto the screen without showing it (what OpenForm
    // shows): false as OpenForm.
    bool load(qint32 PatID, const QDate& YM, const QString& PvdNo);

    // The hub's batch print of a patient-month's stored receipts into the
    // container; a failure is told here and answers false.
    bool PrintToCanvas(qint32 PatID, const QDate& YM, const QString& PvdNo, tvn::acrA4_Base& arpMain,
        int enmReportType, int aBlankIssueDate);

    // How the printed pages are shown (a modal preview); tests look at them.
    std::function<void(tvn::acrA4_Base&)> showPages;

    clsMedBillForPatHeaderCollection& receipts() { return receipts_; }
    // The receipt of the selected page; null without one.
    MedBillHeaderPtr shownReceipt() const;

    QLineEdit* imBillNo = nullptr;
    QLineEdit* imPatNo = nullptr;
    QLineEdit* imPatNm = nullptr;
    QComboBox* cmbPage = nullptr;
    QLabel* lblPages = nullptr;
    controls::ImDate* imTerm1 = nullptr;
    controls::ImDate* imTerm2 = nullptr;
    controls::ImDate* imIssueDate = nullptr;
    QLineEdit* imFutan = nullptr;
    QLineEdit* imHonnin = nullptr;
    QLineEdit* imKubun = nullptr;
    controls::ImNumber* imJikoFutan = nullptr;
    QCheckBox* chkKubunHenkou = nullptr;
    std::array<QTableWidget*, 2> vasList {};
    std::array<QPushButton*, 2> cmdAdd {};
    std::array<QPushButton*, 2> cmdDel {};
    QTableWidget* vasSvcDays = nullptr;
    QLineEdit* imBikou = nullptr;
    controls::ImNumber* imKingaku11 = nullptr;
    controls::ImNumber* imKingaku12 = nullptr;
    controls::ImNumber* imKingaku22 = nullptr;
    controls::ImNumber* imKingakuKei = nullptr;
    QCheckBox* chkSeikyuushoRyoushuusho = nullptr;
    QCheckBox* chkIssueDateNull = nullptr;
    QCheckBox* chkIssueDateNullRyoushuusho = nullptr;
    QCheckBox* chkAllPage = nullptr;
    std::array<QPushButton*, 3> cmdJob {}; // 印刷(&P), 閉じる(&C), 実績再読込 (hidden)

    // The day's mark cell (1 to 31); null for a day the month does not have.
    QComboBox* dayCell(int day) const;
    // Sets a cell of a line grid as the user would (row and column from 1).
    void editCell(int grid, int row, int column, const QString& text);

    void cmdPrint_Click();
    void cmdReload_Click();

private:
    void buildUi();
    bool setupBasicInfo(qint32 patId);
    void fillPageList();
    void showHeader(const MedBillHeaderPtr& r);
    void showDetails(const MedBillHeaderPtr& r);
    void showAmounts();
    void cmbPage_Click();
    void cellChanged(int grid, int row, int column);
    void addRow(int grid);
    void deleteRow(int grid);
    void rebuildList(int grid);
    void storeScreenToHeader(clsMedBillForPatHeader& r);
    MedBillRowTexts rowTexts(int grid, int row) const;
    void setRowTexts(int grid, int row, const MedBillRowTexts& texts);
    void printReceipts(const QList<qint32>& mbids);
    void kubunHenkouChanged();
    void recalc(int list);
    QString svcDaysFromGrid(const QString& kept) const;

    qint32 patId_ = 0;
    QDate ym_;
    QString pvdNo_;
    clsMedBillForPatHeaderCollection receipts_;
    bool loading_ = false;
    bool filling_ = false; // the screen fills cells and fields itself
};

} // namespace tvn::medical
