/*
 * Shows schedule items as rows of a tree widget and reports presses and drags on them by signals.
 * Rows can stand in plain order or, after setHourRows, be placed by start time: showItems sorts
 * them, layOutHourRows works out heights and offsets, and the delegate, visualRect and indexAt all
 * read those two arrays, so drawing and hit testing agree. Drags are tracked by hand in
 * DragTracker, which the list and the drag handle share. Signals carry an item's index in the list
 * given to showItems, not its row on screen.
 */
#include "schedule/ScheduleListWidget.h"

#include "schedule/ScheduleCalendar.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace tvn::schedule {

namespace {
bool movedFar(const QPoint& from, const QPoint& to)
{
    // Uses the desktop's own drag threshold, so a slightly shaky click is not taken for a drag.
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
    // Once dragging_ is set, further moves return here. Override cursors stack in Qt, so setting
    // one per move would leave some behind after the single restore in release. It also means the
    // cursor keeps the copy or move shape it had when the drag began.
    if (!armed_ || dragging_ || !movedFar(pressPos_, pos))
        return;
    dragging_ = true;
    QGuiApplication::setOverrideCursor(copy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
}

bool DragTracker::release(const QPoint& pos)
{
    // The distance is tested again because the button can come up before a move event was seen. A
    // drag under way counts as dropped even if the pointer came back to where it started.
    const bool dropped = armed_ && (dragging_ || movedFar(pressPos_, pos));
    // Restored only when move set it; a plain click must not pop a cursor that belongs to someone
    // else.
    if (dragging_)
        QGuiApplication::restoreOverrideCursor();
    armed_ = false;
    dragging_ = false;
    return dropped;
}

namespace {
// What a row keeps of its item: its index in the items shown, and its start time.
constexpr int kItemIndexRole = Qt::UserRole;
constexpr int kStartTimeRole = Qt::UserRole + 1;
}

// On an hour layout: each row as high as the list gives it, its item drawn
// in the box at the row's start time.
class HourRowDelegate : public QStyledItemDelegate {
public:
    explicit HourRowDelegate(ScheduleListWidget* list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A row that has no layout yet keeps the default height, for example while rows are being
        // added.
        if (index.row() < list_->rowHeights_.size())
            size.setHeight(list_->rowHeights_[index.row()]);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem box = option;
        // The row reaches down to the next item, but only one line of it is drawn, at the offset
        // of the start time. The rest stays empty.
        if (index.row() < list_->boxOffsets_.size())
            box.rect = QRect(option.rect.left(), option.rect.top() + list_->boxOffsets_[index.row()],
                option.rect.width(), list_->lineHeight());
        QStyledItemDelegate::paint(painter, box, index);
    }

private:
    ScheduleListWidget* list_;
};

ScheduleListWidget::ScheduleListWidget(Columns columns, QWidget* parent)
    : QTreeWidget(parent)
    , columns_(columns)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(0);
    // TextAndDays and TextAndTime share the last case with two columns.
    const int count = columns == Columns::Text ? 1 : columns == Columns::TextStartAndDays ? 3 : 2;
    setColumnCount(count);
    header()->setStretchLastSection(false);
    // The text column takes what the fixed columns leave over.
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

void ScheduleListWidget::setHourRows(int firstHour, int hourCount)
{
    firstHour_ = firstHour;
    hourCount_ = std::max(hourCount, 0);
    // With uniform heights the tree would use one row's height for all rows, which hour rows
    // cannot have.
    setUniformRowHeights(hourCount_ == 0);
    // setItemDelegate takes no ownership, so the delegate gets the list as its parent and is
    // deleted with it.
    setItemDelegate(hourCount_ > 0 ? new HourRowDelegate(this) : new QStyledItemDelegate(this));
    // The text is cut at the list's edge rather than scrolled.
    setHorizontalScrollBarPolicy(hourCount_ > 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // No viewport has this height, so the layout that follows cannot be skipped as already done.
    laidOutHeight_ = -1;
    layOutHourRows();
}

int ScheduleListWidget::lineHeight() const
{
    return fontMetrics().height() + 4;
}

int ScheduleListWidget::itemIndexOf(const QTreeWidgetItem* row) const
{
    return row ? row->data(0, kItemIndexRole).toInt() : -1;
}

void ScheduleListWidget::layOutHourRows()
{
    const int count = topLevelItemCount();
    QStringList starts;
    for (int r = 0; r < count; ++r)
        starts << topLevelItem(r)->data(0, kStartTimeRole).toString();
    // Laying the rows out may change the list's scroll bars and so its
    // height, without a resize event while one is handled: once more then.
    if (hourCount_ == 0) {
        // Empty arrays are the sign of a plain list: the bounds tests in the delegate, visualRect
        // and indexAt then fall through to the standard behaviour.
        rowHeights_.clear();
        boxOffsets_.clear();
        return;
    }
    // The loop ends once a layout leaves the height as it found it. The limit of three stops a
    // list whose scroll bar comes and goes with each layout. If the height is already the one laid
    // out, as when only the width changed, nothing is computed again.
    for (int pass = 0; pass < 3 && laidOutHeight_ != viewport()->height(); ++pass) {
        rowHeights_.clear();
        boxOffsets_.clear();
        laidOutHeight_ = viewport()->height();
        // The rows stand in drawing order already: their layout keeps it.
        const WeekListLayout layout
            = LayOutWeekList(starts, firstHour_, hourCount_, laidOutHeight_, lineHeight());
        for (int r = 0; r < count; ++r) {
            // Tree rows follow each other without gaps, so each takes the space down to the next
            // item, and the first also the space above itself. With tops 20, 50, 90 and a line of
            // 18, the heights are 50, 40, 18 and the offsets 20, 0, 0.
            const int rowTop = r == 0 ? 0 : layout.tops[r];
            const int next = r + 1 < count ? layout.tops[r + 1] : layout.tops[r] + lineHeight();
            rowHeights_ << next - rowTop;
            boxOffsets_ << layout.tops[r] - rowTop;
        }
        // Makes the view ask the delegate for the new heights, which is also what may change the
        // scroll bars and call for another pass.
        doItemsLayout();
    }
    viewport()->update();
}

void ScheduleListWidget::showItems(const QList<ScheduleItem>& items, int marked)
{
    setUpdatesEnabled(false);
    clear();
    QList<int> order;
    if (hourCount_ > 0) {
        QStringList starts;
        for (const ScheduleItem& item : items)
            starts << item.sub[kSubStartTime];
        // Only the order is used here, so the heights are given as 0; the real positions follow in
        // layOutHourRows once the rows exist.
        order = LayOutWeekList(starts, firstHour_, hourCount_, 0, 0).order;
    } else {
        for (int i = 0; i < items.size(); ++i)
            order << i;
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(items.size());
    QTreeWidgetItem* markedRow = nullptr;
    for (int index : order) {
        const ScheduleItem& item = items[index];
        auto* row = new QTreeWidgetItem;
        // Rows may stand in another order than the items, so each one remembers its item's index.
        // Callers use that index to edit the right entry.
        row->setData(0, kItemIndexRole, index);
        row->setData(0, kStartTimeRole, item.sub[kSubStartTime]);
        // marked is an index of items too, not a row; one that matches no item leaves nothing
        // selected.
        if (index == marked)
            markedRow = row;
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
    // The height may be unchanged while the rows are new. Without this reset the layout would be
    // skipped and the old offsets used for other items.
    laidOutHeight_ = -1;
    layOutHourRows();
    if (markedRow)
        setCurrentItem(markedRow);
    else
        clearSelection();
    setUpdatesEnabled(true);
}

int ScheduleListWidget::selectedRow() const
{
    // Single selection allows one row at most, so the first is the selected one. The result is the
    // item's index, or -1 for none.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : itemIndexOf(selected.first());
}

QModelIndex ScheduleListWidget::indexAt(const QPoint& point) const
{
    const QModelIndex index = QTreeWidget::indexAt(point);
    // Between the boxes of an hour layout there is no item.
    if (index.isValid() && index.row() < boxOffsets_.size() && !visualRect(index).contains(point))
        return {};
    return index;
}

QRect ScheduleListWidget::visualRect(const QModelIndex& index) const
{
    // The standard rectangle covers the whole row; on an hour layout it is cut down to the drawn
    // line. An invalid rectangle is passed on unchanged.
    QRect rect = QTreeWidget::visualRect(index);
    if (index.isValid() && index.row() < boxOffsets_.size() && rect.isValid())
        rect = QRect(rect.left(), rect.top() + boxOffsets_[index.row()], rect.width(), lineHeight());
    return rect;
}

bool ScheduleListWidget::viewportEvent(QEvent* e)
{
    // The base class goes first, so that the layout below works with the finished resize.
    const bool handled = QTreeWidget::viewportEvent(e);
    // The rows follow the hours whenever the list's height changes (the
    // window resized, the heading hidden).
    if (e->type() == QEvent::Resize && hourCount_ > 0)
        layOutHourRows();
    return handled;
}

void ScheduleListWidget::mousePressEvent(QMouseEvent* e)
{
    QTreeWidget::mousePressEvent(e);
    // Sent for a right press anywhere in the list, also where there is no item.
    if (e->button() == Qt::RightButton)
        emit rightPressed();
    if (e->button() != Qt::LeftButton)
        return;
    // The lookup goes through indexAt, so a press between two boxes finds nothing and starts no
    // drag.
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (!item)
        return;
    // The item is made current and the drag armed before the signal, so its receivers find both in
    // place.
    setCurrentItem(item);
    drag_.press(e->position().toPoint());
    emit itemPressed(itemIndexOf(item), e->modifiers().testFlag(Qt::ControlModifier));
}

void ScheduleListWidget::mouseMoveEvent(QMouseEvent* e)
{
    // While a drag is armed the base class gets no moves, as it would let the selection follow the
    // pointer to other rows.
    if (!drag_.armed())
        return QTreeWidget::mouseMoveEvent(e);
    if (e->buttons() & Qt::LeftButton)
        drag_.move(e->position().toPoint(), e->modifiers().testFlag(Qt::ControlModifier));
}

void ScheduleListWidget::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeWidget::mouseReleaseEvent(e);
    // Given in global coordinates, because the release comes to the list where the press began,
    // even with the pointer over another widget. The receiver has to find the target itself.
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
    // A handle places a new item and has no source to keep, so Ctrl is ignored and the move cursor
    // is shown.
    drag_.move(e->position().toPoint(), false);
}

void DragHandleWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // A label has no viewport, so the position is mapped from the widget itself.
    if (drag_.release(e->position().toPoint()))
        emit dragFinished(mapToGlobal(e->position().toPoint()));
}

} // namespace tvn::schedule

#include "moc_ScheduleListWidget.cpp"
