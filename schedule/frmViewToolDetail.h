#pragma once

#include "schedule/ToolRentalPanel.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace tvn::schedule {

// A read-only list of tool lines (the frame's ToolList, the view's
// ViewToolList): one row per line, the name and the three texts in columns.
QTreeWidget* makeToolLines(const QString& name, const QStringList& headers, QWidget* parent);
// Shows rows, rebuilding the list only when it shows other lines (a click
// on a line keeps its item).
void showToolLines(QTreeWidget* list, const QList<ToolRow>& rows);

// "用具の詳細": a read-only copy of the rented tools' lines, opened by "表示"
// of the 福祉用具貸与 frame; "閉じる" closes it. Centred when shown.
class frmViewToolDetail : public QDialog {
    Q_OBJECT
public:
    frmViewToolDetail(const QList<ToolRow>& rows, QWidget* parent = nullptr);

    QTreeWidget* ViewToolList = nullptr; // 用具種類, 単位数, 特別地域加算単位数, レセプト摘要欄記載内容
    QPushButton* CancellPointDetail = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace tvn::schedule
