#pragma once

#include "platform/controls/FlexGrid.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <optional>

namespace tvn::documents {

// "訪問看護計画書履歴": the patient's earlier care plans, one line per plan
// date (its newest plan), newest first. プレビュー shows a line's plan in the
// older layout; 読み込む hands the line's key to the care plan editor.
class frmKeikakushoRireki : public QDialog {
    Q_OBJECT
public:
    explicit frmKeikakushoRireki(QWidget* parent = nullptr);
    ~frmKeikakushoRireki() override;

    // Lists the patient's plans of tblName (the lines of subTblName print
    // with them) and shows the dialog modally over frmParent: 1 after 読み込む
    // with a line chosen, 0 after 閉じる or closing the window.
    int ShowDialog(QWidget* frmParent, qint32 lPatID, const QString& tblName, const QString& subTblName);
    // The chosen plan's key after 読み込む, else -1.
    qint32 KeyID() const { return chosen_ ? key_ : -1; }
    // The plan date of the line chosen.
    std::optional<QDate> CreateDate() const { return createDate_; }

    // Shows the preview of a plan; by default modal over the editor. Tests
    // replace it.
    std::function<void(report::Report& design, QWidget* owner)> showPreview;

    controls::FlexGrid* vfaHistory = nullptr; // column 0 the key (hidden), 1 the plan date
    QPushButton* cmdPreview = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    // Takes the current line as the choice; false without one.
    bool takeSelection();
    void cmdPreview_Click();

    QWidget* parent_ = nullptr;
    bool chosen_ = false;
    qint32 key_ = -1;
    std::optional<QDate> createDate_;
};

} // namespace tvn::documents
