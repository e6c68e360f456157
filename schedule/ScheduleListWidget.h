#pragma once

#include "schedule/ScheduleItem.h"

#include <QLabel>
#include <QTreeWidget>

namespace tvn::schedule {

// The press, move and release of a drag with the left button, as the lists
// and the handles share it; the drag cursor shows while it moves.
class DragTracker {
public:
    void press(const QPoint& pos);
    void move(const QPoint& pos, bool copy);
    // True when the release ends a drag: the pointer moved far enough since
    // the press. The tracker is idle afterwards.
    bool release(const QPoint& pos);
    bool armed() const { return armed_; }

private:
    QPoint pressPos_;
    bool armed_ = false;
    bool dragging_ = false;
};

// A list of schedule items as the schedule screen shows them: the first
// column heads the list (a day number, a weekday) and shows each item's
// text; lists with a period show the start day and the number of days too,
// the weekly lists the start time (two visits of a day told apart).
// A press with the left button arms a drag (Ctrl held: a copy), and the
// release after a move reports where the drag ended; the screen decides
// what the drop does.
class ScheduleListWidget : public QTreeWidget {
    Q_OBJECT
public:
    enum class Columns { Text, TextAndTime, TextAndDays, TextStartAndDays };
    explicit ScheduleListWidget(Columns columns, QWidget* parent = nullptr);

    void setHeading(const QString& text);
    // Lays the items out over hourCount hour rows from firstHour (a list of
    // the weekly grid): each item stands in the row of its start time
    // (LayOutWeekList). Without it the items follow one another from the top.
    void setHourRows(int firstHour, int hourCount);
    // Shows items; the marked item (the selected one) or -1.
    void showItems(const QList<ScheduleItem>& items, int marked);
    // The index in the items shown of the selected one; -1 for none.
    int selectedRow() const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;

signals:
    void itemPressed(int row, bool copy);
    void dragFinished(const QPoint& globalPos);
    // A press of the right button, after the list has selected what it hit.
    void rightPressed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    friend class HourRowDelegate;
    // Places the rows over the hours again (the list's height or items changed).
    void layOutHourRows();
    int itemIndexOf(const QTreeWidgetItem* row) const;
    int lineHeight() const;

    Columns columns_;
    DragTracker drag_;
    int firstHour_ = 0;
    int hourCount_ = 0; // 0: the rows follow one another
    // Per row on an hour layout: its height, and the top of its box in it.
    QList<int> rowHeights_;
    QList<int> boxOffsets_;
    int laidOutHeight_ = -1;
};

// The drag handles SetWeekIcon and SetDayIcon: a press arms a drag of the
// service chosen in the pick list, the release after a move reports where
// it ended.
class DragHandleWidget : public QLabel {
    Q_OBJECT
public:
    explicit DragHandleWidget(QWidget* parent = nullptr);

signals:
    void pressed();
    void dragFinished(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    DragTracker drag_;
};

} // namespace tvn::schedule
