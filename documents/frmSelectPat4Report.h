#pragma once

#include "common/acrA4_Base.h"
#include "documents/DocumentEditorUi.h"
#include "documents/MakeData.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

namespace tvn::documents {

// Whether the editor of a document type has joined the program (the
// menus enable only the buttons of those documents).
bool HasDocumentEditor(int reportType);
// A new editor of the document type; nullptr for a type without one.
std::unique_ptr<DocumentEditor> NewDocumentEditor(int reportType, QWidget* parent);

// The patient chooser of the nursing documents "「…」 作成 利用者選択画面":
// the document month, the own office and the search of the patients; 選択
// prepares the month's document row of the chosen patient and opens the
// document's editor on it; 印刷 prepares a row for every ticked patient and
// shows all their pages in one preview. One shared instance; a menu sets
// ReportType and FormToReturn and shows it, and it shows FormToReturn again
// when it closes.
class frmSelectPat4Report : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectPat4Report(QWidget* parent = nullptr);
    ~frmSelectPat4Report() override;

    // The shared instance, made when missing (deleted when it closes).
    static frmSelectPat4Report* instance();

    int ReportType() const { return reportType_; }
    // Sets the document type: the caption, the recipient box (type 1 only)
    // and the offices offered.
    void setReportType(int type);
    void setFormToReturn(QWidget* form) { formToReturn_ = form; }

    // The month of the era and month boxes (first day); nullopt when they
    // hold none.
    std::optional<QDate> chosenMonth() const;
    void setChosenMonth(const QDate& month);

    void cmdSearch_Click();
    void cmdJob_Click(int index);
    // Prepares the month's row of the patient being processed (SelPatID)
    // for the chosen office and month: its key, or -1 (a failure has been
    // shown, with the offer to try again). psychiatric: the report's reload
    // keeps its psychiatric form type (PrepareRequest).
    qint32 MakeData(bool bDontCreateNewOne, int T, const QString& sFormType, bool psychiatric = false);
    // The batch print of the ticked rows into a sink (the preview's
    // container, or a file): the number of documents appended, or -1 when
    // the design of one could not be prepared or its run failed, which ends
    // the batch; *fault then names the patient and says why.
    int printChosenTo(report::PageSink& sink, QString* fault = nullptr);

    // The patient being processed and whether 選択 took a listed row.
    qint32 SelPatID = -1;
    QString SelPatCd;
    QString SelPatNm;
    bool SelDone = false;
    // The recipient that a batch writes into the information documents.
    QString BatchRecipient;

    // Shows the pages of a batch print; by default a preview beside the
    // chooser. Tests replace it.
    std::function<void(acrA4_Base& container)> showPages;

    // Controls, named as the screen's design names them.
    QComboBox* cboEra = nullptr; // the era of the year box
    controls::ControlArray<controls::ImNumLite> imNumLiteYM; // 0 era year, 1 month
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    controls::ControlArray<QComboBox> cmbPvd; // 0 names, 1 (hidden) numbers
    controls::ImText* imTextID = nullptr;
    controls::ImText* imTextFurigana = nullptr;
    controls::ControlArray<controls::ImDate> imDateBirth; // 0 shown, 1 hidden twin
    controls::VbCheckBox* chkSeireki = nullptr;
    controls::VbCheckBox* chkAll = nullptr;
    QLabel* lblJouhouTeikyousaki = nullptr;
    QComboBox* cmbJouhouTeikyousaki = nullptr;
    controls::SpreadGrid* vasList = nullptr;
    QPushButton* cmdSearch = nullptr;
    // 0 選択, 1 閉じる, 2 新規 (hidden), 3 削除 (hidden), 4 印刷, 5 全選択,
    // 6 一括設定 (hidden).
    controls::ControlArray<QPushButton> cmdJob;

    // Columns of vasList.
    enum Col { kColTick = 1, kColPatCd = 2, kColPatNm = 3, kColBirth = 6, kColKey = 10 };

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc closes from the list only.
    void reject() override { }

private:
    void buildControls();
    void subClearSearch();
    bool fncLoadProviders();
    void showMonth(const QDate& month);
    void stepMonth(int box, int direction);
    void headerClicked(int col);
    void subSelect();
    void subOpenEditor(int T, qint32 key);
    void subPrintChosen();
    void subSelectAll();
    // 一括設定 (cmdJob(6), never shown): one recipient for the month's
    // information documents of the ticked patients (of every listed patient
    // when none is ticked, after asking). Each such patient gets a new
    // version of the document with that recipient; the others are passed
    // over. A failure the user does not retry ends the batch and says how
    // many patients were set before it.
    void subSetRecipientBatch();
    // The document of the row key run into sink: its pages, or -1 when its
    // design could not be prepared or its run failed (*fault says why).
    int subAppendDocument(int T, qint32 key, report::PageSink& sink, QString* fault);
    // MakeData with its offer to try again: the key, or -1 with the fault
    // when the user gave up (none when no row was due).
    PrepareResult prepareRow(bool bDontCreateNewOne, int T, const QString& sFormType, bool psychiatric);
    // Takes the patient of a list row as the one being processed.
    void takeRow(int row);
    QList<int> tickedRows() const;

    int reportType_ = 0;
    int sortCol_ = -1;
    QDate beforeStep_;
    QPointer<QWidget> formToReturn_;
};

} // namespace tvn::documents
