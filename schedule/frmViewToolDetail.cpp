/*
 * Shows tool lines in a flat four-column tree, either inside another frame or in the dialog
 * defined here. makeToolLines builds the empty list and showToolLines fills it, so the dialog
 * calls them in that order and then fits the columns to the text. The dialog fills its list once,
 * in the constructor, and does not follow later changes of the rows.
 */
#include "schedule/frmViewToolDetail.h"

#include "common/WindowUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tvn::schedule {

QTreeWidget* makeToolLines(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    // Without indentation or branch marks the tree looks like a plain table.
    list->setIndentation(0);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The remark fills what the other columns leave, without a scroll bar
    // (a stretched column keeps at least the default size it was made with).
    list->header()->setDefaultSectionSize(48);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsClickable(false);
    list->setHeaderLabels(headers);
    return list;
}

// The lines on display are read back from the items and compared with rows, so no separate copy is
// needed. Equal lists return early, which keeps the items and with them the selection; clear()
// would delete both. The column order here must match the order used to create the items below.
void showToolLines(QTreeWidget* list, const QList<ToolRow>& rows)
{
    QList<ToolRow> shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = list->topLevelItem(i);
        shown << ToolRow { line->text(0), line->text(1), line->text(2), line->text(3) };
    }
    if (shown == rows)
        return;
    list->clear();
    QList<QTreeWidgetItem*> lines;
    for (const ToolRow& r : rows)
        lines << new QTreeWidgetItem(QStringList { r.name, r.units, r.spUnits, r.remark });
    list->addTopLevelItems(lines);
}

frmViewToolDetail::frmViewToolDetail(const QList<ToolRow>& rows, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmViewToolDetail"));
    setWindowTitle(QStringLiteral("用具の詳細"));
    ViewToolList = makeToolLines(QStringLiteral("ViewToolList"), kToolViewColumns, this);
    showToolLines(ViewToolList, rows);
    // Each column as wide as its widest text, with a gap before the next.
    for (int c = 0; c < 3; ++c) {
        ViewToolList->resizeColumnToContents(c);
        ViewToolList->setColumnWidth(c, ViewToolList->columnWidth(c) + 12);
    }

    CancellPointDetail = new QPushButton(QStringLiteral("閉じる"), this);
    CancellPointDetail->setObjectName(QStringLiteral("CancellPointDetail"));
    CancellPointDetail->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancellPointDetail);
    auto* all = new QVBoxLayout(this);
    all->addWidget(ViewToolList, 1);
    all->addLayout(buttons);
    resize(620, 360);
    connect(CancellPointDetail, &QPushButton::clicked, this, &QDialog::close);
}

// Centring waits until the dialog is shown, after the constructor has given it its size.
void frmViewToolDetail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    CenterForm(this);
}

} // namespace tvn::schedule

#include "moc_frmViewToolDetail.cpp"
