#pragma once

#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace tvn::masters {

// The office list "事業所一覧": lists the offices of m_pvd, narrowed by
// number or station code and by a part of the name, and opens the office
// master for a new support office, the chosen office or the own office.
// Modeless; shows its opener again when it closes. Deleted on closing.
class frmPvdList : public QDialog {
    Q_OBJECT
public:
    explicit frmPvdList(QWidget* parent = nullptr);

    void setFormToReturn(QWidget* form) { formToReturn_ = form; }

    // Fills the list with the offices the two search fields name.
    void LoadPvdList();
    // The office number of a list row (from 1); "" when there is none.
    QString GetPvdNoOfRow(int row) const;

    controls::ImText* imText1 = nullptr; // office number or station code
    controls::ImText* imText2 = nullptr; // part of the name
    controls::SpreadGrid* vasList = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 0 支援事業所, 1 編集, 2 閉じる, 3 検索, 4 自事業所

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); } // Esc closes as "閉じる(&C)" does

private:
    void cmdJob_Click(int index);
    // Opens the office master with the opener's values; then lists again.
    void openMaster(int selfFlag, const QString& pvdNo);

    QPointer<QWidget> formToReturn_;
};

} // namespace tvn::masters
