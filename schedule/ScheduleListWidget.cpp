#include "schedule/ScheduleListWidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace tvn::schedule {

namespace {
bool movedFar(const QPoint& from, const QPoint& to)
{
    return (to - from).manhattanLength() >= QApplication::startDragDistance();
}
}

void DragTracker::press(const QPoint& pos)
{
    pressPos_ = pos;
    armed_ = true;
    dragging_ = false;
}

void DragTracker::move(const QPoint& pos, bool copy)
{
    if (!armed_ || dragging_ || !movedFar(pressPos_, pos))
        return;
    dragging_ = true;
    QGuiApplication::setOverrideCursor(copy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
}

bool DragTracker::release(const QPoint& pos)
{
    const bool dropped = armed_ && (dragging_ || movedFar(pressPos_, pos));
    if (dragging_)
        QGuiApplication::restoreOverrideCursor();
    armed_ = false;
    dragging_ = false;
    return dropped;
}

ScheduleListWidget::ScheduleListWidget(Columns columns, QWidget* parent)
    : QTreeWidget(parent)
    , columns_(columns)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(0);
    const int count = columns == Columns::Text ? 1 : columns == Columns::TextStartAndDays ? 3 : 2;
    setColumnCount(count);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionsClickable(false);
    header()->setMinimumSectionSize(10);
    if (columns == Columns::TextStartAndDays) {
        setHeaderLabels({ QString(), QStringLiteral("開始日"), QStringLiteral("期間") });
        header()->resizeSection(1, 96);
        header()->resizeSection(2, 40);
    } else if (columns == Columns::TextAndDays) {
        setHeaderLabels({ QString(), QStringLiteral("期間") });
        header()->resizeSection(1, 40);
    } else if (columns == Columns::TextAndTime) {
        setHeaderLabels({ QString(), QStringLiteral("開始") });
        // Narrow day columns: the time keeps its room, the kind is cut, not elided.
        header()->resizeSection(1, fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 4);
        setTextElideMode(Qt::ElideNone);
    }
}

void ScheduleListWidget::setHeading(const QString& text)
{
    headerItem()->setText(0, text);
}

void ScheduleListWidget::showItems(const QList<ScheduleItem>& items, int marked)
{
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(items.size());
    for (const ScheduleItem& item : items) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, item.text);
        if (columns_ == Columns::TextStartAndDays) {
            row->setText(1, item.sub[kSubPlanDateCd]);
            row->setText(2, item.sub[kSubPlanDays]);
        } else if (columns_ == Columns::TextAndDays) {
            row->setText(1, item.sub[kSubPlanDays]);
        } else if (columns_ == Columns::TextAndTime) {
            row->setText(1, item.sub[kSubStartTime]);
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        row->setToolTip(0,
            item.sub[kSubStartTime].isEmpty()
                ? item.text
                : item.text + u' ' + item.sub[kSubStartTime] + QStringLiteral("～") + item.sub[kSubEndTime]);
        if (columns_ == Columns::TextAndTime)
            row->setToolTip(1, row->toolTip(0));
        rows << row;
    }
    addTopLevelItems(rows);
    if (marked >= 0 && marked < rows.size())
        setCurrentItem(rows[marked]);
    else
        clearSelection();
    setUpdatesEnabled(true);
}

int ScheduleListWidget::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void ScheduleListWidget::mousePressEvent(QMouseEvent* e)
{
    QTreeWidget::mousePressEvent(e);
    if (e->button() == Qt::RightButton)
        emit rightPressed();
    if (e->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (!item)
        return;
    setCurrentItem(item);
    drag_.press(e->position().toPoint());
    emit itemPressed(indexOfTopLevelItem(item), e->modifiers().testFlag(Qt::ControlModifier));
}

void ScheduleListWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!drag_.armed())
        return QTreeWidget::mouseMoveEvent(e);
    if (e->buttons() & Qt::LeftButton)
        drag_.move(e->position().toPoint(), e->modifiers().testFlag(Qt::ControlModifier));
}

void ScheduleListWidget::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeWidget::mouseReleaseEvent(e);
    if (drag_.release(e->position().toPoint()))
        emit dragFinished(viewport()->mapToGlobal(e->position().toPoint()));
}

DragHandleWidget::DragHandleWidget(QWidget* parent)
    : QLabel(parent)
{
    setText(QStringLiteral("⇒"));
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setToolTip(QStringLiteral("選択したサービスをドラッグして配置します"));
    setFixedSize(36, 28);
}

void DragHandleWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    drag_.press(e->position().toPoint());
    emit pressed();
}

void DragHandleWidget::mouseMoveEvent(QMouseEvent* e)
{
    drag_.move(e->position().toPoint(), false);
}

void DragHandleWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (drag_.release(e->position().toPoint()))
        emit dragFinished(mapToGlobal(e->position().toPoint()));
}

} // namespace tvn::schedule
