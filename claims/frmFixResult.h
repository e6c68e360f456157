#pragma once

#include "claims/FixRun.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

namespace tvn::claims {

// A spinner whose steps the screen applies itself, since a step of the
// month may change the year and the era.
class FixMonthSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit FixMonthSpin(QWidget* parent = nullptr);
    std::function<void(int)> onStep;
    void stepBy(int steps) override;
};

// Where the fixing run reports on the screen: the progress box "処理状況",
// and "済" in the rows it fixed.
class FixListProgress : public FixProgress {
public:
    explicit FixListProgress(controls::SpreadGrid* list)
        : list_(list)
    {
    }
    void write(const QString& text) override;
    void fixed(int row) override;

private:
    controls::SpreadGrid* list_;
};

// The fixing screen "実績確定": lists a month's patients from their report
// states, fixes the ticked ones, opens the claim chooser for a row and
// deletes a month's fixed history on a right click in "確定". Modeless;
// deleted on closing, when it shows the menu it came from again.
class frmFixResult : public QDialog {
    Q_OBJECT
public:
    // List columns.
    enum Col {
        ColPatId = 1,
        ColFixed,
        ColTick,
        ColPatCd,
        ColInsdNo,
        ColPatNm,
        ColPatKnm,
        ColInsrNm,
        ColMonth
    };

    explicit frmFixResult(QWidget* parent = nullptr);

    void setFormToReturn(QWidget* form) { formToReturn_ = form; }

    // The month of the filter fields (first day).
    QDate month() const { return month_; }
    void setMonth(const QDate& month);

    QGroupBox* frame1 = nullptr;
    QLabel* lblEra = nullptr; // "対象年月: 平成"
    controls::ControlArray<FixMonthSpin> imNumLiteYM; // 0 era year, 1 month
    QLabel* Label1 = nullptr; // "月度"
    QCheckBox* chkUnfixed = nullptr;
    controls::ImText* imTextInsrNo = nullptr;
    QComboBox* cboInsr = nullptr;
    controls::ImText* imTextPatCd = nullptr;
    controls::ImText* imTextFurigana = nullptr;
    controls::ImText* imTextInsdNo = nullptr;
    QPushButton* cmdSearch = nullptr;
    controls::SpreadGrid* vasList = nullptr;
    // 0 "&DB登録" (hidden), 1 閉じる, 2 実績確定・集計, 3 印刷 (hidden),
    // 4 全員を選択, 5 確認・修正, 6 医療保険 (hidden).
    controls::ControlArray<QPushButton> cmdJob;

    void cmdSearch_Click();
    void EnableJobButtons(bool enabled);
    int CountTickedRows(int col) const;
    void SelectAll();
    void FixTicked();
    // A right click on a cell: deletes the history of the remembered block's
    // rows when it is a cell of "確定".
    void DeleteHistoryAt(int col, int row);
    void OpenChooser(const QString& kind);
    // Fills the statement print work tables with the ticked patients'
    // claims of the filter month and shows what the filling answered.
    void PrintStatements();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMonth();
    void readTypedMonth();
    void headerClicked(int col);
    void rememberBlock();

    QDate month_;
    controls::CellBlock block_;
    int lastSortColumn_ = -1;
    QPointer<QWidget> formToReturn_;
};

} // namespace tvn::claims
