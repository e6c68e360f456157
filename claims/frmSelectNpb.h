#pragma once

#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace tvn::claims {

// The claim chooser "帳票(様式)・事業所選択": lists the statements built for a
// patient's month and opens their editors. One instance; modeless; shows
// the screen it was opened from again when it closes.
class frmSelectNpb : public QDialog {
    Q_OBJECT
public:
    enum Col { ColPatId = 1, ColMonth, ColPvdNo, ColPvdNm, ColForm, ColId };

    // Lists the month's statements and shows the chooser: true. False when
    // there is nothing to show (the reason has been said; frm is shown
    // again).
    static bool OpenForm(QWidget* frm, qint32 PatID, const QDate& YM, const QString& formType);
    // The chooser while it is open, else nullptr.
    static frmSelectNpb* current();

    qint32 patId() const { return patId_; }
    const QString& kind() const { return kind_; }

    QLabel* lblPatNm = nullptr;
    controls::SpreadGrid* vasList = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 選択 (default), 1 閉じる (cancel)
    QPushButton* cmdBillForPat = nullptr; // 利用者向け請求書(&B)
    QPushButton* cmdMedBillForPat = nullptr; // 訪問看護療養費領収書(&M)

    // 利用者向け請求書: the bill editor of the active row's office and month.
    // The month of the list row, or nullopt after telling the user to
    // choose a statement.
    std::optional<QDate> selectedMonth(int row);
    void cmdSelect_Click();
    void cmdBillForPat_Click();
    void cmdMedBillForPat_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); }

private:
    explicit frmSelectNpb(QWidget* opener);
    bool load(const QDate& month);

    QPointer<QWidget> opener_;
    qint32 patId_ = 0;
    QString kind_;
};

} // namespace tvn::claims
